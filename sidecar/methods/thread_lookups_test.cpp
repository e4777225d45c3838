/*
 * Tests for the two thread lookups, with threads built by hand through MailWriter so that messages
 * can carry invitations and address lists. invite.peek must answer the newest message's
 * invitation, null for a thread without one, and kGone for an unknown id. thread.people must list
 * the other participants once each, in the order they first appear. Own addresses, case-only
 * duplicates and entries that are not email addresses are left out.
 */
#include <gtest/gtest.h>

#include "methods/mailbox_fixture.h"

namespace qp::sidecar {
namespace {

using Lookups = testing::MailboxFixture;

TEST_F(Lookups, PeekAnswersTheNewestInvitationOrNull) {
  add("plain", 1, {"INBOX"}, 1);
  NewThread t;
  t.id = "invited";
  t.account_id = 1;
  t.label_ids = {"INBOX"};
  for (int i = 0; i < 2; i++) {
    NewMessage m;
    m.id = "m" + std::to_string(i);
    m.rfc_message_id = "<m" + std::to_string(i) + "@test>";
    m.subject = "Planning";
    m.from = {"Dana", "dana@example.org"};
    m.to = {{"", "me@example.com"}};
    // For i = 0 this gives kNow − 10 minutes and for i = 1 kNow − 9 minutes, so m1 is the newer
    // message.
    m.date_ms = kNow - (10 - i) * kMinute;
    NewInvitation inv;
    inv.uid = "uid-" + std::to_string(i);
    inv.title = i == 0 ? "First slot" : "Moved slot";
    inv.start = "2025-03-12T10:00:00Z";
    inv.end = "2025-03-12T11:00:00Z";
    inv.organizer = {"Dana", "dana@example.org"};
    m.invitation = inv;
    t.messages.push_back(m);
  }
  store_.run([&](Database& db) { MailWriter(db).add_thread(t); });
  auto peek = ok("invite.peek", {{"threadId", "invited"}});
  // The peek orders by date, newest first, so the invitation of m1 ("Moved slot", uid-1) wins.
  EXPECT_EQ(peek["invite"]["title"], "Moved slot");
  EXPECT_EQ(peek["invite"]["uid"], "uid-1");
  // A thread without invitations answers invite null rather than failing.
  EXPECT_EQ(ok("invite.peek", {{"threadId", "plain"}}), (nlohmann::json{{"invite", nullptr}}));
  EXPECT_EQ(call("invite.peek", {{"threadId", "gone"}}).error(), "this conversation no longer exists");
}

TEST_F(Lookups, PeopleAreTheOthersInTheThreadEachOnce) {
  auto me = ok("auth.status")["accounts"][0]["email"].get<std::string>();
  NewThread t;
  t.id = "a";
  t.account_id = 1;
  t.label_ids = {"INBOX"};
  NewMessage m;
  m.id = "a1";
  m.rfc_message_id = "<a1@test>";
  m.subject = "Offsite, day two";
  m.from = {"Dana Ruiz", "dana@example.org"};
  // The comma inside "Lee, Sam" checks that the stored address list keeps that name as one entry.
  m.to = {{"", me}, {"Lee, Sam", "sam@example.org"}};
  m.cc = {{"", "DANA@example.org"}};
  m.date_ms = kNow - 5 * kMinute;
  t.messages.push_back(m);
  NewMessage r = m;
  r.id = "a2";
  r.rfc_message_id = "<a2@test>";
  // The reply comes from the user's own address, which is left out.
  r.from = {"", me};
  r.to = {{"Dana Ruiz", "dana@example.org"}, {"", "kim@example.org"}};
  // A list entry that is no address cannot be invited.
  r.cc = {{"", "undisclosed-recipients"}};
  r.date_ms = kNow - kMinute;
  r.sent = true;
  t.messages.push_back(r);
  store_.run([&](Database& db) { MailWriter(db).add_thread(t); });
  auto people = ok("thread.people", {{"threadId", "a"}});
  EXPECT_EQ(people["subject"], "Offsite, day two");
  EXPECT_EQ(people["accountId"], 1);
  // Dana comes from the first sender and Sam from its recipients; Kim is the only new address in
  // the reply.
  EXPECT_EQ(people["people"], (nlohmann::json::array({
                                  {{"email", "dana@example.org"}, {"name", "Dana Ruiz"}},
                                  {{"email", "sam@example.org"}, {"name", "Lee, Sam"}},
                                  {{"email", "kim@example.org"}, {"name", ""}},
                              })));
}

}  // namespace
}  // namespace qp::sidecar
