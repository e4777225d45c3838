/*
 * Launches the sidecar beside the program with the data directory in its environment and keeps its
 * process handle. It kills and drops that handle on stop, and copies out the kept handshake.
 */
#include "supervisor/sidecar.h"

namespace qp::supervisor {

Status start_sidecar(platform::AppHandle& app, uint32_t attempt) {
  (void)attempt;
  auto dir = app.app_data_dir();
  if (!dir) return fail(dir.error());
  auto exe = app.current_exe();
  if (!exe) return fail(exe.error());
  platform::LaunchSpec spec;
  spec.program = exe->parent_path() / "quillpost-sidecar";
  spec.env = {{"QUILLPOST_DATA_DIR", dir->string()}};
  auto child = app.launch(spec);
  if (!child) return fail(child.error());
  auto state = app.states().get<SidecarChild>();
  std::lock_guard lock(state->mutex);
  state->child = std::move(child->process);
  return {};
}

void stop_sidecar(platform::AppHandle& app) {
  auto state = app.states().get<SidecarChild>();
  if (!state) return;
  std::lock_guard lock(state->mutex);
  if (state->child) (void)state->child->kill();
  // The handle is dropped even when kill reports an error, so a second stop finds nothing to kill.
  state->child.reset();
}

Result<nlohmann::json> get_handshake(SidecarState& state) {
  std::lock_guard lock(state.mutex);
  if (!state.handshake) return fail("sidecar-not-ready");
  return *state.handshake;
}

}  // namespace qp::supervisor
