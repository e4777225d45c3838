/*
 * Provides in-memory Window, Tray, Reply, AppHandle and AppBuilder implementations that record
 * what callers do and fail on request. Window operations go through record, which logs the name
 * and checks the failing set, and they change the fake's state only when that returns success.
 * FakeApp keeps windows and trays in label-keyed maps and guards the cross-thread fields (posted
 * work, emitted events, opened links, exit code, launches) with one mutex and condition variable.
 * FakeBuilder logs each builder call; build makes a FakeApp and wraps it in a running app whose
 * run creates the described windows, runs set-up, drains posted work and returns the exit code.
 */
#include "platform/fake/fake_platform.h"

#include <iostream>

#include "config/app_description.h"

namespace qp::platform::fake {

// ---------------------------------------------------------------- FakeWindow

Status FakeWindow::record(const std::string& op) {
  // The operation is logged before the failure check, so calls lists attempts, including ones that
  // fail.
  calls.push_back(op);
  if (failing.count(op)) return fail(op + " failed");
  return {};
}

Status FakeWindow::show() {
  auto s = record("show");
  // State changes only on success, so a failing "show" leaves the window hidden.
  if (s) visible_ = true;
  return s;
}
Status FakeWindow::hide() {
  auto s = record("hide");
  if (s) visible_ = false;
  return s;
}
Status FakeWindow::unminimize() {
  auto s = record("unminimize");
  if (s) minimized_ = false;
  return s;
}
Status FakeWindow::minimize() {
  auto s = record("minimize");
  if (s) minimized_ = true;
  return s;
}
Status FakeWindow::focus() { return record("focus"); }
Status FakeWindow::destroy() {
  auto s = record("destroy");
  if (s) {
    destroyed_ = true;
    visible_ = false;
    // Removes the label from the app's map so later lookups return null; holders of the shared_ptr
    // keep the object.
    app_->remove_window(spec_.label);
  }
  return s;
}
Status FakeWindow::request_close() { return record("request_close"); }
Status FakeWindow::set_decorations(bool on) {
  auto s = record(on ? "decorations:on" : "decorations:off");
  if (s) decorated_ = on;
  return s;
}
Status FakeWindow::toggle_maximize() {
  auto s = record("toggle_maximize");
  if (s) maximized_ = !maximized_;
  return s;
}
Result<bool> FakeWindow::is_maximized() const { return maximized_; }
Result<bool> FakeWindow::is_visible() const { return visible_; }
Status FakeWindow::start_dragging() { return record("start_dragging"); }
Status FakeWindow::start_resize_dragging(ResizeDirection direction) {
  return record("start_resize_dragging:" + std::to_string(static_cast<int>(direction)));
}
Status FakeWindow::set_theme(std::optional<std::string> theme) {
  // nullopt is logged as "system", while theme_ keeps nullopt.
  auto s = record("set_theme:" + theme.value_or("system"));
  if (s) theme_ = std::move(theme);
  return s;
}
Status FakeWindow::set_title(const std::string& title) { return record("set_title:" + title); }
// Scripts are collected separately from calls and cannot be made to fail.
void FakeWindow::eval_script(const std::string& script) { scripts.push_back(script); }

// ---------------------------------------------------------------- FakeTray

Status FakeTray::set_menu(const std::vector<MenuEntry>& menu) {
  // Counted before the failure check; on failure menu_ keeps its previous entries.
  ++set_menu_calls;
  if (fail_set_menu) return fail("menu failed");
  menu_ = menu;
  return {};
}
Status FakeTray::set_title(std::optional<std::string> title) {
  ++set_title_calls;
  if (fail_set_title) return fail("title failed");
  title_ = std::move(title);
  return {};
}
Status FakeTray::set_icon(const std::vector<unsigned char>&) {
  // The image bytes are discarded; only the call count is kept.
  ++set_icon_calls;
  return {};
}
Status FakeTray::set_tooltip(const std::string&) { return {}; }

// ---------------------------------------------------------------- FakeReply

void FakeReply::resolve(const Json& value) {
  std::lock_guard lock(mutex_);
  // Both resolve and reject increment answers_, so a second answer shows up as a count of 2, and
  // the last answer's value wins.
  ++answers_;
  resolved_ = true;
  value_ = value;
  // Wakes wait() for a reply answered from another thread.
  cv_.notify_all();
}
void FakeReply::reject(const Json& value) {
  std::lock_guard lock(mutex_);
  ++answers_;
  resolved_ = false;
  value_ = value;
  cv_.notify_all();
}
bool FakeReply::answered() const {
  std::lock_guard lock(mutex_);
  return answers_ > 0;
}
bool FakeReply::resolved() const {
  std::lock_guard lock(mutex_);
  // False before any answer, even though resolved_ defaults to false anyway.
  return answers_ > 0 && resolved_;
}
Json FakeReply::value() const {
  std::lock_guard lock(mutex_);
  return value_;
}
int FakeReply::answers() const {
  std::lock_guard lock(mutex_);
  return answers_;
}
bool FakeReply::wait(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // Returns false if no answer arrives within the timeout.
  return cv_.wait_for(lock, timeout, [&] { return answers_ > 0; });
}

// ---------------------------------------------------------------- FakeApp

FakeApp::FakeApp(std::shared_ptr<const config::AppDescription> description,
                 std::shared_ptr<StateRegistry> states)
    : description_(std::move(description)),
      states_(states ? std::move(states) : std::make_shared<StateRegistry>()) {}

const config::AppDescription& FakeApp::description() const {
  // Without a description, returns a shared static default-constructed one.
  if (!description_) {
    static const config::AppDescription kEmpty{};
    return kEmpty;
  }
  return *description_;
}

// Queued only; nothing runs until drain_main.
void FakeApp::post_to_main(std::function<void()> fn) {
  std::lock_guard lock(mutex_);
  posted_.push_back(std::move(fn));
}

void FakeApp::drain_main() {
  for (;;) {
    std::function<void()> fn;
    {
      std::lock_guard lock(mutex_);
      if (posted_.empty()) return;
      // The task is taken out under the lock and run outside it, so a task can post more work
      // without deadlocking; that work runs in the same drain.
      fn = std::move(posted_.front());
      posted_.pop_front();
    }
    fn();
  }
}

std::shared_ptr<Window> FakeApp::window(std::string_view label) { return fake_window(label); }

std::shared_ptr<FakeWindow> FakeApp::fake_window(std::string_view label) {
  // The map's std::less<> comparator allows lookup by string_view without building a string.
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

std::shared_ptr<FakeWindow> FakeApp::add_window(WindowSpec spec) {
  // The window holds a raw pointer back to this FakeApp, which must outlive it for destroy to
  // work.
  auto w = std::make_shared<FakeWindow>(this, spec);
  // A repeated label replaces the map entry, but window_order gains the label a second time.
  windows_[spec.label] = w;
  window_order.push_back(spec.label);
  if (spec.visible) (void)w->show();
  // Clears the "show" above so tests see only the operations they trigger.
  w->calls.clear();
  return w;
}

void FakeApp::remove_window(std::string_view label) {
  auto it = windows_.find(label);
  if (it != windows_.end()) windows_.erase(it);
}

Result<std::shared_ptr<Window>> FakeApp::create_window(const WindowSpec& spec) {
  // The injected error takes precedence over the duplicate-label check.
  if (!create_window_error.empty()) return fail(create_window_error);
  if (windows_.count(spec.label)) return fail("a window with the label `" + spec.label + "` already exists");
  return std::shared_ptr<Window>(add_window(spec));
}

Result<std::optional<MonitorInfo>> FakeApp::primary_monitor() {
  if (!monitor_error.empty()) return fail(monitor_error);
  return monitor;
}

void FakeApp::emit(const std::string& event, const Json& payload) {
  std::lock_guard lock(mutex_);
  emitted_.push_back({event, payload});
}

std::shared_ptr<Tray> FakeApp::tray(std::string_view id) { return fake_tray(id); }

std::shared_ptr<FakeTray> FakeApp::fake_tray(std::string_view id) {
  auto it = trays_.find(id);
  return it == trays_.end() ? nullptr : it->second;
}

Result<std::shared_ptr<Tray>> FakeApp::create_tray(TraySpec spec) {
  if (!create_tray_error.empty()) return fail(create_tray_error);
  auto t = std::make_shared<FakeTray>(std::move(spec));
  // A tray with an existing id replaces the earlier one.
  trays_[t->id()] = t;
  return std::shared_ptr<Tray>(t);
}

void FakeApp::exit(int code) {
  std::lock_guard lock(mutex_);
  // Only the first exit code is kept; later calls are ignored.
  if (!exit_code_) exit_code_ = code;
}

Status FakeApp::restart() {
  ++restart_calls;
  // Counts the attempt, then returns fail with restart_error.
  return fail(restart_error);
}

Result<std::filesystem::path> FakeApp::app_data_dir() {
  // An unset data_dir makes the resolver fail with data_dir_error.
  if (!data_dir) return fail(data_dir_error);
  return *data_dir;
}

Result<std::filesystem::path> FakeApp::current_exe() { return exe; }

Result<LaunchedChild> FakeApp::launch(const LaunchSpec& spec) {
  {
    std::lock_guard lock(mutex_);
    // Recorded under the lock before the launcher runs, so failed launches are listed too; the
    // launcher itself runs outside the lock.
    launches_.push_back(spec);
  }
  if (launcher) return launcher(spec);
  return fail("No such file or directory (os error 2)");
}

Status FakeApp::launch_detached(const LaunchSpec& spec) {
  {
    std::lock_guard lock(mutex_);
    detached_launches_.push_back(spec);
  }
  if (detached_launcher) return detached_launcher(spec);
  return fail("No such file or directory (os error 2)");
}

void FakeApp::open_uri(const std::string& uri) {
  std::lock_guard lock(mutex_);
  opened_.push_back(uri);
  // Wakes wait_opened for openers running on other threads.
  cv_.notify_all();
}

Status FakeApp::copy_to_clipboard(const std::string& text) {
  // The text is added to clipboard only when no error is injected.
  if (!clipboard_error.empty()) return fail(clipboard_error);
  clipboard.push_back(text);
  return {};
}

Status FakeApp::autostart_enable() {
  // The counter includes attempts that then fail.
  ++autostart_enable_calls;
  if (!autostart_error.empty()) return fail(autostart_error);
  autostart_on = true;
  return {};
}
Status FakeApp::autostart_disable() {
  if (!autostart_error.empty()) return fail(autostart_error);
  autostart_on = false;
  return {};
}
Result<bool> FakeApp::autostart_enabled() {
  if (!autostart_error.empty()) return fail(autostart_error);
  return autostart_on;
}

Status FakeApp::notify(const Notification& n) {
  notifications.push_back(n);
  return {};
}

Result<std::optional<std::string>> FakeApp::save_dialog(const SaveDialogOptions& o) {
  // With no answer set, the dialog yields an empty optional.
  if (save_dialog_answer) return save_dialog_answer(o);
  return std::optional<std::string>{};
}

Status FakeApp::message_dialog(const MessageDialogOptions&) { return {}; }

std::vector<EmittedEvent> FakeApp::emitted() const {
  std::lock_guard lock(mutex_);
  return emitted_;
}
std::vector<std::string> FakeApp::opened_uris() const {
  std::lock_guard lock(mutex_);
  return opened_;
}
bool FakeApp::wait_opened(size_t n, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // Returns false if fewer than n links were opened within the timeout.
  return cv_.wait_for(lock, timeout, [&] { return opened_.size() >= n; });
}
std::optional<int> FakeApp::exit_code() const {
  std::lock_guard lock(mutex_);
  return exit_code_;
}
std::vector<LaunchSpec> FakeApp::launches() const {
  std::lock_guard lock(mutex_);
  return launches_;
}

std::vector<LaunchSpec> FakeApp::detached_launches() const {
  std::lock_guard lock(mutex_);
  return detached_launches_;
}

// ---------------------------------------------------------------- FakeBuilder

namespace {

class FakeRunningApp : public App {
 public:
  FakeRunningApp(std::shared_ptr<FakeApp> app, SetupHook setup) : app_(std::move(app)), setup_(std::move(setup)) {}
  AppHandle& handle() override { return *app_; }
  int run() override {
    // Only described windows marked for creation are made, and only the listed spec fields are
    // copied.
    for (const auto& def : app_->description().windows) {
      if (!def.create) continue;
      WindowSpec spec;
      spec.label = def.label;
      spec.url = def.url;
      spec.title = def.title;
      spec.width = def.width;
      spec.height = def.height;
      spec.visible = def.visible;
      spec.decorations = def.decorations;
      app_->add_window(spec);
    }
    if (setup_) {
      // A failing set-up step prints its error to stderr and ends run with 101.
      auto status = setup_(*app_);
      if (!status) {
        std::cerr << "error while running the set-up step: " << status.error() << "\n";
        return 101;
      }
    }
    // Runs only after set-up, so work that set-up posted completes before the exit code is read.
    app_->drain_main();
    // Returns 0 when nothing called exit.
    return app_->exit_code().value_or(0);
  }

 private:
  std::shared_ptr<FakeApp> app_;
  SetupHook setup_;
};

}  // namespace

void FakeBuilder::add_single_instance(SingleInstanceCallback cb) {
  calls.push_back("single_instance");
  single_instance = std::move(cb);
}
void FakeBuilder::add_process_launch() { calls.push_back("process_launch"); }
void FakeBuilder::add_plugin(Plugin plugin) {
  calls.push_back("plugin:" + plugin.name);
  plugins.push_back(std::move(plugin));
}
void FakeBuilder::add_dialog() { calls.push_back("dialog"); }
void FakeBuilder::add_notification() { calls.push_back("notification"); }
void FakeBuilder::add_updater() { calls.push_back("updater"); }
void FakeBuilder::add_autostart(std::vector<std::string> launch_args) {
  std::string name = "autostart";
  // Each launch argument is appended after a colon, for example "autostart:--hidden".
  for (const auto& a : launch_args) name += ":" + a;
  calls.push_back(name);
  autostart_args = std::move(launch_args);
}
void FakeBuilder::set_setup(SetupHook hook) {
  calls.push_back("setup");
  setup = std::move(hook);
}
void FakeBuilder::on_window_event(WindowEventHook hook) {
  calls.push_back("window_event");
  window_event = std::move(hook);
}
void FakeBuilder::set_invoke_handler(InvokeHandler handler) {
  calls.push_back("invoke_handler");
  invoke_handler = std::move(handler);
}

Result<std::unique_ptr<App>> FakeBuilder::build(std::shared_ptr<const config::AppDescription> description) {
  calls.push_back("build");
  // The injected error stops build before any app is made, though "build" is already logged.
  if (!build_error.empty()) return fail(build_error);
  // The app shares the builder's state registry, so state registered on the builder is visible
  // through the app.
  built = std::make_shared<FakeApp>(std::move(description), states_);
  // prepare runs before the running app exists; the set-up hook runs later, inside run().
  if (prepare) prepare(*built);
  return std::unique_ptr<App>(std::make_unique<FakeRunningApp>(built, setup));
}

}  // namespace qp::platform::fake
