// The presence setting ("shell.json"), the tray icon with its menu and agenda,
// the unread count, and the hand-offs to the desktop (links, clipboard).
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/platform.h"

namespace qp::presence {

enum class PresenceMode { Dock, Menubar, Both };
const char* presence_mode_text(PresenceMode mode);
// The mode whose text form is exactly `text` (case-sensitive, whole); nullopt otherwise.
std::optional<PresenceMode> parse_presence_mode(std::string_view text);

struct AgendaNote { std::string label; bool operator==(const AgendaNote&) const = default; };
// `start` stays the JSON value the page sent; it is compared as a number and handed back as it came.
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
// No code path holds two of the three locks at once, and each is held for one short step.

// ---------------------------------------------------------------- presence setting

// Reads "shell.json" in `data_dir`; anything unreadable gives "dock". Never fails, never writes.
std::shared_ptr<PresenceState> load_presence(const std::filesystem::path& data_dir);
// Creates the tray icon "main" with its menu unless it exists. Needs the
// registered PresenceState. Main thread.
Status apply_presence(platform::AppHandle& app);
std::string get_presence(PresenceState& state);
// Checks `show`, makes sure the tray exists, stores the mode, rewrites
// "shell.json" and shows the main window. Main thread.
Result<std::string> set_presence(platform::AppHandle& app, PresenceState& state, const std::string& show);

// ---------------------------------------------------------------- tray icon and menu

// Creates the tray icon "main" from the stored agenda; does nothing when it exists. Main thread.
Status build_tray(platform::AppHandle& app, PresenceState& state);
// The whole tray menu: the agenda entries, then the fixed entries.
std::vector<platform::MenuEntry> build_tray_menu(const std::vector<AgendaItem>& items);
// The tray's menu handler: acts on the chosen item id. Reports nothing. Main thread.
void handle_menu_event(platform::AppHandle& app, const std::string& item_id);
// The tray icon's image: the compiled-in 32 × 32 RGBA PNG.
std::vector<unsigned char> tray_image();
// The index after "agenda:": an optional "+", then digits only, within 64 bits.
std::optional<uint64_t> parse_agenda_index(std::string_view rest);

// ---------------------------------------------------------------- agenda and unread count

// Stores the agenda and rebuilds the menu when it changed; sets the tray title. Main thread.
Status set_tray_agenda(platform::AppHandle& app, PresenceState& state, bool on,
                       std::optional<std::string> title, std::vector<AgendaItem> items);
// Stores the count; resets the tray image when the count crosses zero. Never fails. Main thread.
void set_tray_unread(platform::AppHandle& app, PresenceState& state, uint32_t count);

// Reads the "items" argument of set_tray_agenda; the error is the reader's reason.
Result<std::vector<AgendaItem>> read_agenda_items(const nlohmann::json& items);
// The JSON form of one item, as read_agenda_items reads it.
nlohmann::json agenda_item_json(const AgendaItem& item);

// ---------------------------------------------------------------- desktop hand-offs

// Shows, unminimises and focuses the main window; never fails.
void show_main_window(platform::AppHandle& app);
// Opens `target`, normalised, with the desktop's handler; returns at once (the
// platform's open_uri does not wait). A target that does not parse as a URL is
// dropped. Any thread.
void open_external(platform::AppHandle& app, const std::string& target);
// Puts `text` on the clipboard as it is; a failure is ignored. Main thread.
void copy_to_clipboard(platform::AppHandle& app, const std::string& text);

}  // namespace qp::presence
