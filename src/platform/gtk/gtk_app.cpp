/*
 * Runs the application on GTK and WebKitGTK. The constructor builds one WebKit context, with
 * storage paths, the own scheme, page languages, spell checking and optional automation, and every
 * window shares it. run() opens the windows the description asks for, runs the set-up step, then
 * runs a GLib main loop of its own until exit(), a termination signal or restart() quits it.
 * Windows and tray icons live in maps keyed by label or id plus creation-order lists, so
 * tear_down() can destroy them newest first before the context. Work posted from other threads
 * reaches the main loop through on_main, and any callback that runs after tear_down has reset
 * alive_ is dropped.
 */
#include "platform/gtk/gtk_app.h"

#include <glib-unix.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <thread>

#include "config/app_description.h"
#include "platform/bridge.h"
#include "platform/gtk/asset_scheme.h"
#include "platform/gtk/automation.h"
#include "platform/gtk/dialogs.h"
#include "platform/gtk/main_thread.h"
#include "platform/gtk/spell_checking.h"
#include "platform/gtk/startup_probe.h"
#include "platform/spell_languages.h"
#include "platform/os_error.h"
#include "platform/posix/autostart.h"
#include "platform/posix/child_processes.h"
#include "platform/posix/process_launch.h"
#include "platform/window_fit.h"

namespace qp::platform::gtk {

namespace fs = std::filesystem;

namespace {

// Window addresses are paths of the own origin, such as "index.html?reminder=…".
std::string own_address(const std::string& url) {
  // Leading slashes are stripped, so "/index.html" and "index.html" both become the scheme, "://",
  // the own host, "/" and "index.html".
  std::string path = url;
  while (!path.empty() && path.front() == '/') path.erase(path.begin());
  return std::string(config::kOwnScheme) + "://" + config::kOwnHost + "/" + path;
}

WindowSpec spec_of(const config::WindowDefinition& d) {
  WindowSpec s;
  s.label = d.label;
  s.url = d.url;
  s.title = d.title;
  s.width = d.width;
  s.height = d.height;
  s.x = d.x;
  s.y = d.y;
  s.min_width = d.min_width;
  s.min_height = d.min_height;
  s.center = d.center;
  s.resizable = d.resizable;
  s.decorations = d.decorations;
  s.transparent = d.transparent;
  s.shadow = d.shadow;
  s.always_on_top = d.always_on_top;
  s.visible_on_all_workspaces = d.visible_on_all_workspaces;
  s.skip_taskbar = d.skip_taskbar;
  s.focus = d.focus;
  s.focusable = d.focusable;
  s.visible = d.visible;
  s.maximized = d.maximized;
  s.zoom_hotkeys_enabled = d.zoom_hotkeys_enabled;
  s.incognito = d.incognito;
  if (d.background_color) {
    const auto& c = *d.background_color;
    // Packs the colour as 0xRRGGBBAA: r=255, g=128, b=0, a=255 gives 0xFF8000FF.
    s.background_rgba = (uint32_t{c.r} << 24) | (uint32_t{c.g} << 16) | (uint32_t{c.b} << 8) | uint32_t{c.a};
  }
  return s;
}

// The default window icon; a missing or undecodable image leaves GTK's default.
void set_default_window_icon(const config::AppDescription& d) {
  if (!d.default_window_icon || d.default_window_icon->png.empty()) return;
  const auto& png = d.default_window_icon->png;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (!loader) return;
  // The loader is closed even when a write fails, then unreferenced on both paths.
  if (gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr) && gdk_pixbuf_loader_close(loader, nullptr)) {
    if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) gtk_window_set_default_icon(pixbuf);
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
}

// The pages' storage (the user interface keeps its preferences there) lives in
// the application's own data directory, its cache in the user's cache folder.
WebKitWebContext* new_web_context(const config::AppDescription& d) {
  std::string data;
  // XDG_DATA_HOME counts only when absolute; a relative value falls back to HOME/.local/share.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
    data = (fs::path(xdg) / d.identifier / "webview").string();
  else if (const char* home = std::getenv("HOME"); home && home[0])
    data = (fs::path(home) / ".local/share" / d.identifier / "webview").string();
  // With neither variable usable, WebKit's default context and storage are used.
  if (data.empty()) return webkit_web_context_new();
  std::string cache = (fs::path(g_get_user_cache_dir()) / d.identifier / "webview").string();
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  G_GNUC_END_IGNORE_DEPRECATIONS
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  // The context keeps its own hold on the manager, so this reference is dropped.
  g_object_unref(manager);
  return context;
}

// The pages learn the user's language from here (navigator.language); WebKit
// on its own follows only the character-type locale, not LANGUAGE or
// LC_MESSAGES. Left to WebKit when the locale names none (C, POSIX).
void set_page_languages(WebKitWebContext* context) {
  std::vector<std::string> names;
  // GLib lists the names from LANGUAGE, LC_ALL, LC_MESSAGES and LANG, in order of preference.
  for (const gchar* const* name = g_get_language_names(); name && *name; ++name) names.emplace_back(*name);
  const std::vector<std::string> tags = page_languages(names);
  if (tags.empty()) return;
  std::vector<const gchar*> list;
  for (const auto& tag : tags) list.push_back(tag.c_str());
  // WebKit expects a null-terminated array; the pointers point into tags, which outlives the call.
  list.push_back(nullptr);
  webkit_web_context_set_preferred_languages(context, list.data());
}

fs::path private_runtime_dir() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // A relative XDG_RUNTIME_DIR is ignored in favour of the temporary directory.
  if (runtime && runtime[0] == '/') return runtime;
  return g_get_tmp_dir();
}

Result<fs::path> home_directory() {
  const char* home = std::getenv("HOME");
  // HOME wins when it is set; otherwise the home directory comes from the user's passwd entry.
  if (home && home[0]) return fs::path(home);
  passwd pw{};
  passwd* found = nullptr;
  // A passwd entry that needs more than this buffer makes getpwuid_r fail, and the function then
  // fails.
  std::vector<char> buffer(16384);
  if (::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found && pw.pw_dir && pw.pw_dir[0])
    return fs::path(pw.pw_dir);
  // The text names XDG_DATA_HOME because app_data_dir reaches this point only after that variable
  // proved unusable.
  return fail("no application data folder: neither XDG_DATA_HOME nor HOME is set");
}

}  // namespace

GtkApp::GtkApp(AppParts parts, std::shared_ptr<const config::AppDescription> description,
               std::unique_ptr<posix::InstanceLock> instance)
    : parts_(std::move(parts)), description_(std::move(description)), instance_(std::move(instance)) {
  // The router shares listeners_ with emit and page_listens, so pages' subscriptions decide who
  // receives events.
  router_ = make_bridge_router(BridgeSetup{description_, parts_.invoke_handler, listeners_, parts_.facilities});
  // adopt takes over the full reference that new_web_context returns.
  context_ = GRef<WebKitWebContext>::adopt(new_web_context(*description_));
  // WebKit sets up its OpenGL display here, in this process.
  startup_mark("web context made");
  register_asset_scheme(context_.get(), description_);
  set_page_languages(context_.get());
  enable_spell_checking_after_startup(context_.get());
  automated_ = automation_requested(parts_.args);
  // The getter looks up "main" each time a session asks, so it returns null once that window is
  // gone.
  if (automated_) {
    allow_automation(
        context_.get(),
        [this]() -> WebKitWebView* {
          auto main = find_window("main");
          return main ? main->web_view() : nullptr;
        },
        description_->product_name, description_->semver.major, description_->semver.minor,
        description_->semver.patch);
  }
  // Without the Notification facility there is no notifier, and notify() fails.
  if (registered(Facility::Notification)) notifier_ = std::make_unique<DesktopNotifier>(description_->product_name);
  g_set_application_name(description_->product_name.c_str());
  set_default_window_icon(*description_);
  startup_mark("application made");
}

GtkApp::~GtkApp() {
  tear_down();
  if (loop_) g_main_loop_unref(loop_);
}

void GtkApp::tear_down() {
  // The guard makes tear_down idempotent; both the destructor and start_again call it.
  if (torn_down_) return;
  torn_down_ = true;
  // The claim's thread posts to the main loop; stop it before the token goes.
  if (instance_) instance_->release();
  // Resetting alive_ turns every on_main callback still queued into a no-op.
  alive_.reset();
  // Set-up made the tray icons after the windows: they go first, newest first.
  for (auto id = tray_order_.rbegin(); id != tray_order_.rend(); ++id) trays_.erase(*id);
  // clear() also drops any tray whose id is missing from tray_order_.
  trays_.clear();
  // Windows are destroyed newest first; window_destroyed may erase them from windows_ during this,
  // and clear() drops whatever remains.
  for (auto label = window_order_.rbegin(); label != window_order_.rend(); ++label)
    if (auto w = find_window(*label)) (void)w->destroy();
  windows_.clear();
  notifier_.reset();
  launcher_entry_.reset();
  // The web processes end once their context is gone.
  context_ = {};
}

void GtkApp::start_again() {
  tear_down();
  // The fresh start inherits this process's children: none may be left over,
  // not even as a zombie (the sidecar just stopped, the web processes).
  posix::end_child_processes(std::chrono::seconds(2));
  // parts_.args includes the program path as argv[0]; argv points into this copy, which lives
  // until execv.
  std::vector<std::string> args = parts_.args;
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  ::execv(restart_program_->c_str(), argv.data());
  std::cerr << "the program could not be started again: " << os_error_text(errno) << "\n";
  exit_code_ = 1;
}

// A linear search over the registered facilities.
bool GtkApp::registered(Facility facility) const {
  return std::find(parts_.facilities.begin(), parts_.facilities.end(), facility) != parts_.facilities.end();
}

void GtkApp::on_main(std::function<void()> fn) {
  // Only a weak reference is captured, so a posted callback never keeps the app alive and never
  // runs after tear_down.
  std::weak_ptr<void> alive = alive_;
  post_to_main_loop([alive, fn = std::move(fn)] {
    if (!alive.expired()) fn();
  });
}

// ---------------------------------------------------------------- App

int GtkApp::run() {
  // A second instance's hand-over is queued through on_main and is handled only once the main loop
  // runs.
  serve_single_instance();
  for (const auto& definition : description_->windows) {
    // Definitions with create unset are skipped here and can be opened later through
    // create_window.
    if (!definition.create) continue;
    auto w = open_window(spec_of(definition));
    if (!w) {
      std::cerr << "error while creating the window " << definition.label << ": " << w.error() << "\n";
      // Exit code 101 marks a failed start, whether from a window or from the set-up step.
      return 101;
    }
  }
  startup_mark("windows created");
  if (parts_.setup) {
    Status s;
    try {
      // An exception from the set-up step is turned into a failure with its message, ending with
      // code 101.
      s = parts_.setup(*this);
    } catch (const std::exception& e) {
      s = fail(e.what());
    }
    if (!s) {
      std::cerr << "error while running the set-up step: " << s.error() << "\n";
      return 101;
    }
  }
  startup_mark("set-up done");
  // A loop of our own: exit() ends it even while a dialog runs a nested one.
  loop_ = g_main_loop_new(nullptr, FALSE);
  std::vector<guint> signal_sources;
  for (int signo : {SIGTERM, SIGINT, SIGHUP}) signal_sources.push_back(end_on_signal(signo));
  // If an exit or restart callback already ran before this point, quitting_ is set and the loop is
  // never entered.
  if (!quitting_) g_main_loop_run(loop_);
  // Removing the sources frees their Ending data and stops signals from reaching the app after the
  // loop.
  for (guint source : signal_sources) g_source_remove(source);
  // restart_program_ is set only by restart(); start_again returns only if execv failed.
  if (restart_program_) start_again();
  return exit_code_;
}

// A termination signal ends the loop like a quit (exit code 128 + signal), so the
// windows, the tray icon's files and the single-instance claim are cleaned up.
guint GtkApp::end_on_signal(int signo) {
  struct Ending {
    GtkApp* app;
    int signo;
  };
  return g_unix_signal_add_full(
      G_PRIORITY_DEFAULT, signo,
      [](gpointer data) -> gboolean {
        auto* e = static_cast<Ending*>(data);
        // SIGTERM (15) gives exit code 143; a repeated signal calls exit again, which ignores it
        // because quitting_ is already set.
        e->app->exit(128 + e->signo);
        // The source stays installed until run() removes it.
        return G_SOURCE_CONTINUE;
      },
      new Ending{this, signo}, [](gpointer data) { delete static_cast<Ending*>(data); });
}

void GtkApp::serve_single_instance() {
  if (!instance_) return;
  instance_->serve([this](posix::HandOver h) {
    // On the claim's thread: the callback belongs on the main thread.
    on_main([this, h = std::move(h)]() mutable {
      // The second instance's arguments and working directory are moved into the optional handler.
      if (parts_.on_second_instance) parts_.on_second_instance(*this, std::move(h.args), std::move(h.cwd));
    });
  });
}

// ---------------------------------------------------------------- windows

std::shared_ptr<WebWindow> GtkApp::find_window(std::string_view label) const {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

std::shared_ptr<Window> GtkApp::window(std::string_view label) { return find_window(label); }

Result<std::shared_ptr<WebWindow>> GtkApp::open_window(const WindowSpec& spec) {
  // Empty and duplicate labels are rejected before any window is built.
  if (spec.label.empty()) return fail("a window needs a label");
  if (windows_.count(spec.label)) return fail("a window with the label " + spec.label + " already exists");
  // Under WebDriver every window is driven, so tests can switch to the reminder
  // pop-up; a new session still starts on the main window.
  // A window taller or wider than the screen would have its buttons off it.
  auto monitor = primary_monitor();
  // Both a monitor lookup error and the absence of any monitor pass nullopt, leaving the spec
  // unfitted.
  const WindowSpec fitted = fit_to_work_area(spec, monitor ? *monitor : std::nullopt);
  auto w = WebWindow::create(*this, context_.get(), fitted, own_address(spec.url), automated_);
  windows_.emplace(spec.label, w);
  // Erasing and then pushing keeps each label once, at the newest end, even when a label is reused
  // after its window closed.
  std::erase(window_order_, spec.label);
  window_order_.push_back(spec.label);
  return w;
}

Result<std::shared_ptr<Window>> GtkApp::create_window(const WindowSpec& spec) {
  auto w = open_window(spec);
  if (!w) return fail(w.error());
  return std::shared_ptr<Window>(*w);
}

Result<std::optional<MonitorInfo>> GtkApp::primary_monitor() {
  GdkDisplay* display = gdk_display_get_default();
  // A missing display or monitor is not an error, only an empty answer.
  if (!display) return std::optional<MonitorInfo>{};
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  // Without a primary monitor, the first one stands in.
  if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return std::optional<MonitorInfo>{};
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  // GDK reports logical pixels; the interface speaks physical ones.
  const double scale = gdk_monitor_get_scale_factor(monitor);
  return std::optional<MonitorInfo>(
      MonitorInfo{area.x * scale, area.y * scale, area.width * scale, area.height * scale, scale});
}

GtkWindow* GtkApp::dialog_parent() const {
  auto main = find_window("main");
  // Only a visible main window becomes the parent; otherwise the dialog has none.
  if (!main || !main->gtk_window() || !gtk_widget_get_visible(GTK_WIDGET(main->gtk_window()))) return nullptr;
  return main->gtk_window();
}

// ---------------------------------------------------------------- WindowHost

void GtkApp::bridge_message(WebWindow& window, std::string message, ReplyPtr reply) {
  BridgeCall call{window.label(), window.label(), window.url(), std::move(message)};
  try {
    // An exception from the router becomes a rejection of the call, so it never escapes into GTK's
    // signal handling.
    if (router_) router_(*this, call, reply);
  } catch (const std::exception& e) {
    reply->reject(Json(std::string("internal error: ") + e.what()));
  } catch (...) {
    reply->reject(Json("internal error"));
  }
}

bool GtkApp::navigation_allowed(WebWindow& window, const std::string& uri) {
  const std::string label = window.label();
  for (const auto& plugin : parts_.plugins) {
    if (!plugin.on_navigation) continue;
    // The first plugin that refuses or throws blocks the navigation; with no hooks, every
    // navigation is allowed.
    try {
      if (!plugin.on_navigation(*this, label, uri)) return false;
    } catch (...) {
      return false;
    }
  }
  return true;
}

void GtkApp::window_event(WebWindow& window, WindowEvent& event) {
  if (parts_.window_event) parts_.window_event(window, event);
}

// A newly committed page has registered no listeners yet, so the window's old subscriptions are
// forgotten.
void GtkApp::page_committed(WebWindow& window) { listeners_->forget_webview(window.label()); }

bool GtkApp::page_listens(WebWindow& window, const std::string& event) {
  const auto labels = listeners_->listening(event);
  return std::find(labels.begin(), labels.end(), window.label()) != labels.end();
}

void GtkApp::window_destroyed(WebWindow& window) {
  listeners_->forget_webview(window.label());
  auto it = windows_.find(window.label());
  // A newer window that reuses the label keeps its entry; only the registry entry of this very
  // window is erased.
  if (it == windows_.end() || it->second.get() != &window) return;
  auto keep = std::move(it->second);  // released after the registry no longer names it
  windows_.erase(it);
}

// ---------------------------------------------------------------- events and threads

void GtkApp::post_to_main(std::function<void()> fn) { on_main(std::move(fn)); }

void GtkApp::emit(const std::string& event, const Json& payload) {
  // Event and payload are copied into the callback, so emit works from any thread; the script is
  // built once and run in each listening window that is still open.
  on_main([this, event, payload] {
    const std::string script = event_dispatch_script(event, payload);
    for (const auto& label : listeners_->listening(event))
      if (auto w = find_window(label)) w->eval_script(script);
  });
}

void GtkApp::exit(int code) {
  on_main([this, code] {
    // Only the first exit or restart counts: after SIGTERM, a later exit(0) still leaves code 143.
    if (quitting_) return;
    quitting_ = true;
    exit_code_ = code;
    if (loop_) g_main_loop_quit(loop_);
  });
}

Status GtkApp::restart() {
  // The executable is resolved on the caller's thread, so a failure to resolve it is returned at
  // once.
  auto exe = current_exe();
  if (!exe) return fail(exe.error());
  // The loop ends first; run() then tears down and starts the program again.
  on_main([this, exe = *exe] {
    if (quitting_) return;
    quitting_ = true;
    exit_code_ = 0;
    restart_program_ = exe;
    if (loop_) g_main_loop_quit(loop_);
  });
  return {};
}

// ---------------------------------------------------------------- places

Result<fs::path> GtkApp::app_data_dir() {
  const char* data_home = std::getenv("XDG_DATA_HOME");
  // This is the same base as the web context's storage, which lives in its "webview" subfolder,
  // whenever HOME is set.
  if (data_home && data_home[0] == '/') return fs::path(data_home) / description_->identifier;
  auto home = home_directory();
  if (!home) return fail(home.error());
  return *home / ".local/share" / description_->identifier;
}

Result<fs::path> GtkApp::current_exe() {
  std::error_code ec;
  // /proc/self/exe is Linux's link to the running executable.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return fail(os_error_text(ec));
  // After an update replaced the file, the kernel names the old one "<path> (deleted)".
  std::string text = exe.string();
  const std::string deleted = " (deleted)";
  // Example: "/opt/app/bin (deleted)" becomes "/opt/app/bin"; the size test leaves a path that is
  // only " (deleted)" unchanged.
  if (text.size() > deleted.size() && text.compare(text.size() - deleted.size(), deleted.size(), deleted) == 0)
    text.resize(text.size() - deleted.size());
  return fs::path(text);
}

// ---------------------------------------------------------------- desktop services

Result<LaunchedChild> GtkApp::launch(const LaunchSpec& spec) {
  if (!registered(Facility::ProcessLaunch)) return fail("process launch is not registered");
  return posix::launch_process(spec);
}

Status GtkApp::launch_detached(const LaunchSpec& spec) {
  if (!registered(Facility::ProcessLaunch)) return fail("process launch is not registered");
  return posix::launch_detached(spec);
}

void GtkApp::open_uri(const std::string& uri) {
  // The handler may take its time (a D-Bus call, a process start): not on the caller.
  std::thread([uri] {
    GError* error = nullptr;
    g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error);
    if (error) g_error_free(error);
  }).detach();
}

Status GtkApp::copy_to_clipboard(const std::string& text) {
  auto copy = [text] {
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    gtk_clipboard_set_text(clipboard, text.c_str(), static_cast<gint>(text.size()));
    // Storing hands the text to a clipboard manager, so the text can outlive the program.
    gtk_clipboard_store(clipboard);
  };
  if (on_main_thread()) {
    copy();
  } else {
    // Off the main thread the copy is deferred, yet success is still reported.
    on_main(copy);
  }
  return {};
}

Status GtkApp::autostart_enable() {
  if (!registered(Facility::Autostart)) return fail("start at login is not registered");
  auto exe = current_exe();
  if (!exe) return fail(exe.error());
  // Each call builds the entry from the current executable, so it follows the file's present
  // location.
  return posix::XdgAutostart(description_->product_name, *exe, parts_.autostart_args).enable();
}

Status GtkApp::autostart_disable() {
  if (!registered(Facility::Autostart)) return fail("start at login is not registered");
  auto exe = current_exe();
  if (!exe) return fail(exe.error());
  return posix::XdgAutostart(description_->product_name, *exe, parts_.autostart_args).disable();
}

Result<bool> GtkApp::autostart_enabled() {
  if (!registered(Facility::Autostart)) return fail("start at login is not registered");
  auto exe = current_exe();
  if (!exe) return fail(exe.error());
  return posix::XdgAutostart(description_->product_name, *exe, parts_.autostart_args).enabled();
}

Status GtkApp::notify(const Notification& n) {
  if (!notifier_) return fail("notifications are not registered");
  return notifier_->show(n);
}

void GtkApp::set_badge_count(std::optional<int64_t> count) {
  if (!launcher_entry_)
    launcher_entry_ = std::make_unique<LauncherEntry>("application://" + posix::desktop_file_name(description_->product_name));
  launcher_entry_->update(count);
}

Result<std::optional<std::string>> GtkApp::save_dialog(const SaveDialogOptions& o) {
  if (!registered(Facility::Dialog)) return fail("dialogs are not registered");
  // The dialog runs a nested loop, so the caller waits until the user answers.
  return run_save_dialog(dialog_parent(), o);
}

Status GtkApp::message_dialog(const MessageDialogOptions& o) {
  if (!registered(Facility::Dialog)) return fail("dialogs are not registered");
  return run_message_dialog(dialog_parent(), o);
}

// ---------------------------------------------------------------- tray

std::shared_ptr<Tray> GtkApp::tray(std::string_view id) {
  auto it = trays_.find(id);
  return it == trays_.end() ? nullptr : it->second;
}

Result<std::shared_ptr<Tray>> GtkApp::create_tray(TraySpec spec) {
  if (trays_.count(spec.id)) return fail("a tray icon with the id " + spec.id + " already exists");
  // The id is copied before spec is moved into the tray.
  std::string id = spec.id;
  // The tray's files go in XDG_RUNTIME_DIR when it is absolute, otherwise in the temporary
  // directory.
  auto created = IndicatorTray::create(std::move(spec), private_runtime_dir());
  if (!created) return fail(created.error());
  trays_.emplace(id, *created);
  // tray_order_ lets tear_down remove trays newest first.
  tray_order_.push_back(id);
  return std::shared_ptr<Tray>(*created);
}

}  // namespace qp::platform::gtk
