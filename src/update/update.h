// The update checker: status and its event, periodic and on-demand checks,
// download and signature check, install and restart.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "update/http_client.h"

namespace qp::update {

struct UpdateStatus {
  std::string current;
  std::string kind;   // "dev", or the platform's kind: "package" or "windows"
  std::string state;  // "idle", "checking", "current", "available", "downloading", "ready", "error"
  std::optional<std::string> version;
  std::optional<std::string> error;
  std::optional<std::string> download_url;  // set only in "available"
  bool operator==(const UpdateStatus&) const = default;
};
// The JSON form, keys in order: current, kind, state, version, error,
// downloadUrl; an absent value is null.
nlohmann::ordered_json to_json(const UpdateStatus& status);

// What a build is to the update endpoint, and how it takes a new version.
struct UpdatePlatform {
  // "package": a package that cannot replace itself; a newer version is
  // offered as its download link. "windows": the package is downloaded,
  // verified and installed in place.
  std::string kind;
  std::string target;  // the operating system as endpoints name it
  std::string arch;
  std::optional<std::string> packaging_kind;  // the installer kind marked into the program
};
// This build: a .deb for Linux, which links to new versions.
UpdatePlatform this_platform();

// A newer version as a check found it: what the install needs again.
struct FoundUpdate {
  std::string version;  // normal form: 1.2.3, 1.2.3-beta.1, 1.2.3+build
  std::string download_url;
  std::string signature;  // Base64 of the minisign signature file's text
  std::string current_version;
  std::string install_mode;  // "passive"
};

// The downloaded, verified package waiting for installation.
struct PendingUpdate {
  FoundUpdate update;
  std::vector<uint8_t> package;  // exactly the bytes the signature was checked over
};

// Timing of the background loop.
struct LoopTiming {
  std::chrono::milliseconds first_wait{std::chrono::seconds(60)};
  std::chrono::milliseconds tick{std::chrono::seconds(300)};
  // The wall clock of the hourly test; null: the system clock.
  std::function<std::chrono::system_clock::time_point()> wall_clock;
  // Waits on a monotonic timer; null: sleeps. Returning false ends the loop.
  std::function<bool(std::chrono::milliseconds)> wait;
};

// How long and how much the updater waits for and takes from the network.
struct UpdaterOptions {
  std::chrono::milliseconds connect_timeout{std::chrono::seconds(30)};
  std::chrono::milliseconds manifest_timeout{std::chrono::seconds(60)};
  std::chrono::milliseconds package_timeout{std::chrono::minutes(15)};
  // A package download slower than one byte per second for this long fails.
  std::chrono::seconds package_stall_timeout{60};
  std::size_t max_manifest_bytes = std::size_t{1} << 20;
  std::size_t max_package_bytes = std::size_t{256} << 20;
  // How long a failed install or restart waits before it starts the sidecar
  // again: the supervision of the stopped child must first have seen it end.
  std::chrono::milliseconds sidecar_restart_delay{std::chrono::seconds(2)};
};

// The diagnostic log, which takes the updater's warnings. The program gives
// it no output, so the status is the only place a failure shows.
using DiagnosticLog = std::function<void(const std::string&)>;

struct UpdateState {
  // The initial state of a program of `version` on `platform`: kind "dev" for
  // a version containing "-dev", else the platform's kind; "idle"; nothing
  // pending. `http` is the client of every request the updater makes.
  UpdateState(const std::string& version, UpdatePlatform platform, UpdaterOptions options = {},
              HttpClient http = HttpClient(), DiagnosticLog log = {});

  const UpdatePlatform platform;
  const UpdaterOptions options;
  const HttpClient http;
  const DiagnosticLog log;
  // The status lock and the pending lock are never held together.
  std::mutex status_mutex;
  UpdateStatus status;  // guarded by status_mutex
  std::mutex pending_mutex;
  std::unique_ptr<PendingUpdate> pending;  // guarded by pending_mutex
};

// The initial state of this program on this platform (see UpdateState).
std::shared_ptr<UpdateState> update_kind(platform::AppHandle& app);
// Starts the periodic loop in the background; returns at once. UpdateState
// must be registered first.
void start_update_checks(platform::AppHandle& app, LoopTiming timing = {});
// A copy of the current status; sends nothing. Any thread.
UpdateStatus update_status(UpdateState& state);
// Runs one check in the calling thread unless one is under way (or the build
// is "dev", or an update is ready); returns the status reached. Never fails.
UpdateStatus update_check(platform::AppHandle& app);
// Stops the sidecar, then installs the waiting update (the program then
// exits) or restarts the program; a "package" build never has one waiting. Returns when the install failed (the state
// then shows "error" and the sidecar is started again shortly after, unless a
// child is there by then), and after the exit or restart has been asked for.
void update_restart(platform::AppHandle& app);

}  // namespace qp::update
