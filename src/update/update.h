// The update checker: status and its event, periodic and on-demand checks,
// download and signature check, install and restart.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/platform.h"

namespace qp::update {

struct UpdateStatus {
  std::string current;
  std::string kind;   // "dev" or the platform kind
  std::string state;  // "idle", "checking", "current", "downloading", "ready", "error"
  std::string version;
  std::string error;
  std::string download_url;
};
// The JSON form, keys in order: current, kind, state, version, error, downloadUrl.
nlohmann::ordered_json to_json(const UpdateStatus& status);

struct PendingUpdate;  // the downloaded, verified package waiting for installation

struct UpdateState {
  std::mutex status_mutex;
  UpdateStatus status;                       // guarded by status_mutex
  std::mutex pending_mutex;
  std::shared_ptr<PendingUpdate> pending;    // guarded by pending_mutex
};

std::shared_ptr<UpdateState> update_kind(platform::AppHandle& app);
// Starts the periodic loop in the background; returns at once.
void start_update_checks(platform::AppHandle& app);
UpdateStatus update_status(UpdateState& state);
// Runs one check unless one is under way; returns the status reached. Never fails.
UpdateStatus update_check(platform::AppHandle& app);
// Stops the sidecar, then installs the waiting update or restarts the program.
// Returns only when the install failed (the state then shows "error").
void update_restart(platform::AppHandle& app);

}  // namespace qp::update
