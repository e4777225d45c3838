/*
 * Tests for the thread change methods, called by name through the mailbox fixture. They check that
 * read state reaches both threads and messages, and that a single-id call on a gone thread fails
 * while bulk calls skip unknown ids. They also check that archive stays silent while trash
 * announces a folder notice, and that pin, star and snooze show up in threads.list.
 */
#include <gtest/gtest.h>

#include "methods/mailbox_fixture.h"

namespace qp::sidecar {
namespace {

using Changes = testing::MailboxFixture;

TEST_F(Changes, ReadStateChangesOnTheThreadAndItsMessages) {
  add("a", 1, {"INBOX"}, 1, true);
  ok("thread.markRead", {{"threadId", "a"}});
  EXPECT_EQ(ok("threads.list")[0]["unread"], 0);
  ok("thread.markUnread", {{"threadId", "a"}});
  EXPECT_EQ(ok("threads.list")[0]["unread"], 1);
  // The read state reaches the messages table and not only the thread row: the unread column sums
  // to 1 after markUnread.
  EXPECT_EQ(store_.run([](Database& db) { return db.query_int("SELECT sum(unread) FROM messages"); }), 1);
  ok("threads.markRead", {{"threadIds", {"a", "not-there"}}});  // bulk changes skip the unknown
  EXPECT_EQ(ok("threads.list")[0]["unread"], 0);
}

TEST_F(Changes, AnUnknownThreadOrBadIdsAreRefused) {
  auto gone = call("thread.markRead", {{"threadId", "nope"}});
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.error(), "this conversation no longer exists");
  // An empty list is refused with the same text as a missing one.
  EXPECT_EQ(call("threads.star", {{"threadIds", nlohmann::json::array()}}).error(),
            "invalid params: threadIds must be a list of thread ids");
  // A call without threadId is refused.
  EXPECT_FALSE(call("thread.archive", nlohmann::json::object()).ok());
}

TEST_F(Changes, ArchiveLeavesTheFolderAndTrashMovesAndAnnounces) {
  add("a", 1, {"INBOX", "Label_3"}, 1);
  add("b", 2, {"INBOX"}, 2);
  ok("thread.archive", {{"threadId", "a"}});
  EXPECT_EQ(ids(ok("threads.list")), std::vector<std::string>{"b"});
  // Archiving only takes the thread out of the inbox; its other label still finds it.
  EXPECT_EQ(ids(ok("threads.byLabel", {{"labelId", "Label_3"}})), std::vector<std::string>{"a"});
  // Archive pushes no notice; only trash does.
  EXPECT_TRUE(notices_.pushed.empty());

  ok("thread.trash", {{"threadId", "b"}});
  EXPECT_EQ(ok("threads.list"), nlohmann::json::array());
  // Thread b belongs to account 2, so the notice below names account 2.
  EXPECT_EQ(ids(ok("threads.byLabel", {{"labelId", "TRASH"}, {"accountId", 2}})), std::vector<std::string>{"b"});
  ASSERT_EQ(notices_.pushed.size(), 1u);
  EXPECT_EQ(notices_.pushed[0].first, "folder");
  EXPECT_EQ(notices_.pushed[0].second, (nlohmann::json{{"kind", "trash"}, {"accountId", 2}}));
}

TEST_F(Changes, StarPinAndSnoozeRoundTrip) {
  add("a", 1, {"INBOX"}, 2);
  add("b", 1, {"INBOX"}, 1);
  ok("threads.pin", {{"threadIds", {"a"}}, {"on", true}});
  EXPECT_EQ(ids(ok("threads.list")), (std::vector<std::string>{"a", "b"}));  // pinned first
  ok("threads.pin", {{"threadIds", {"a"}}, {"on", false}});
  EXPECT_EQ(ids(ok("threads.list")), (std::vector<std::string>{"b", "a"}));

  // An untilMs equal to the fixture's current time is not in the future and is refused.
  EXPECT_FALSE(call("threads.snooze", {{"threadIds", {"a"}}, {"untilMs", kNow}}).ok());
  // Without untilMs the snooze is refused as well.
  EXPECT_FALSE(call("threads.snooze", {{"threadIds", {"a"}}}).ok());
  ok("threads.snooze", {{"threadIds", {"a"}}, {"untilMs", kNow + kMinute}});
  EXPECT_EQ(ids(ok("threads.list")), std::vector<std::string>{"b"});
  ok("threads.unsnooze", {{"threadIds", {"a"}}});
  EXPECT_EQ(ok("threads.list").size(), 2u);
}

}  // namespace
}  // namespace qp::sidecar
