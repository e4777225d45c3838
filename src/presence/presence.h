// The presence setting ("shell.json"), the tray icon with its menu and agenda,
// the unread count, and the hand-offs to the desktop (links, clipboard).
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/platform.h"

namespace qp::presence {

enum class PresenceMode { Dock, Menubar, Both };
const char* presence_mode_text(PresenceMode mode);

struct AgendaNote { std::string label; bool operator==(const AgendaNote&) const = default; };
struct AgendaEvent { std::string label; nlohmann::json start; };
struct AgendaJoin { std::string label; std::string url; bool operator==(const AgendaJoin&) const = default; };
struct AgendaCopy { std::string label; std::string url; bool operator==(const AgendaCopy&) const = default; };
struct AgendaSeparator { bool operator==(const AgendaSeparator&) const = default; };
using AgendaItem = std::variant<AgendaNote, AgendaEvent, AgendaJoin, AgendaCopy, AgendaSeparator>;

struct TrayAgendaState {
  std::vector<AgendaItem> items;
  std::optional<std::string> title;
  bool on = false;
};

struct PresenceState {
  explicit PresenceState(std::filesystem::path shell_json, PresenceMode mode)
      : path(std::move(shell_json)), mode(mode) {}
  const std::filesystem::path path;  // "shell.json", fixed at creation
  std::mutex unread_mutex;
  uint32_t unread = 0;               // guarded by unread_mutex
  std::mutex agenda_mutex;
  TrayAgendaState agenda;            // guarded by agenda_mutex
  std::mutex mode_mutex;
  PresenceMode mode;                 // guarded by mode_mutex
};

// Reads "shell.json" in `data_dir`; anything unreadable gives "dock". Never fails.
std::shared_ptr<PresenceState> load_presence(const std::filesystem::path& data_dir);
// Creates the tray icon "main" with its menu unless it exists.
Status apply_presence(platform::AppHandle& app);
std::string get_presence(PresenceState& state);
Result<std::string> set_presence(platform::AppHandle& app, PresenceState& state, const std::string& show);
Status set_tray_agenda(platform::AppHandle& app, PresenceState& state, bool on,
                       std::optional<std::string> title, std::vector<AgendaItem> items);
void set_tray_unread(platform::AppHandle& app, PresenceState& state, uint32_t count);

// Reads the "items" argument of set_tray_agenda; the error is the reader's reason.
Result<std::vector<AgendaItem>> read_agenda_items(const nlohmann::json& items);

// Shows, unminimises and focuses the main window; never fails.
void show_main_window(platform::AppHandle& app);
// Opens `target` with the desktop's handler on a thread of its own; returns at once.
void open_external(platform::AppHandle& app, const std::string& target);

}  // namespace qp::presence
