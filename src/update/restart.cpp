#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "supervisor/sidecar.h"
#include "update/check.h"
#include "update/installer.h"
#include "update/status_transitions.h"
#include "update/update.h"

namespace qp::update {

namespace {

// The program must not stay without its engine when it goes on running. The
// supervision of the child just stopped looks at SidecarChild once it has seen
// that child end, and would take a child stored before then for its own and
// start yet another; so the new start waits a moment, and is left out when a
// child is there by then.
void start_sidecar_again(platform::AppHandle& app, std::shared_ptr<UpdateState> state) {
  const auto delay = state ? state->options.sidecar_restart_delay : UpdaterOptions{}.sidecar_restart_delay;
  auto start = [&app, state] {
    if (auto children = app.states().get<supervisor::SidecarChild>()) {
      std::lock_guard lock(children->mutex);
      if (children->child) return;
    }
    if (auto s = supervisor::start_sidecar(app, 0); !s && state)
      log_warning(*state, "sidecar could not be started again: " + s.error());
  };
  try {
    std::thread([delay, start] {
      std::this_thread::sleep_for(delay);
      start();
    }).detach();
  } catch (const std::system_error&) {
    start();  // no thread to wait on: better a second start than none
  }
}

void restart_program(platform::AppHandle& app, const std::shared_ptr<UpdateState>& state) {
  auto s = app.restart();
  if (s) return;
  if (state) log_warning(*state, "update restart failed: " + s.error());
  start_sidecar_again(app, state);
}

}  // namespace

void update_restart(platform::AppHandle& app) {
  supervisor::stop_sidecar(app);
  auto state = app.states().get<UpdateState>();
  if (!state) return restart_program(app, nullptr);

  std::unique_ptr<PendingUpdate> pending;
  {
    std::lock_guard lock(state->pending_mutex);
    pending = std::move(state->pending);
  }
  if (!pending) return restart_program(app, state);

  Status installed = install_update(app, *pending, updater_settings(app).public_key);
  pending.reset();
  if (installed) return;  // the installer runs and the program is on its way out

  fail_install(app, *state, installed.error());
  start_sidecar_again(app, state);
}

}  // namespace qp::update
