// The running application on GTK: windows by label, the script bridge, events
// to pages, the tray, and the desktop services of AppHandle.
#pragma once

#include <webkit2/webkit2.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/event_listeners.h"
#include "platform/gtk/desktop_notifications.h"
#include "platform/gtk/gobject_ref.h"
#include "platform/gtk/launcher_entry.h"
#include "platform/gtk/tray_indicator.h"
#include "platform/gtk/web_window.h"
#include "platform/platform.h"
#include "platform/posix/single_instance.h"

namespace qp::platform::gtk {

// What the builder gathered, in registration order.
struct AppParts {
  std::vector<std::string> args;
  std::vector<Facility> facilities;
  SingleInstanceCallback on_second_instance;
  std::vector<Plugin> plugins;
  std::vector<std::string> autostart_args;
  std::shared_ptr<StateRegistry> states = std::make_shared<StateRegistry>();
  SetupHook setup;
  WindowEventHook window_event;
  InvokeHandler invoke_handler;
};

class GtkApp final : public App, public AppHandle, private WindowHost {
 public:
  // Main thread, after GTK is initialised. `instance`: the single-instance
  // hold, when that facility is registered.
  GtkApp(AppParts parts, std::shared_ptr<const config::AppDescription> description,
         std::unique_ptr<posix::InstanceLock> instance);
  ~GtkApp() override;
  GtkApp(const GtkApp&) = delete;
  GtkApp& operator=(const GtkApp&) = delete;

  // App
  AppHandle& handle() override { return *this; }
  int run() override;

  // AppHandle
  const config::AppDescription& description() const override { return *description_; }
  StateRegistry& states() override { return *parts_.states; }
  void post_to_main(std::function<void()> fn) override;
  std::shared_ptr<Window> window(std::string_view label) override;
  Result<std::shared_ptr<Window>> create_window(const WindowSpec& spec) override;
  Result<std::optional<MonitorInfo>> primary_monitor() override;
  void emit(const std::string& event, const Json& payload) override;
  std::shared_ptr<Tray> tray(std::string_view id) override;
  Result<std::shared_ptr<Tray>> create_tray(TraySpec spec) override;
  void exit(int code) override;
  Status restart() override;
  Result<std::filesystem::path> app_data_dir() override;
  Result<std::filesystem::path> current_exe() override;
  std::vector<std::string> args() override { return parts_.args; }
  Result<LaunchedChild> launch(const LaunchSpec& spec) override;
  Status launch_detached(const LaunchSpec& spec) override;
  void open_uri(const std::string& uri) override;
  Status copy_to_clipboard(const std::string& text) override;
  Status autostart_enable() override;
  Status autostart_disable() override;
  Result<bool> autostart_enabled() override;
  Status notify(const Notification& n) override;
  void set_badge_count(std::optional<int64_t> count) override;
  Result<std::optional<std::string>> save_dialog(const SaveDialogOptions& o) override;
  Status message_dialog(const MessageDialogOptions& o) override;

 private:
  // WindowHost
  void bridge_message(WebWindow& window, std::string message, ReplyPtr reply) override;
  bool navigation_allowed(WebWindow& window, const std::string& uri) override;
  void window_event(WebWindow& window, WindowEvent& event) override;
  void page_committed(WebWindow& window) override;
  bool page_listens(WebWindow& window, const std::string& event) override;
  void window_destroyed(WebWindow& window) override;

  bool registered(Facility facility) const;
  Result<std::shared_ptr<WebWindow>> open_window(const WindowSpec& spec);
  std::shared_ptr<WebWindow> find_window(std::string_view label) const;
  GtkWindow* dialog_parent() const;
  void serve_single_instance();
  // Ends what the application made, in reverse order of creation; again: nothing.
  void tear_down();
  // After the loop ended for a restart: everything torn down and every child
  // ended, the process is replaced by a fresh start. Returns only on failure.
  void start_again();
  guint end_on_signal(int signo);
  // Runs `fn` on the main thread unless the application is gone by then.
  void on_main(std::function<void()> fn);

  AppParts parts_;
  std::shared_ptr<const config::AppDescription> description_;
  std::unique_ptr<posix::InstanceLock> instance_;
  std::shared_ptr<EventListeners> listeners_ = std::make_shared<EventListeners>();
  BridgeRouter router_;
  GRef<WebKitWebContext> context_;
  bool automated_ = false;
  std::unique_ptr<DesktopNotifier> notifier_;
  std::unique_ptr<LauncherEntry> launcher_entry_;  // main thread
  // Main thread only:
  std::map<std::string, std::shared_ptr<WebWindow>, std::less<>> windows_;
  std::vector<std::string> window_order_;  // labels in order of creation
  std::map<std::string, std::shared_ptr<IndicatorTray>, std::less<>> trays_;
  std::vector<std::string> tray_order_;  // ids in order of creation
  GMainLoop* loop_ = nullptr;
  bool quitting_ = false;
  bool torn_down_ = false;
  int exit_code_ = 0;
  // Set when the loop ends for a restart: the program to start again.
  std::optional<std::filesystem::path> restart_program_;
  // Expires with the application; closures posted to the main loop check it.
  std::shared_ptr<void> alive_ = std::make_shared<int>(0);
};

}  // namespace qp::platform::gtk
