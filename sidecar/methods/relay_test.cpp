/*
 * Tests relay.check through the method table, against a store in a fresh temporary directory for
 * each test. The cases cover the default for an https address, the settings row that turns the
 * relay off, stored values that leave it on, addresses the https check turns away, and parameter
 * errors. The check reads only the store, so the clock given to the context never matters.
 */
#include <gtest/gtest.h>

#include "methods/method_table.h"
#include "testing/no_notices.h"
#include "testing/sidecar_process.h"

namespace qp::sidecar {
namespace {

using testing::NoNotices;

class RelayCheck : public ::testing::Test {
 protected:
  MethodResult check(const nlohmann::json& params) { return method_table().call(ctx_, "relay.check", params); }
  // Inserts rather than replaces, which is why the loop in OtherStoredValuesLeaveItUp deletes the
  // row before each call.
  void store_setting(const std::string& value) {
    store_.run([&](Database& db) {
      db.prepare("INSERT INTO settings (key, value) VALUES ('relay', ?1)").bind(1, value).step();
    });
  }
  testing::TempDir dir_;
  Store store_{dir_.path() + "/mail.db"};
  NoNotices notices_;
  MethodContext ctx_{store_, notices_, [] { return int64_t{0}; }};
};

TEST_F(RelayCheck, AnHttpsEndpointIsUpByDefault) {
  auto result = check({{"url", "https://relay.example.com/v1"}});
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(*result, (nlohmann::json{{"up", true}}));
}

TEST_F(RelayCheck, TheStoredSettingTakesTheRelayDown) {
  store_setting(R"({"up":false})");
  EXPECT_EQ((*check({{"url", "https://relay.example.com"}}))["up"], false);
}

TEST_F(RelayCheck, OtherStoredValuesLeaveItUp) {
  // Each value fails relay_check's test: an explicit true, an object with no "up" key (which
  // defaults to true), text that does not parse, and an array, which is not an object.
  for (const char* value : {R"({"up":true})", R"({})", "not json", "[false]"}) {
    store_.run([](Database& db) { db.exec("DELETE FROM settings WHERE key = 'relay'"); });
    store_setting(value);
    EXPECT_EQ((*check({{"url", "https://relay.example.com"}}))["up"], true) << value;
  }
}

TEST_F(RelayCheck, AnAddressThatIsNotHttpsIsDown) {
  for (const char* url : {"http://relay.example.com", "", "https://", "https:///x", "ftp://relay.example.com",
                          "relay.example.com"}) {
    auto result = check({{"url", url}});
    ASSERT_TRUE(result.ok()) << url;
    EXPECT_EQ((*result)["up"], false) << url;
  }
  // The scheme is compared after lower-casing each character, so an upper-case scheme still
  // counts.
  EXPECT_EQ((*check({{"url", "HTTPS://relay.example.com"}}))["up"], true);
}

TEST_F(RelayCheck, AMissingOrWrongUrlIsAnError) {
  auto missing = check(nlohmann::json::object());
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "invalid params: url must be a text");
  // A number where text is expected is an error, not an answer of up false.
  EXPECT_FALSE(check({{"url", 5}}).ok());
}

}  // namespace
}  // namespace qp::sidecar
