// The tray icon "main": its menu built from the agenda, and what a choice does.
#include <charconv>

#include "config/icons.h"
#include "platform/url_normaliser.h"
#include "presence/presence.h"

namespace qp::presence {

namespace {

// Every choosable agenda entry has this prefix followed by its position in the items;
// handle_menu_event strips it and parses the rest with parse_agenda_index.
constexpr std::string_view kAgendaPrefix = "agenda:";

// Merges the lambdas into one visitor for std::visit, so each variant alternative needs a matching
// lambda or a generic one.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

// Shows the main window before emitting, and sends the event's start unchanged as the payload.
void open_event(platform::AppHandle& app, const AgendaEvent& event) {
  show_main_window(app);
  app.emit("tray-open-event", event.start);
}

// Opens the normalised text rather than the raw URL, and only for http or https; a URL that fails
// to normalise is dropped without an error.
void join(platform::AppHandle& app, const AgendaJoin& item) {
  auto url = platform::normalise_url(item.url);
  if (!url) return;
  // Meeting programs' own schemes are never opened from the tray.
  if (url->scheme != "http" && url->scheme != "https") return;
  open_external(app, url->text);
}

}  // namespace

std::vector<unsigned char> tray_image() {
  auto png = config::tray_icon_png();
  return {png.begin(), png.end()};
}

std::vector<platform::MenuEntry> build_tray_menu(const std::vector<AgendaItem>& items) {
  using platform::MenuEntry;
  std::vector<MenuEntry> menu;
  // Room for the separator after the items plus the four fixed entries.
  menu.reserve(items.size() + 5);
  // The index counts every item, notes and separators included, so an id's number is the item's
  // position in the list.
  for (size_t index = 0; index < items.size(); ++index) {
    const std::string id = std::string(kAgendaPrefix) + std::to_string(index);
    std::visit(Overloaded{
                   [&](const AgendaNote& n) { menu.push_back(MenuEntry::item({}, n.label, false)); },
                   [&](const AgendaEvent& e) { menu.push_back(MenuEntry::item(id, e.label)); },
                   [&](const AgendaJoin& j) { menu.push_back(MenuEntry::item(id, j.label)); },
                   [&](const AgendaCopy& c) { menu.push_back(MenuEntry::item(id, c.label)); },
                   [&](const AgendaSeparator&) { menu.push_back(MenuEntry::separator()); },
               },
               items[index]);
  }
  // An empty agenda gets no separator, leaving exactly the four fixed entries.
  if (!items.empty()) menu.push_back(MenuEntry::separator());
  menu.push_back(MenuEntry::item("open", "Open Quillpost"));
  menu.push_back(MenuEntry::item("settings", "Settings\u2026", true, "CmdOrCtrl+,"));
  menu.push_back(MenuEntry::separator());
  menu.push_back(MenuEntry::item("quit", "Quit Quillpost"));
  return menu;
}

Status build_tray(platform::AppHandle& app, PresenceState& state) {
  // An existing tray is left as it is, so its menu is not refreshed from the stored agenda here.
  if (app.tray("main")) return {};
  platform::TraySpec spec;
  std::optional<std::string> title;
  {
    std::lock_guard lock(state.agenda_mutex);
    // Read under the lock, and the agenda is shown only while on; the lock is released before the
    // tray is created.
    spec.menu = build_tray_menu(state.agenda.on ? state.agenda.items : std::vector<AgendaItem>{});
    if (state.agenda.on) title = state.agenda.title;
  }
  spec.id = "main";
  spec.png = tray_image();
  spec.tooltip = "Quillpost";
  spec.menu_on_left_click = true;
  platform::AppHandle* handle = &app;
  // The callback keeps a pointer to app, so app must outlive the tray.
  spec.on_menu = [handle](const std::string& id) { handle_menu_event(*handle, id); };
  auto tray = app.create_tray(std::move(spec));
  if (!tray) return fail(tray.error());
  if (title) (void)(*tray)->set_title(title);
  return {};
}

// Accepts one leading plus, then ASCII digits only; from_chars rejects anything above UINT64_MAX,
// so "+007" gives 7 and "18446744073709551616" gives nothing.
std::optional<uint64_t> parse_agenda_index(std::string_view rest) {
  if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
  if (rest.empty()) return std::nullopt;
  for (char c : rest)
    if (c < '0' || c > '9') return std::nullopt;
  uint64_t value = 0;
  auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  if (ec != std::errc() || end != rest.data() + rest.size()) return std::nullopt;
  return value;
}

void handle_menu_event(platform::AppHandle& app, const std::string& item_id) {
  if (item_id == "open") {
    show_main_window(app);
    return;
  }
  if (item_id == "quit") {
    app.exit(0);
    return;
  }
  if (item_id == "settings") {
    show_main_window(app);
    app.emit("tray-settings", nullptr);
    return;
  }
  if (!item_id.starts_with(kAgendaPrefix)) return;
  auto index = parse_agenda_index(std::string_view(item_id).substr(kAgendaPrefix.size()));
  if (!index) return;
  auto state = app.states().get<PresenceState>();
  if (!state) return;
  std::optional<AgendaItem> item;
  {
    std::lock_guard lock(state->agenda_mutex);
    // The item is copied under the lock and acted on after release, so no action runs while
    // agenda_mutex is held; the list is read whether the agenda is on or off.
    if (*index < state->agenda.items.size()) item = state->agenda.items[*index];
  }
  if (!item) return;
  std::visit(Overloaded{
                 [&](const AgendaEvent& e) { open_event(app, e); },
                 [&](const AgendaJoin& j) { join(app, j); },
                 [&](const AgendaCopy& c) { copy_to_clipboard(app, c.url); },
                 [](const auto&) {},
             },
             *item);
}

}  // namespace qp::presence
