/*
 * Tests migrate_data_dirs on temporary home directories. It copies both sub-paths from the old
 * identifier to the new one and keeps the sources. It skips a target that already exists, one
 * sub-path at a time. A source that is a file is ignored, and a directory link is copied as a real
 * directory. A failed copy is reported once and removed, and an empty home resolves against the
 * working directory.
 */
#include "shell/migration.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <sstream>

#include "shell/test_support.h"

namespace qp::shell {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// The new identifier passed for every migration and used to locate its targets.
constexpr const char* kNew = "com.ormundhale.quillpost";

fs::path old_dir(const fs::path& home, const char* sub) { return home / sub / kOldIdentifier; }
fs::path new_dir(const fs::path& home, const char* sub) { return home / sub / kNew; }

TEST(Migration, NothingWithoutHome) {
  std::ostringstream err;
  migrate_data_dirs(std::nullopt, kNew, err);
  EXPECT_EQ(err.str(), "");
}

// The nested binary file checks that subdirectories are created and bytes copied exactly, and that
// the old directory is still there afterwards.
TEST(Migration, CopiesBothSubPathsAndKeepsTheSources) {
  TempDir home;
  write_file(old_dir(home.path(), "Library/Application Support") / "prefs.json", "{\"a\":1}");
  write_file(old_dir(home.path(), "Library/Application Support") / "nested/deep/file.bin", std::string("\0\1\2", 3));
  write_file(old_dir(home.path(), "Library/WebKit") / "LocalStorage/db", "storage");

  std::ostringstream err;
  migrate_data_dirs(home.path().string(), kNew, err);

  EXPECT_EQ(err.str(), "");
  EXPECT_EQ(read_file(new_dir(home.path(), "Library/Application Support") / "prefs.json"), "{\"a\":1}");
  EXPECT_EQ(read_file(new_dir(home.path(), "Library/Application Support") / "nested/deep/file.bin"),
            std::string("\0\1\2", 3));
  EXPECT_EQ(read_file(new_dir(home.path(), "Library/WebKit") / "LocalStorage/db"), "storage");
  EXPECT_TRUE(fs::exists(old_dir(home.path(), "Library/Application Support") / "prefs.json"));
}

// The existing Application Support target keeps only its own file, while the WebKit sub-path is
// still migrated.
TEST(Migration, PresentTargetIsLeftAloneAndTheOtherSubPathStillCopied) {
  TempDir home;
  write_file(old_dir(home.path(), "Library/Application Support") / "old.txt", "old");
  write_file(new_dir(home.path(), "Library/Application Support") / "new.txt", "new");
  write_file(old_dir(home.path(), "Library/WebKit") / "w.txt", "w");

  std::ostringstream err;
  migrate_data_dirs(home.path().string(), kNew, err);

  EXPECT_FALSE(fs::exists(new_dir(home.path(), "Library/Application Support") / "old.txt"));
  EXPECT_EQ(read_file(new_dir(home.path(), "Library/WebKit") / "w.txt"), "w");
}

// The source check follows links, so a file source is skipped. A source that links to a directory
// is copied, and its target is a real directory, not a link.
TEST(Migration, SourceThatIsAFileOrFileLinkIsNotCopiedButADirectoryLinkIs) {
  TempDir home;
  write_file(home.path() / "Library/Application Support" / kOldIdentifier, "a file");
  write_file(home.path() / "elsewhere/data.txt", "via link");
  fs::create_directories(home.path() / "Library/WebKit");
  fs::create_directory_symlink(home.path() / "elsewhere", old_dir(home.path(), "Library/WebKit"));

  std::ostringstream err;
  migrate_data_dirs(home.path().string(), kNew, err);

  EXPECT_FALSE(fs::exists(new_dir(home.path(), "Library/Application Support")));
  EXPECT_EQ(read_file(new_dir(home.path(), "Library/WebKit") / "data.txt"), "via link");
  EXPECT_FALSE(fs::is_symlink(new_dir(home.path(), "Library/WebKit")));
}

// A copy that fails part-way (here on an entry that cannot be read) leaves no
// target behind, reports one line naming the source, and the next sub-path is
// still tried. A link to a directory inside the tree and a FIFO fail the same way.
TEST(Migration, FailedCopyIsReportedAndRemoved) {
  struct Case {
    const char* name;
    void (*make_bad_entry)(const fs::path& dir);
  };
  // Three ways to fail mid-tree: a dangling link fails reading its status, a link to a directory
  // is not a regular file, and a FIFO is not a regular file either.
  const Case cases[] = {
      {"dangling link", [](const fs::path& d) { fs::create_symlink(d / "missing", d / "c.txt"); }},
      {"directory link", [](const fs::path& d) { fs::create_directory_symlink(d / "sub", d / "c-link"); }},
      {"fifo", [](const fs::path& d) { ASSERT_EQ(mkfifo((d / "c.fifo").c_str(), 0600), 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir home;
    fs::path src = old_dir(home.path(), "Library/Application Support");
    write_file(src / "a.txt", "a");
    write_file(src / "b.txt", "b");
    write_file(src / "sub/d.txt", "d");
    c.make_bad_entry(src);
    write_file(old_dir(home.path(), "Library/WebKit") / "w.txt", "w");

    std::ostringstream err;
    migrate_data_dirs(home.path().string(), kNew, err);

    std::string text = err.str();
    std::string prefix = "[quillpost] could not copy " + src.string() + ": ";
    EXPECT_EQ(text.rfind(prefix, 0), 0u) << text;
    // Exactly one newline means one report line for the failed sub-path, and none for the WebKit
    // one that succeeded.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_FALSE(fs::exists(new_dir(home.path(), "Library/Application Support")));
    EXPECT_EQ(read_file(new_dir(home.path(), "Library/WebKit") / "w.txt"), "w");
    // The source is never altered, even when its copy is rolled back.
    EXPECT_TRUE(fs::exists(src / "a.txt"));
  }
}

// An empty home turns every path into a relative one, which resolves against the current
// directory; the test switches into a temporary one and restores the old one at the end.
TEST(Migration, EmptyHomeIsTheWorkingDirectory) {
  TempDir cwd;
  auto before = fs::current_path();
  fs::current_path(cwd.path());
  write_file(fs::path("Library/WebKit") / kOldIdentifier / "x", "x");
  std::ostringstream err;
  migrate_data_dirs(std::string(), kNew, err);
  EXPECT_EQ(read_file(fs::path("Library/WebKit") / kNew / "x"), "x");
  fs::current_path(before);
}

}  // namespace
}  // namespace qp::shell
