/*
 * Decides whether a right-click goes to the page's email menu and computes where it happened in
 * CSS pixels. page_point_of prefers the event's root coordinates minus the widget's origin, falls
 * back to the pointer's current position, and then divides by the page zoom. The payload rounds
 * the point to whole pixels.
 */
#include "platform/gtk/email_context_menu.h"

#include <cmath>

namespace qp::platform::gtk {

bool wants_email_context_menu(bool page_has_bridge, bool page_listens, WebKitHitTestResult* hit) {
  // A null hit never goes to the page, and editable targets keep WebKit's own menu.
  if (!page_has_bridge || !page_listens || !hit) return false;
  return !webkit_hit_test_result_context_is_editable(hit);
}

namespace {

// The widget's top-left corner in root-window coordinates.
bool widget_origin(GtkWidget* widget, int& x, int& y) {
  GdkWindow* window = gtk_widget_get_window(widget);
  if (!window) return false;
  gdk_window_get_origin(window, &x, &y);
  // A widget without its own GdkWindow draws in its parent's, so its allocation offset is added to
  // the window origin.
  if (!gtk_widget_get_has_window(widget)) {
    GtkAllocation a;
    gtk_widget_get_allocation(widget, &a);
    x += a.x;
    y += a.y;
  }
  return true;
}

std::optional<PagePoint> pointer_in_widget(GtkWidget* widget) {
  GdkWindow* window = gtk_widget_get_window(widget);
  GdkSeat* seat = window ? gdk_display_get_default_seat(gdk_window_get_display(window)) : nullptr;
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return std::nullopt;
  double x = 0, y = 0;
  gdk_window_get_device_position_double(window, pointer, &x, &y, nullptr);
  // Same case as in widget_origin, but reversed: the pointer is relative to the parent's window,
  // so the allocation offset is subtracted.
  if (!gtk_widget_get_has_window(widget)) {
    GtkAllocation a;
    gtk_widget_get_allocation(widget, &a);
    x -= a.x;
    y -= a.y;
  }
  return PagePoint{x, y};
}

}  // namespace

std::optional<PagePoint> page_point_of(WebKitWebView* view, GdkEvent* event) {
  GtkWidget* widget = GTK_WIDGET(view);
  std::optional<PagePoint> point;
  double root_x = 0, root_y = 0;
  int origin_x = 0, origin_y = 0;
  // Example: root point (900, 500) with widget origin (100, 50) gives (800, 450), and at zoom 2
  // that becomes (400, 225).
  if (event && gdk_event_get_root_coords(event, &root_x, &root_y) && widget_origin(widget, origin_x, origin_y)) {
    point = PagePoint{root_x - origin_x, root_y - origin_y};
  } else {
    point = pointer_in_widget(widget);
  }
  if (!point) return std::nullopt;
  // Page zoom makes a CSS pixel bigger than a widget pixel.
  const double zoom = webkit_web_view_get_zoom_level(view);
  // A zero, negative, infinite or NaN zoom leaves the point in widget pixels instead of dividing
  // by it.
  if (zoom > 0 && std::isfinite(zoom)) {
    point->x /= zoom;
    point->y /= zoom;
  }
  return point;
}

Json email_context_menu_payload(const PagePoint& point) {
  // lround rounds halves away from zero, so 12.5 becomes 13.
  return Json{{"x", std::lround(point.x)}, {"y", std::lround(point.y)}};
}

}  // namespace qp::platform::gtk
