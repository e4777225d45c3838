#include <gtest/gtest.h>

#include "methods/mailbox_fixture.h"
#include "methods/rules.h"

namespace qp::sidecar {
namespace {

using Ids = std::vector<std::string>;

class Rules : public testing::MailboxFixture {
 protected:
  // A thread of account 1 in the inbox from `email`.
  void from(const std::string& id, const std::string& email, const std::string& subject = "Hello",
            int64_t account = 1) {
    NewThread t;
    t.id = id;
    t.account_id = account;
    t.label_ids = {"INBOX"};
    NewMessage m;
    m.id = id + "-m";
    m.rfc_message_id = "<" + id + "@test>";
    m.subject = subject;
    m.from = {"Someone", email};
    m.to = {{"", "me@example.com"}};
    m.date_ms = kNow - kMinute;
    m.text = "Text";
    m.unread = true;
    t.messages.push_back(std::move(m));
    store_.run([&](Database& db) { MailWriter(db).add_thread(t); });
  }
  std::vector<std::string> in(const std::string& label, int64_t account = 1) {
    return ids(ok("threads.byLabel", {{"labelId", label}, {"accountId", account}}));
  }
  nlohmann::json block(const std::string& who, const std::string& address) {
    return ok("rules.create", {{"name", "Blocked: " + who},
                               {"query", "from:\"" + address + "\""},
                               {"actions", {{"markRead", true}, {"moveTo", "Blocked"}}}});
  }
};

TEST_F(Rules, CreateAnswersTheWholeListInOrder) {
  auto first = ok("rules.create", {{"name", "Receipts"}, {"query", "receipt"}, {"actions", {{"archive", true}}}});
  auto both = ok("rules.create", {{"name", " Spam sweep "}, {"query", ""}, {"mailbox", "spam"},
                                  {"actions", {{"trash", true}, {"star", false}}}});
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0], first[0]);
  EXPECT_EQ(both[1]["name"], "Spam sweep");
  EXPECT_EQ(both[1]["actions"], (nlohmann::json{{"trash", true}}));  // "no" actions are not kept
  EXPECT_EQ(both[1]["enabled"], true);
  EXPECT_GT(both[1]["id"].get<int64_t>(), both[0]["id"].get<int64_t>());
  EXPECT_EQ(ok("rules.list"), both);
}

TEST_F(Rules, CreateRefusesWhatCouldNeverRun) {
  struct Case {
    nlohmann::json params;
    std::string error;
  };
  const Case cases[] = {
      {{{"name", " "}, {"query", "x"}, {"actions", {{"archive", true}}}}, "a rule needs a name"},
      {{{"name", "n"}, {"query", "x"}, {"actions", nlohmann::json::object()}}, "a rule needs at least one action"},
      {{{"name", "n"}, {"query", ""}, {"actions", {{"archive", true}}}}, "the rule \"n\" has no query"},
      {{{"name", "n"}, {"query", "x"}, {"actions", {{"category", "nope"}}}}, "there is no category \"nope\""},
      {{{"name", "n"}, {"query", "x"}, {"mailbox", "sent"}, {"actions", {{"archive", true}}}},
       "invalid params: mailbox must be inbox or spam"},
      {{{"name", "n"}, {"query", "x"}, {"actions", {{"archive", "yes"}}}}, "invalid params: archive must be true or false"},
  };
  for (const auto& c : cases) {
    auto result = call("rules.create", c.params);
    ASSERT_FALSE(result.ok()) << c.params.dump();
    EXPECT_EQ(result.error(), c.error) << c.params.dump();
  }
  EXPECT_EQ(ok("rules.list"), nlohmann::json::array());
}

// A block names one whole address: it must never catch another sender whose
// address merely contains it.
TEST_F(Rules, ABlockedAddressMatchesThatSenderOnly) {
  struct Case {
    const char* sender;
    bool caught;
  };
  const Case cases[] = {
      {"e@x.co", true}, {"E@X.CO", true}, {"joe@x.com", false}, {"e@x.co.uk", false}, {"me@x.co", false},
  };
  int n = 0;
  for (const auto& c : cases) from("t" + std::to_string(n++), c.sender);
  ok("labels.create", {{"accountId", 1}, {"name", "Blocked"}});
  auto rules = block("e@x.co", "e@x.co");
  auto ran = ok("rules.runNow", {{"id", rules[0]["id"]}});
  EXPECT_EQ(ran, (nlohmann::json{{"threads", 2}, {"errors", nlohmann::json::array()}}));
  auto folders = ok("labels.list");
  std::string blocked;
  for (const auto& f : folders) {
    if (f["name"] == "Blocked") blocked = f["id"];
  }
  auto caught = in(blocked);
  n = 0;
  for (const auto& c : cases) {
    std::string id = "t" + std::to_string(n++);
    EXPECT_EQ(std::find(caught.begin(), caught.end(), id) != caught.end(), c.caught) << c.sender;
  }
  // Moved and marked read.
  EXPECT_EQ(store_.run([](Database& db) { return db.query_int("SELECT sum(unread) FROM threads WHERE id IN ('t0', 't1')"); }),
            0);
}

TEST_F(Rules, RunningOnChosenThreadsCountsOnlyThoseChanged) {
  from("a", "shop@store.example", "Your receipt");
  from("b", "friend@example.org", "Receipt for lunch");
  from("c", "friend@example.org", "Dinner");
  ok("rules.create", {{"name", "Receipts"}, {"query", "subject:receipt"}, {"actions", {{"star", true}}}});
  auto ran = ok("rules.runNow", {{"threadIds", {"a", "c"}}});
  EXPECT_EQ(ran["threads"], 1);
  // Running again changes nothing more.
  EXPECT_EQ(ok("rules.runNow", {{"threadIds", {"a", "c"}}})["threads"], 0);
  // {} runs the enabled inbox rules on the whole inbox: b now.
  EXPECT_EQ(ok("rules.runNow")["threads"], 1);
  EXPECT_EQ(call("rules.runNow", {{"id", 999}}).error(), "there is no such rule");
}

TEST_F(Rules, AMissingFolderIsReportedAndOtherActionsStillRun) {
  from("a", "e@x.co");
  auto rules = block("e@x.co", "e@x.co");
  auto ran = ok("rules.runNow", {{"id", rules[0]["id"]}});
  EXPECT_EQ(ran["threads"], 1);  // marked read
  ASSERT_EQ(ran["errors"].size(), 1u);
  EXPECT_EQ(ran["errors"][0], "Blocked: e@x.co: there is no folder \"Blocked\" in " +
                                  ok("auth.status")["accounts"][0]["email"].get<std::string>());
}

TEST_F(Rules, NewMailGoesThroughTheRules) {
  ok("labels.create", {{"accountId", 1}, {"name", "Blocked"}});
  // Whoever the next delivery comes from, a rule on every sender's domain catches it.
  ok("rules.create", {{"name", "All"}, {"query", "in:inbox"}, {"actions", {{"archive", true}}}});
  auto delivered = ok("dev.deliver");
  auto inbox = ids(ok("threads.list"));
  EXPECT_EQ(std::find(inbox.begin(), inbox.end(), delivered["threadId"].get<std::string>()), inbox.end());
}

}  // namespace
}  // namespace qp::sidecar
