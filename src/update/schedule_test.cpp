#include "update/schedule.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "update/testdata/updater_test_app.h"

namespace qp::update {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// A monotonic time and a wall clock that waits advance together; the wall
// clock can also be set by the test at a given monotonic time.
struct FakeClocks {
  seconds mono{0};
  system_clock::time_point wall = system_clock::time_point(hours(24 * 365 * 50));
  std::vector<seconds> checks;  // monotonic start times of the checks
  seconds check_takes{0};
  seconds stop_at{4 * 3600};
  std::function<void(seconds)> on_wait;  // before each wait

  LoopTiming timing() {
    LoopTiming t;
    t.wall_clock = [this] { return wall; };
    t.wait = [this](milliseconds d) {
      if (on_wait) on_wait(mono);
      mono += duration_cast<seconds>(d);
      wall += d;
      return mono < stop_at;
    };
    return t;
  }
  std::function<void()> check() {
    return [this] {
      checks.push_back(mono);
      mono += check_takes;
      wall += check_takes;
    };
  }
};

TEST(UpdateLoop, FirstAfterAMinuteThenAtTheFirstTickPastAnHour) {
  FakeClocks c;
  run_update_loop(c.timing(), c.check());
  ASSERT_GE(c.checks.size(), 3u);
  EXPECT_EQ(c.checks[0], 60s);          // nothing during the first minute
  EXPECT_EQ(c.checks[1], 60s + 3600s);  // 12 ticks of 300 s
  EXPECT_EQ(c.checks[2], 60s + 2 * 3600s);
}

TEST(UpdateLoop, TheHourCountsFromTheEndOfTheCheck) {
  FakeClocks c;
  c.check_takes = 10s;
  run_update_loop(c.timing(), c.check());
  ASSERT_GE(c.checks.size(), 2u);
  // Ends at 70 s; ticks at 70 + 300 k; the first with 3600 s or more is 3670 s.
  EXPECT_EQ(c.checks[1], 3670s);
}

TEST(UpdateLoop, AClockSetBackOrForwardChecksAtTheNextTick) {
  for (auto jump : {-hours(24), hours(2)}) {
    FakeClocks c;
    c.stop_at = 6000s;
    c.on_wait = [&c, jump, done = false](seconds now) mutable {
      if (!done && now >= 900s) {
        c.wall += jump;
        done = true;
      }
    };
    run_update_loop(c.timing(), c.check());
    // The clock jumps during the wait that starts at 960 s; the test at 1260 s sees it.
    ASSERT_EQ(c.checks.size(), 3u);
    EXPECT_EQ(c.checks[1], 1260s);
    EXPECT_EQ(c.checks[2], 1260s + 3600s);  // the hour counts from there
  }
}

TEST(UpdateLoop, ADevBuildKeepsLoopingWithoutChecksOrEvents) {
  testing::UpdaterTestApp t(testing::test_description("0.6.0-dev.1", {"https://updates.invalid/latest.json"}));
  FakeClocks c;
  int runs = 0;
  run_update_loop(c.timing(), [&] {
    ++runs;
    EXPECT_EQ(update_check(t.app).state, "idle");
  });
  EXPECT_GE(runs, 4);
  EXPECT_TRUE(t.app.emitted().empty());
}

TEST(StartUpdateChecks, RunsTheLoopInTheBackgroundWithTheTimingGiven) {
  testing::UpdaterTestApp t(testing::test_description("0.5.0"));  // no endpoints: the check fails at once
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<milliseconds> waits;
  bool stopped = false;
  LoopTiming timing;
  timing.first_wait = 5ms;
  timing.tick = 7ms;
  timing.wait = [&](milliseconds d) {
    std::lock_guard lock(mutex);
    waits.push_back(d);
    stopped = waits.size() == 2;
    cv.notify_all();
    return !stopped;
  };
  start_update_checks(t.app, timing);
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(cv.wait_for(lock, 10s, [&] { return stopped; }));
    EXPECT_EQ(waits, (std::vector<milliseconds>{5ms, 7ms}));
  }
  EXPECT_EQ(t.states_emitted(), (std::vector<std::string>{"checking", "error"}));
  EXPECT_EQ(update_status(*t.state).error, "Updater does not have any endpoints set.");
}

}  // namespace
}  // namespace qp::update
