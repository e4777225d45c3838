/*
 * Tests the supervision task: the exit line's format, the quick-failure count, and the restart
 * chain end to end. Scripted children play a fixed event list through ScriptedEvents, while fake
 * sidecar programs installed in a SidecarSandbox run as real processes. The sandbox's fake runtime
 * records restart delays and, through age_launch, moves its clock. Each test waits for the runtime
 * to go idle before it reads the log and the launcher's record of launches.
 */
#include "supervisor/supervision.h"

#include <gtest/gtest.h>

#include <climits>
#include <deque>

#include "supervisor/fake_sidecar.h"

namespace qp::supervisor {
namespace {

using namespace std::chrono_literals;
using platform::ChildEvent;
using testing::eventually;
using testing::SidecarSandbox;
using Kind = ChildEvent::Kind;

// Concatenates `text` `times` times; a zero or negative count gives an empty string.
std::string repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

TEST(Supervision, ExitLineWritesEachValueAsSomeOrNone) {
  struct Case {
    std::optional<int32_t> code, signal;
    const char* line;
  };
  // INT32_MIN and the large negative code check that the number is printed signed and in full.
  for (const Case& c : {
           Case{1, std::nullopt, "[shell] sidecar exited (code Some(1), signal None)"},
           Case{0, std::nullopt, "[shell] sidecar exited (code Some(0), signal None)"},
           Case{std::nullopt, 9, "[shell] sidecar exited (code None, signal Some(9))"},
           Case{std::nullopt, std::nullopt, "[shell] sidecar exited (code None, signal None)"},
           Case{-1073741819, std::nullopt, "[shell] sidecar exited (code Some(-1073741819), signal None)"},
           Case{INT32_MIN, std::nullopt, "[shell] sidecar exited (code Some(-2147483648), signal None)"},
       }) {
    EXPECT_EQ(exit_line(c.code, c.signal), c.line);
  }
}

TEST(Supervision, OnlyARunOfMoreThanSixtySecondsResetsTheCount) {
  struct Case {
    uint32_t attempt;
    TaskRuntime::Clock::duration ran_for;
    uint32_t next;
  };
  // The boundary is strict: exactly 60s still counts as quick, so attempt 5 becomes 6, while 60s
  // plus one nanosecond resets the count to 0.
  for (const Case& c : {Case{0, 0s, 1}, Case{0, 10s, 1}, Case{4, 60s, 5}, Case{5, 60s, 6}, Case{5, 60s + 1ns, 0},
                        Case{5, 61s, 0}, Case{0, 3600s, 0}}) {
    EXPECT_EQ(next_attempt(c.attempt, c.ran_for), c.next) << c.attempt << " " << c.ran_for.count();
  }
}

// ------------------------------------------------ scripted children

class ScriptedEvents : public platform::ChildEvents {
 public:
  explicit ScriptedEvents(std::deque<ChildEvent> events) : events_(std::move(events)) {}
  // Hands out the queued events in order and then nullopt, which ends supervise_sidecar's loop
  // like a closed stream.
  std::optional<ChildEvent> next() override {
    if (events_.empty()) return std::nullopt;
    auto e = std::move(events_.front());
    events_.pop_front();
    return e;
  }

 private:
  std::deque<ChildEvent> events_;
};

// A process handle that does nothing, for launches whose events are scripted.
class IdleChild : public platform::ChildProcess {
 public:
  Status kill() override { return {}; }
  int pid() const override { return 0; }
};

ChildEvent out(std::string bytes) { return {Kind::Stdout, std::move(bytes), {}, {}}; }
ChildEvent err(std::string bytes) { return {Kind::Stderr, std::move(bytes), {}, {}}; }
ChildEvent exited(std::optional<int32_t> code, std::optional<int32_t> signal = {}) {
  return {Kind::Terminated, {}, code, signal};
}

// The first launch plays `events`; every later one fails with "gone".
void play_once(SidecarSandbox& box, std::deque<ChildEvent> events) {
  // Shared by every copy of the launcher and reset once the first launch has taken the script.
  auto pending = std::make_shared<std::optional<std::deque<ChildEvent>>>(std::move(events));
  box.app.launcher = [pending](const platform::LaunchSpec&) -> Result<platform::LaunchedChild> {
    if (!*pending) return fail("gone");
    auto scripted = std::make_unique<ScriptedEvents>(std::move(**pending));
    pending->reset();
    return platform::LaunchedChild{std::make_unique<IdleChild>(), std::move(scripted)};
  };
}

TEST(Supervision, OutputGoesToTheLogAndACleanExitIsRestartedLikeACrash) {
  SidecarSandbox box;
  // The Error event is ignored, the unterminated "partial" gains a line end, and the Stdout after
  // Terminated is never read, because the task returns on termination.
  play_once(box, {out("ready\n"), ChildEvent{Kind::Error, "read failed", {}, {}}, err("warn"), out("partial"),
                  exited(0), out("after the end\n")});
  std::vector<TaskRuntime::Clock::duration> delays;
  box.runtime->on_task_delay = [&](auto d) { delays.push_back(d); };
  ASSERT_TRUE(start_sidecar(box.app, 0).ok());
  ASSERT_TRUE(box.runtime->wait_idle());
  EXPECT_EQ(box.log(),
            "ready\nwarn\npartial\n"
            "[shell] sidecar exited (code Some(0), signal None)\n"
            "[shell] starting the sidecar again\n"
            "[shell] restart failed: gone\n");
  // One restart delay of kRestartDelay, recorded through the fake runtime's hook.
  EXPECT_EQ(delays, (std::vector<TaskRuntime::Clock::duration>{1s}));
  // The scripted launch plus the restart attempt that failed with "gone".
  EXPECT_EQ(box.app.launches().size(), 2u);
  // The failed restart leaves the dead child's handle in place.
  EXPECT_TRUE(box.child->child);
}

TEST(Supervision, AStreamThatEndsWithoutTerminationWritesAndRestartsNothing) {
  SidecarSandbox box;
  // No Terminated event: the task only clears its running flag and writes no exit line.
  play_once(box, {out("only line\n")});
  ASSERT_TRUE(start_sidecar(box.app, 0).ok());
  ASSERT_TRUE(box.runtime->wait_idle());
  EXPECT_EQ(box.log(), "only line\n");
  EXPECT_EQ(box.app.launches().size(), 1u);
}

TEST(Supervision, TheSixthQuickExitIsOnlyLogged) {
  SidecarSandbox box;
  play_once(box, {exited(1)});
  // Starting at count 5, this exit's next count is 6, which reaches kQuickFailureLimit, so
  // handle_exit only logs the exit.
  ASSERT_TRUE(start_sidecar(box.app, 5).ok());
  ASSERT_TRUE(box.runtime->wait_idle());
  EXPECT_EQ(box.log(), "[shell] sidecar exited (code Some(1), signal None)\n");
  EXPECT_EQ(box.app.launches().size(), 1u);
}

// ------------------------------------------------ fake sidecar programs

TEST(Supervision, ASidecarThatDiesAtOnceIsStartedSixTimesInAll) {
  SidecarSandbox box;
  box.install("exit 1");
  ASSERT_TRUE(start_sidecar(box.app, 0).ok());
  ASSERT_TRUE(box.runtime->wait_idle());
  // Launches with counts 0 through 5 run; the last exit computes 6 and ends the chain, which
  // leaves six exit lines and five restart lines.
  EXPECT_EQ(box.app.launches().size(), 6u);
  const std::string exit_1 = "[shell] sidecar exited (code Some(1), signal None)\n";
  EXPECT_EQ(box.log(), repeat(exit_1 + "[shell] starting the sidecar again\n", 5) + exit_1);
}

// Lets the child of the nth launch seem to have run for `ran_for` before it ended.
void age_launch(SidecarSandbox& box, size_t nth, TaskRuntime::Clock::duration ran_for) {
  // Wraps a launch's events so that the fake clock moves on by `by` just as the termination
  // arrives, before handle_exit measures the run.
  class AgedEvents : public platform::ChildEvents {
   public:
    AgedEvents(std::unique_ptr<platform::ChildEvents> inner, std::shared_ptr<testing::FakeTaskRuntime> runtime,
               TaskRuntime::Clock::duration by)
        : inner_(std::move(inner)), runtime_(std::move(runtime)), by_(by) {}
    std::optional<ChildEvent> next() override {
      auto e = inner_->next();
      if (e && e->kind == Kind::Terminated) runtime_->advance(by_);
      return e;
    }

   private:
    std::unique_ptr<platform::ChildEvents> inner_;
    std::shared_ptr<testing::FakeTaskRuntime> runtime_;
    TaskRuntime::Clock::duration by_;
  };
  auto count = std::make_shared<size_t>(0);
  // Real processes come from launch_process; only the nth successful launch, counting from 1, is
  // wrapped.
  box.app.launcher = [count, nth, ran_for, runtime = box.runtime](const platform::LaunchSpec& spec) {
    auto launched = platform::posix::launch_process(spec);
    if (launched && ++*count == nth)
      launched->events = std::make_unique<AgedEvents>(std::move(launched->events), runtime, ran_for);
    return launched;
  };
}

TEST(Supervision, ARunOfMoreThanSixtySecondsStartsTheCountAgain) {
  SidecarSandbox box;
  box.install("exit 1");
  // The sixth launch seems to run 61s, so its next count resets to 0 and six more quick launches
  // follow: 12 in all.
  age_launch(box, 6, 61s);  // the launch with count 5
  ASSERT_TRUE(start_sidecar(box.app, 0).ok());
  ASSERT_TRUE(box.runtime->wait_idle());
  EXPECT_EQ(box.app.launches().size(), 12u);
}

TEST(Supervision, ARunOfExactlySixtySecondsStillCountsAsQuick) {
  SidecarSandbox box;
  box.install("exit 1");
  // 60s is not over the window, so the count goes on to 6 and the chain stops after six launches,
  // as usual.
  age_launch(box, 6, 60s);
  ASSERT_TRUE(start_sidecar(box.app, 0).ok());
  ASSERT_TRUE(box.runtime->wait_idle());
  EXPECT_EQ(box.app.launches().size(), 6u);
}

TEST(Supervision, AStoppedSidecarIsNotStartedAgain) {
  SidecarSandbox box;
  box.install("echo up; exec cat >/dev/null");
  ASSERT_TRUE(start_sidecar(box.app, 0).ok());
  // Waits for the first output, so the stop hits a running process.
  ASSERT_TRUE(eventually([&] { return box.log() == "up\n"; }));
  stop_sidecar(box.app);
  ASSERT_TRUE(box.runtime->wait_idle());
  // Killed by signal 9; stop_sidecar leaves no child held (checked below), so own_child_present
  // fails and no restart follows.
  EXPECT_EQ(box.log(), "up\n[shell] sidecar exited (code None, signal Some(9))\n");
  EXPECT_EQ(box.app.launches().size(), 1u);
  EXPECT_FALSE(box.child->child);
}

TEST(Supervision, AStopDuringTheRestartDelayPreventsTheRestart) {
  SidecarSandbox box;
  box.install("exit 1");
  // Only the exit line and one launch are expected, so handle_exit's second ownership check, after
  // the delay, must return early.
  box.stop_during_restart_delay();
  ASSERT_TRUE(start_sidecar(box.app, 0).ok());
  ASSERT_TRUE(box.runtime->wait_idle());
  EXPECT_EQ(box.log(), "[shell] sidecar exited (code Some(1), signal None)\n");
  EXPECT_EQ(box.app.launches().size(), 1u);
}

TEST(Supervision, AChildStartedElsewhereIsNotReplacedWhenTheEarlierOneEnds) {
  SidecarSandbox box;
  // Lives until its standard input closes, as the real sidecar does.
  box.install("echo up; exec cat >/dev/null");
  std::atomic<bool> restarting{false};
  // The hook fires only if handle_exit decided to restart, so it must stay false when the first
  // task finds a child it does not own.
  box.runtime->on_task_delay = [&](TaskRuntime::Clock::duration) { restarting = true; };
  ASSERT_TRUE(start_sidecar(box.app, 0).ok());
  ASSERT_TRUE(eventually([&] { return box.log() == "up\n"; }));
  // A second start (the update command's, say) releases the first child,
  // which then ends; its task must leave the second child alone.
  ASSERT_TRUE(start_sidecar(box.app, 0).ok());
  const std::string exit_0 = "[shell] sidecar exited (code Some(0), signal None)\n";
  // The second child's first line and the first one's exit come in either order.
  ASSERT_TRUE(eventually([&] {
    auto log = box.log();
    // The first child exits with code 0 once cat reads the end of its input.
    return log == "up\nup\n" + exit_0 || log == "up\n" + exit_0 + "up\n";
  })) << box.log();
  // Gives a wrongly started restart time to show up before the checks.
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(restarting);
  EXPECT_EQ(box.app.launches().size(), 2u);
  EXPECT_EQ(box.log().find("starting the sidecar again"), std::string::npos);
  EXPECT_TRUE(box.child->child);
}

TEST(Supervision, TheOldHandshakeLastsThroughTheDelayAndIsGoneFromTheRestartOn) {
  SidecarSandbox box;
  // Writes a handshake file and then fails after 0.3s, so the restart path runs with the file in
  // place.
  box.install(R"(printf '{"port":7,"token":"first"}' > "$QUILLPOST_DATA_DIR/runtime.json"; sleep 0.3; exit 1)");
  std::optional<nlohmann::ordered_json> during_delay;
  box.runtime->on_task_delay = [&](TaskRuntime::Clock::duration) {
    // Captures what get_handshake returns while handle_exit waits in the restart delay.
    if (auto kept = get_handshake(*box.state); kept.ok()) during_delay = *kept;
  };
  bool empty_at_restart = false;
  auto launches = std::make_shared<int>(0);
  // The first launch runs the real script; the second records whether the handshake and
  // runtime.json are already gone, then fails.
  box.app.launcher = [&, launches](const platform::LaunchSpec& spec) -> Result<platform::LaunchedChild> {
    if (++*launches == 1) return platform::posix::launch_process(spec);
    empty_at_restart = !get_handshake(*box.state).ok() && !std::filesystem::exists(box.data / "runtime.json");
    return fail("gone");
  };
  ASSERT_TRUE(start_sidecar(box.app, 0).ok());
  ASSERT_TRUE(box.runtime->wait_idle());
  ASSERT_TRUE(during_delay);
  EXPECT_EQ(*during_delay, nlohmann::ordered_json::parse(R"({"port":7,"token":"first"})"));
  EXPECT_TRUE(empty_at_restart);
  // The chain ended with a failed launch: nothing is handed out any more.
  auto after = get_handshake(*box.state);
  ASSERT_FALSE(after.ok());
  EXPECT_EQ(after.error(), "sidecar-not-ready");
  EXPECT_EQ(box.log(),
            "[shell] sidecar exited (code Some(1), signal None)\n"
            "[shell] starting the sidecar again\n"
            "[shell] restart failed: gone\n");
}

TEST(Supervision, TheLastLinesOfADyingSidecarPrecedeItsExitLine) {
  SidecarSandbox box;
  // Kills itself with SIGKILL right after writing, leaving the stderr text without a line end.
  box.install("echo 'opening the store'; printf 'fatal: disk full' >&2; kill -KILL $$");
  box.stop_during_restart_delay();
  ASSERT_TRUE(start_sidecar(box.app, 0).ok());
  ASSERT_TRUE(box.runtime->wait_idle());
  // Both output lines come before the exit line, and the stderr text gains its "\n".
  EXPECT_EQ(box.log(), "opening the store\nfatal: disk full\n[shell] sidecar exited (code None, signal Some(9))\n");
}

}  // namespace
}  // namespace qp::supervisor
