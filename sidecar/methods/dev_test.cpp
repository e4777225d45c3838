#include <gtest/gtest.h>

#include "methods/method_table.h"
#include "store/demo_data.h"
#include "testing/sidecar_process.h"

namespace qp::sidecar {
namespace {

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

  auto list = method_table().call(ctx, "threads.list", {{"limit", 2}});
  EXPECT_EQ((*list)[1]["id"], (*result)["threadId"]);
  EXPECT_EQ(store.run([](Database& db) { return db.query_int("SELECT value FROM settings WHERE key = 'sync.version'"); }),
            1);
}

TEST(DevDeliver, FailsWithoutAccountsAndAnnouncesNothing) {
  testing::TempDir dir;
  Store store(dir.path() + "/mail.db");
  RecordedNotices notices;
  MethodContext ctx{store, notices, [] { return int64_t{0}; }};
  auto result = method_table().call(ctx, "dev.deliver", nlohmann::json::object());
  ASSERT_FALSE(result.ok());
  EXPECT_NE(result.error().find("no account"), std::string::npos);
  EXPECT_TRUE(notices.pushed.empty());
}

}  // namespace
}  // namespace qp::sidecar
