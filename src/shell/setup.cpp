/*
 * Setup hook for the built application. It creates the data directory, loads and applies the
 * presence state, then starts the update checks and the sidecar. Last, it removes the main
 * window's decorations and shows it unless --hidden was given. The first failing step returns its
 * status, and no later step runs.
 */
#include "shell/setup.h"

#include <system_error>

#include "platform/os_error.h"
#include "presence/presence.h"
#include "shell/login_item.h"
#include "supervisor/sidecar.h"
#include "update/update.h"

namespace qp::shell {

namespace fs = std::filesystem;

// --hidden is matched exactly, in any position.
bool launched_hidden(const std::vector<std::string>& args) {
  for (const auto& a : args)
    if (a == "--hidden") return true;
  return false;
}

std::shared_ptr<platform::Window> main_window(platform::AppHandle& app) { return app.window("main"); }

Status setup_app(platform::AppHandle& app) {
  const bool hidden = launched_hidden(app.args());

  auto dir = app.app_data_dir();
  if (!dir) return fail(dir.error());

  std::error_code ec;
  fs::create_directories(*dir, ec);
  if (ec) return fail(platform::os_error_text(ec));
  // The data directory holds the sidecar's token and the user's mail: owner only.
  fs::permissions(*dir, fs::perms::owner_all, fs::perm_options::replace, ec);

  app.states().manage(presence::load_presence(*dir));
  refresh_login_item(app);
  // A presence failure stops setup before the update checks and the sidecar start.
  if (auto s = presence::apply_presence(app); !s) return s;

  app.states().manage(update::update_kind(app));
  update::start_update_checks(app);

  app.states().manage(std::make_shared<supervisor::SidecarChild>());
  if (auto s = supervisor::start_sidecar(app, 0); !s) return s;

  // Decorations go even when hidden, so a later show is undecorated; a missing main window is
  // skipped.
  if (auto w = main_window(app)) (void)w->set_decorations(false);
  if (!hidden) {
    if (auto w = main_window(app)) (void)w->show();
  }
  return {};
}

}  // namespace qp::shell
