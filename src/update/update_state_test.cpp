/*
 * Tests the status transitions through UpdaterTestApp. It covers the kind chosen from the version,
 * the JSON form, and that each transition sends exactly one event equal to the copy it returns,
 * along with which fields it keeps or clears. It also checks that a refused check sends nothing
 * and that only one of many racing threads starts a check.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "update/status_transitions.h"
#include "update/testdata/updater_test_app.h"

namespace qp::update {
namespace {

using testing::test_description;
using testing::UpdaterTestApp;

TEST(UpdateKind, DevVersionsSkipChecksOthersUseThePlatformKind) {
  // This build is a package that cannot replace itself.
  const std::pair<std::string, std::string> cases[] = {
      {"0.6.0-dev.2", "dev"}, {"0.5.0", "package"}, {"1.0.0-devel", "dev"}, {"1.0.0-beta.1", "package"}};
  for (const auto& [version, kind] : cases) {
    platform::fake::FakeApp app(test_description(version));
    auto state = update_kind(app);
    EXPECT_EQ(state->status.kind, kind) << version;
    EXPECT_EQ(state->status.current, version);
    EXPECT_EQ(state->status.state, "idle");
    EXPECT_FALSE(state->pending);
  }
}

TEST(UpdateStatusJson, KeysInOrderWithNullsAndNoSpaces) {
  platform::fake::FakeApp app(test_description("0.5.0"));
  auto state = update_kind(app);
  // An idle status has null for all three optional keys, and dump() with no indent writes no
  // spaces.
  EXPECT_EQ(to_json(update_status(*state)).dump(),
            R"({"current":"0.5.0","kind":"package","state":"idle","version":null,"error":null,"downloadUrl":null})");
  // Aggregate order: current, kind, state, version, error, download_url.
  UpdateStatus s{"0.5.0", "windows", "error", "1.2.0", "boom", std::nullopt};
  EXPECT_EQ(
      to_json(s).dump(),
      R"({"current":"0.5.0","kind":"windows","state":"error","version":"1.2.0","error":"boom","downloadUrl":null})");
  UpdateStatus offered{"0.5.0", "package", "available", "1.2.0", std::nullopt, "https://e.com/q.deb"};
  EXPECT_EQ(
      to_json(offered).dump(),
      R"({"current":"0.5.0","kind":"package","state":"available","version":"1.2.0","error":null,)"
      R"("downloadUrl":"https://e.com/q.deb"})");
}

TEST(UpdateStatusCommand, AnswersACopyAndSendsNothing) {
  UpdaterTestApp t(test_description("0.5.0"));
  EXPECT_EQ(update_status(*t.state).state, "idle");
  EXPECT_TRUE(t.app.emitted().empty());
}

TEST(Transitions, EachSendsOneEventEqualToTheCopyItReturns) {
  // UpdaterTestApp defaults to the Windows platform, so every copy below has kind "windows".
  UpdaterTestApp t(test_description("0.5.0"));
  auto& app = t.app;
  auto& state = *t.state;
  std::vector<UpdateStatus> copies;

  auto start = set_checking(app, state);
  ASSERT_TRUE(start.started);
  copies.push_back(start.status);
  copies.push_back(set_downloading(app, state, "1.2.0"));
  // A failure reached straight from "downloading" keeps the version being fetched, and it is
  // logged.
  copies.push_back(finish_check(app, state, CheckOutcome::failure("network down")));
  EXPECT_EQ(copies.back().state, "error");
  EXPECT_EQ(copies.back().version, "1.2.0");  // the version being fetched stays
  EXPECT_EQ(copies.back().error, "network down");

  start = set_checking(app, state);  // "error" is not busy
  ASSERT_TRUE(start.started);
  copies.push_back(start.status);
  EXPECT_EQ(copies.back().error, std::nullopt);  // the next "checking" clears error
  EXPECT_EQ(copies.back().version, "1.2.0");
  copies.push_back(finish_check(app, state, CheckOutcome::no_update()));
  EXPECT_EQ(copies.back().state, "current");
  EXPECT_EQ(copies.back().version, std::nullopt);  // "current" clears version

  start = set_checking(app, state);
  copies.push_back(start.status);
  // No step here sets a link, which the loop below checks for every copy.
  copies.push_back(finish_check(app, state, CheckOutcome::ready("1.3.0")));
  EXPECT_EQ(copies.back().state, "ready");
  EXPECT_EQ(copies.back().version, "1.3.0");
  copies.push_back(fail_install(app, state, "launch failed"));
  EXPECT_EQ(copies.back().state, "error");
  EXPECT_EQ(copies.back().version, "1.3.0");
  EXPECT_EQ(copies.back().error, "launch failed");

  // Equal counts show that each transition, each started check included, emitted exactly one
  // event, in the same order as the copies.
  auto events = app.emitted();
  ASSERT_EQ(events.size(), copies.size());
  for (size_t i = 0; i < copies.size(); ++i) {
    EXPECT_EQ(events[i].event, "update-status");
    EXPECT_EQ(events[i].payload, platform::Json(to_json(copies[i]))) << i;
    EXPECT_EQ(copies[i].current, "0.5.0");
    EXPECT_EQ(copies[i].kind, "windows");
    EXPECT_EQ(copies[i].download_url, std::nullopt);
  }
  // Only the check failure and the install failure reach the log, in order, each with its prefix.
  EXPECT_EQ(t.logged(),
            (std::vector<std::string>{"update check failed: network down", "update install failed: launch failed"}));
}

TEST(Transitions, CheckingIsSkippedWhenDevOrBusyWithoutAnEvent) {
  {
    // A dev build refuses a check even when it is idle.
    UpdaterTestApp t(test_description("0.6.0-dev.1"));
    auto start = set_checking(t.app, *t.state);
    EXPECT_FALSE(start.started);
    EXPECT_EQ(start.status.state, "idle");
  }
  for (const char* busy : {"checking", "downloading", "ready"}) {
    UpdaterTestApp t(test_description("0.5.0"));
    // The state is set directly, without the lock or an event, before any other thread exists.
    t.state->status.state = busy;
    auto start = set_checking(t.app, *t.state);
    EXPECT_FALSE(start.started) << busy;
    EXPECT_EQ(start.status.state, busy);
    EXPECT_TRUE(t.app.emitted().empty());
  }
}

TEST(Transitions, OnlyOneOfManySimultaneousChecksStarts) {
  UpdaterTestApp t(test_description("0.5.0"));
  std::atomic<int> started{0};
  // go holds all 16 threads spinning until they are released together, so their calls to
  // set_checking overlap as far as scheduling allows.
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < 16; ++i)
    threads.emplace_back([&] {
      while (!go) std::this_thread::yield();
      if (set_checking(t.app, *t.state).started) ++started;
    });
  go = true;
  for (auto& th : threads) th.join();
  // Once one thread has set "checking", every later call sees a busy state, so there is exactly
  // one start and one event.
  EXPECT_EQ(started, 1);
  EXPECT_EQ(t.app.emitted().size(), 1u);
}

}  // namespace
}  // namespace qp::update
