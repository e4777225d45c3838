/*
 * Tests the environment requirement, the owner-only mode of a newly created directory, and lock
 * exclusion and release.
 */
#include "runtime/data_dir.h"

#include <sys/stat.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "testing/sidecar_process.h"

namespace qp::sidecar {
namespace {

TEST(SidecarDataDir, IsRequired) {
  ::unsetenv("QUILLPOST_DATA_DIR");
  auto dir = prepare_data_dir();
  ASSERT_FALSE(dir.ok());
  EXPECT_NE(dir.error().find("QUILLPOST_DATA_DIR is not set"), std::string::npos);
  ::setenv("QUILLPOST_DATA_DIR", "", 1);
  EXPECT_FALSE(prepare_data_dir().ok());
  ::unsetenv("QUILLPOST_DATA_DIR");
}

TEST(SidecarDataDir, IsCreatedOwnerOnly) {
  testing::TempDir parent;
  // A two-level missing path checks that intermediate directories are created as well.
  std::string path = parent.path() + "/a/b";
  ::setenv("QUILLPOST_DATA_DIR", path.c_str(), 1);
  auto dir = prepare_data_dir();
  ::unsetenv("QUILLPOST_DATA_DIR");
  ASSERT_TRUE(dir.ok()) << dir.error();
  EXPECT_EQ(*dir, path);
  struct stat st{};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(SidecarDataDirLock, ASecondHolderIsRefusedUntilTheFirstLetsGo) {
  testing::TempDir dir;
  {
    auto first = DataDirLock::acquire(dir.path());
    ASSERT_TRUE(first.ok());
    auto second = DataDirLock::acquire(dir.path());
    ASSERT_FALSE(second.ok());
    // flock refuses a second descriptor even within the same process.
    EXPECT_EQ(second.error(), "another quillpost-sidecar is using " + dir.path());
  }
  // Succeeds only because the earlier lock was released at scope end.
  EXPECT_TRUE(DataDirLock::acquire(dir.path()).ok());
}

}  // namespace
}  // namespace qp::sidecar
