// An in-memory platform for unit tests: it records every call, lets a test fire
// events, and fails a call on request. Single-threaded except where noted:
// emit, exit, post_to_main and the launch and link hand-offs are safe from any
// thread, as on the real backend.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace qp::config {
struct AppDescription;
}

namespace qp::platform::fake {

class FakeApp;

class FakeWindow : public Window {
 public:
  FakeWindow(FakeApp* app, WindowSpec spec) : app_(app), spec_(std::move(spec)) {}
  std::string label() const override { return spec_.label; }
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
  std::string url() const override { return url_.empty() ? spec_.url : url_; }
  void eval_script(const std::string& script) override;

  const WindowSpec& spec() const { return spec_; }
  bool visible() const { return visible_; }
  bool minimized() const { return minimized_; }
  bool maximized() const { return maximized_; }
  bool decorated() const { return decorated_; }
  bool destroyed() const { return destroyed_; }
  std::optional<std::string> theme() const { return theme_; }
  void set_url(std::string url) { url_ = std::move(url); }
  // The window operations in call order, such as "show", "unminimize", "focus".
  std::vector<std::string> calls;
  std::vector<std::string> scripts;
  // Names of operations that fail ("show", "hide", …) with the text "<op> failed".
  std::set<std::string> failing;

 private:
  Status record(const std::string& op);
  FakeApp* app_;
  WindowSpec spec_;
  std::string url_;
  bool visible_ = false, minimized_ = false, maximized_ = false, decorated_ = true, destroyed_ = false;
  std::optional<std::string> theme_;
};

class FakeTray : public Tray {
 public:
  explicit FakeTray(TraySpec spec) : spec_(std::move(spec)), menu_(spec_.menu) {}
  std::string id() const override { return spec_.id; }
  Status set_menu(const std::vector<MenuEntry>& menu) override;
  Status set_title(std::optional<std::string> title) override;
  Status set_icon(const std::vector<unsigned char>& png) override;
  Status set_tooltip(const std::string& tooltip) override;

  const TraySpec& spec() const { return spec_; }
  const std::vector<MenuEntry>& menu() const { return menu_; }
  const std::optional<std::string>& title() const { return title_; }
  // Chooses a menu item as the user would.
  void choose(const std::string& id) { if (spec_.on_menu) spec_.on_menu(id); }
  int set_menu_calls = 0, set_title_calls = 0, set_icon_calls = 0;
  bool fail_set_menu = false, fail_set_title = false;

 private:
  TraySpec spec_;
  std::vector<MenuEntry> menu_;
  std::optional<std::string> title_;
};

struct EmittedEvent {
  std::string event;
  Json payload;
};

class FakeReply : public Reply {
 public:
  void resolve(const Json& value) override;
  void reject(const Json& value) override;
  bool answered() const;
  bool resolved() const;
  Json value() const;  // the resolved or rejected value
  int answers() const;
  // Waits until answered (for replies that come from another thread).
  bool wait(std::chrono::milliseconds timeout) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable cv_;
  int answers_ = 0;
  bool resolved_ = false;
  Json value_;
};

class FakeApp : public AppHandle {
 public:
  explicit FakeApp(std::shared_ptr<const config::AppDescription> description = nullptr,
                   std::shared_ptr<StateRegistry> states = nullptr);

  const config::AppDescription& description() const override;
  StateRegistry& states() override { return *states_; }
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
  std::vector<std::string> args() override { return args_; }
  Result<LaunchedChild> launch(const LaunchSpec& spec) override;
  Status launch_detached(const LaunchSpec& spec) override;
  void open_uri(const std::string& uri) override;
  Status copy_to_clipboard(const std::string& text) override;
  Status autostart_enable() override;
  Status autostart_disable() override;
  Result<bool> autostart_enabled() override;
  Status notify(const Notification& n) override;
  void set_badge_count(std::optional<int64_t> count) override { badge_counts.push_back(count); }
  Result<std::optional<std::string>> save_dialog(const SaveDialogOptions& o) override;
  Status message_dialog(const MessageDialogOptions& o) override;

  // ---- test controls
  std::shared_ptr<FakeWindow> add_window(WindowSpec spec);
  std::shared_ptr<FakeWindow> fake_window(std::string_view label);
  std::shared_ptr<FakeTray> fake_tray(std::string_view id);
  void remove_window(std::string_view label);
  // Runs everything posted to the main thread so far (and what that posts).
  void drain_main();

  std::vector<EmittedEvent> emitted() const;
  std::vector<std::string> opened_uris() const;
  // Waits until at least `n` links were opened (the opener may run on a thread).
  bool wait_opened(size_t n, std::chrono::milliseconds timeout) const;
  std::optional<int> exit_code() const;
  std::vector<LaunchSpec> launches() const;
  std::vector<LaunchSpec> detached_launches() const;

  std::vector<std::string> args_ = {"/opt/quillpost/quillpost"};
  std::optional<std::filesystem::path> data_dir;        // nullopt: the resolver fails
  std::string data_dir_error = "no application data folder";
  std::filesystem::path exe = "/opt/quillpost/quillpost";
  std::optional<MonitorInfo> monitor = MonitorInfo{0, 0, 1920, 1040, 1};
  std::string monitor_error;      // non-empty: the monitor query fails with it
  std::string create_window_error;
  std::string create_tray_error;
  std::string clipboard_error;
  std::vector<std::string> clipboard;
  std::vector<Notification> notifications;
  std::vector<std::optional<int64_t>> badge_counts;
  bool autostart_on = false;
  std::string autostart_error;
  int autostart_enable_calls = 0;
  int restart_calls = 0;
  std::string restart_error = "restart is not possible in a test";
  // When set, launch() calls it instead of failing.
  std::function<Result<LaunchedChild>(const LaunchSpec&)> launcher;
  // When set, launch_detached() calls it instead of failing.
  std::function<Status(const LaunchSpec&)> detached_launcher;
  std::function<Result<std::optional<std::string>>(const SaveDialogOptions&)> save_dialog_answer;
  std::vector<std::string> window_order;  // labels in creation order

 private:
  std::shared_ptr<const config::AppDescription> description_;
  std::shared_ptr<StateRegistry> states_;
  std::map<std::string, std::shared_ptr<FakeWindow>, std::less<>> windows_;
  std::map<std::string, std::shared_ptr<FakeTray>, std::less<>> trays_;
  mutable std::mutex mutex_;  // guards the fields below
  mutable std::condition_variable cv_;
  std::deque<std::function<void()>> posted_;
  std::vector<EmittedEvent> emitted_;
  std::vector<std::string> opened_;
  std::optional<int> exit_code_;
  std::vector<LaunchSpec> launches_;
  std::vector<LaunchSpec> detached_launches_;
};

// Records the builder's calls and builds a FakeApp.
class FakeBuilder : public AppBuilder {
 public:
  void add_single_instance(SingleInstanceCallback cb) override;
  void add_process_launch() override;
  void add_plugin(Plugin plugin) override;
  void add_dialog() override;
  void add_notification() override;
  void add_updater() override;
  void add_autostart(std::vector<std::string> launch_args) override;
  StateRegistry& states() override { return *states_; }
  void set_setup(SetupHook hook) override;
  void on_window_event(WindowEventHook hook) override;
  void set_invoke_handler(InvokeHandler handler) override;
  Result<std::unique_ptr<App>> build(std::shared_ptr<const config::AppDescription> description) override;

  // Names of the calls in order: "single_instance", "process_launch",
  // "plugin:email-links", "dialog", "notification", "updater",
  // "autostart:--hidden", "setup", "window_event", "invoke_handler", "build".
  std::vector<std::string> calls;
  std::string build_error;  // non-empty: build() fails with it
  SingleInstanceCallback single_instance;
  std::vector<Plugin> plugins;
  SetupHook setup;
  WindowEventHook window_event;
  InvokeHandler invoke_handler;
  std::vector<std::string> autostart_args;
  // Configures the FakeApp that build() makes, before set-up runs.
  std::function<void(FakeApp&)> prepare;
  // The application build() made; it outlives the App that run() ends with.
  std::shared_ptr<FakeApp> built;

 private:
  std::shared_ptr<StateRegistry> states_ = std::make_shared<StateRegistry>();
};

}  // namespace qp::platform::fake
