#include "shell/reminder_window.h"

namespace qp::shell {

Status show_reminder(platform::AppHandle&, const std::string&, double) { return fail("unsupported"); }
void close_reminder(platform::AppHandle& app) {
  if (auto w = app.window("reminder")) (void)w->destroy();
}
Status reminder_join(platform::AppHandle&, const std::string&) { return fail("not a web link"); }
void reminder_open_app(platform::AppHandle& app) { close_reminder(app); }

}  // namespace qp::shell
