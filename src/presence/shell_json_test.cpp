/*
 * Tests reading and writing "shell.json". A table of file contents gives the mode each must read
 * as, and other tests check the exact bytes written. They also check that a write goes through a
 * flushed temporary file that then replaces the old one. A replacement fsync records the flushed
 * paths so their order can be checked.
 */
#include "presence/shell_json.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "presence/test_files.h"

// The paths the program flushes to the disk, in order.
static std::vector<std::string> g_flushed;

// This fsync, defined in the test binary, is found before the C library's, so each flush the
// writer makes is noted. The descriptor is turned into its path through /proc/self/fd, and the
// call is then passed to the next fsync, which dlsym looks up only once.
extern "C" int fsync(int fd) {
  std::error_code ec;
  g_flushed.push_back(std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec).string());
  using Fn = int (*)(int);
  static auto real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "fsync"));
  return real(fd);
}

namespace qp::presence {
namespace {

using testing::names_in;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

struct ReadCase {
  const char* name;
  std::string bytes;
  PresenceMode expected;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ShellJsonReading : public ::testing::TestWithParam<ReadCase> {};

// Each case goes through read_shell_settings directly and through load_presence, so both must
// agree.
TEST_P(ShellJsonReading, ReadsOnlyAnExactShowText) {
  TempDir dir;
  write_file(dir.path() / "shell.json", GetParam().bytes);
  EXPECT_EQ(read_shell_settings(dir.path() / "shell.json"), GetParam().expected);
  EXPECT_EQ(load_presence(dir.path())->mode, GetParam().expected);
}

// Extra keys, blanks and a line end are accepted. A change of case, a non-object value, a
// non-string show, trailing text, a second value, a repeated key at any depth, the not_utf8 bytes
// and a leading byte order mark all read as dock. The lambda uses each case's name as its test
// name, so names must stay valid identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShellJsonReading,
    ::testing::Values(
        ReadCase{"dock", R"({"show":"dock"})", PresenceMode::Dock},
        ReadCase{"menubar", R"({"show":"menubar"})", PresenceMode::Menubar},
        ReadCase{"both_with_blanks_and_line_end", "{ \"show\" : \"both\" }\n", PresenceMode::Both},
        ReadCase{"both_with_further_keys", R"({"theme":"dark","show":"both","n":[1,2]})", PresenceMode::Both},
        ReadCase{"capitalised", R"({"show":"Both"})", PresenceMode::Dock},
        ReadCase{"blank_inside_value", R"({"show":" both"})", PresenceMode::Dock},
        ReadCase{"empty_file", "", PresenceMode::Dock},
        ReadCase{"bare_string", R"("menubar")", PresenceMode::Dock},
        ReadCase{"number", "3", PresenceMode::Dock},
        ReadCase{"show_is_number", R"({"show":1})", PresenceMode::Dock},
        ReadCase{"show_is_null", R"({"show":null})", PresenceMode::Dock},
        ReadCase{"no_show_key", R"({"shown":"both"})", PresenceMode::Dock},
        ReadCase{"array", R"(["both"])", PresenceMode::Dock},
        ReadCase{"text_after_value", R"({"show":"both"} x)", PresenceMode::Dock},
        ReadCase{"second_value", R"({"show":"both"}{})", PresenceMode::Dock},
        ReadCase{"not_utf8", "{\"show\":\"both\xff\"}", PresenceMode::Dock},
        ReadCase{"truncated", R"({"show":"bo)", PresenceMode::Dock},
        ReadCase{"show_given_twice", R"({"show":"both","show":"menubar"})", PresenceMode::Dock},
        ReadCase{"repeat_deeper_down", R"({"show":"both","n":{"a":1,"a":2}})", PresenceMode::Dock},
        ReadCase{"byte_order_mark", "\xEF\xBB\xBF{\"show\":\"both\"}", PresenceMode::Dock}),
    [](const auto& test) { return std::string(test.param.name); });

// A missing file and a directory at the path both read as dock, without raising an error.
TEST(ShellJson, MissingFileOrDirectoryReadsAsDock) {
  TempDir dir;
  EXPECT_EQ(read_shell_settings(dir.path() / "shell.json"), PresenceMode::Dock);
  std::filesystem::create_directory(dir.path() / "shell.json");
  EXPECT_EQ(read_shell_settings(dir.path() / "shell.json"), PresenceMode::Dock);
}

TEST(ShellJson, LoadingWritesNothing) {
  TempDir dir;
  auto state = load_presence(dir.path());
  EXPECT_EQ(state->path, dir.path() / "shell.json");
  EXPECT_TRUE(names_in(dir.path()).empty());
}

TEST(ShellJson, WritesExactCompactBytes) {
  TempDir dir;
  auto file = dir.path() / "shell.json";
  for (auto [mode, bytes] : {std::pair{PresenceMode::Dock, R"({"show":"dock"})"},
                             std::pair{PresenceMode::Menubar, R"({"show":"menubar"})"},
                             std::pair{PresenceMode::Both, R"({"show":"both"})"}}) {
    ASSERT_TRUE(write_shell_settings(file, mode).ok());
    EXPECT_EQ(read_file(file), bytes);
  }
  // 15 is the length of {"show":"both"}, the last write, so no bytes of an earlier, longer write
  // trail the new content.
  EXPECT_EQ(read_file(file).size(), 15u);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"shell.json"});
}

// Exactly two flushes happen, in order. First comes the temporary file, which sits in the same
// directory under another name. Then comes the directory, once the new name is in it. The final
// file is readable and writable by its owner only.
TEST(ShellJson, TheNewFileIsOnTheDiskBeforeItsNameIsAndIsTheOwnersAlone) {
  TempDir dir;
  auto file = dir.path() / "shell.json";
  g_flushed.clear();
  ASSERT_TRUE(write_shell_settings(file, PresenceMode::Both).ok());
  // The content under its temporary name, then the directory holding the new name.
  ASSERT_EQ(g_flushed.size(), 2u);
  EXPECT_EQ(std::filesystem::path(g_flushed[0]).parent_path(), dir.path());
  EXPECT_NE(g_flushed[0], file.string());
  EXPECT_EQ(g_flushed[1], dir.path().string());
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(ShellJson, WriteDropsKeysOfTheOldFile) {
  TempDir dir;
  auto file = dir.path() / "shell.json";
  write_file(file, R"({"show":"both","extra":true})");
  ASSERT_TRUE(write_shell_settings(file, read_shell_settings(file)).ok());
  EXPECT_EQ(read_file(file), R"({"show":"both"})");
}

// The hard link "old" still shows menubar, so the write renamed a new file over the name instead
// of truncating the old one.
TEST(ShellJson, WriteReplacesTheFileInsteadOfRewritingIt) {
  TempDir dir;
  auto file = dir.path() / "shell.json";
  write_file(file, R"({"show":"menubar"})");
  // A second name for the old file keeps the old bytes only if the file was replaced whole.
  std::filesystem::create_hard_link(file, dir.path() / "old");
  ASSERT_TRUE(write_shell_settings(file, PresenceMode::Both).ok());
  EXPECT_EQ(read_file(file), R"({"show":"both"})");
  EXPECT_EQ(read_file(dir.path() / "old"), R"({"show":"menubar"})");
}

// The error text is the system message followed by its errno number. A directory at the path and a
// missing parent give different ones, and no temporary file is left beside the directory.
TEST(ShellJson, FailedWriteGivesTheOsErrorAndLeavesNoTemporaryFile) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "shell.json");
  auto s = write_shell_settings(dir.path() / "shell.json", PresenceMode::Both);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error(), "Is a directory (os error 21)");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"shell.json"});

  auto missing = write_shell_settings(dir.path() / "gone" / "shell.json", PresenceMode::Both);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace qp::presence
