/*
 * Builds a top-level GTK window around one WebKit view from a WindowSpec and turns the window's
 * GTK and WebKit signals into calls on its WindowHost. create sets the window up, attaches a
 * content manager that injects the bridge script into own-origin pages and receives their
 * messages, connects the handlers and starts loading. Every operation checks window_, which
 * on_destroy clears before telling the host, so calls made after destruction fail with gone().
 * Navigation is judged by the host at the navigation, response or commit stage. page_has_bridge_,
 * set at each commit, gates eval_script and the page's own context menu.
 */
#include "platform/gtk/web_window.h"

#include <cmath>
#include <utility>

#include "config/app_description.h"
#include "platform/bridge.h"
#include "platform/gtk/acceleration_policy.h"
#include "platform/gtk/hidden_page_timers.h"
#include "platform/gtk/email_context_menu.h"
#include "platform/gtk/script_reply.h"
#include "platform/gtk/startup_probe.h"
#include "platform/gtk/webkit_workarounds.h"

namespace qp::platform::gtk {

namespace {

// Must match the detail of the script-message signal connected in connect_signals.
constexpr const char* kMessageHandler = "quillpost";

std::string own_origin_prefix() { return std::string(config::kOwnScheme) + "://" + config::kOwnHost + "/"; }

// rfind starting at position 0 can only match at the start; an empty prefix always matches.
bool starts_with(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// Bytes run red, green, blue, alpha from the high end: 0xFF8000CC gives 1.0, about 0.50, 0.0 and
// 0.8.
GdkRGBA to_gdk(uint32_t rgba) {
  return GdkRGBA{((rgba >> 24) & 0xff) / 255.0, ((rgba >> 16) & 0xff) / 255.0, ((rgba >> 8) & 0xff) / 255.0,
                 (rgba & 0xff) / 255.0};
}

// lround rounds halves away from zero, so 799.5 logical units become 800 pixels.
int to_pixels(double logical) { return static_cast<int>(std::lround(logical)); }

// The script runs only in the top frame, at document start, and only on URLs matching the
// own-origin prefix plus "*"; the allow list is null-terminated.
WebKitUserContentManager* make_content_manager() {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  const std::string allow = own_origin_prefix() + "*";
  const char* allow_list[] = {allow.c_str(), nullptr};
  WebKitUserScript* script =
      webkit_user_script_new(bridge_page_script().c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  // A null world name uses the default script world; replies reach on_script_message through the
  // signal with this handler's detail.
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kMessageHandler, nullptr);
  return content;
}

// West is returned after the switch, so any value outside the listed cases also yields the west
// edge.
GdkWindowEdge to_edge(ResizeDirection d) {
  switch (d) {
    case ResizeDirection::East: return GDK_WINDOW_EDGE_EAST;
    case ResizeDirection::North: return GDK_WINDOW_EDGE_NORTH;
    case ResizeDirection::NorthEast: return GDK_WINDOW_EDGE_NORTH_EAST;
    case ResizeDirection::NorthWest: return GDK_WINDOW_EDGE_NORTH_WEST;
    case ResizeDirection::South: return GDK_WINDOW_EDGE_SOUTH;
    case ResizeDirection::SouthEast: return GDK_WINDOW_EDGE_SOUTH_EAST;
    case ResizeDirection::SouthWest: return GDK_WINDOW_EDGE_SOUTH_WEST;
    case ResizeDirection::West: break;
  }
  return GDK_WINDOW_EDGE_WEST;
}

// Gives the pointer's position on the screen, which the begin-drag calls take; false when the
// display has no seat or pointer.
bool pointer_position(GtkWidget* widget, int& x, int& y) {
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(widget));
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return false;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  return true;
}

}  // namespace

// Uses new because the constructor is private. Widget properties are set before the view is added,
// the handlers are connected before loading starts, and the window is shown only after the load
// has begun.
std::shared_ptr<WebWindow> WebWindow::create(WindowHost& host, WebKitWebContext* context, const WindowSpec& spec,
                                             const std::string& address, bool automated) {
  auto self = std::shared_ptr<WebWindow>(new WebWindow(host, spec.label, automated));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* w = GTK_WINDOW(window);
  self->window_ = window;

  gtk_window_set_title(w, spec.title.c_str());
  gtk_window_set_default_size(w, to_pixels(spec.width), to_pixels(spec.height));
  // Minimum-size hints are set only if either minimum is given; a missing one counts as 0.
  if (spec.min_width || spec.min_height) {
    GdkGeometry geometry{};
    geometry.min_width = to_pixels(spec.min_width.value_or(0));
    geometry.min_height = to_pixels(spec.min_height.value_or(0));
    gtk_window_set_geometry_hints(w, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }
  // Centring wins over an explicit position; the window is moved only if x or y is given.
  if (spec.center) {
    gtk_window_set_position(w, GTK_WIN_POS_CENTER);
  } else if (spec.x || spec.y) {
    gtk_window_move(w, to_pixels(spec.x.value_or(0)), to_pixels(spec.y.value_or(0)));
  }
  gtk_window_set_resizable(w, spec.resizable);
  gtk_window_set_decorated(w, spec.decorations);
  gtk_window_set_keep_above(w, spec.always_on_top);
  if (spec.visible_on_all_workspaces) gtk_window_stick(w);
  gtk_window_set_skip_taskbar_hint(w, spec.skip_taskbar);
  // skip_taskbar drives both the taskbar and the pager hint.
  gtk_window_set_skip_pager_hint(w, spec.skip_taskbar);
  gtk_window_set_accept_focus(w, spec.focusable);
  // Focus on map happens only when the window may take focus and the spec asks for it.
  gtk_window_set_focus_on_map(w, spec.focusable && spec.focus);
  if (spec.maximized) gtk_window_maximize(w);
  // If the screen has no RGBA visual the window keeps its visual, but it is still made
  // app-paintable.
  if (spec.transparent) {
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window)))
      gtk_widget_set_visual(window, visual);
    gtk_widget_set_app_paintable(window, TRUE);
  }

  WebKitUserContentManager* content = make_content_manager();
  // The web context, content manager and automation flag are set at construction, because WebKit
  // accepts them only then.
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                            content, "is-controlled-by-automation", automated ? TRUE : FALSE, nullptr));
  g_object_unref(content);  // the view holds it
  self->view_ = WEBKIT_WEB_VIEW(view);
  self->content_ = content;
  apply_acceleration_policy(webkit_web_view_get_settings(self->view_));
  // The main page fires reminders while its window is hidden to the tray.
  if (spec.label == "main") keep_timers_running_when_hidden(webkit_web_view_get_settings(self->view_));

  // A transparent window gets a fully clear page background; otherwise an optional colour from the
  // spec is used.
  if (spec.transparent) {
    GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(self->view_, &clear);
  } else if (spec.background_rgba) {
    GdkRGBA colour = to_gdk(*spec.background_rgba);
    webkit_web_view_set_background_color(self->view_, &colour);
  }
  gtk_container_add(GTK_CONTAINER(window), view);
  // An unresizable window gets a fixed size request on its view.
  if (!spec.resizable) fix_size_of_unresizable_window(view, to_pixels(spec.width), to_pixels(spec.height));
  gtk_widget_show(view);
  refuse_new_web_views(self->view_);
  self->connect_signals(content);
  if (spec.label == "main") attach_startup_probe(window, content);

  // With visible false the window stays hidden while the page loads, until show() is called.
  webkit_web_view_load_uri(self->view_, address.c_str());
  if (spec.visible) gtk_widget_show(window);
  return self;
}

// A null window_ means on_destroy already ran. Otherwise the handlers carrying this object are
// disconnected first, so destroying the widget does not call on_destroy on an object being torn
// down.
WebWindow::~WebWindow() {
  if (!window_) return;
  g_signal_handlers_disconnect_by_data(content_, this);
  g_signal_handlers_disconnect_by_data(view_, this);
  g_signal_handlers_disconnect_by_data(window_, this);
  gtk_widget_destroy(window_);
}

// Every handler gets this object as its data, which is what the destructor disconnects by.
void WebWindow::connect_signals(WebKitUserContentManager* content) {
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete_event), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure_event), this);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(on_focus_in), this);
  g_signal_connect(view_, "button-press-event", G_CALLBACK(on_button_press), this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "context-menu", G_CALLBACK(on_context_menu), this);
  g_signal_connect(view_, "close", G_CALLBACK(on_view_close), this);
  g_signal_connect(content, "script-message-with-reply-received::quillpost", G_CALLBACK(on_script_message), this);
}

Status WebWindow::gone() const { return fail("the window " + label_ + " no longer exists"); }

// ---------------------------------------------------------------- operations

Status WebWindow::show() {
  // window_ is null once on_destroy has run, so each operation returns the gone() failure rather
  // than touch a destroyed widget.
  if (!window_) return gone();
  gtk_widget_show(window_);
  return {};
}

Status WebWindow::hide() {
  if (!window_) return gone();
  gtk_widget_hide(window_);
  return {};
}

Status WebWindow::unminimize() {
  if (!window_) return gone();
  gtk_window_deiconify(GTK_WINDOW(window_));
  return {};
}

Status WebWindow::minimize() {
  if (!window_) return gone();
  gtk_window_iconify(GTK_WINDOW(window_));
  return {};
}

Status WebWindow::focus() {
  if (!window_) return gone();
  gtk_window_present(GTK_WINDOW(window_));
  return {};
}

Status WebWindow::destroy() {
  if (!window_) return gone();
  gtk_widget_destroy(window_);  // "destroy" tells the host
  return {};
}

// The host may mark the event as prevented while handling it; true means the close may go ahead.
bool WebWindow::raise_close_request() {
  WindowEvent event(WindowEventKind::CloseRequested);
  host_.window_event(*this, event);
  return !event.close_prevented();
}

Status WebWindow::request_close() {
  if (!window_) return gone();
  // window_ is checked again because the host's handling of the close request may already have
  // destroyed the window.
  if (raise_close_request() && window_) gtk_widget_destroy(window_);
  return {};
}

Status WebWindow::set_decorations(bool on) {
  if (!window_) return gone();
  gtk_window_set_decorated(GTK_WINDOW(window_), on);
  return {};
}

Status WebWindow::toggle_maximize() {
  if (!window_) return gone();
  if (gtk_window_is_maximized(GTK_WINDOW(window_)))
    gtk_window_unmaximize(GTK_WINDOW(window_));
  else
    gtk_window_maximize(GTK_WINDOW(window_));
  return {};
}

Result<bool> WebWindow::is_maximized() const {
  // Turns the gone() status into a failed Result<bool> with the same message.
  if (!window_) return fail(gone().error());
  return static_cast<bool>(gtk_window_is_maximized(GTK_WINDOW(window_)));
}

Result<bool> WebWindow::is_visible() const {
  if (!window_) return fail(gone().error());
  return static_cast<bool>(gtk_widget_get_visible(window_));
}

Status WebWindow::start_dragging() {
  if (!window_) return gone();
  // A drag continues the last press on the page: before any press it uses button 1 and the current
  // time.
  if (!gtk_widget_get_visible(window_)) return fail("the window is not visible");
  int x = 0, y = 0;
  if (!pointer_position(window_, x, y)) return fail("no pointer device");
  gtk_window_begin_move_drag(GTK_WINDOW(window_), static_cast<gint>(press_button_), x, y, press_time_);
  return {};
}

Status WebWindow::start_resize_dragging(ResizeDirection direction) {
  if (!window_) return gone();
  if (!gtk_widget_get_visible(window_)) return fail("the window is not visible");
  int x = 0, y = 0;
  if (!pointer_position(window_, x, y)) return fail("no pointer device");
  gtk_window_begin_resize_drag(GTK_WINDOW(window_), to_edge(direction), static_cast<gint>(press_button_), x, y,
                               press_time_);
  return {};
}

// GTK 3 has one dark-theme preference per process; it is what the window frame and
// the page's prefers-color-scheme follow.
Status WebWindow::set_theme(std::optional<std::string> theme) {
  if (!window_) return gone();
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return fail("no GTK settings");
  if (theme && *theme != "dark" && *theme != "light") return fail("unknown theme: " + *theme);
  // Each set, even to the value it has, makes GTK load its whole theme again
  // and restyle every widget (some 25 ms of processor time), and as the page
  // starts it asks for what the window already has: only a change is made.
  static bool chosen = false;  // the setting is the page's, not the desktop's
  // Because chosen is static, it is shared by all windows. The property is reset only if a page
  // set it, so with no choice made the desktop's value is left untouched.
  if (!theme) {
    if (chosen) gtk_settings_reset_property(settings, "gtk-application-prefer-dark-theme");
    chosen = false;
    return {};
  }
  const bool want_dark = *theme == "dark";
  gboolean dark = FALSE;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, nullptr);
  // Compared as booleans, since any non-zero gboolean is true. Asking for "dark" when the setting
  // is already TRUE sets nothing, but still records chosen.
  if ((dark != FALSE) != want_dark)
    g_object_set(settings, "gtk-application-prefer-dark-theme", want_dark ? TRUE : FALSE, nullptr);
  chosen = true;
  return {};
}

Status WebWindow::set_title(const std::string& title) {
  if (!window_) return gone();
  gtk_window_set_title(GTK_WINDOW(window_), title.c_str());
  return {};
}

// Empty once the window is destroyed or before the view has a URI.
std::string WebWindow::url() const {
  const char* uri = view_ ? webkit_web_view_get_uri(view_) : nullptr;
  return uri ? uri : "";
}

void WebWindow::eval_script(const std::string& script) {
  // A page without the bridge (loading, or not of the own origin) gets nothing.
  if (!view_ || !page_has_bridge_) return;
  evaluate_script_quietly(view_, script);
}

// ---------------------------------------------------------------- signals

gboolean WebWindow::on_delete_event(GtkWidget*, GdkEvent*, gpointer self) {
  // Returning TRUE stops GTK's default destruction, so a prevented close keeps the window open.
  auto* w = static_cast<WebWindow*>(self);
  return w->raise_close_request() ? FALSE : TRUE;
}

void WebWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* w = static_cast<WebWindow*>(self);
  // The pointers are cleared first, so calls made from the host's handlers get gone(); nothing
  // touches w after window_destroyed.
  w->window_ = nullptr;
  w->view_ = nullptr;
  w->content_ = nullptr;
  w->page_has_bridge_ = false;
  WindowEvent event(WindowEventKind::Destroyed);
  w->host_.window_event(*w, event);
  w->host_.window_destroyed(*w);  // may release the last reference to w
}

// Compares the new geometry with the last one seen, and raises Resized and Moved only for what
// changed; FALSE lets GTK go on handling the event.
gboolean WebWindow::on_configure_event(GtkWidget*, GdkEventConfigure* e, gpointer self) {
  auto* w = static_cast<WebWindow*>(self);
  const bool resized = e->width != w->width_ || e->height != w->height_;
  const bool moved = e->x != w->x_ || e->y != w->y_;
  w->width_ = e->width;
  w->height_ = e->height;
  w->x_ = e->x;
  w->y_ = e->y;
  if (resized) {
    WindowEvent event(WindowEventKind::Resized);
    w->host_.window_event(*w, event);
  }
  if (moved) {
    WindowEvent event(WindowEventKind::Moved);
    w->host_.window_event(*w, event);
  }
  return FALSE;
}

gboolean WebWindow::on_focus_in(GtkWidget*, GdkEvent*, gpointer self) {
  auto* w = static_cast<WebWindow*>(self);
  WindowEvent event(WindowEventKind::Focused);
  w->host_.window_event(*w, event);
  return FALSE;
}

// Records the press for start_dragging; FALSE lets WebKit still receive it.
gboolean WebWindow::on_button_press(GtkWidget*, GdkEventButton* event, gpointer self) {
  auto* w = static_cast<WebWindow*>(self);
  w->press_button_ = event->button;
  w->press_time_ = event->time;
  return FALSE;
}

// decide returns TRUE, meaning the decision is made here; returning FALSE leaves the decision to
// WebKit.
gboolean WebWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer self) {
  auto* w = static_cast<WebWindow*>(self);
  auto decide = [decision](bool allowed) {
    if (allowed)
      webkit_policy_decision_use(decision);
    else
      webkit_policy_decision_ignore(decision);
    return TRUE;
  };

  // An empty URI (anything but the main frame's main resource) and a foreign URI fall back to
  // WebKit's default here.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    // Own-origin pages of the main frame, which the navigation stage let pass.
    const std::string uri = main_frame_response_uri(WEBKIT_RESPONSE_POLICY_DECISION(decision));
    if (!starts_with(uri, own_origin_prefix())) return FALSE;
    return decide(w->host_.navigation_allowed(*w, uri));
  }
  // Any other decision type is left to WebKit.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* raw = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string uri = raw ? raw : "";

  // The host's answer is ignored: no new window opens in any case.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // Never a second window; the hooks still see the address, so web and mail
    // links opened with target=_blank reach the desktop's handler.
    (void)w->host_.navigation_allowed(*w, uri);
    return decide(false);
  }
  // A frame inside the page may go only where decided_at_response() lets it;
  // everything else is the main frame's navigation, for the hooks to judge.
  if (decided_at_response(uri)) return decide(true);
  return decide(w->host_.navigation_allowed(*w, uri));
}

void WebWindow::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  auto* w = static_cast<WebWindow*>(self);
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      // The page shown keeps its bridge until another page commits: a load that
      // is cancelled leaves it in place.
      break;
    case WEBKIT_LOAD_COMMITTED:
      // about: addresses are judged at commit. A refused one loses the bridge and, if there is a
      // page before it, is left by going back; the flag marks the next commit as that return.
      if (const std::string uri = w->url(); decided_at_commit(uri) && !w->host_.navigation_allowed(*w, uri)) {
        w->page_has_bridge_ = false;
        w->returning_to_page_ = webkit_web_view_can_go_back(view);
        if (w->returning_to_page_) webkit_web_view_go_back(view);
        break;
      }
      // The bridge script is injected only into pages of the own origin.
      w->page_has_bridge_ = starts_with(w->url(), own_origin_prefix());
      // The page going back usually comes from the page cache with its listeners
      // in place; a reloaded one registers its own again.
      if (std::exchange(w->returning_to_page_, false)) break;
      w->host_.page_committed(*w);
      break;
    case WEBKIT_LOAD_FINISHED:
    case WEBKIT_LOAD_REDIRECTED:
      break;
  }
}

gboolean WebWindow::on_context_menu(WebKitWebView* view, WebKitContextMenu*, GdkEvent* event, WebKitHitTestResult* hit,
                                    gpointer self) {
  auto* w = static_cast<WebWindow*>(self);
  // The page's own menu is used only on a page with the bridge that listens for the event, and
  // where the hit test qualifies; otherwise WebKit shows its menu.
  if (!wants_email_context_menu(w->page_has_bridge_, w->host_.page_listens(*w, kEmailContextMenuEvent), hit)) return FALSE;
  auto point = page_point_of(view, event);
  // Without a page point, WebKit's own menu is shown.
  if (!point) return FALSE;
  w->eval_script(event_dispatch_script(kEmailContextMenuEvent, email_context_menu_payload(*point)));
  return TRUE;  // the page shows its own menu (or none)
}

void WebWindow::on_view_close(WebKitWebView*, gpointer self) {
  auto* w = static_cast<WebWindow*>(self);
  // WebDriver's delete-session closes the view: the window really goes. A page's
  // own window.close() is a close request like the user's.
  if (w->automated_) {
    (void)w->destroy();
  } else {
    (void)w->request_close();
  }
}

// The reply is shared so the host can answer after this returns. Returning TRUE keeps the reply
// pending until it is answered, and a value that is not a string is rejected at once.
gboolean WebWindow::on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                      gpointer self) {
  auto* w = static_cast<WebWindow*>(self);
  auto answer = std::make_shared<ScriptReply>(reply, jsc_value_get_context(value));
  if (!jsc_value_is_string(value)) {
    answer->reject(Json("the bridge accepts only JSON text"));
    return TRUE;
  }
  // The text is copied into a std::string, and the GLib buffer is freed before the message is
  // passed on.
  char* text = jsc_value_to_string(value);
  std::string message = text ? text : "";
  g_free(text);
  w->host_.bridge_message(*w, std::move(message), std::move(answer));
  return TRUE;
}

}  // namespace qp::platform::gtk
