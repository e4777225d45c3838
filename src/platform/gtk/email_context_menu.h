// The web view's context menu over an email frame, handed to the page as the
// shell event "email-context-menu" {x, y} so the reader shows its own menu.
//
// WebKitGTK does not say in which frame a right-click happened, so the shell
// asks for the page's menu for every right-click that the web view would
// answer with its own menu, except in text fields (which keep theirs), and
// only while the page listens to the event (the reader listens while it shows
// a thread). The page then opens its menu only when the point lies over an
// element with `data-email-frame`.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>

#include "platform/platform.h"

namespace qp::platform::gtk {

inline constexpr const char* kEmailContextMenuEvent = "email-context-menu";

struct PagePoint {
  double x = 0;
  double y = 0;
};

// Whether a right-click goes to the page's email menu instead of the web view's.
bool wants_email_context_menu(bool page_has_bridge, bool page_listens, WebKitHitTestResult* hit);

// The pointer position of `event` (a button press, or the pointer's position
// for a menu opened from the keyboard) in CSS pixels of the visible page of
// `view`; nullopt when it cannot be known.
std::optional<PagePoint> page_point_of(WebKitWebView* view, GdkEvent* event);

Json email_context_menu_payload(const PagePoint& point);

}  // namespace qp::platform::gtk
