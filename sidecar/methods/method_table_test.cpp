/*
 * Checks the dispatcher's error handling and some registered areas against a real store in a
 * temporary directory. Unknown names must come back quoted, escaped and cut. Anything a method
 * throws must become error text, and a duplicate name must throw. The shared table must hold
 * methods of several areas that read and check their params.
 */
#include "methods/method_table.h"

#include <gtest/gtest.h>

#include "testing/no_notices.h"
#include "testing/sidecar_process.h"

namespace qp::sidecar {
namespace {

using testing::NoNotices;

// Each test gets its own temporary directory and mail store, and its notices go to NoNotices.
class MethodTableTest : public ::testing::Test {
 protected:
  testing::TempDir dir_;
  Store store_{dir_.path() + "/mail.db"};
  NoNotices notices_;
  // The clock always reads 0 ms.
  MethodContext ctx_{store_, notices_, [] { return int64_t{0}; }};
};

TEST_F(MethodTableTest, UnknownMethodsAreNamedInTheErrorQuotedCutAndEscaped) {
  // The second name is built with an explicit length so that its NUL byte is kept; the 5000-byte
  // name must come back as its first 40 characters and an ellipsis inside the quotes.
  const std::pair<std::string, std::string> cases[] = {
      {"x", R"(unknown method: "x")"},
      {std::string("auth.status\0x", 13), R"(unknown method: "auth.status\u0000x")"},
      {"a\"b\\c\n\x1b[2J", R"(unknown method: "a\"b\\c\u000A\u001B[2J")"},
      {"\xff\xfe", R"(unknown method: "\xFF\xFE")"},
      {"right\u202Eleft", R"(unknown method: "right\u202Eleft")"},
      {std::string(5000, 'm'), "unknown method: \"" + std::string(40, 'm') + "\u2026\""},
  };
  for (const auto& [name, text] : cases) {
    // The shared table is used here, so none of these names may be registered by any area.
    auto result = method_table().call(ctx_, name, nlohmann::json::object());
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), text);
  }
}

TEST_F(MethodTableTest, NothingAMethodThrowsEscapes) {
  MethodTable table;
  table.add("db", [](MethodContext&, const nlohmann::json&) -> MethodResult {
    // The statement text must stay out of the page's error and appear only in the log.
    throw DatabaseError("step SELECT t.id, t.subject FROM threads t: database or disk is full", 13);
  });
  // at() on a missing key throws a JSON error, which must come back as "invalid params for json".
  table.add("json", [](MethodContext&, const nlohmann::json& p) -> MethodResult { return p.at("missing"); });
  // Throwing a value that is not an exception reaches the catch-all handler.
  table.add("other", [](MethodContext&, const nlohmann::json&) -> MethodResult { throw 42; });
  std::vector<std::string> logged;
  // Captures log lines so that the test can count them.
  ctx_.log = [&](const std::string& line) { logged.push_back(line); };
  // The page learns what failed in words; the statement goes to the log only.
  EXPECT_EQ(table.call(ctx_, "db", {}).error(),
            "the disk is full, so the mail store could not save this; free some space and try again");
  // Exactly one line, written by the database error.
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0], "db: mail store error: step SELECT t.id, t.subject FROM threads t: database or disk is full");
  EXPECT_EQ(table.call(ctx_, "json", nlohmann::json::object()).error(), "invalid params for json");
  EXPECT_EQ(table.call(ctx_, "other", {}).error(), "internal error in other");
}

TEST_F(MethodTableTest, ANameCanBeRegisteredOnce) {
  MethodTable table;
  auto method = [](MethodContext&, const nlohmann::json&) -> MethodResult { return nlohmann::json(nullptr); };
  table.add("a", method);
  // The second add throws, and the map keeps the first registration.
  EXPECT_THROW(table.add("a", method), std::logic_error);
}

TEST_F(MethodTableTest, EveryAreaRegistersItsMethods) {
  // One name from each of four areas shows that their registration functions ran.
  for (const char* name : {"auth.status", "ai.status", "threads.list", "dev.deliver"}) {
    EXPECT_TRUE(method_table().contains(name)) << name;
  }
}

TEST_F(MethodTableTest, ThreadsListChecksItsParams) {
  EXPECT_TRUE(method_table().call(ctx_, "threads.list", nlohmann::json::object()).ok());
  EXPECT_TRUE(method_table().call(ctx_, "threads.list", {{"limit", 5}, {"attachments", true}}).ok());
  // A limit outside 0 to 100000, a string limit and a non-boolean attachments are each refused
  // with their own text.
  EXPECT_EQ(method_table().call(ctx_, "threads.list", {{"limit", -1}}).error(),
            "invalid params: limit must be between 0 and 100000");
  EXPECT_EQ(method_table().call(ctx_, "threads.list", {{"limit", "200"}}).error(),
            "invalid params: limit must be an integer");
  EXPECT_EQ(method_table().call(ctx_, "threads.list", {{"attachments", 1}}).error(),
            "invalid params: attachments must be true or false");
}

TEST_F(MethodTableTest, AiStatusIsAllOffUntilAProviderIsChosen) {
  auto status = method_table().call(ctx_, "ai.status", nlohmann::json::object());
  ASSERT_TRUE(status.ok());
  EXPECT_EQ((*status)["enabled"],
            (nlohmann::json{{"sort", false}, {"ask", false}, {"rules", false}, {"translate", false}}));
  EXPECT_EQ((*status)["configured"], false);
  // The provider list is offered even while no provider is chosen.
  EXPECT_EQ((*status)["providers"].size(), 5u);

  // Writes an ai setting that picks a provider and turns on two features; the other two must stay
  // off.
  store_.run([](Database& db) {
    db.exec(R"(INSERT INTO settings (key, value) VALUES ('ai', '{"provider":"openai","model":"m",)"
            R"("features":{"sort":true,"translate":true},"keys":{"openai":true}}'))");
  });
  status = method_table().call(ctx_, "ai.status", nlohmann::json::object());
  EXPECT_EQ((*status)["enabled"],
            (nlohmann::json{{"sort", true}, {"ask", false}, {"rules", false}, {"translate", true}}));
  EXPECT_EQ((*status)["provider"], "openai");
}

}  // namespace
}  // namespace qp::sidecar
