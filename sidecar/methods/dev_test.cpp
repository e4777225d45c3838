/*
 * Tests the development methods dev.deliver, dev.setAi and dev.setRights by calling them through
 * the method table on a store in a temporary directory. Each test builds a MethodContext from that
 * store, a RecordedNotices and a fixed clock lambda, so the outcomes do not depend on the real
 * time. Seeded demo data supplies the accounts that delivery and rights need. The one unseeded
 * store shows delivery failing without announcing anything.
 */
#include <gtest/gtest.h>

#include "methods/method_table.h"
#include "store/demo_data.h"
#include "testing/sidecar_process.h"

namespace qp::sidecar {
namespace {

// Keeps each pushed notice, event name and fields, in push order instead of sending it, so tests
// can check exactly what was announced.
struct RecordedNotices : Notices {
  std::vector<std::pair<std::string, nlohmann::json>> pushed;
  void push(std::string_view event, const nlohmann::json& fields) override {
    pushed.emplace_back(std::string(event), fields);
  }
};

TEST(DevDeliver, AddsAThreadAndAnnouncesIt) {
  testing::TempDir dir;
  Store store(dir.path() + "/mail.db");
  store.run([](Database& db) { seed_demo_store(db, 1'741'600'800'000); });
  RecordedNotices notices;
  // The clock always returns the same instant, so delivered message times are repeatable.
  MethodContext ctx{store, notices, [] { return int64_t{1'741'600'900'000}; }};

  auto result = method_table().call(ctx, "dev.deliver", nlohmann::json::object());
  ASSERT_TRUE(result.ok()) << result.error();
  ASSERT_EQ(notices.pushed.size(), 1u);
  const auto& [event, fields] = notices.pushed[0];
  EXPECT_EQ(event, "mail");
  EXPECT_EQ(fields["count"], 1);
  EXPECT_TRUE(fields["from"].is_string());
  EXPECT_TRUE(fields["subject"].is_string());
  EXPECT_EQ(fields["items"][0]["accountId"], 1);

  // Lists two threads; the delivered thread must be the second entry, matching the threadId that
  // dev.deliver answered.
  auto list = method_table().call(ctx, "threads.list", {{"limit", 2}});
  EXPECT_EQ((*list)[1]["id"], (*result)["threadId"]);
  // The single delivery on the seeded store leaves the stored sync.version at 1.
  EXPECT_EQ(store.run([](Database& db) { return db.query_int("SELECT value FROM settings WHERE key = 'sync.version'"); }),
            1);
}

TEST(DevDeliver, FailsWithoutAccountsAndAnnouncesNothing) {
  testing::TempDir dir;
  Store store(dir.path() + "/mail.db");
  RecordedNotices notices;
  // Without seeding, the store holds no accounts for delivery to use.
  MethodContext ctx{store, notices, [] { return int64_t{0}; }};
  auto result = method_table().call(ctx, "dev.deliver", nlohmann::json::object());
  ASSERT_FALSE(result.ok());
  // The failure text must mention "no account", and a failed delivery pushes no notice at all.
  EXPECT_NE(result.error().find("no account"), std::string::npos);
  EXPECT_TRUE(notices.pushed.empty());
}


TEST(DevSwitches, SetAiTurnsTheFeaturesOnAndOffAndSetRightsChangesOneAccount) {
  testing::TempDir dir;
  Store store(dir.path() + "/mail.db");
  store.run([](Database& db) { seed_demo_store(db, 1'741'600'800'000); });
  RecordedNotices notices;
  MethodContext ctx{store, notices, [] { return int64_t{1'741'600'900'000}; }};
  const auto& table = method_table();

  // Turning off only sort leaves AI configured with translate still on; an unknown feature name
  // such as "fly" is refused.
  ASSERT_TRUE(table.call(ctx, "dev.setAi", {{"features", {{"sort", false}}}}).ok());
  auto status = table.call(ctx, "ai.status", nlohmann::json::object());
  EXPECT_EQ((*status)["configured"], true);
  EXPECT_EQ((*status)["enabled"]["translate"], true);
  EXPECT_EQ((*status)["enabled"]["sort"], false);
  EXPECT_FALSE(table.call(ctx, "dev.setAi", {{"features", {{"fly", true}}}}).ok());
  // Setting "on" to false makes ai.status report AI as not configured.
  ASSERT_TRUE(table.call(ctx, "dev.setAi", {{"on", false}}).ok());
  EXPECT_EQ((*table.call(ctx, "ai.status", nlohmann::json::object()))["configured"], false);

  ASSERT_TRUE(table.call(ctx, "dev.setRights", {{"accountId", 2}, {"canSend", false}}).ok());
  auto auth = *table.call(ctx, "auth.status", nlohmann::json::object());
  for (const auto& account : auth["accounts"]) {
    // Only account 2 loses the right to send; every account keeps canModify, and an unknown
    // account id (999) is refused.
    EXPECT_EQ(account["canSend"], account["id"] != 2) << account.dump();
    EXPECT_EQ(account["canModify"], true);
  }
  EXPECT_FALSE(table.call(ctx, "dev.setRights", {{"accountId", 999}}).ok());
}

}  // namespace
}  // namespace qp::sidecar
