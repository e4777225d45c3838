#include "platform/posix/process_launch.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/os_error.h"

extern char** environ;

namespace qp::platform::posix {

namespace {

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// A close-on-exec pipe whose ends are never 0, 1 or 2, so that the child's
// dup2 onto its standard streams can never collide with another end.
int make_pipe(int fds[2]) {
  int raw[2];
  if (::pipe2(raw, O_CLOEXEC) != 0) return errno;
  for (int i = 0; i < 2; ++i) {
    if (raw[i] > 2) {
      fds[i] = raw[i];
      continue;
    }
    fds[i] = ::fcntl(raw[i], F_DUPFD_CLOEXEC, 3);
    int err = errno;
    ::close(raw[i]);
    if (fds[i] < 0) {
      if (i == 1) close_fd(fds[0]);
      if (i == 0) ::close(raw[1]);
      return err;
    }
  }
  return 0;
}

// One child's events, filled by its reader thread and drained by next().
class EventQueue {
 public:
  void push(ChildEvent event) {
    {
      std::lock_guard lock(mutex_);
      events_.push_back(std::move(event));
    }
    cv_.notify_all();
  }
  void close() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    cv_.notify_all();
  }
  std::optional<ChildEvent> pop() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return !events_.empty() || closed_; });
    if (events_.empty()) return std::nullopt;
    ChildEvent event = std::move(events_.front());
    events_.pop_front();
    return event;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<ChildEvent> events_;  // guarded by mutex_
  bool closed_ = false;            // guarded by mutex_
};

class QueuedEvents : public ChildEvents {
 public:
  explicit QueuedEvents(std::shared_ptr<EventQueue> queue) : queue_(std::move(queue)) {}
  std::optional<ChildEvent> next() override { return queue_->pop(); }

 private:
  std::shared_ptr<EventQueue> queue_;
};

// Shared by the handle and the reaper: once the child is reaped its pid may
// belong to another process, so kill() must know.
struct ChildRecord {
  explicit ChildRecord(pid_t p) : pid(p) {}
  const pid_t pid;
  std::mutex mutex;
  bool reaped = false;  // guarded by mutex
};

class PosixChild : public ChildProcess {
 public:
  PosixChild(std::shared_ptr<ChildRecord> record, int stdin_fd) : record_(std::move(record)), stdin_fd_(stdin_fd) {}
  ~PosixChild() override { close_fd(stdin_fd_); }

  Status kill() override {
    std::lock_guard lock(record_->mutex);
    if (record_->reaped) return {};
    if (::kill(record_->pid, SIGKILL) != 0) return fail(os_error_text(errno));
    return {};
  }
  int pid() const override { return record_->pid; }

 private:
  std::shared_ptr<ChildRecord> record_;
  int stdin_fd_;
};

// The output of one pipe, cut into lines as it arrives.
struct OutputStream {
  int fd;
  ChildEvent::Kind kind;
  std::string pending;

  void take(const char* data, size_t n, EventQueue& queue) {
    pending.append(data, n);
    size_t start = 0;
    for (size_t nl; (nl = pending.find('\n', start)) != std::string::npos; start = nl + 1)
      queue.push(ChildEvent{kind, pending.substr(start, nl + 1 - start), std::nullopt, std::nullopt});
    pending.erase(0, start);
  }
  void finish(EventQueue& queue) {
    if (!pending.empty()) queue.push(ChildEvent{kind, std::move(pending), std::nullopt, std::nullopt});
    pending.clear();
    close_fd(fd);
  }
};

ChildEvent error_event(const std::string& text) {
  return ChildEvent{ChildEvent::Kind::Error, text, std::nullopt, std::nullopt};
}

// Reads both pipes to their end, then reaps the child, so that everything the
// child printed is delivered before its termination.
void read_then_reap(OutputStream out, OutputStream err, std::shared_ptr<ChildRecord> record,
                    std::shared_ptr<EventQueue> queue) {
  OutputStream* streams[2] = {&out, &err};
  std::vector<char> buffer(64 * 1024);
  while (out.fd >= 0 || err.fd >= 0) {
    pollfd fds[2];
    OutputStream* polled[2];
    nfds_t n = 0;
    for (OutputStream* s : streams) {
      if (s->fd < 0) continue;
      fds[n] = pollfd{s->fd, POLLIN, 0};
      polled[n++] = s;
    }
    if (::poll(fds, n, -1) < 0) {
      if (errno == EINTR) continue;
      queue->push(error_event(os_error_text(errno)));
      for (OutputStream* s : streams) s->finish(*queue);
      break;
    }
    for (nfds_t i = 0; i < n; ++i) {
      if (fds[i].revents == 0) continue;
      ssize_t got = ::read(polled[i]->fd, buffer.data(), buffer.size());
      if (got > 0) {
        polled[i]->take(buffer.data(), static_cast<size_t>(got), *queue);
      } else if (got == 0) {
        polled[i]->finish(*queue);
      } else if (errno != EINTR && errno != EAGAIN) {
        queue->push(error_event(os_error_text(errno)));
        polled[i]->finish(*queue);
      }
    }
  }

  // Wait without reaping first, so the pid stays ours while kill() may still use it.
  siginfo_t info{};
  int rc;
  do {
    rc = ::waitid(P_PID, static_cast<id_t>(record->pid), &info, WEXITED | WNOWAIT);
  } while (rc != 0 && errno == EINTR);
  ChildEvent ended{ChildEvent::Kind::Terminated, {}, std::nullopt, std::nullopt};
  {
    std::lock_guard lock(record->mutex);
    int status = 0;
    pid_t reaped;
    do {
      reaped = ::waitpid(record->pid, &status, 0);
    } while (reaped < 0 && errno == EINTR);
    record->reaped = true;
    if (reaped < 0) {
      queue->push(error_event(os_error_text(errno)));
    } else if (WIFEXITED(status)) {
      ended.code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
      ended.signal = WTERMSIG(status);
    }
  }
  queue->push(std::move(ended));
  queue->close();
}

// The inherited environment with `added` laid over it (an added name replaces
// an inherited one).
std::vector<std::string> child_environment(const std::vector<std::pair<std::string, std::string>>& added) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    std::string_view entry(*e);
    std::string_view name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const auto& [key, value] : added) replaced = replaced || key == name;
    if (!replaced) env.emplace_back(entry);
  }
  for (const auto& [key, value] : added) env.push_back(key + "=" + value);
  return env;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// Starts `spec` with `actions` and the attribute `flags`; 0 or the error
// number. The child starts with no blocked signals and default dispositions,
// whatever the shell's threads have set up for themselves (SIGPIPE ignored, say).
int spawn(const LaunchSpec& spec, const posix_spawn_file_actions_t& actions, short flags, pid_t& pid) {
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  sigdelset(&all, SIGKILL);
  sigdelset(&all, SIGSTOP);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, static_cast<short>(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | flags));

  std::vector<std::string> argv_strings{spec.program.string()};
  argv_strings.insert(argv_strings.end(), spec.args.begin(), spec.args.end());
  std::vector<std::string> env_strings = child_environment(spec.env);
  std::vector<char*> argv = pointers(argv_strings);
  std::vector<char*> envp = pointers(env_strings);
  const int rc = ::posix_spawn(&pid, argv_strings[0].c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawnattr_destroy(&attr);
  return rc;
}

}  // namespace

Result<LaunchedChild> launch_process(const LaunchSpec& spec) {
  if (!spec.program.is_absolute()) return fail(os_error_text(EINVAL));

  int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
  auto close_all = [&] {
    for (int* p : {in, out, err}) {
      close_fd(p[0]);
      close_fd(p[1]);
    }
  };
  for (int* p : {in, out, err}) {
    if (int e = make_pipe(p)) {
      close_all();
      return fail(os_error_text(e));
    }
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);

  pid_t pid = -1;
  int rc = spawn(spec, actions, 0, pid);
  posix_spawn_file_actions_destroy(&actions);
  close_fd(in[0]);
  close_fd(out[1]);
  close_fd(err[1]);
  if (rc != 0) {
    close_all();
    return fail(os_error_text(rc));
  }

  auto record = std::make_shared<ChildRecord>(pid);
  auto queue = std::make_shared<EventQueue>();
  try {
    std::thread(read_then_reap, OutputStream{out[0], ChildEvent::Kind::Stdout, {}},
                OutputStream{err[0], ChildEvent::Kind::Stderr, {}}, record, queue)
        .detach();
  } catch (const std::system_error& e) {
    // Without a reader nobody would reap it: end it here.
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    close_all();
    return fail(os_error_text(e.code().value()));
  }
  return LaunchedChild{std::make_unique<PosixChild>(record, in[1]), std::make_unique<QueuedEvents>(queue)};
}

Status launch_detached(const LaunchSpec& spec) {
  if (!spec.program.is_absolute()) return fail(os_error_text(EINVAL));

  // Its output would otherwise go into a pipe (or a terminal) that closes
  // when this process ends, and the first line it writes would end it.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int e = 0;
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
    if (e == 0) e = posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
  if (e == 0) e = posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  pid_t pid = -1;
  if (e == 0) e = spawn(spec, actions, POSIX_SPAWN_SETSID, pid);
  posix_spawn_file_actions_destroy(&actions);
  if (e != 0) return fail(os_error_text(e));
  try {
    std::thread([pid] {
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // Nobody to reap it: it stays a zombie until this process ends, which an
    // installer's launch is about to make happen anyway.
  }
  return {};
}

}  // namespace qp::platform::posix
