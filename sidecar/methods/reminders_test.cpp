/*
 * Tests the reminder methods on a mailbox fixture. wrote() builds a conversation the user sent,
 * optionally with a reply from Bob. The tests set, list and clear reminders, check the refusals,
 * and then move the fixture's clock and sync to see which reminders fire and how often. Sync
 * results are read from the "mail" notices the fixture collects.
 */
#include <gtest/gtest.h>

#include "methods/mailbox_fixture.h"

namespace qp::sidecar {
namespace {

class Reminders : public testing::MailboxFixture {
 protected:
  // A thread in which the user wrote to Bob `minutes_ago`, with a reply from
  // Bob `reply_minutes_ago` when given.
  void wrote(const std::string& id, int64_t minutes_ago, std::optional<int64_t> reply_minutes_ago = std::nullopt) {
    NewThread t;
    t.id = id;
    t.account_id = 1;
    t.label_ids = {"SENT"};
    NewMessage m;
    m.id = id + "-sent";
    m.rfc_message_id = "<" + id + "-sent@test>";
    m.subject = "Question " + id;
    m.from = {"", "me@example.com"};
    m.to = {{"Bob Stone", "bob@example.org"}, {"", "cara@example.org"}};
    m.date_ms = kNow - minutes_ago * kMinute;
    m.text = "Any news?";
    m.sent = true;
    t.messages.push_back(m);
    if (reply_minutes_ago) {
      // The reply starts as a copy of the sent message, so it keeps the subject and text. Only the
      // ids, sender, recipients, date and sent flag change.
      NewMessage r = m;
      r.id = id + "-reply";
      r.rfc_message_id = "<" + id + "-reply@test>";
      r.from = {"Bob Stone", "bob@example.org"};
      r.to = {{"", "me@example.com"}};
      r.date_ms = kNow - *reply_minutes_ago * kMinute;
      r.sent = false;
      t.messages.push_back(r);
    }
    store_.run([&](Database& db) { MailWriter(db).add_thread(t); });
  }
  size_t mail_notices() {
    size_t n = 0;
    for (const auto& [event, fields] : notices_.pushed) {
      // Counts notices, not reminders: one "mail" notice with reminded above zero adds one,
      // however many reminders it reports.
      if (event == "mail" && fields["reminded"].get<int64_t>() > 0) n++;
    }
    return n;
  }
};

TEST_F(Reminders, SetListAndClear) {
  wrote("a", 60);
  ok("reminders.set", {{"threadId", "a"}, {"dueAt", kNow + 10 * kMinute}});
  auto list = ok("reminders.list");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0], (nlohmann::json{{"threadId", "a"},
                                     {"subject", "Question a"},
                                     {"to", "Bob Stone, cara@example.org"},
                                     {"sentAt", kNow - 60 * kMinute},
                                     {"firedAt", nullptr}}));
  // The due time also shows on the thread list as remind_at.
  EXPECT_EQ(ok("threads.byLabel", {{"labelId", "SENT"}, {"accountId", 1}})[0]["remind_at"], kNow + 10 * kMinute);
  ok("reminders.clear", {{"threadId", "a"}});
  ok("reminders.clear", {{"threadId", "a"}});  // clearing twice is no error
  EXPECT_EQ(ok("reminders.list"), nlohmann::json::array());
}

TEST_F(Reminders, SettingNeedsAFutureTimeAndSomethingTheUserWrote) {
  wrote("a", 60);
  add("b", 1, {"INBOX"}, 5);
  EXPECT_EQ(call("reminders.set", {{"threadId", "a"}, {"dueAt", kNow}}).error(),
            "invalid params: dueAt must be a time in the future");
  EXPECT_EQ(call("reminders.set", {{"threadId", "b"}, {"dueAt", kNow + kMinute}}).error(),
            "you have not written in this conversation, so no reply is awaited");
  EXPECT_EQ(call("reminders.set", {{"threadId", "gone"}, {"dueAt", kNow + kMinute}}).error(),
            "this conversation no longer exists");
}

TEST_F(Reminders, ADueReminderFiresAtASyncOnlyWithoutAReply) {
  wrote("quiet", 60);
  // Bob's reply, 30 minutes ago, comes after the user's message of 60 minutes ago, so a reply is
  // no longer awaited.
  wrote("answered", 60, 30);
  ok("reminders.set", {{"threadId", "quiet"}, {"dueAt", kNow + 10 * kMinute}});
  ok("reminders.set", {{"threadId", "answered"}, {"dueAt", kNow + 10 * kMinute}});
  ok("sync.incremental");
  EXPECT_EQ(mail_notices(), 0u);  // not due yet

  // Bob had answered one of them; then the time comes.
  now_ = kNow + 11 * kMinute;
  ok("sync.incremental");
  ASSERT_EQ(mail_notices(), 1u);
  auto list = ok("reminders.list");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["threadId"], "quiet");
  // firedAt holds the clock of the sync that fired it, and the fired reminder stays in the list.
  EXPECT_EQ(list[0]["firedAt"], now_);
  // A fired reminder fires once.
  ok("sync.run");
  // A later sync finds the reminder already fired and pushes no second reminder notice.
  EXPECT_EQ(mail_notices(), 1u);
}

}  // namespace
}  // namespace qp::sidecar
