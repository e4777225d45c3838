/*
 * Checks sidecar.log's line-end rule, appending across calls, rotation at the size limit,
 * owner-only permissions, and the silent loss when the directory is missing. Each case reads the
 * log back through a fresh SidecarSandbox's box.log().
 */
#include "supervisor/sidecar_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "supervisor/fake_sidecar.h"

namespace qp::supervisor {
namespace {

namespace fs = std::filesystem;

using testing::read_text;
using testing::SidecarSandbox;
using testing::write_text;

TEST(SidecarLog, EachChunkEndsWithExactlyOneAddedLineEndWhenItNeedsOne) {
  struct Case {
    std::string chunk, written;
  };
  // Only a trailing "\n" suppresses the added one: "line\r" still gains "\n", inner newlines are
  // kept, and bytes such as NUL and 0xff pass through unchanged.
  for (const Case& c : {Case{"", "\n"}, Case{"line", "line\n"}, Case{"line\n", "line\n"}, Case{"line\r", "line\r\n"},
                        Case{"line\r\n", "line\r\n"}, Case{"a\nb", "a\nb\n"}, Case{"\n", "\n"},
                        Case{std::string("bin\0\xff", 5), std::string("bin\0\xff\n", 6)}}) {
    // A fresh sandbox per case, so each expectation sees only this chunk.
    SidecarSandbox box;
    append_sidecar_log(box.data, c.chunk);
    EXPECT_EQ(box.log(), c.written) << "chunk: " << c.chunk;
  }
}

TEST(SidecarLog, AppendsAndKeepsEarlierContent) {
  SidecarSandbox box;
  append_sidecar_log(box.data, "one\n");
  append_shell_line(box.data, "starting the sidecar again");
  append_sidecar_log(box.data, "two");
  EXPECT_EQ(box.log(), "one\n[shell] starting the sidecar again\ntwo\n");
}

TEST(SidecarLog, ALogOfExactlyTheLimitIsStillAppendedTo) {
  SidecarSandbox box;
  write_text(box.data / "sidecar.log", std::string(1'000'000, 'a'));
  append_sidecar_log(box.data, "x");
  // 1,000,000 bytes, plus "x", plus the added "\n", makes 1,000,002.
  EXPECT_EQ(fs::file_size(box.data / "sidecar.log"), 1'000'002u);
  EXPECT_FALSE(fs::exists(box.data / "sidecar.log.1"));
}

TEST(SidecarLog, ALogOneByteOverTheLimitIsRotatedBeforeTheChunk) {
  SidecarSandbox box;
  const std::string full(1'000'001, 'a');
  write_text(box.data / "sidecar.log", full);
  // The rename overwrites this older backup, so afterwards the backup must hold the full log.
  write_text(box.data / "sidecar.log.1", "older backup");
  append_sidecar_log(box.data, "x");
  EXPECT_EQ(read_text(box.data / "sidecar.log.1"), full);
  EXPECT_EQ(box.log(), "x\n");
}

TEST(SidecarLog, ShellLinesRotateLikeOutput) {
  SidecarSandbox box;
  write_text(box.data / "sidecar.log", std::string(1'000'001, 'a'));
  append_shell_line(box.data, "restart failed: gone");
  EXPECT_EQ(fs::file_size(box.data / "sidecar.log.1"), 1'000'001u);
  EXPECT_EQ(box.log(), "[shell] restart failed: gone\n");
}

TEST(SidecarLog, NewLogIsReadableByTheOwnerOnly) {
  SidecarSandbox box;
  append_sidecar_log(box.data, "x");
  struct stat st {};
  ASSERT_EQ(::stat((box.data / "sidecar.log").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(SidecarLog, AMissingDirectoryLosesTheChunkQuietly) {
  SidecarSandbox box;
  append_sidecar_log(box.data / "gone", "x");
  // open does not create parent directories, so the append fails and "gone" is never made.
  EXPECT_FALSE(fs::exists(box.data / "gone"));
}

}  // namespace
}  // namespace qp::supervisor
