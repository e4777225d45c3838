/*
 * Checks read_runtime_file against valid and malformed texts and drives watch_runtime_file
 * synchronously. It runs on the test thread through a FakeTaskRuntime whose thread_sleep hook
 * records every wait and can rewrite the file or clear the running flag mid-loop. Counting the
 * sleeps turns the watcher's schedule into exact numbers: 200 quick tries 150 ms apart, then
 * one-second polls while the child runs.
 */
#include "supervisor/runtime_watcher.h"

#include <gtest/gtest.h>

#include "supervisor/fake_sidecar.h"

namespace qp::supervisor {
namespace {

namespace fs = std::filesystem;

using namespace std::chrono_literals;
using testing::FakeTaskRuntime;
using testing::SidecarSandbox;
using testing::write_text;
using Duration = TaskRuntime::Clock::duration;

TEST(RuntimeFile, ReadsExactlyOneJsonValue) {
  struct Case {
    std::string text;
    bool reads;
  };
  // Each case gets its own sandbox, so a file left by one case cannot reach the next.
  for (const Case& c : {
           Case{R"({"port":4242,"token":"abc"})", true},
           Case{" \t\r\n{\"port\":1}\n\r\t ", true},
           Case{"42", true},  // the shape is the sidecar's business
           Case{"null", true},
           Case{R"({"name":"Zoë"})", true},
           Case{"", false},
           Case{"{", false},
           Case{R"({"port":1} x)", false},
           Case{R"({"port":1}{"port":2})", false},
           Case{"\f{}", false},  // form feed is not JSON white space
           Case{"// note\n{}", false},
           Case{"[1,]", false},
           Case{"\xEF\xBB\xBF{}", false},  // byte-order mark
           Case{"{\"name\":\"\xff\"}", false},
           Case{"{\"name\":\"\xC0\xAF\"}", false},  // overlong encoding
           Case{R"({"name":"\ud800"})", false},     // lone surrogate
           Case{R"({"port":1,"token":"a","token":"b"})", false},
           Case{R"({"port":1,"more":{"x":1,"x":2}})", false},
       }) {
    SidecarSandbox box;
    write_text(box.data / "runtime.json", c.text);
    EXPECT_EQ(read_runtime_file(box.data / "runtime.json").has_value(), c.reads) << c.text;
  }
}

TEST(RuntimeFile, MissingFileDoesNotRead) {
  SidecarSandbox box;
  EXPECT_FALSE(read_runtime_file(box.data / "runtime.json"));
}

// Drives watch_runtime_file on the test's thread, with the file changed from
// inside its sleeps.
struct Watch {
  SidecarSandbox box;
  fs::path file = box.data / "runtime.json";
  // A runtime separate from the sandbox's, so the sleep hook set here affects only this watcher.
  std::shared_ptr<FakeTaskRuntime> runtime = std::make_shared<FakeTaskRuntime>();
  // Starts true, so after the quick tries the watcher moves on to slow polling unless a test
  // clears it.
  ChildRunning running = std::make_shared<std::atomic<bool>>(true);
  std::vector<Duration> sleeps;
  Duration slept{0};

  // `at_sleep` runs in every sleep, after it is counted.
  void run(std::function<void()> at_sleep = [] {}) {
    // Capturing by reference works because watch_runtime_file runs synchronously inside run, so
    // the Watch outlives every call of the hook.
    runtime->on_thread_sleep = [&, at_sleep](Duration d) {
      sleeps.push_back(d);
      slept += d;
      at_sleep();
    };
    watch_runtime_file(box.state, file, running, runtime);
  }
  // Each sleep follows a failed try, and a kept handshake adds the final successful one: one sleep
  // plus a handshake is two tries.
  size_t tries() const { return sleeps.size() + (box.state->handshake ? 1 : 0); }
};

TEST(RuntimeWatcher, FirstTryIsImmediateAndTheWholeValueIsKept) {
  Watch w;
  write_text(w.file, R"({"port":4242,"token":"abc","pid":77,"extra":{"nested":[1,2]}})");
  w.run();
  // No sleep at all proves the first read happened before any wait.
  EXPECT_TRUE(w.sleeps.empty());
  auto kept = get_handshake(*w.box.state);
  ASSERT_TRUE(kept.ok());
  EXPECT_EQ(*kept, nlohmann::ordered_json::parse(R"({"port":4242,"token":"abc","pid":77,"extra":{"nested":[1,2]}})"));
}

TEST(RuntimeWatcher, AFileWrittenOneSecondLateIsKeptAtTheNextTry) {
  Watch w;
  w.run([&] {
    // The file appears in the first sleep after 1 s has been slept. Seven 150 ms sleeps make 1.05
    // s, so the next try reads it and the total stays within 1.15 s.
    if (w.slept >= 1s && !fs::exists(w.file)) write_text(w.file, R"({"port":1,"token":"t"})");
  });
  ASSERT_TRUE(w.box.state->handshake);
  EXPECT_LE(w.slept, 1s + 150ms);
  for (auto d : w.sleeps) EXPECT_EQ(d, 150ms);
}

TEST(RuntimeWatcher, AHalfWrittenFileIsReadAgainAtTheNextTry) {
  Watch w;
  write_text(w.file, "{");
  w.run([&] { write_text(w.file, R"({"port":2,"token":"t"})"); });
  // The half-written "{" fails the first try, the single sleep rewrites it, and the second try
  // succeeds.
  EXPECT_EQ(w.tries(), 2u);
  EXPECT_EQ((*w.box.state->handshake)["port"], 2);
}

TEST(RuntimeWatcher, NeverValidGivesUpAfterTwoHundredTriesWhenTheChildIsGone) {
  Watch w;
  w.running->store(false);
  write_text(w.file, "{");
  w.run();
  // With the child already gone the slow loop never runs. That leaves exactly 200 quick sleeps,
  // one after each failed try, the last included.
  EXPECT_EQ(w.sleeps.size(), 200u);
  auto kept = get_handshake(*w.box.state);
  ASSERT_FALSE(kept.ok());
  EXPECT_EQ(kept.error(), "sidecar-not-ready");
  EXPECT_FALSE(fs::exists(w.box.data / "sidecar.log"));
}

TEST(RuntimeWatcher, ASlowSidecarStillRunningIsPolledOnceASecond) {
  Watch w;
  w.run([&] {
    // Sleeps 1 to 200 are quick (index 199 is still 150 ms) and sleeps 201 to 203 are one-second
    // polls. The write during the 203rd lets the next poll succeed.
    if (w.sleeps.size() == 203) write_text(w.file, R"({"port":3,"token":"t"})");
  });
  ASSERT_TRUE(w.box.state->handshake);
  EXPECT_EQ(w.sleeps.size(), 203u);
  EXPECT_EQ(w.sleeps[199], 150ms);
  EXPECT_EQ(w.sleeps[200], 1s);
  EXPECT_EQ(w.sleeps[202], 1s);
}

TEST(RuntimeWatcher, PollingStopsWhenItsChildEnds) {
  Watch w;
  w.run([&] {
    // Clearing the flag during sleep 205 makes the while condition fail at its next check, so no
    // further try or sleep follows.
    if (w.sleeps.size() == 205) w.running->store(false);
  });
  EXPECT_FALSE(w.box.state->handshake);
  EXPECT_EQ(w.sleeps.size(), 205u);
}

TEST(RuntimeWatcher, AValueFoundReplacesOneAlreadyKept) {
  Watch w;
  // A value already kept is replaced, and any JSON value, here an array, is accepted as a
  // handshake.
  w.box.state->handshake = nlohmann::json{{"port", 1}};
  write_text(w.file, "[1,2]");
  w.run();
  EXPECT_EQ(*get_handshake(*w.box.state), nlohmann::ordered_json::parse("[1,2]"));
}

TEST(Handshake, NothingKeptIsNotReady) {
  SidecarState state;
  auto kept = get_handshake(state);
  ASSERT_FALSE(kept.ok());
  EXPECT_EQ(kept.error(), "sidecar-not-ready");
}

}  // namespace
}  // namespace qp::supervisor
