/*
 * Tests the file mode, content, leftover files, atomicity under a concurrent reader, tolerant
 * removal, and failure paths.
 */
#include "runtime/runtime_file.h"

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "testing/sidecar_process.h"

namespace qp::sidecar {
namespace {

// Returns nullopt when the file cannot be opened, for example between removal and the next rename.
std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(RuntimeFile, IsOwnerOnlyWhateverTheUmask) {
  testing::TempDir dir;
  // A umask of 0 would let a file created with a looser mode show it. The check proves the result
  // is 0600 regardless.
  mode_t old = ::umask(0);
  auto written = write_runtime_file(dir.path(), {{"port", 1234}, {"token", "t"}});
  ::umask(old);
  ASSERT_TRUE(written.ok()) << written.error();
  struct stat st{};
  ASSERT_EQ(::stat((dir.path() + "/runtime.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(nlohmann::json::parse(*read_file(dir.path() + "/runtime.json")),
            (nlohmann::json{{"port", 1234}, {"token", "t"}}));
  // Only the file itself is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()),
            1);
}

TEST(RuntimeFile, AReaderSeesNoFileOrAWholeOneNeverAPart) {
  testing::TempDir dir;
  std::atomic<bool> done{false};
  std::atomic<int> partial{0}, whole{0};
  // The reader polls as fast as it can. A missing file counts as neither whole nor partial.
  std::thread reader([&] {
    while (!done) {
      auto text = read_file(dir.path() + "/runtime.json");
      if (!text) continue;
      // accept parses without throwing, so a cut-off file lands in partial.
      if (nlohmann::json::accept(*text)) {
        ++whole;
      } else {
        ++partial;
      }
    }
  });
  std::string padding(64 * 1024, 'x');  // large enough that a plain write would be seen half done
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(write_runtime_file(dir.path(), {{"port", i}, {"token", padding}}).ok());
  }
  done = true;
  reader.join();
  EXPECT_EQ(partial, 0);
  // Confirms that the reader really overlapped with the writes instead of only ever seeing no
  // file.
  EXPECT_GT(whole, 0);
}

TEST(RuntimeFile, RemovingAMissingFileIsFine) {
  testing::TempDir dir;
  remove_runtime_file(dir.path());
  ASSERT_TRUE(write_runtime_file(dir.path(), {{"port", 1}}).ok());
  remove_runtime_file(dir.path());
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/runtime.json"));
}

// The error message must name the directory so the failure can be traced.
TEST(RuntimeFile, FailsInADirectoryThatIsNotThere) {
  auto written = write_runtime_file("/nonexistent/quillpost", {{"port", 1}});
  ASSERT_FALSE(written.ok());
  EXPECT_NE(written.error().find("/nonexistent/quillpost"), std::string::npos);
}

}  // namespace
}  // namespace qp::sidecar
