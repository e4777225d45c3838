/*
 * Creates, replaces and closes the single reminder pop-up, found by its "reminder" label.
 * show_reminder always destroys the old window first, then asks for the primary monitor and
 * creates a window from reminder_spec. The two card commands close the window before they hand off
 * to presence. So after a failure the old window is gone, unless the link check in reminder_join
 * refused it.
 */
#include "shell/reminder_window.h"

#include <algorithm>

#include "platform/url_normaliser.h"
#include "presence/presence.h"

namespace qp::shell {

namespace {

constexpr const char* kLabel = "reminder";
// The card is 360 wide; the page keeps a transparent margin of 16 around it,
// and the card's right edge sits 12 inside the work area.
constexpr double kCardWidth = 360;
constexpr double kCardInset = 12;
constexpr double kPageMargin = 16;

// Monitor figures are divided by the scale, so the spec is in logical units.
platform::WindowSpec reminder_spec(const std::string& query, double height, const platform::MonitorInfo& m) {
  platform::WindowSpec spec;
  spec.label = kLabel;
  spec.url = "index.html?reminder=" + query;
  spec.title = "Quillpost reminder";
  spec.width = kCardWidth + 2 * kPageMargin;
  // Heights below 60 become 60 and above 240 become 240, then 32 of margin is added: 58 gives 92,
  // 100 gives 132, 1000 gives 272.
  spec.height = std::clamp(height, 60.0, 240.0) + 2 * kPageMargin;
  // Right edge of the work area; at 1920 wide and scale 1, taking off 360, 12 and 16 gives 1532;
  // at 2560 and scale 1.25 it is 2048 less 388, so 1660.
  double x = m.work_x / m.scale + m.work_width / m.scale;
  x -= kCardWidth;
  x -= kCardInset;
  x -= kPageMargin;
  spec.x = x;
  // A work area starting at 48 at scale 1.25 puts the top at 38.4.
  spec.y = m.work_y / m.scale;
  spec.center = false;
  spec.resizable = false;
  spec.decorations = false;
  spec.transparent = true;
  spec.shadow = false;
  spec.always_on_top = true;
  spec.visible_on_all_workspaces = true;
  spec.skip_taskbar = true;
  spec.focus = false;
  spec.focusable = false;
  spec.visible = true;
  spec.maximized = false;
  spec.incognito = false;
  return spec;
}

}  // namespace

Status show_reminder(platform::AppHandle& app, const std::string& query, double height) {
  // Closing first keeps the old window from being seen by the monitor query or the creation, and
  // it stays closed if either fails.
  close_reminder(app);
  auto monitor = app.primary_monitor();
  if (!monitor) return fail(monitor.error());
  // The query can succeed yet report no monitor; that empty result is its own failure.
  if (!monitor->has_value()) return fail("no display");
  auto created = app.create_window(reminder_spec(query, height, **monitor));
  if (!created) return fail(created.error());
  return {};
}

void close_reminder(platform::AppHandle& app) {
  // A failed destroy is ignored, so the window can stay registered.
  if (auto w = app.window(kLabel)) (void)w->destroy();
}

Status reminder_join(platform::AppHandle& app, const std::string& url) {
  auto link = platform::normalise_url(url);
  if (!link) return fail(link.error());
  // The test runs on the normalised scheme, so "HTTP" passes. Both failures return before the
  // window is closed.
  if (link->scheme != "https" && link->scheme != "http") return fail("not a web link");
  // The window is destroyed before the link is handed to the desktop.
  close_reminder(app);
  presence::open_external(app, link->text);
  return {};
}

void reminder_open_app(platform::AppHandle& app) {
  close_reminder(app);
  presence::show_main_window(app);
}

}  // namespace qp::shell
