// The one seam between Quillpost and the desktop: windows with their web views,
// the script bridge, events to pages, tray and menus, notifications, dialogs,
// monitors, the clipboard, the desktop's link handler, process launch, single
// instance and start at login. Subsystems see only these interfaces; the GTK
// backend (platform/gtk) and the fake (platform/fake) implement them.
//
// Threads: "main" is the thread that runs the event loop. Unless a method says
// "any thread", it must be called on the main thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/result.h"
#include "platform/state_registry.h"

namespace qp::config {
struct AppDescription;
struct WindowDefinition;
}  // namespace qp::config

namespace qp::platform {

// Ordered, so that records whose key order is part of their contract keep it
// on their way to the page.
using Json = nlohmann::ordered_json;

// ---------------------------------------------------------------- windows

enum class ResizeDirection { East, North, NorthEast, NorthWest, South, SouthEast, SouthWest, West };

enum class WindowEventKind { CloseRequested, Destroyed, Resized, Moved, Focused, ThemeChanged, Other };

// One event of one window, as the window-event hook sees it.
class WindowEvent {
 public:
  explicit WindowEvent(WindowEventKind kind) : kind_(kind) {}
  WindowEventKind kind() const { return kind_; }
  // Only meaningful for CloseRequested: keeps the window from closing.
  void prevent_close() { close_prevented_ = true; }
  bool close_prevented() const { return close_prevented_; }

 private:
  WindowEventKind kind_;
  bool close_prevented_ = false;
};

// A top-level window holding exactly one web view of the same label.
// All methods: main thread. Failures come back as error texts and callers that
// must never fail simply drop them.
class Window {
 public:
  virtual ~Window() = default;
  virtual std::string label() const = 0;

  virtual Status show() = 0;
  virtual Status hide() = 0;
  virtual Status unminimize() = 0;
  virtual Status minimize() = 0;
  virtual Status focus() = 0;
  // Destroys the window outright; no close request is raised.
  virtual Status destroy() = 0;
  // Asks to close, as the user's close button does: the window-event hook sees
  // a CloseRequested event and may prevent it.
  virtual Status request_close() = 0;
  virtual Status set_decorations(bool on) = 0;
  virtual Status toggle_maximize() = 0;
  virtual Result<bool> is_maximized() const = 0;
  virtual Result<bool> is_visible() const = 0;
  // Starts a move or resize drag driven by the pointer button that is down now.
  virtual Status start_dragging() = 0;
  virtual Status start_resize_dragging(ResizeDirection direction) = 0;
  // "light", "dark", or nullopt to follow the desktop.
  virtual Status set_theme(std::optional<std::string> theme) = 0;
  virtual Status set_title(const std::string& title) = 0;
  // The address of the page the web view shows now.
  virtual std::string url() const = 0;
  // Runs a script in the page's main world. Dropped quietly when the page has
  // no script bridge yet.
  virtual void eval_script(const std::string& script) = 0;
};

// Everything needed to create a window. Sizes and positions are logical pixels.
struct WindowSpec {
  std::string label{};
  std::string url{};  // a page of the own origin, such as "index.html?reminder=…"
  std::string title{};
  double width = 800;
  double height = 600;
  std::optional<double> x{}, y{};
  std::optional<double> min_width{}, min_height{};
  bool center = false;
  bool resizable = true;
  bool decorations = true;
  bool transparent = false;
  bool shadow = true;
  bool always_on_top = false;
  bool visible_on_all_workspaces = false;
  bool skip_taskbar = false;
  bool focus = true;
  bool focusable = true;
  bool visible = true;
  bool maximized = false;
  bool zoom_hotkeys_enabled = false;
  bool incognito = false;
  // Opaque colour behind the page, 0xRRGGBBAA; nullopt leaves the default.
  std::optional<uint32_t> background_rgba{};
};

// A monitor's work area in physical pixels of the virtual screen, with the
// monitor's scale factor (physical pixels per logical pixel).
struct MonitorInfo {
  double work_x = 0, work_y = 0, work_width = 0, work_height = 0;
  double scale = 1;
};

// ---------------------------------------------------------------- tray and menus

struct MenuEntry {
  enum class Kind { Item, Separator };
  Kind kind = Kind::Item;
  // Empty id: the platform assigns one and the item never reports a choice.
  std::string id;
  // Shown as plain text: no markup, no mnemonic underscore.
  std::string text;
  bool enabled = true;
  std::string accelerator;  // such as "CmdOrCtrl+,"; empty for none

  static MenuEntry item(std::string id, std::string text, bool enabled = true, std::string accel = {}) {
    return MenuEntry{Kind::Item, std::move(id), std::move(text), enabled, std::move(accel)};
  }
  static MenuEntry separator() { return MenuEntry{Kind::Separator, {}, {}, true, {}}; }
  bool operator==(const MenuEntry&) const = default;
};

using MenuHandler = std::function<void(const std::string& item_id)>;  // main thread

struct TraySpec {
  std::string id;
  std::vector<unsigned char> png;  // the icon image, PNG bytes
  std::string tooltip;
  std::vector<MenuEntry> menu;
  bool menu_on_left_click = true;
  MenuHandler on_menu;
};

// A tray icon. Main thread.
class Tray {
 public:
  virtual ~Tray() = default;
  virtual std::string id() const = 0;
  virtual Status set_menu(const std::vector<MenuEntry>& menu) = 0;
  virtual Status set_title(std::optional<std::string> title) = 0;
  virtual Status set_icon(const std::vector<unsigned char>& png) = 0;
  virtual Status set_tooltip(const std::string& tooltip) = 0;
};

// ---------------------------------------------------------------- child processes

struct ChildEvent {
  enum class Kind { Stdout, Stderr, Error, Terminated };
  Kind kind;
  std::string bytes;          // Stdout/Stderr: one chunk (a line with its end when it has one); Error: text
  std::optional<int32_t> code;    // Terminated: the exit code, when the child exited
  std::optional<int32_t> signal;  // Terminated: the signal, when one ended it
};

// The receiving end of one child's event stream.
class ChildEvents {
 public:
  virtual ~ChildEvents() = default;
  // Blocks until the next event; nullopt when the stream has ended. Termination
  // is delivered only after both output pipes are drained. Any one thread.
  virtual std::optional<ChildEvent> next() = 0;
};

// The handle of a running child. Destroying it without kill() releases it:
// the child's standard input is closed and the process is left alone.
class ChildProcess {
 public:
  virtual ~ChildProcess() = default;
  // Terminates the child (SIGKILL). Any thread.
  virtual Status kill() = 0;
  virtual int pid() const = 0;
};

struct LaunchSpec {
  std::filesystem::path program;  // absolute; never looked up through PATH
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> env;  // added to the inherited environment
};

struct LaunchedChild {
  std::unique_ptr<ChildProcess> process;
  std::unique_ptr<ChildEvents> events;
};

// ---------------------------------------------------------------- dialogs and notifications

struct SaveDialogOptions {
  std::string title;
  std::string default_path;  // a file name or a path
};

struct MessageDialogOptions {
  std::string title;
  std::string message;
  std::string kind;  // "info", "warning" or "error"
};

struct Notification {
  std::string title;
  std::string body;
};

// ---------------------------------------------------------------- the script bridge

// The page's side of one call, as the backend received it.
struct BridgeCall {
  std::string window_label;
  std::string webview_label;
  std::string page_url;  // the calling page's address, from which its origin is taken
  std::string message;   // the JSON text {"cmd": …, "args": …} the page sent
};

// Answers one call exactly once. Any thread: the backend carries the answer
// to the main thread itself.
class Reply {
 public:
  virtual ~Reply() = default;
  virtual void resolve(const Json& value) = 0;
  virtual void reject(const Json& value) = 0;
};
using ReplyPtr = std::shared_ptr<Reply>;

class AppHandle;

// Routes one call: permission check, own command or facility command.
using BridgeRouter = std::function<void(AppHandle& app, const BridgeCall& call, ReplyPtr reply)>;

// ---------------------------------------------------------------- the running application

class AppHandle {
 public:
  virtual ~AppHandle() = default;

  // The built-in description the application was built with. Any thread.
  virtual const config::AppDescription& description() const = 0;
  // Registered states. Any thread.
  virtual StateRegistry& states() = 0;

  // Runs `fn` on the main thread soon. Any thread.
  virtual void post_to_main(std::function<void()> fn) = 0;

  // Windows, found by label; null when there is none.
  virtual std::shared_ptr<Window> window(std::string_view label) = 0;
  virtual Result<std::shared_ptr<Window>> create_window(const WindowSpec& spec) = 0;
  // The primary monitor (the first one when none is marked primary);
  // nullopt when there is no monitor at all.
  virtual Result<std::optional<MonitorInfo>> primary_monitor() = 0;

  // Sends `event` with `payload` to every web view that listens to it. Any thread.
  virtual void emit(const std::string& event, const Json& payload) = 0;

  virtual std::shared_ptr<Tray> tray(std::string_view id) = 0;
  virtual Result<std::shared_ptr<Tray>> create_tray(TraySpec spec) = 0;

  // Ends the event loop; the process exits with `code`. Any thread.
  virtual void exit(int code) = 0;
  // Ends the event loop; then the windows and tray icons are closed, the
  // single-instance claim released, every child process ended and reaped,
  // and the process replaced by a fresh start of its own executable with the
  // same arguments. Returns at once; fails only when the executable cannot be
  // found. A fresh start that fails ends the process with exit code 1 and a
  // line on standard error. Any thread.
  virtual Status restart() = 0;

  // The per-user application data directory (not created). Any thread.
  virtual Result<std::filesystem::path> app_data_dir() = 0;
  // The running program's own executable. Any thread.
  virtual Result<std::filesystem::path> current_exe() = 0;
  // The arguments the process was started with, argument 0 included. Any thread.
  virtual std::vector<std::string> args() = 0;

  // Starts a child with piped standard streams. Any thread.
  virtual Result<LaunchedChild> launch(const LaunchSpec& spec) = 0;
  // Starts a program that lives on by itself, as an installer that outlasts
  // this process must: standard streams on /dev/null, no blocked or ignored
  // signals, none of this process's descriptors, a session of its own. It is
  // reaped when it ends and never waited for. Fails with the launch error's
  // text. Any thread.
  virtual Status launch_detached(const LaunchSpec& spec) = 0;

  // Hands an address to the desktop's default handler. Returns at once; the
  // answer of the handler is not examined. Any thread.
  virtual void open_uri(const std::string& uri) = 0;
  virtual Status copy_to_clipboard(const std::string& text) = 0;

  // Start at login (an XDG autostart entry here). Any thread.
  virtual Status autostart_enable() = 0;
  virtual Status autostart_disable() = 0;
  virtual Result<bool> autostart_enabled() = 0;

  // Desktop notifications: a missing notification service is a quiet failure.
  virtual Status notify(const Notification& n) = 0;
  // The unread count on the application's icon, for docks that show one;
  // nullopt or 0 hides it. Returns at once; a desktop without such docks (or
  // without a session bus) shows nothing. Main thread.
  virtual void set_badge_count(std::optional<int64_t> count) = 0;
  // Native dialogs; nullopt when the user cancels.
  virtual Result<std::optional<std::string>> save_dialog(const SaveDialogOptions& o) = 0;
  virtual Status message_dialog(const MessageDialogOptions& o) = 0;
};

// ---------------------------------------------------------------- building the application

using SingleInstanceCallback =
    std::function<void(AppHandle& app, std::vector<std::string> args, std::string cwd)>;
// Decides one navigation: true lets it proceed. Main thread; must not block.
using NavigationHook =
    std::function<bool(AppHandle& app, const std::string& webview_label, const std::string& url)>;
using SetupHook = std::function<Status(AppHandle& app)>;
using WindowEventHook = std::function<void(Window& window, WindowEvent& event)>;

// One request for an own command, after the permission check admitted it.
struct CommandRequest {
  std::string name;
  // The arguments object; nullopt when the page sent a raw byte body.
  std::optional<Json> args;
  AppHandle* app = nullptr;
  ReplyPtr reply;
};
// Returns whether the command is known; an unknown one gets no reply from it.
using InvokeHandler = std::function<bool(CommandRequest request)>;

struct Plugin {
  std::string name;
  NavigationHook on_navigation;
};

// Facilities in the order the program registers them. The builder remembers the
// order; the backend realises each one when the application is built.
enum class Facility { SingleInstance, ProcessLaunch, Plugin, Dialog, Notification, Updater, Autostart };

class App;

class AppBuilder {
 public:
  virtual ~AppBuilder() = default;
  virtual void add_single_instance(SingleInstanceCallback on_second_instance) = 0;
  virtual void add_process_launch() = 0;
  virtual void add_plugin(Plugin plugin) = 0;
  virtual void add_dialog() = 0;
  virtual void add_notification() = 0;
  virtual void add_updater() = 0;
  virtual void add_autostart(std::vector<std::string> launch_args) = 0;
  virtual StateRegistry& states() = 0;
  virtual void set_setup(SetupHook hook) = 0;
  virtual void on_window_event(WindowEventHook hook) = 0;
  virtual void set_invoke_handler(InvokeHandler handler) = 0;

  // Builds the application. A second start of the program hands its arguments
  // over to the running instance here and ends the process with exit code 0.
  virtual Result<std::unique_ptr<App>> build(std::shared_ptr<const config::AppDescription> description) = 0;
};

class App {
 public:
  virtual ~App() = default;
  virtual AppHandle& handle() = 0;
  // Creates the windows the description marks for creation, runs the set-up
  // hook, then runs the event loop until exit. Returns the exit code; a failed
  // set-up returns 101 after printing its error.
  virtual int run() = 0;
};

}  // namespace qp::platform
