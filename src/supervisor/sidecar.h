// Starting, logging, supervising and stopping the mail engine, and the
// handshake it leaves in "runtime.json".
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include <nlohmann/json.hpp>

#include "platform/platform.h"
#include "supervisor/task_runtime.h"

namespace qp::supervisor {

// The kept handshake: the sidecar's runtime record exactly as it was read.
struct SidecarState {
  std::mutex mutex;
  std::optional<nlohmann::ordered_json> handshake;  // guarded by mutex; kept exactly as written
};

// The running sidecar child; the handle stays after the child died until a
// later launch replaces it or stop_sidecar takes it out.
struct SidecarChild {
  // `runtime`: where each child's supervision and runtime-file watcher run,
  // and the clock they go by.
  explicit SidecarChild(std::shared_ptr<TaskRuntime> runtime_ = system_task_runtime())
      : runtime(std::move(runtime_)) {}

  const std::shared_ptr<TaskRuntime> runtime;
  std::mutex mutex;
  std::unique_ptr<platform::ChildProcess> child;  // guarded by mutex
  // Which launch `child` came from (counted from 1), so that a supervision
  // task restarts only its own child and never one started by someone else.
  uint64_t launch = 0;  // guarded by mutex
};

// Launches the sidecar found next to the program, with QUILLPOST_DATA_DIR set,
// and starts its supervision task and runtime-file watcher. Returns at once.
// `attempt` is the quick-failure count of this launch (0 at set-up). Fails
// with the error's text when the data directory or the program's own path
// cannot be resolved or the launch fails; no child is stored then.
// SidecarState and SidecarChild must be registered. Any thread.
Status start_sidecar(platform::AppHandle& app, uint32_t attempt);

// Takes the child out of SidecarChild and kills it; nothing when there is
// none. Its exit is then logged but not followed by a restart. Any thread.
void stop_sidecar(platform::AppHandle& app);

// A copy of the kept handshake, or "sidecar-not-ready". Any thread.
Result<nlohmann::ordered_json> get_handshake(SidecarState& state);

// Where the sidecar lives: beside the running program `exe`, or beside the
// directory above when the program sits in "deps". Fails when `exe` has no
// parent directory.
Result<std::filesystem::path> sidecar_executable(const std::filesystem::path& exe);

}  // namespace qp::supervisor
