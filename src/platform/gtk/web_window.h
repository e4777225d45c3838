// A top-level GTK window holding one WebKit web view of the same label.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "platform/platform.h"

namespace qp::platform::gtk {

class WebWindow;

// What a window asks of the application that owns it. Main thread.
class WindowHost {
 public:
  virtual ~WindowHost() = default;
  // A page message of the script bridge; `reply` answers it.
  virtual void bridge_message(WebWindow& window, std::string message, ReplyPtr reply) = 0;
  // A top-level navigation or a new-window request; true lets a navigation
  // proceed (a new-window request never opens anything).
  virtual bool navigation_allowed(WebWindow& window, const std::string& uri) = 0;
  virtual void window_event(WebWindow& window, WindowEvent& event) = 0;
  // A new document was committed: it starts without event listeners.
  virtual void page_committed(WebWindow& window) = 0;
  // Whether the window's page listens to the shell event `event`.
  virtual bool page_listens(WebWindow& window, const std::string& event) = 0;
  // The GTK window is gone; the host drops it from its registry.
  virtual void window_destroyed(WebWindow& window) = 0;
};

class WebWindow final : public Window {
 public:
  // Creates the window and its web view, and starts loading `address`.
  // `automated`: the web view is driven by WebDriver (known before it exists).
  static std::shared_ptr<WebWindow> create(WindowHost& host, WebKitWebContext* context, const WindowSpec& spec,
                                           const std::string& address, bool automated);
  ~WebWindow() override;
  WebWindow(const WebWindow&) = delete;
  WebWindow& operator=(const WebWindow&) = delete;

  std::string label() const override { return label_; }
  Status show() override;
  Status hide() override;
  Status unminimize() override;
  Status minimize() override;
  Status focus() override;
  Status destroy() override;
  Status request_close() override;
  Status set_decorations(bool on) override;
  Status toggle_maximize() override;
  Result<bool> is_maximized() const override;
  Result<bool> is_visible() const override;
  Status start_dragging() override;
  Status start_resize_dragging(ResizeDirection direction) override;
  Status set_theme(std::optional<std::string> theme) override;
  Status set_title(const std::string& title) override;
  std::string url() const override;
  void eval_script(const std::string& script) override;

  // Null once the window is destroyed.
  WebKitWebView* web_view() const { return view_; }
  GtkWindow* gtk_window() const { return window_ ? GTK_WINDOW(window_) : nullptr; }

 private:
  WebWindow(WindowHost& host, std::string label, bool automated) : host_(host), label_(std::move(label)), automated_(automated) {}
  void connect_signals(WebKitUserContentManager* content);
  Status gone() const;
  bool raise_close_request();

  static gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_configure_event(GtkWidget*, GdkEventConfigure* event, gpointer self);
  static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static gboolean on_context_menu(WebKitWebView* view, WebKitContextMenu*, GdkEvent* event, WebKitHitTestResult* hit,
                                  gpointer self);
  static void on_view_close(WebKitWebView*, gpointer self);
  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer self);

  WindowHost& host_;
  const std::string label_;
  const bool automated_;
  GtkWidget* window_ = nullptr;  // owned by GTK's list of top-level windows; null once destroyed
  WebKitWebView* view_ = nullptr;  // owned by window_
  WebKitUserContentManager* content_ = nullptr;  // owned by view_
  bool page_has_bridge_ = false;
  // A refused commit is being undone by going back to the page before it.
  bool returning_to_page_ = false;
  int width_ = 0, height_ = 0, x_ = 0, y_ = 0;
  // The last pointer press on the page, which a drag started from the page continues.
  guint press_button_ = 1;
  guint32 press_time_ = GDK_CURRENT_TIME;
};

}  // namespace qp::platform::gtk
