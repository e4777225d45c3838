/*
 * Spawns /bin/sh children in three states: one already exited and a zombie, one that ends on
 * SIGTERM and one that ignores TERM. It checks that child_processes lists them all and that
 * end_child_processes leaves none, even in /proc. A second test checks that it returns as soon as
 * the last child is gone rather than waiting out the grace period.
 */
#include "platform/posix/child_processes.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

extern char** environ;

namespace qp::platform::posix {
namespace {

// posix_spawn wants mutable char* arguments, hence the copies; with no file actions, the child
// shares this process's standard streams.
pid_t spawn_sh(const std::string& script) {
  std::string sh = "/bin/sh", c = "-c", body = script;
  char* argv[] = {sh.data(), c.data(), body.data(), nullptr};
  pid_t pid = -1;
  EXPECT_EQ(::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ), 0);
  return pid;
}

bool exists(pid_t pid) { return std::filesystem::exists("/proc/" + std::to_string(pid)); }

// The state letter sits two characters after the last ')'; '?' when the stat file is gone.
char state_of(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  auto close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() ? '?' : text[close + 2];
}

TEST(ChildProcesses, EveryChildIsEndedAndReapedLeavingNoZombie) {
  const pid_t ended = spawn_sh("exit 0");          // a zombie until reaped
  const pid_t running = spawn_sh("exec sleep 60");  // ends on SIGTERM
  const pid_t stubborn = spawn_sh("trap '' TERM; while :; do sleep 1; done");  // needs SIGKILL
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Waits up to 30 s for the exited child to be a zombie, so that the test covers reaping one.
  while (state_of(ended) != 'Z' && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(state_of(ended), 'Z');
  auto children = child_processes();
  for (pid_t pid : {ended, running, stubborn})
    EXPECT_NE(std::find(children.begin(), children.end(), pid), children.end()) << pid;

  // With 300 ms, the zombie is reaped at once and the sleeper ends on SIGTERM. The trapping shell
  // outlasts the second grace period and needs SIGKILL.
  end_child_processes(std::chrono::milliseconds(300));
  EXPECT_TRUE(child_processes().empty());
  // A /proc entry vanishes only once reaped, so this proves no zombie remains.
  for (pid_t pid : {ended, running, stubborn}) EXPECT_FALSE(exists(pid)) << pid;
}

TEST(ChildProcesses, ReturnsOnceNoChildIsLeft) {
  const pid_t quick = spawn_sh("sleep 0.1; exit 3");
  // With a 20 s grace period, a test that waited it out would be slow, so this catches a missing
  // early return.
  end_child_processes(std::chrono::seconds(20));  // returns as soon as it is gone
  EXPECT_FALSE(exists(quick));
  EXPECT_TRUE(child_processes().empty());
  end_child_processes(std::chrono::seconds(20));  // nothing left: returns at once
}

}  // namespace
}  // namespace qp::platform::posix
