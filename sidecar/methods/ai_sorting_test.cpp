/*
 * Tests for the ai.triage and ai.resortEstimate methods, run through a mailbox fixture that seeds
 * threads and reads back their stored category. The fixture's helpers write each thread through
 * MailWriter, then the tests call the methods the way the page does. The tests check that sorting
 * is refused while AI sorting is off, the fixed sorting rules, the resort and estimate spans, and
 * pricing by model.
 */
#include <gtest/gtest.h>

#include "methods/mailbox_fixture.h"

namespace qp::sidecar {
namespace {

class Sorting : public testing::MailboxFixture {
 protected:
  // Adds a thread with one message dated `days_ago` whole days before kNow, less one more minute.
  // The INBOX default lets the plain triage call pick it up.
  void mail(const std::string& id, const std::string& from, const std::string& subject, int64_t days_ago = 0,
            std::vector<std::string> labels = {"INBOX"}) {
    NewThread t;
    t.id = id;
    t.account_id = 1;
    t.label_ids = std::move(labels);
    NewMessage m;
    m.id = id + "-m";
    m.rfc_message_id = "<" + id + "@test>";
    m.subject = subject;
    m.from = {"", from};
    m.to = {{"", "me@example.com"}};
    m.date_ms = kNow - days_ago * 86'400'000 - kMinute;
    m.text = "Body";
    t.messages.push_back(std::move(m));
    store_.run([&](Database& db) { MailWriter(db).add_thread(t); });
  }
  // A null category reads as "" and a missing thread as "?", so an unsorted thread and an absent
  // one can be told apart.
  std::string category(const std::string& id) {
    return store_.run([&](Database& db) {
      auto stmt = db.prepare("SELECT coalesce(category, '') FROM threads WHERE id = ?1");
      stmt.bind(1, id);
      return stmt.step() ? stmt.text(0) : std::string("?");
    });
  }
};

TEST_F(Sorting, RefusedWhileAiSortingIsOff) {
  mail("a", "x@example.org", "Hi");
  EXPECT_EQ(call("ai.triage").error(), "AI sorting is off. Turn it on in Settings > AI.");
  ok("dev.setAi", {{"features", {{"sort", false}}}});
  EXPECT_FALSE(call("ai.resortEstimate").ok());
}

TEST_F(Sorting, NewMailIsSortedByFixedRulesOnce) {
  ok("dev.setAi");
  ok("categories.create", {{"name", "Garden"}, {"description", "seeds, bulbs and the allotment"}});
  struct Case {
    const char* id;
    const char* from;
    const char* subject;
    const char* category;
  };
  // c1's subject says "receipt", but the sender rule runs before the wording rules, so it lands in
  // notifications. c6 matches the user's Garden category through the telling word "bulbs" from its
  // description.
  const Case cases[] = {
      {"c1", "no-reply@shop.example", "Your receipt", "notifications"},
      {"c2", "orders@shop.example", "Receipt for order 1234", "receipts"},
      {"c3", "editor@magazine.example", "The weekly digest", "newsletters"},
      {"c4", "friend@example.org", "Dinner on Friday?", "needs-reply"},
      {"c5", "friend@example.org", "Photos from the trip", "other"},
      {"c6", "club@example.org", "Spring bulbs are in", "garden"},
  };
  for (const auto& c : cases) mail(c.id, c.from, c.subject);
  auto answer = ok("ai.triage");
  EXPECT_EQ(answer, (nlohmann::json{{"annotated", 6}, {"inView", 0}}));
  for (const auto& c : cases) EXPECT_EQ(category(c.id), c.category) << c.subject;
  // Sorted mail is not sorted again by the plain call.
  EXPECT_EQ(ok("ai.triage")["annotated"], 0);
}

TEST_F(Sorting, SortingAgainLeavesTheUsersChoicesAndCountsTheView) {
  ok("dev.setAi");
  mail("old", "club@example.org", "Bulbs", 200);
  mail("new", "club@example.org", "Bulbs again", 2);
  mail("mine", "club@example.org", "Bulbs, mine", 2);
  mail("spam", "club@example.org", "Bulbs!", 2, {"SPAM"});
  // A category the user chose sets the thread aside from every resort, so it keeps "other" below.
  ok("thread.categorize", {{"threadId", "mine"}, {"category", "other"}});
  ok("categories.create", {{"name", "Garden"}, {"description", "bulbs"}});

  // Only "old" and "new" count: "spam" is excluded by its label and "mine" by the user's choice.
  // Two threads fit one call of up to 20. At 200 days, "old" falls outside the 91-day span,
  // leaving one recent thread.
  auto estimate = ok("ai.resortEstimate");
  EXPECT_EQ(estimate["threads"], 2);
  EXPECT_EQ(estimate["model"], "demo-model");
  EXPECT_EQ(estimate["calls"], 1);
  EXPECT_TRUE(estimate["costUsd"].is_number());
  ASSERT_TRUE(estimate.contains("recent"));
  EXPECT_EQ(estimate["recent"]["threads"], 1);
  int64_t since = estimate["recent"]["since"];

  // `since` limits the resort to "new"; inView counts garden threads outside Spam and Trash.
  auto recent = ok("ai.triage", {{"resort", true}, {"view", "garden"}, {"since", since}});
  EXPECT_EQ(recent, (nlohmann::json{{"annotated", 1}, {"inView", 1}}));
  EXPECT_EQ(category("old"), "");
  auto all = ok("ai.triage", {{"resort", true}, {"view", "garden"}});
  EXPECT_EQ(all, (nlohmann::json{{"annotated", 2}, {"inView", 2}}));
  EXPECT_EQ(category("mine"), "other");
  EXPECT_EQ(category("spam"), "");
}

TEST_F(Sorting, TheEstimatePricesByModel) {
  mail("a", "x@example.org", "Hi");
  ok("dev.setAi", {{"model", "unknown-model"}});
  EXPECT_TRUE(ok("ai.resortEstimate")["costUsd"].is_null());
  // "recent" is also left out when the span holds every sortable thread, not only when it is
  // empty.
  EXPECT_FALSE(ok("ai.resortEstimate").contains("recent"));  // nothing older than three months
  ok("dev.setAi", {{"model", "demo-free"}});
  // demo-free is zero by its table price; the custom provider is zero without a table lookup.
  EXPECT_EQ(ok("ai.resortEstimate")["costUsd"], 0.0);
  ok("dev.setAi", {{"provider", "custom"}, {"model", "local"}});
  EXPECT_EQ(ok("ai.resortEstimate")["costUsd"], 0.0);
}

}  // namespace
}  // namespace qp::sidecar
