// One update check from its skip test to its final state: the manifest from
// the endpoints, the version comparison, the package's download and
// signature check, and the package kept as the PendingUpdate.
#pragma once

#include "update/update.h"

namespace qp::update {

// Returns a copy of the status reached; a skipped check returns the unchanged
// record without sending anything. Never fails: every failure ends in
// "error". Blocks on the network with no lock held. Any thread.
UpdateStatus check_for_update(platform::AppHandle& app, UpdateState& state);

// The updater's settings from the application description's "updater" entry.
struct UpdaterSettings {
  std::vector<std::string> endpoints;
  std::string public_key;
  std::string install_mode;
};
UpdaterSettings updater_settings(const platform::AppHandle& app);

}  // namespace qp::update
