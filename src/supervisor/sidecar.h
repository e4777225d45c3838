// Starting, logging, supervising and stopping the mail engine, and the
// handshake it leaves in "runtime.json".
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include <nlohmann/json.hpp>

#include "platform/platform.h"

namespace qp::supervisor {

// The kept handshake: the sidecar's runtime record exactly as it was read.
struct SidecarState {
  std::mutex mutex;
  std::optional<nlohmann::json> handshake;  // guarded by mutex
};

// The running sidecar child; the handle stays after the child died until a
// later launch replaces it or stop_sidecar takes it out.
struct SidecarChild {
  std::mutex mutex;
  std::unique_ptr<platform::ChildProcess> child;  // guarded by mutex
};

// Launches the sidecar found next to the program, with QUILLPOST_DATA_DIR set,
// and starts its supervision task and runtime-file watcher. Returns at once.
// SidecarState and SidecarChild must be registered. Any thread.
Status start_sidecar(platform::AppHandle& app, uint32_t attempt);

// Takes the child out of SidecarChild and kills it. Any thread.
void stop_sidecar(platform::AppHandle& app);

// A copy of the kept handshake, or "sidecar-not-ready".
Result<nlohmann::json> get_handshake(SidecarState& state);

}  // namespace qp::supervisor
