// Hand-offs to the desktop: bringing the main window forward, opening links
// with the desktop's handler, and the clipboard.
#include "platform/url_normaliser.h"
#include "presence/presence.h"

namespace qp::presence {

void show_main_window(platform::AppHandle& app) {
  auto w = app.window("main");
  if (!w) return;
  (void)w->show();
  (void)w->unminimize();
  (void)w->focus();
}

void open_external(platform::AppHandle& app, const std::string& target) {
  auto url = platform::normalise_url(target);
  if (!url) return;
  // Returns at once: the platform waits for the desktop's handler elsewhere.
  app.open_uri(url->text);
}

void copy_to_clipboard(platform::AppHandle& app, const std::string& text) { (void)app.copy_to_clipboard(text); }

}  // namespace qp::presence
