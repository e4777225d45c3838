/*
 * Tests write_file_atomically in a fresh temporary directory per test. The test binary defines its
 * own fsync and rename, which the writer's calls reach first. Each records its target in g_calls
 * and then forwards to the C library's function, found through dlsym(RTLD_NEXT), so a test can
 * check the order in which content, name and directory reach the disk. SetUp clears the record and
 * makes the directory. TearDown gives write permission back before removing it, since one test
 * makes it read-only.
 */
#include "platform/posix/atomic_file.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// The file system calls the writer makes, in order, as "fsync <path>" and
// "rename <to>": what reaches the disk when cannot be seen from the files.
static std::vector<std::string> g_calls;

// Reads the path a descriptor is open on from /proc/self/fd; when that fails the error is dropped
// and the text is empty.
static std::string fd_path(int fd) {
  std::error_code ec;
  return fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec).string();
}

// The real fsync is looked up once, on the first call, and kept in a function-local static.
extern "C" int fsync(int fd) {
  g_calls.push_back("fsync " + fd_path(fd));
  using Fn = int (*)(int);
  static auto real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "fsync"));
  return real(fd);
}

// Only the destination is recorded, because the source is the temporary name with its random
// suffix.
extern "C" int rename(const char* from, const char* to) noexcept {
  g_calls.push_back(std::string("rename ") + to);
  using Fn = int (*)(const char*, const char*);
  static auto real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "rename"));
  return real(from, to);
}

namespace qp::platform::posix {
namespace {

class AtomicFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "qp-atomic-XXXXXX").string();
    dir = ::mkdtemp(pattern.data());
    g_calls.clear();
  }
  void TearDown() override {
    ::chmod(dir.c_str(), 0700);
    fs::remove_all(dir);
  }
  std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    return out;
  }
  fs::path dir;
};

// Three calls in this order: the temporary file (".shell.json." plus mkostemp's random characters,
// hence starts_with), then the rename onto the final name, then the directory's flush.
TEST_F(AtomicFile, TheContentReachesTheDiskBeforeItsNameAndTheNameAfter) {
  const fs::path file = dir / "shell.json";
  ASSERT_TRUE(write_file_atomically(file, R"({"show":"both"})"));
  EXPECT_EQ(read(file), R"({"show":"both"})");
  ASSERT_EQ(g_calls.size(), 3u);
  EXPECT_TRUE(g_calls[0].starts_with("fsync " + (dir / ".shell.json.").string())) << g_calls[0];
  EXPECT_EQ(g_calls[1], "rename " + file.string());
  EXPECT_EQ(g_calls[2], "fsync " + dir.string());
  EXPECT_EQ(names(), std::vector<std::string>{"shell.json"});
}

// The first write shows the 0600 default replacing the old 0644 rather than keeping it. The second
// write's empty content skips the write loop, yet still yields an empty file with the mode asked
// for.
TEST_F(AtomicFile, ReplacesTheWholeFileWithTheModeAskedFor) {
  const fs::path file = dir / "entry.desktop";
  { std::ofstream(file) << "a much longer old content than the new one\n"; }
  ::chmod(file.c_str(), 0644);
  ASSERT_TRUE(write_file_atomically(file, "new"));
  EXPECT_EQ(read(file), "new");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  ASSERT_TRUE(write_file_atomically(file, "", 0640));
  EXPECT_EQ(read(file), "");
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(AtomicFile, AFailureNamesTheSystemErrorAndLeavesTheOldFileAlone) {
  const fs::path file = dir / "shell.json";
  { std::ofstream(file) << "old"; }
  // Root ignores a directory's missing write bit, so the permission case runs only for other
  // users; mode 0500 makes mkostemp fail.
  if (::geteuid() != 0) {
    ::chmod(dir.c_str(), 0500);
    auto s = write_file_atomically(file, "new");
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error(), "Permission denied (os error 13)");
    ::chmod(dir.c_str(), 0700);
  }
  // A directory in the file's place cannot be replaced by a file.
  fs::create_directory(dir / "taken");
  // Here the temporary file is created and written, and only the rename onto a directory fails, so
  // give_up must unlink it; the final listing checks that.
  auto s = write_file_atomically(dir / "taken", "new");
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error(), "Is a directory (os error 21)");
  EXPECT_EQ(read(file), "old");
  // A missing parent directory fails at mkostemp, before any file exists.
  auto missing = write_file_atomically(dir / "no" / "such.json", "x");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
  auto left = names();
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"shell.json", "taken"}));
}

}  // namespace
}  // namespace qp::platform::posix
