// The presence setting: its text forms, loading at set-up, and the two commands.
#include "presence/presence.h"
#include "presence/shell_json.h"

namespace qp::presence {

const char* presence_mode_text(PresenceMode mode) {
  switch (mode) {
    case PresenceMode::Menubar: return "menubar";
    case PresenceMode::Both: return "both";
    case PresenceMode::Dock: break;
  }
  return "dock";
}

std::optional<PresenceMode> parse_presence_mode(std::string_view text) {
  for (auto mode : {PresenceMode::Dock, PresenceMode::Menubar, PresenceMode::Both})
    if (text == presence_mode_text(mode)) return mode;
  return std::nullopt;
}

std::shared_ptr<PresenceState> load_presence(const std::filesystem::path& data_dir) {
  auto path = data_dir / "shell.json";
  auto mode = read_shell_settings(path);
  return std::make_shared<PresenceState>(std::move(path), mode);
}

Status apply_presence(platform::AppHandle& app) {
  auto state = app.states().get<PresenceState>();
  if (!state) return fail("the presence state is not registered");
  // The tray icon exists whatever the presence mode is.
  return build_tray(app, *state);
}

std::string get_presence(PresenceState& state) {
  std::lock_guard lock(state.mode_mutex);
  return presence_mode_text(state.mode);
}

Result<std::string> set_presence(platform::AppHandle& app, PresenceState& state, const std::string& show) {
  auto mode = parse_presence_mode(show);
  if (!mode) return fail("unknown place: " + show);
  if (auto s = build_tray(app, state); !s) return fail(s.error());
  {
    std::lock_guard lock(state.mode_mutex);
    state.mode = *mode;
  }
  // Written after the lock is released; a failed write leaves the new mode in force.
  if (auto s = write_shell_settings(state.path, *mode); !s) return fail(s.error());
  show_main_window(app);
  return std::string(presence_mode_text(*mode));
}

}  // namespace qp::presence
