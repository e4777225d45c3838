/*
 * Finds this process's direct children by scanning /proc and matching the parent pid in each stat
 * file, then ends them in stages. Children that end within the grace period are only reaped, the
 * rest get SIGTERM, and those still there a grace period later get SIGKILL. One vector is shared
 * by the stages: reap shrinks it with non-blocking waitpid, and signal_all reaches only what
 * remains.
 */
#include "platform/posix/child_processes.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <thread>

namespace qp::platform::posix {

namespace {

// The parent's pid from /proc/<pid>/stat; its name comes in parentheses
// before it and may hold blanks or parentheses itself.
pid_t parent_of(const std::filesystem::path& stat_file) {
  std::ifstream in(stat_file);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  // The last ')' is used because the name may contain one. In "42 (a) b) S 7 …", the space after
  // the state letter precedes the parent pid 7. An unreadable file gives -1, which never equals a
  // real pid.
  auto close = text.rfind(')');
  if (close == std::string::npos || close + 4 >= text.size()) return -1;
  auto ppid = text.find(' ', close + 3);  // ") S 1234 …": after the state letter
  if (ppid == std::string::npos) return -1;
  pid_t value = -1;
  std::from_chars(text.data() + ppid + 1, text.data() + text.size(), value);
  return value;
}

// Reaps the children that have ended; true when none is left.
bool reap(std::vector<pid_t>& children) {
  // WNOHANG returns 0 for a child still running, which stays in the list; ECHILD means another
  // waiter already took it.
  std::erase_if(children, [](pid_t pid) {
    int status = 0;
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    return r == pid || (r < 0 && errno == ECHILD);  // ended, or reaped by its own reaper
  });
  return children.empty();
}

bool reap_until(std::vector<pid_t>& children, std::chrono::steady_clock::time_point deadline) {
  // reap runs before the deadline check, so even a zero grace reaps once; it then polls every 10
  // ms.
  while (!reap(children)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

void signal_all(const std::vector<pid_t>& children, int signo) {
  for (pid_t pid : children) ::kill(pid, signo);
}

}  // namespace

std::vector<pid_t> child_processes() {
  std::vector<pid_t> children;
  const pid_t self = ::getpid();
  std::error_code ec;
  // The error_code overload makes an unreadable /proc yield an empty list; names not wholly
  // numeric, such as "self", are skipped.
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    pid_t pid = 0;
    auto [end, err] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (err != std::errc() || end != name.data() + name.size()) continue;
    if (parent_of(entry.path() / "stat") == self) children.push_back(pid);
  }
  return children;
}

void end_child_processes(std::chrono::milliseconds grace) {
  using Clock = std::chrono::steady_clock;
  // The list is taken once, so children started after this call are not ended.
  std::vector<pid_t> children = child_processes();
  if (reap_until(children, Clock::now() + grace)) return;
  signal_all(children, SIGTERM);
  if (reap_until(children, Clock::now() + grace)) return;
  signal_all(children, SIGKILL);
  // The last wait is bounded at five seconds; whatever still remains is left.
  reap_until(children, Clock::now() + std::chrono::seconds(5));
}

}  // namespace qp::platform::posix
