/*
 * Maps a presence mode to its text and creates a state object whose path is "shell.json" in the
 * data directory and whose mode starts as dock. It creates the "main" tray icon with a fixed menu,
 * whose callback brings the main window forward or exits the app. The mode and the unread count
 * are each read or stored under their own mutex.
 */
#include "presence/presence.h"

#include "config/icons.h"

namespace qp::presence {

const char* presence_mode_text(PresenceMode mode) {
  switch (mode) {
    case PresenceMode::Menubar: return "menubar";
    case PresenceMode::Both: return "both";
    case PresenceMode::Dock: break;
  }
  // Dock, and any value outside the three named ones, falls through to "dock".
  return "dock";
}

std::shared_ptr<PresenceState> load_presence(const std::filesystem::path& data_dir) {
  return std::make_shared<PresenceState>(data_dir / "shell.json", PresenceMode::Dock);
}

Status apply_presence(platform::AppHandle& app) {
  // An existing "main" tray is left as it is, so a repeated call creates no second icon.
  if (app.tray("main")) return {};
  platform::TraySpec spec;
  spec.id = "main";
  auto png = config::tray_icon_png();
  spec.png.assign(png.begin(), png.end());
  spec.tooltip = "Quillpost";
  spec.menu = {platform::MenuEntry::item("open", "Open Quillpost"),
               platform::MenuEntry::item("settings", "Settings…", true, "CmdOrCtrl+,"),
               platform::MenuEntry::separator(), platform::MenuEntry::item("quit", "Quit Quillpost")};
  // The callback captures a raw pointer to the app, so the AppHandle must outlive the tray.
  platform::AppHandle* handle = &app;
  spec.on_menu = [handle](const std::string& id) {
    if (id == "open") show_main_window(*handle);
    if (id == "quit") handle->exit(0);
  };
  auto tray = app.create_tray(std::move(spec));
  if (!tray) return fail(tray.error());
  return {};
}

std::string get_presence(PresenceState& state) {
  std::lock_guard lock(state.mode_mutex);
  return presence_mode_text(state.mode);
}

Result<std::string> set_presence(platform::AppHandle&, PresenceState&, const std::string& show) {
  return fail("unknown place: " + show);
}

Status set_tray_agenda(platform::AppHandle&, PresenceState&, bool, std::optional<std::string>, std::vector<AgendaItem>) {
  return {};
}

void set_tray_unread(platform::AppHandle&, PresenceState& state, uint32_t count) {
  std::lock_guard lock(state.unread_mutex);
  state.unread = count;
}

Result<std::vector<AgendaItem>> read_agenda_items(const nlohmann::json&) { return std::vector<AgendaItem>{}; }

void show_main_window(platform::AppHandle& app) {
  auto w = app.window("main");
  if (!w) return;
  (void)w->show();
  (void)w->unminimize();
  (void)w->focus();
}

void open_external(platform::AppHandle& app, const std::string& target) { app.open_uri(target); }

}  // namespace qp::presence
