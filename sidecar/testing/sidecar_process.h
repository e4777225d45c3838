// Running the built quillpost-sidecar as a child, the way the shell does:
// QUILLPOST_DATA_DIR set, standard input a pipe we hold, output to a file.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace qp::sidecar::testing {

using namespace std::chrono_literals;

// A fresh directory under the system's temporary directory, removed with its
// contents on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A resource limit the child starts under (soft and hard alike), as a
// desktop or a harsh machine would set it: RLIMIT_NOFILE, RLIMIT_FSIZE, …
struct ChildLimit {
  int resource;
  rlim_t value;
};

class SidecarProcess {
 public:
  // `data_dir` empty: QUILLPOST_DATA_DIR is left unset. `env` entries are
  // "NAME=value". Returns null when the program cannot be started.
  static std::unique_ptr<SidecarProcess> start(const std::string& data_dir, std::vector<std::string> env = {},
                                               std::vector<std::string> args = {},
                                               std::vector<ChildLimit> limits = {});
  ~SidecarProcess();

  // Waits for "<data_dir>/runtime.json" to hold a complete JSON object.
  std::optional<nlohmann::json> wait_for_handshake(std::chrono::milliseconds timeout = 20s);
  void close_stdin();
  // The exit code, or nullopt while still running after the timeout.
  std::optional<int> wait_exit(std::chrono::milliseconds timeout = 10s);
  // Everything the child printed on stdout and stderr so far.
  std::string output() const;
  pid_t pid() const { return pid_; }

 private:
  SidecarProcess() = default;
  std::string data_dir_;
  std::string log_path_;
  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  std::optional<int> exit_code_;
};

// "$QP_BUILD_DIR/quillpost-sidecar".
std::string sidecar_executable();

}  // namespace qp::sidecar::testing
