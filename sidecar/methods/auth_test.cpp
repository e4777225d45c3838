#include <gtest/gtest.h>

#include "methods/method_table.h"
#include "store/demo_data.h"
#include "testing/no_notices.h"
#include "testing/sidecar_process.h"

namespace qp::sidecar {
namespace {

using testing::NoNotices;

class AuthStatus : public ::testing::Test {
 protected:
  nlohmann::json status() {
    auto result = method_table().call(ctx_, "auth.status", nlohmann::json::object());
    EXPECT_TRUE(result.ok());
    return result.ok() ? *result : nlohmann::json();
  }
  testing::TempDir dir_;
  Store store_{dir_.path() + "/mail.db"};
  NoNotices notices_;
  MethodContext ctx_{store_, notices_, [] { return int64_t{0}; }};
};

TEST_F(AuthStatus, WithoutAccountsSendsTheOnboardingAnswer) {
  auto s = status();
  EXPECT_TRUE(s["account"].is_null());
  EXPECT_EQ(s["accounts"], nlohmann::json::array());
  EXPECT_EQ(s["canModify"], false);
  EXPECT_EQ(s["canSend"], false);
  EXPECT_EQ(s["configured"], false);
}

TEST_F(AuthStatus, ListsTheDemoAccountsWithTheirSignatures) {
  store_.run([](Database& db) { seed_demo_store(db, 1'741'600'800'000); });
  auto s = status();
  EXPECT_EQ(s["account"], "maya.lindqvist@gmail.com");
  EXPECT_EQ(s["canModify"], true);
  EXPECT_EQ(s["canSend"], true);
  ASSERT_EQ(s["accounts"].size(), 4u);
  EXPECT_EQ(s["accounts"][2]["provider"], "outlook");
  EXPECT_EQ(s["accounts"][3]["provider"], "icloud");
  const auto& gmail = s["accounts"][0];
  EXPECT_EQ(gmail["id"], 1);
  EXPECT_EQ(gmail["provider"], "gmail");
  EXPECT_FALSE(gmail.contains("name"));
  EXPECT_EQ(gmail["signature"], "<p>Maya</p>");  // the one for all accounts
  const auto& studio = s["accounts"][1];
  EXPECT_EQ(studio["provider"], "imap");
  EXPECT_EQ(studio["name"], "Lindqvist Studio");
  EXPECT_NE(studio["signature"].get<std::string>().find("lindqvist.studio"), std::string::npos);
}

TEST_F(AuthStatus, OneReadOnlyAccountMakesTheSidecarReadOnly) {
  store_.run([](Database& db) {
    seed_demo_store(db, 1'741'600'800'000);
    db.exec("UPDATE accounts SET can_send = 0 WHERE id = 1");
  });
  auto s = status();
  EXPECT_EQ(s["canSend"], false);
  EXPECT_EQ(s["canModify"], true);
  EXPECT_EQ(s["accounts"][0]["canSend"], false);
}

}  // namespace
}  // namespace qp::sidecar
