/*
 * Gives the update status its JSON form, builds a first state from the app description, and
 * answers the status, check and restart commands. A check only returns a copy of the registered
 * UpdateState's status, read under its status lock. A restart stops the sidecar before it asks the
 * app to restart.
 */
#include "update/update.h"

#include "config/app_description.h"
#include "supervisor/sidecar.h"

namespace qp::update {

nlohmann::ordered_json to_json(const UpdateStatus& s) {
  return {{"current", s.current}, {"kind", s.kind}, {"state", s.state},
          {"version", s.version}, {"error", s.error}, {"downloadUrl", s.download_url}};
}

std::shared_ptr<UpdateState> update_kind(platform::AppHandle& app) {
  auto state = std::make_shared<UpdateState>();
  const auto& version = app.description().version;
  state->status.current = version;
  // A "-dev" anywhere in the version, as in 0.6.0-dev.2, gives kind "dev"; any other version gives
  // "linux".
  state->status.kind = version.find("-dev") != std::string::npos ? "dev" : "linux";
  state->status.state = "idle";
  return state;
}

void start_update_checks(platform::AppHandle&) {}

UpdateStatus update_status(UpdateState& state) {
  std::lock_guard lock(state.status_mutex);
  return state.status;
}

UpdateStatus update_check(platform::AppHandle& app) {
  auto state = app.states().get<UpdateState>();
  // With no UpdateState registered, the answer is a default status with every field empty.
  if (!state) return {};
  return update_status(*state);
}

void update_restart(platform::AppHandle& app) {
  supervisor::stop_sidecar(app);
  (void)app.restart();
}

}  // namespace qp::update
