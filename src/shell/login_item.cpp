/*
 * Switches start at login through the app's autostart facility and answers the state read back; a
 * failed switch skips the read.
 */
#include "shell/login_item.h"

namespace qp::shell {

Result<bool> set_login_item(platform::AppHandle& app, bool on) {
  auto s = on ? app.autostart_enable() : app.autostart_disable();
  if (!s) return fail(s.error());
  return app.autostart_enabled();
}

Result<bool> login_item_enabled(platform::AppHandle& app) { return app.autostart_enabled(); }

void refresh_login_item(platform::AppHandle& app) {
  auto on = app.autostart_enabled();
  if (on && *on) (void)app.autostart_enable();
}

}  // namespace qp::shell
