/*
 * Starts the built sidecar binary as a child process for tests and observes it from outside. start
 * gives the child a cleaned environment, a pipe for stdin and a temporary log file that captures
 * both stdout and stderr. The handshake, exit and output methods then poll the data directory, the
 * process status and that file. The destructor kills and reaps a child that is still running,
 * closes the stdin pipe and deletes the log. TempDir provides a throwaway data directory.
 */
#include "testing/sidecar_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// The process environment, which is copied into the child with QUILLPOST_ variables filtered out.
extern char** environ;

namespace qp::sidecar::testing {

// mkdtemp fills in the XXXXXX in place. If it fails, path_ stays empty and the destructor removes
// nothing.
TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qp-sidecar-test-XXXXXX").string();
  char* made = ::mkdtemp(pattern.data());
  path_ = made ? made : "";
}

TempDir::~TempDir() {
  std::error_code ec;
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

std::string sidecar_executable() {
  const char* build = std::getenv("QP_BUILD_DIR");
  // Without QP_BUILD_DIR the binary is looked up relative to the current directory.
  return std::string(build ? build : ".") + "/quillpost-sidecar";
}

std::unique_ptr<SidecarProcess> SidecarProcess::start(const std::string& data_dir, std::vector<std::string> env,
                                                      std::vector<std::string> args, std::vector<ChildLimit> limits) {
  std::unique_ptr<SidecarProcess> p(new SidecarProcess());
  p->data_dir_ = data_dir;
  char log_template[] = "/tmp/qp-sidecar-out-XXXXXX";
  int log_fd = ::mkstemp(log_template);
  if (log_fd < 0) return nullptr;
  p->log_path_ = log_template;

  int pipe_fds[2];
  // O_CLOEXEC keeps both pipe ends out of the exec'd child. Copies made with dup2 do not carry
  // that flag, so the child keeps only its stdin copy.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return nullptr;

  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) {
    std::string_view entry(*e);
    // Dropping the test process's own QUILLPOST_ settings means that only data_dir and the env
    // passed in can set them for the child.
    if (entry.starts_with("QUILLPOST_")) continue;
    environment.emplace_back(entry);
  }
  if (!data_dir.empty()) environment.push_back("QUILLPOST_DATA_DIR=" + data_dir);
  for (auto& e : env) environment.push_back(std::move(e));
  std::vector<char*> envp;
  // envp and argv point into the strings in environment and args, so those vectors must stay alive
  // until the spawn.
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  std::string program = sidecar_executable();
  std::vector<char*> argv = {program.data()};
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int rc = 0;
  if (limits.empty()) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, log_fd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, log_fd, STDERR_FILENO);
    rc = ::posix_spawn(&p->pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
  } else {
    // posix_spawn cannot set limits; between fork and exec only
    // async-signal-safe calls are made.
    p->pid_ = ::fork();
    if (p->pid_ == 0) {
      for (const auto& l : limits) {
        // Each limit sets the soft and hard values alike. A limit that cannot be applied makes the
        // child exit with 127 before exec.
        rlimit value{l.value, l.value};
        if (::setrlimit(l.resource, &value) != 0) ::_exit(127);
      }
      ::dup2(pipe_fds[0], STDIN_FILENO);
      ::dup2(log_fd, STDOUT_FILENO);
      ::dup2(log_fd, STDERR_FILENO);
      ::execve(program.c_str(), argv.data(), envp.data());
      ::_exit(127);
    }
    // posix_spawn returns its error number directly, while a failed fork reports it through errno.
    // Either way, rc is nonzero only when no child was created.
    if (p->pid_ < 0) rc = errno;
  }
  ::close(pipe_fds[0]);
  ::close(log_fd);
  if (rc != 0) {
    ::close(pipe_fds[1]);
    return nullptr;
  }
  // The parent keeps the write end. Closing it with close_stdin gives the child end of file on
  // stdin.
  p->stdin_fd_ = pipe_fds[1];
  return p;
}

SidecarProcess::~SidecarProcess() {
  // A child whose exit has not been seen yet is killed and reaped, so no zombie is left behind.
  if (pid_ > 0 && !exit_code_) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  if (stdin_fd_ >= 0) ::close(stdin_fd_);
  if (!log_path_.empty()) ::unlink(log_path_.c_str());
}

std::optional<nlohmann::json> SidecarProcess::wait_for_handshake(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    // The file is re-read on every pass until it parses as an object, so a file that is only
    // partly written counts as not ready yet.
    std::ifstream in(data_dir_ + "/runtime.json");
    if (in) {
      std::stringstream text;
      text << in.rdbuf();
      auto value = nlohmann::json::parse(text.str(), nullptr, false);
      if (value.is_object()) return value;
    }
    // If the child has already exited, waiting stops at once instead of running out the timeout.
    if (wait_exit(0ms)) return std::nullopt;
    std::this_thread::sleep_for(20ms);
  }
  return std::nullopt;
}

void SidecarProcess::close_stdin() {
  if (stdin_fd_ >= 0) ::close(stdin_fd_);
  stdin_fd_ = -1;
}

std::optional<int> SidecarProcess::wait_exit(std::chrono::milliseconds timeout) {
  // The code is cached because a child can be reaped only once, and later waitpid calls would
  // fail.
  if (exit_code_) return exit_code_;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    int status = 0;
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      // A death by signal is reported shell-style as 128 plus the signal number, so SIGKILL (9)
      // gives 137.
      exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return exit_code_;
    }
    // With a zero timeout, the do-while checks once without sleeping.
    if (timeout > 0ms) std::this_thread::sleep_for(10ms);
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

std::string SidecarProcess::output() const {
  std::ifstream in(log_path_);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace qp::sidecar::testing
