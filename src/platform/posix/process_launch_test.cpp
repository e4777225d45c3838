#include "platform/posix/process_launch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace qp::platform::posix {
namespace {

using Kind = ChildEvent::Kind;

LaunchedChild run_sh(const std::string& script, std::vector<std::pair<std::string, std::string>> env = {}) {
  auto child = launch_process(LaunchSpec{"/bin/sh", {"-c", script}, std::move(env)});
  EXPECT_TRUE(child.ok()) << (child.ok() ? "" : child.error());
  return std::move(child).value();
}

// Every event up to the end of the stream; a stream must end with exactly one
// termination, after all output.
std::vector<ChildEvent> drain(ChildEvents& events) {
  std::vector<ChildEvent> all;
  while (auto e = events.next()) all.push_back(std::move(*e));
  return all;
}

std::vector<std::string> chunks(const std::vector<ChildEvent>& events, Kind kind) {
  std::vector<std::string> out;
  for (const auto& e : events)
    if (e.kind == kind) out.push_back(e.bytes);
  return out;
}

const ChildEvent& termination(const std::vector<ChildEvent>& events) {
  EXPECT_FALSE(events.empty());
  EXPECT_EQ(events.back().kind, Kind::Terminated);
  return events.back();
}

TEST(ProcessLaunch, OutputArrivesOneLinePerChunkWithItsLineEnd) {
  auto child = run_sh(R"(printf 'one\ntwo\n\nthree\r\nlast without end')");
  auto events = drain(*child.events);
  EXPECT_EQ(chunks(events, Kind::Stdout),
            (std::vector<std::string>{"one\n", "two\n", "\n", "three\r\n", "last without end"}));
  EXPECT_EQ(termination(events).code, 0);
}

TEST(ProcessLaunch, LongLinesWrittenInPiecesStayWhole) {
  auto child = run_sh(R"(printf 'abc'; sleep 0.05; printf 'def\nghi'; sleep 0.05; printf 'jkl\n')");
  auto events = drain(*child.events);
  EXPECT_EQ(chunks(events, Kind::Stdout), (std::vector<std::string>{"abcdef\n", "ghijkl\n"}));
}

TEST(ProcessLaunch, StandardErrorAndOutputInterleaveInArrivalOrder) {
  auto child = run_sh("echo out1; sleep 0.1; echo err1 >&2; sleep 0.1; echo out2; sleep 0.1; echo err2 >&2");
  auto events = drain(*child.events);
  ASSERT_EQ(events.size(), 5u);
  std::vector<std::pair<Kind, std::string>> seen;
  for (size_t i = 0; i < 4; ++i) seen.emplace_back(events[i].kind, events[i].bytes);
  EXPECT_EQ(seen, (std::vector<std::pair<Kind, std::string>>{
                      {Kind::Stdout, "out1\n"}, {Kind::Stderr, "err1\n"}, {Kind::Stdout, "out2\n"}, {Kind::Stderr, "err2\n"}}));
  EXPECT_EQ(termination(events).code, 0);
}

TEST(ProcessLaunch, LastLinesBeforeDeathArriveBeforeTheTermination) {
  auto child = run_sh("echo 'last words'; printf 'and half a line' >&2; kill -KILL $$");
  auto events = drain(*child.events);
  EXPECT_EQ(chunks(events, Kind::Stdout), (std::vector<std::string>{"last words\n"}));
  EXPECT_EQ(chunks(events, Kind::Stderr), (std::vector<std::string>{"and half a line"}));
  const auto& end = termination(events);
  EXPECT_EQ(end.code, std::nullopt);
  EXPECT_EQ(end.signal, SIGKILL);
}

TEST(ProcessLaunch, ExitCodeOrSignalIsReported) {
  struct Case {
    const char* script;
    std::optional<int32_t> code, signal;
  };
  for (const Case& c : {Case{"exit 0", 0, std::nullopt}, Case{"exit 3", 3, std::nullopt},
                        Case{"exit 255", 255, std::nullopt}, Case{"kill -TERM $$", std::nullopt, SIGTERM},
                        Case{"kill -SEGV $$", std::nullopt, SIGSEGV}}) {
    auto child = run_sh(c.script);
    const auto events = drain(*child.events);
    const auto& end = termination(events);
    EXPECT_EQ(end.code, c.code) << c.script;
    EXPECT_EQ(end.signal, c.signal) << c.script;
  }
}

TEST(ProcessLaunch, ReleasingTheHandleClosesStandardInputOnly) {
  auto child = run_sh("cat; echo 'stdin closed'");
  child.process.reset();
  auto events = drain(*child.events);
  EXPECT_EQ(chunks(events, Kind::Stdout), (std::vector<std::string>{"stdin closed\n"}));
  EXPECT_EQ(termination(events).code, 0);
}

TEST(ProcessLaunch, KillEndsTheChildAndTheStreamStillReportsIt) {
  auto child = run_sh("exec sleep 30");
  ASSERT_TRUE(child.process->kill().ok());
  auto events = drain(*child.events);
  EXPECT_EQ(termination(events).signal, SIGKILL);
  // Already reaped: a second kill must not reach whatever now has that pid.
  EXPECT_TRUE(child.process->kill().ok());
}

TEST(ProcessLaunch, EnvironmentIsInheritedWithTheAddedVariables) {
  ::setenv("QP_LAUNCH_INHERITED", "kept", 1);
  ::setenv("QP_LAUNCH_REPLACED", "old", 1);
  auto child = run_sh(R"(echo "$QP_LAUNCH_INHERITED $QP_LAUNCH_REPLACED $QP_LAUNCH_ADDED")",
                      {{"QP_LAUNCH_ADDED", "a b"}, {"QP_LAUNCH_REPLACED", "new"}});
  auto events = drain(*child.events);
  EXPECT_EQ(chunks(events, Kind::Stdout), (std::vector<std::string>{"kept new a b\n"}));
}

TEST(ProcessLaunch, ArgumentsReachTheChildUninterpreted) {
  auto child = launch_process(LaunchSpec{"/bin/sh", {"-c", R"(printf '[%s]\n' "$@")", "sh", "$(echo no)", "a b;c"}, {}});
  ASSERT_TRUE(child.ok());
  auto events = drain(*child->events);
  EXPECT_EQ(chunks(events, Kind::Stdout), (std::vector<std::string>{"[$(echo no)]\n", "[a b;c]\n"}));
}

TEST(ProcessLaunch, MissingProgramFailsWithTheSystemMessage) {
  auto child = launch_process(LaunchSpec{"/nonexistent/quillpost-sidecar", {}, {}});
  ASSERT_FALSE(child.ok());
  EXPECT_EQ(child.error(), "No such file or directory (os error 2)");
}

TEST(ProcessLaunch, RelativeProgramIsRefusedRatherThanSearched) {
  auto child = launch_process(LaunchSpec{"sh", {"-c", "exit 0"}, {}});
  ASSERT_FALSE(child.ok());
  EXPECT_EQ(child.error(), "Invalid argument (os error 22)");
}

TEST(ProcessLaunch, ParentEndsOfThePipesAreNotInheritedByLaterChildren) {
  // The first child waits for its standard input to close; were our end of it
  // inherited by the second child, releasing the first handle would not end it.
  auto first = run_sh("cat; echo released");
  auto second = run_sh("exec sleep 30");
  first.process.reset();
  auto events = drain(*first.events);
  EXPECT_EQ(chunks(events, Kind::Stdout), (std::vector<std::string>{"released\n"}));
  ASSERT_TRUE(second.process->kill().ok());
  drain(*second.events);
}

// An installer outlives the program that starts it: a pipe to it would close
// under its first line of output, an ignored or blocked signal would stay so.
TEST(LaunchDetached, StartsAProgramOnItsOwnWithNothingOfOurs) {
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "qp-detached-XXXXXX").string();
  const fs::path dir = ::mkdtemp(pattern.data());
  const fs::path report = dir / "report", marker = dir / "marker";
  // A descriptor of ours that is not close-on-exec, and a signal set-up of our own.
  int ours = ::open(marker.c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(ours, 0);
  ::signal(SIGPIPE, SIG_IGN);
  sigset_t usr1;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  ::pthread_sigmask(SIG_BLOCK, &usr1, nullptr);

  const std::string script =
      "exec > /dev/null; out=" + report.string() + ".tmp\n"
      "echo pid $$ >> $out\n"
      // The signal set-up as the program got it, read by the shell's own
      // builtins before it runs anything: waiting for a command it runs, the
      // shell blocks every signal itself.
      "while read -r line; do case $line in SigBlk*|SigIgn*) echo \"$line\" >> $out;; esac; done < /proc/$$/status\n"
      "for fd in 0 1 2; do echo fd$fd $(readlink /proc/$$/fd/$fd) >> $out; done\n"
      "ls -l /proc/$$/fd | grep -c marker | sed 's/^/marker /' >> $out\n"
      "echo sid $(cut -d' ' -f6 /proc/$$/stat) >> $out\n"
      "echo line the installer writes\n"
      "echo and another one >&2\n"
      "mv $out " + report.string() + "\n";
  ASSERT_TRUE(launch_detached(LaunchSpec{"/bin/sh", {"-c", script}, {{"QP_DETACHED", "1"}}}));
  ::close(ours);
  ::pthread_sigmask(SIG_UNBLOCK, &usr1, nullptr);
  ::signal(SIGPIPE, SIG_DFL);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!fs::exists(report) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(fs::exists(report)) << "the program did not run";
  std::ifstream in(report);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  std::string pid = text.substr(4, text.find('\n') - 4);
  EXPECT_NE(text.find("fd0 /dev/null\nfd1 /dev/null\nfd2 /dev/null\n"), std::string::npos) << text;
  EXPECT_NE(text.find("marker 0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("SigBlk:\t0000000000000000\n"), std::string::npos) << text;
  // The C library keeps its own two real-time signals (32 and 33) ignored across
  // a spawn; every standard one is back to its default.
  const auto ign = text.find("SigIgn:\t");
  ASSERT_NE(ign, std::string::npos) << text;
  EXPECT_EQ(std::stoull(text.substr(ign + 8, 16), nullptr, 16) & 0x7FFFFFFFull, 0u) << text;  // signals 1 to 31
  EXPECT_NE(text.find("sid " + pid + "\n"), std::string::npos) << text;  // a session of its own

  // Reaped once it ends: no zombie is left behind.
  auto gone = [&] { return !fs::exists("/proc/" + pid); };
  while (!gone() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(gone()) << "process " << pid << " is still there";
  fs::remove_all(dir);
}

TEST(LaunchDetached, FailuresCarryTheSystemsText) {
  EXPECT_EQ(launch_detached(LaunchSpec{"relative/installer.exe", {}, {}}).error(), "Invalid argument (os error 22)");
  EXPECT_EQ(launch_detached(LaunchSpec{"/nonexistent/installer.exe", {}, {}}).error(),
            "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace qp::platform::posix
