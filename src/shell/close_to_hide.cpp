/*
 * Cancels close requests on windows not labelled reminder and hides them instead; a second start
 * only brings the main window forward.
 */
#include "shell/close_to_hide.h"

#include "presence/presence.h"

namespace qp::shell {

void hide_on_close(platform::Window& window, platform::WindowEvent& event) {
  if (event.kind() != platform::WindowEventKind::CloseRequested) return;
  if (window.label() == "reminder") return;
  event.prevent_close();
  (void)window.hide();
}

void on_second_instance(platform::AppHandle& app, std::vector<std::string>, std::string) {
  presence::show_main_window(app);
}

}  // namespace qp::shell
