/*
 * Drives the rule methods the way the page calls them, through the fixture's `ok` and `call`
 * helpers, then checks both the answers and the rows left in the store. The `Rules` fixture seeds
 * inbox threads from chosen senders, lists a label's threads and creates a blocking rule. Most
 * tests create rules with rules.create, run them with rules.runNow or through delivery and sync,
 * and then read folders and unread counts back. The RuleWriter test calls suggest_rule directly,
 * with no fixture. The Spam test moves the fixture's clock forward to cross the hourly boundary.
 */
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
    // Each seeded thread holds one unread message dated a minute before kNow. Its ids are derived
    // from the thread id, so "t0" gets message "t0-m" and Message-ID "<t0@test>".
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
    // The thread is written straight into the store with MailWriter, not through a method.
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
  // Only true actions are stored: star false is dropped, and the name is trimmed of its spaces.
  EXPECT_EQ(both[1]["actions"], (nlohmann::json{{"trash", true}}));  // "no" actions are not kept
  EXPECT_EQ(both[1]["enabled"], true);
  // Ids rise with creation, and the list keeps creation order.
  EXPECT_GT(both[1]["id"].get<int64_t>(), both[0]["id"].get<int64_t>());
  EXPECT_EQ(ok("rules.list"), both);
}

TEST_F(Rules, CreateRefusesWhatCouldNeverRun) {
  struct Case {
    nlohmann::json params;
    std::string error;
  };
  // Each case has exactly one flaw, and the expected text is the error the method returns for it.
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
  // No refused create may leave a rule behind.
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
  // Thread ids t0 to t4 follow the order of the cases, so the check below rebuilds the same ids
  // with a fresh counter.
  for (const auto& c : cases) from("t" + std::to_string(n++), c.sender);
  // The folder exists before the run. Without it the move is reported as an error, as the
  // missing-folder test shows.
  ok("labels.create", {{"accountId", 1}, {"name", "Blocked"}});
  auto rules = block("e@x.co", "e@x.co");
  auto ran = ok("rules.runNow", {{"id", rules[0]["id"]}});
  // The count of 2 is t0 and t1, and nothing failed.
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
  // Only a and c are given. a matches subject:receipt and c does not, so b is left alone until the
  // whole-inbox run.
  auto ran = ok("rules.runNow", {{"threadIds", {"a", "c"}}});
  EXPECT_EQ(ran["threads"], 1);
  // Running again changes nothing more.
  EXPECT_EQ(ok("rules.runNow", {{"threadIds", {"a", "c"}}})["threads"], 0);
  // {} runs the enabled inbox rules on the whole inbox: b now.
  EXPECT_EQ(ok("rules.runNow")["threads"], 1);
  // An unknown rule id fails instead of running nothing.
  EXPECT_EQ(call("rules.runNow", {{"id", 999}}).error(), "there is no such rule");
}

// No Blocked folder is created here, so the move fails while markRead still changes the thread.
TEST_F(Rules, AMissingFolderIsReportedAndOtherActionsStillRun) {
  from("a", "e@x.co");
  auto rules = block("e@x.co", "e@x.co");
  auto ran = ok("rules.runNow", {{"id", rules[0]["id"]}});
  EXPECT_EQ(ran["threads"], 1);  // marked read
  ASSERT_EQ(ran["errors"].size(), 1u);
  // The error names the rule, then what failed, with the account's email taken from auth.status.
  EXPECT_EQ(ran["errors"][0], "Blocked: e@x.co: there is no folder \"Blocked\" in " +
                                  ok("auth.status")["accounts"][0]["email"].get<std::string>());
}

// The rule is made before the delivery, so the delivered thread meets it as new inbox mail.
TEST_F(Rules, NewMailGoesThroughTheRules) {
  ok("labels.create", {{"accountId", 1}, {"name", "Blocked"}});
  // Whoever the next delivery comes from, a rule on every sender's domain catches it.
  ok("rules.create", {{"name", "All"}, {"query", "in:inbox"}, {"actions", {{"archive", true}}}});
  auto delivered = ok("dev.deliver");
  auto inbox = ids(ok("threads.list"));
  // The delivered thread is absent from threads.list because the rule archived it.
  EXPECT_EQ(std::find(inbox.begin(), inbox.end(), delivered["threadId"].get<std::string>()), inbox.end());
}

TEST_F(Rules, UpdateReorderAndDeleteAnswerTheWholeList) {
  ok("rules.create", {{"name", "A"}, {"query", "a"}, {"actions", {{"archive", true}}}});
  ok("rules.create", {{"name", "B"}, {"query", "b"}, {"actions", {{"star", true}}}});
  auto rules = ok("rules.create", {{"name", "C"}, {"query", "c"}, {"actions", {{"markRead", true}}}});
  // The ids are read from the third create's answer, which lists A, B and C in creation order.
  auto a = rules[0]["id"], b = rules[1]["id"], c = rules[2]["id"];

  // An update with only `enabled` switches the rule and keeps its name, query and actions.
  auto off = ok("rules.update", {{"id", b}, {"enabled", false}});
  EXPECT_EQ(off[1]["enabled"], false);
  EXPECT_EQ(off[1]["query"], "b");  // switching keeps the rest

  // Reorder takes the full list of ids in their new order.
  auto swapped = ok("rules.reorder", {{"ids", {b, a, c}}});
  EXPECT_EQ(swapped[0]["name"], "B");
  EXPECT_EQ(swapped[1]["name"], "A");

  // A Spam rule keeps only what its form offers: Mark read and Move to Trash.
  auto spam = ok("rules.update", {{"id", a}, {"name", "Sweep"}, {"query", ""}, {"mailbox", "spam"},
                                  {"actions", {{"markRead", true}, {"star", true}, {"tag", "x"}, {"moveTo", "F"},
                                               {"trash", true}}}});
  // After the swap A sits at index 1. Of its five actions, only markRead and trash survive in the
  // Spam mailbox.
  EXPECT_EQ(spam[1]["actions"], (nlohmann::json{{"markRead", true}, {"trash", true}}));
  EXPECT_EQ(spam[1]["mailbox"], "spam");

  auto left = ok("rules.delete", {{"id", c}});
  ASSERT_EQ(left.size(), 2u);

  struct Refused {
    const char* method;
    nlohmann::json params;
    std::string error;
  };
  // These run after c was deleted, so deleting c again is refused as well.
  for (const auto& r : std::vector<Refused>{
           {"rules.update", {{"id", 999}, {"enabled", true}}, "there is no such rule"},
           {"rules.update", {{"id", 999}, {"name", "n"}, {"query", "q"}, {"actions", {{"star", true}}}},
            "there is no such rule"},
           {"rules.delete", {{"id", c}}, "there is no such rule"},
           // A list that would drop a rule, or name one twice, loses nothing.
           {"rules.reorder", {{"ids", {a}}}, "the rules changed meanwhile; reopen Settings to try again"},
           {"rules.reorder", {{"ids", {a, a}}}, "the rules changed meanwhile; reopen Settings to try again"},
           {"rules.reorder", {{"ids", "a,b"}}, "invalid params: ids must be a list of rule ids"},
       }) {
    SCOPED_TRACE(r.params.dump());
    EXPECT_EQ(call(r.method, r.params).error(), r.error);
  }
  // None of the refused calls changed the list: A and B remain.
  EXPECT_EQ(ok("rules.list").size(), 2u);
}

// The query reaches the store only as bound values: quotes and SQL in it
// match text, never change the statement.
TEST_F(Rules, APreviewCountsWhatTheQuerySaysAndNothingElse) {
  // The subjects hold quote and SQL text. A match has to treat them as plain words.
  from("a", "bob@x.co", "Robert'); DROP TABLE threads;--");
  from("b", "ann@x.co", "Robert");
  from("c", "eve@x.co", "1' OR '1'='1");
  struct Case {
    std::string query;
    std::string mailbox;
    nlohmann::json answer;
  };
  for (const auto& c : std::vector<Case>{
           {"subject:\"Robert'); DROP TABLE threads;--\"", "inbox", {{"valid", true}, {"count", 1}}},
           {"subject:\"1' OR '1'='1\"", "inbox", {{"valid", true}, {"count", 1}}},
           {"from:bob@x.co OR 1=1", "inbox", {{"valid", true}, {"count", 0}}},
           {"", "inbox", {{"valid", false}, {"count", 0}}},
           {"from:ann@x.co", "spam", {{"valid", true}, {"count", 0}}},
       }) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(ok("rules.preview", {{"query", c.query}, {"mailbox", c.mailbox}}), c.answer);
  }
  // After c moves to Spam, an empty query is valid there and counts that one thread.
  ok("threads.spam", {{"threadIds", {"c"}}});
  EXPECT_EQ(ok("rules.preview", {{"query", ""}, {"mailbox", "spam"}})["count"], 1);
  // The seeded threads are still listed after the previews, so no preview altered the table.
  EXPECT_EQ(ids(ok("threads.list")).size() >= 2, true);
}

// Each case gives the words and either the expected query, mailbox and actions, or the refusal
// text.
TEST(RuleWriter, WritesARuleFromItsWords) {
  struct Case {
    std::string text;
    nlohmann::json rule;  // query, mailbox, actions; null: refused
    std::string error = {};
  };
  for (const auto& c : std::vector<Case>{
           {"Mark mail from News@Shop.example as read", {{"query", "from:news@shop.example"}, {"mailbox", "inbox"},
                                                          {"actions", {{"markRead", true}}}}},
           {"Move invoices from bills@acme.example to Finance Docs",
            {{"query", "from:bills@acme.example"}, {"mailbox", "inbox"}, {"actions", {{"moveTo", "Finance Docs"}}}}},
           {"Star and archive \"weekly report\"", {{"query", "subject:\"weekly report\""}, {"mailbox", "inbox"},
                                                   {"actions", {{"star", true}, {"archive", true}}}}},
           {"Trash everything in spam", {{"query", ""}, {"mailbox", "spam"}, {"actions", {{"trash", true}}}}},
           // Spam rules have no star: the word is left out.
           {"star and read spam", {{"query", ""}, {"mailbox", "spam"}, {"actions", {{"markRead", true}}}}},
           {"archive everything", nullptr,
            "Name a sender's address or a subject in quotes, for example: archive mail from news@shop.example"},
           {"mail from a@b.co", nullptr,
            "Say what the rule does: mark read, star, archive, move to a folder or trash."},
       }) {
    SCOPED_TRACE(c.text);
    auto got = suggest_rule(c.text);
    // A null rule marks a case that must fail with exactly that message.
    if (c.rule.is_null()) {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error(), c.error);
      continue;
    }
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ((*got)["query"], c.rule["query"]);
    EXPECT_EQ((*got)["mailbox"], c.rule["mailbox"]);
    EXPECT_EQ((*got)["actions"], c.rule["actions"]);
  }
  // A long description names the rule by its start, cut between characters.
  auto long_one = suggest_rule("archive from a@b.co " + std::string(30, 'x') + std::string(20, '\xC3') + "\xA9");
  ASSERT_TRUE(long_one);
  EXPECT_LE((*long_one)["name"].get<std::string>().size(), 60u);
}

TEST_F(Rules, AskingIsRefusedWhileRuleWritingIsOff) {
  // Switching off the `rules` feature makes rules.ask fail with the settings hint.
  ok("dev.setAi", {{"features", {{"rules", false}}}});
  EXPECT_EQ(call("rules.ask", {{"text", "archive from a@b.co"}}).error(),
            "Describing rules is off. Turn it on in Settings > AI.");
  // An empty features object restores the default, under which asking works again.
  ok("dev.setAi", nlohmann::json::object());
  EXPECT_EQ(ok("rules.ask", {{"text", "archive from a@b.co"}})["query"], "from:a@b.co");
}

TEST_F(Rules, MutedConversationsListWithTheirMutingTime) {
  from("a", "a@x.co", "Loud thread");
  from("b", "b@x.co", "Quiet");
  // Only a is muted, so the list holds one entry, with a's subject and sender name.
  ok("threads.mute", {{"threadIds", {"a"}}, {"on", true}});
  auto muted = ok("mutes.list");
  ASSERT_EQ(muted.size(), 1u);
  EXPECT_EQ(muted[0]["threadId"], "a");
  EXPECT_EQ(muted[0]["subject"], "Loud thread");
  EXPECT_EQ(muted[0]["from"], "Someone");
  EXPECT_GT(muted[0]["mutedAt"].get<int64_t>(), 0);
  // Unmuting a removes it from the list.
  ok("threads.mute", {{"threadIds", {"a"}}, {"on", false}});
  EXPECT_TRUE(ok("mutes.list").empty());
}

// The rule is an empty-query Spam sweep that marks read, so a's unread flag shows whether it ran.
TEST_F(Rules, SpamRulesGoThroughSpamOnceAnHour) {
  from("a", "spam@x.co", "Cheap pills");
  ok("threads.spam", {{"threadIds", {"a"}}});
  ok("rules.create", {{"name", "Sweep"}, {"query", ""}, {"mailbox", "spam"}, {"actions", {{"markRead", true}}}});
  auto unread = [&] {
    return store_.run([](Database& db) { return db.query_int("SELECT unread FROM threads WHERE id = 'a'"); });
  };
  // Whenever they last ran, an hour on they run again.
  now_ += kSpamRulesEveryMs;
  ok("sync.incremental");
  EXPECT_EQ(unread(), 0);
  // The thread is marked unread again directly in the database, to detect the next run.
  store_.run([](Database& db) { db.exec("UPDATE threads SET unread = 1 WHERE id = 'a'"); });
  // Moving the clock one millisecond short of the interval since the last run must not trigger the
  // rules, even though sync.run runs.
  now_ += kSpamRulesEveryMs - 1;
  ok("sync.run");
  EXPECT_EQ(unread(), 1);  // not an hour yet
  // That final millisecond completes the hour, so the next sync runs the rules again.
  now_ += 1;
  ok("sync.incremental");
  EXPECT_EQ(unread(), 0);
}

}  // namespace
}  // namespace qp::sidecar
