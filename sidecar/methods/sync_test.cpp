/*
 * Tests for sync.incremental, driven through the mailbox fixture's ok and call helpers. Each
 * change to the store (marking read, a delivery, a snooze that ends, a full sync.run) must give a
 * new version and a nonzero change count at the next check. A check with nothing new in between
 * repeats the version with zero changes. Notices the engine sends are read back from
 * notices_.pushed as (kind, payload) pairs.
 */
#include <gtest/gtest.h>

#include "methods/mailbox_fixture.h"

namespace qp::sidecar {
namespace {

using Sync = testing::MailboxFixture;

TEST_F(Sync, TheIncrementalCheckCountsChangesSinceTheLastCheck) {
  add("a", 1, {"INBOX"}, 5, true);
  // A thread written by add alone shows zero changes at the first check, unlike the delivery in
  // the test further down.
  auto first = ok("sync.incremental");
  EXPECT_EQ(first["changed"], 0);
  EXPECT_EQ(first["fullResync"], false);
  ASSERT_TRUE(first["version"].is_string());

  // thread.markRead goes through change_threads, which bumps the sync version, so the next check
  // counts one change.
  ok("thread.markRead", {{"threadId", "a"}});
  auto second = ok("sync.incremental");
  EXPECT_EQ(second["changed"], 1);
  EXPECT_NE(second["version"], first["version"]);

  auto third = ok("sync.incremental");
  EXPECT_EQ(third["changed"], 0);
  EXPECT_EQ(third["version"], second["version"]);
}

TEST_F(Sync, ADeliveryChangesTheVersionAndAnnouncesMail) {
  auto before = ok("sync.incremental");
  ok("dev.deliver");
  // A delivery pushes exactly one notice, of kind "mail".
  ASSERT_EQ(notices_.pushed.size(), 1u);
  EXPECT_EQ(notices_.pushed[0].first, "mail");
  auto after = ok("sync.incremental");
  EXPECT_EQ(after["changed"], 1);
  EXPECT_NE(after["version"], before["version"]);
  EXPECT_EQ(ok("threads.list").size(), 1u);
}

TEST_F(Sync, ChangesBeforeTheFirstCheckCountToo) {
  ok("dev.deliver");
  EXPECT_EQ(ok("sync.incremental")["changed"], 1);
}

TEST_F(Sync, ASnoozeThatEndsBringsTheThreadBackAtTheNextCheck) {
  add("later", 1, {"INBOX"}, 5);
  ok("threads.snooze", {{"threadIds", {"later"}}, {"untilMs", kNow + 10 * kMinute}});
  ok("sync.incremental");
  EXPECT_EQ(ok("threads.list").size(), 0u);
  EXPECT_TRUE(notices_.pushed.empty());

  // Only the clock moves here; the sync.incremental that follows is what counts the thread as
  // changed and brings it back.
  now_ = kNow + 10 * kMinute;
  auto delta = ok("sync.incremental");
  // Only "at least one" is required, so this test does not fix how many changes the wake-up
  // counts.
  EXPECT_GE(delta["changed"].get<int64_t>(), 1);
  EXPECT_EQ(ids(ok("threads.list")), std::vector<std::string>{"later"});
  EXPECT_EQ(ok("snoozes.list"), nlohmann::json::array());
  ASSERT_EQ(notices_.pushed.size(), 1u);
  EXPECT_EQ(notices_.pushed[0].second["woke"], 1);
}

TEST_F(Sync, TheFullFetchRaisesTheVersion) {
  auto before = ok("sync.incremental");
  // With nothing remote to fetch, sync.run reports zero synced but still raises the version.
  EXPECT_EQ(ok("sync.run")["synced"], 0);
  EXPECT_NE(ok("sync.incremental")["version"], before["version"]);
  EXPECT_TRUE(call("calendar.replies").ok());
}

}  // namespace
}  // namespace qp::sidecar
