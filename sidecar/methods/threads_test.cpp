/*
 * Drives the thread-list methods through the mailbox fixture: each test adds threads to accounts
 * and folders, then checks which ids the list methods return and in what order. Going by the
 * expected orders, a smaller fourth argument to add is a newer thread. The paging tests rely on
 * the depth each list keeps between calls, so the order of calls within a test matters.
 */
#include <gtest/gtest.h>

#include "methods/mailbox_fixture.h"

namespace qp::sidecar {
namespace {

using Lists = testing::MailboxFixture;
using Ids = std::vector<std::string>;

// With rows at 2, the three Label_3 threads of account 1 are cut to the newest two, and the
// Clients thread of account 2 never shows.
TEST_F(Lists, AFolderListsItsThreadsNewestFirstUpToRows) {
  add("w-old", 1, {"Label_3"}, 30);
  add("w-new", 1, {"Label_3", "INBOX"}, 10);
  add("w-mid", 1, {"Label_3"}, 20);
  add("c-1", 2, {"Clients"}, 5);
  EXPECT_EQ(ids(ok("threads.byLabel", {{"labelId", "Label_3"}, {"accountId", 1}, {"rows", 2}})),
            (Ids{"w-new", "w-mid"}));
  // Without an account the folder id alone decides.
  EXPECT_EQ(ids(ok("threads.byLabel", {{"labelId", "Clients"}})), (Ids{"c-1"}));
  // The stored copy is the same list here.
  EXPECT_EQ(ids(ok("threads.byLabel", {{"labelId", "Label_3"}, {"accountId", 1}, {"localOnly", true}})),
            (Ids{"w-new", "w-mid", "w-old"}));
}

// SPAM names the system folder in every account, though account 2 stores it as Spam; newest first
// puts spam-2 (5) ahead of spam-1 (10).
TEST_F(Lists, SystemFoldersSpanTheAccountsUnlessOneIsNamed) {
  add("spam-1", 1, {"SPAM"}, 10);
  add("spam-2", 2, {"Spam"}, 5);
  add("inbox", 1, {"INBOX"}, 1);
  EXPECT_EQ(ids(ok("threads.byLabel", {{"labelId", "SPAM"}})), (Ids{"spam-2", "spam-1"}));
  EXPECT_EQ(ids(ok("threads.byLabel", {{"labelId", "SPAM"}, {"accountId", 2}})), (Ids{"spam-2"}));
  // All mail leaves Spam and Trash out.
  EXPECT_EQ(ids(ok("threads.byLabel", {{"labelId", "ALL"}})), (Ids{"inbox"}));
}

TEST_F(Lists, AFolderThatIsGoneFailsLiveAndIsEmptyFromTheStore) {
  // A live call on an unknown folder is an error, while localOnly turns the same miss into an
  // empty list.
  auto live = call("threads.byLabel", {{"labelId", "Label_99"}});
  ASSERT_FALSE(live.ok());
  EXPECT_EQ(live.error(), "this folder no longer exists");
  EXPECT_EQ(ok("threads.byLabel", {{"labelId", "Label_99"}, {"localOnly", true}}), nlohmann::json::array());
  // A folder of another account is not this account's.
  EXPECT_FALSE(call("threads.byLabel", {{"labelId", "Clients"}, {"accountId", 1}}).ok());
}

// The inbox starts 200 deep, so 205 threads leave 5 older ones: the first call adds 5 and moves
// the depth to 205, and the second finds nothing. The list call then asks for 205, which keeps
// that depth.
TEST_F(Lists, PagingCountsWhatIsLeftAndEndsWithZero) {
  for (int i = 0; i < 205; ++i) add("i" + std::to_string(i), 1, {"INBOX"}, i);
  EXPECT_EQ(ok("threads.loadOlder", {{"count", 100}})["added"], 5);
  EXPECT_EQ(ok("threads.loadOlder", {{"count", 100}})["added"], 0);
  EXPECT_EQ(ok("threads.list", {{"limit", 205}}).size(), 205u);

  // A folder starts 100 deep, so 130 threads in Invoices give 30 on the first call and 0 on the
  // next.
  for (int i = 0; i < 130; ++i) add("f" + std::to_string(i), 2, {"Invoices"}, 300 + i);
  nlohmann::json folder = {{"count", 100}, {"labelId", "Invoices"}, {"accountId", 2}};
  EXPECT_EQ(ok("threads.loadOlder", folder)["added"], 30);
  EXPECT_EQ(ok("threads.loadOlder", folder)["added"], 0);
  // Each list pages on its own.
  EXPECT_EQ(ok("threads.loadOlder", {{"count", 100}, {"labelId", "SENT"}})["added"], 0);
  // count must be at least 1, so zero is refused instead of adding nothing.
  EXPECT_FALSE(call("threads.loadOlder", {{"count", 0}}).ok());
}

// Each list call resets its list's depth to what it asked for: limit 200 takes the inbox back from
// 205, and rows 100 takes Invoices back from 130, so each can page its 5 or 30 again.
TEST_F(Lists, APageStartingAfreshCanPageDownAgain) {
  for (int i = 0; i < 205; ++i) add("i" + std::to_string(i), 1, {"INBOX"}, i);
  EXPECT_EQ(ok("threads.loadOlder", {{"count", 100}})["added"], 5);
  EXPECT_EQ(ok("threads.loadOlder", {{"count", 100}})["added"], 0);
  // A reloaded page asks for the first 200 again: the last 5 are older mail once more.
  EXPECT_EQ(ok("threads.list", {{"limit", 200}}).size(), 200u);
  EXPECT_EQ(ok("threads.loadOlder", {{"count", 100}})["added"], 5);

  for (int i = 0; i < 130; ++i) add("f" + std::to_string(i), 2, {"Invoices"}, 300 + i);
  nlohmann::json folder = {{"count", 100}, {"labelId", "Invoices"}, {"accountId", 2}};
  EXPECT_EQ(ok("threads.loadOlder", folder)["added"], 30);
  EXPECT_EQ(ok("threads.byLabel", {{"labelId", "Invoices"}, {"accountId", 2}, {"rows", 100}}).size(), 100u);
  EXPECT_EQ(ok("threads.loadOlder", folder)["added"], 30);
}

// The star on gone is ignored because Starred drops threads in a spam or trash folder. Snoozed
// threads sort by wake time, so b (one hour) comes before a (two hours), and once both are snoozed
// the inbox is empty.
TEST_F(Lists, StarredLeavesTrashOutAndSnoozedSortsByWakeTime) {
  add("a", 1, {"INBOX"}, 3);
  add("b", 1, {"INBOX"}, 2);
  add("gone", 1, {"TRASH"}, 1);
  ok("threads.star", {{"threadIds", {"a", "gone"}}, {"on", true}});
  EXPECT_EQ(ids(ok("threads.starred", {{"limit", 100}})), (Ids{"a"}));

  ok("threads.snooze", {{"threadIds", {"a"}}, {"untilMs", kNow + 2 * 3'600'000}});
  ok("threads.snooze", {{"threadIds", {"b"}}, {"untilMs", kNow + 3'600'000}});
  auto snoozed = ok("snoozes.list");
  EXPECT_EQ(ids(snoozed), (Ids{"b", "a"}));
  EXPECT_EQ(snoozed[0]["snoozed_until"], kNow + 3'600'000);
  EXPECT_EQ(ok("threads.list"), nlohmann::json::array());
}

// pdf is the only thread added with the last flag set and the only one attachments keeps; limit 1
// keeps the newest, plain (2 before 3).
TEST_F(Lists, TheInboxCanBeCutToThreadsWithAttachments) {
  add("plain", 1, {"INBOX"}, 2);
  add("pdf", 2, {"INBOX"}, 3, false, true);
  EXPECT_EQ(ids(ok("threads.list", {{"attachments", true}})), (Ids{"pdf"}));
  EXPECT_EQ(ids(ok("threads.list", {{"limit", 1}})), (Ids{"plain"}));
}

}  // namespace
}  // namespace qp::sidecar
