#include "store/damaged_store.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "store/demo_data.h"
#include "store/store.h"
#include "testing/sidecar_process.h"

namespace qp::sidecar {
namespace {

namespace fs = std::filesystem;
constexpr int64_t kNoon = 1'741'608'000'000;  // 2025-03-10 12:00:00 UTC

void write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST(DamagedStore, IsRenamedWithItsLogUnderADatedNameThatNeverOverwrites) {
  testing::TempDir dir;
  fs::path d = dir.path();
  write(d / "mail.db", "first");
  write(d / "mail.db-wal", "first log");
  // No "-shm" file exists here, so only the store and its "-wal" move.
  auto first = set_damaged_store_aside(dir.path(), "mail", kNoon);
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(*first, "mail.damaged-20250310-120000.db");
  EXPECT_EQ(read(d / *first), "first");
  EXPECT_EQ(read(d / (*first + "-wal")), "first log");
  EXPECT_FALSE(fs::exists(d / "mail.db"));
  EXPECT_FALSE(fs::exists(d / "mail.db-wal"));

  write(d / "mail.db", "second");
  // 500 ms later is the same second, so the dated name is taken and "-2" is added.
  auto second = set_damaged_store_aside(dir.path(), "mail", kNoon + 500);
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(*second, "mail.damaged-20250310-120000-2.db");
  EXPECT_EQ(read(d / *first), "first");
  EXPECT_EQ(read(d / *second), "second");

  // The rename of the store itself fails, since no mail.db exists any more.
  EXPECT_FALSE(set_damaged_store_aside(dir.path(), "mail", kNoon).ok()) << "there is no store left to move";
}

TEST(DamagedStore, ASoundStorePassesItsCheckAndOneTooLargeToCheckInTimeIsUsedAsItIs) {
  testing::TempDir dir;
  std::string path = dir.path() + "/mail.db";
  {
    Store store(path, std::chrono::milliseconds(3000));
    store.run([](Database& db) { seed_demo_store(db, kNoon); });
    EXPECT_EQ(store.run([](Database& db) { return db.quick_check(std::chrono::milliseconds(3000)); }), true);
    // With no time to check, quick_check gives no answer rather than a verdict.
    EXPECT_EQ(store.run([](Database& db) { return db.quick_check(std::chrono::milliseconds(0)); }), std::nullopt);
  }
  // Opening with a zero check limit must still succeed on a sound store.
  EXPECT_NO_THROW(Store(path, std::chrono::milliseconds(0)));
}

}  // namespace
}  // namespace qp::sidecar
