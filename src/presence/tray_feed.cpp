// The two commands that feed the tray: the agenda and the unread count.
#include "presence/agenda.h"
#include "presence/presence.h"

namespace qp::presence {

// The agenda is stored only once the tray's menu shows it: when a rebuild
// fails, the stored agenda stays the one the menu shows, so the same agenda
// sent again still counts as changed and the rebuild is tried again.
Status set_tray_agenda(platform::AppHandle& app, PresenceState& state, bool on, std::optional<std::string> title,
                       std::vector<AgendaItem> items) {
  bool changed = false, was_on = false;
  {
    std::lock_guard lock(state.agenda_mutex);
    was_on = state.agenda.on;
    changed = agenda_changed(state.agenda, on, items);
    // Nothing to rebuild: only the title can be new.
    if (!changed) state.agenda = TrayAgendaState{std::move(items), title, on};
  }
  auto store = [&] {
    std::lock_guard lock(state.agenda_mutex);
    state.agenda = TrayAgendaState{std::move(items), title, on};
  };

  if (changed && on != was_on) {
    // A tray made here shows the agenda stored so far; the rebuild below brings it up to date.
    if (auto s = build_tray(app, state); !s) {
      store();
      return s;
    }
  }
  auto tray = app.tray("main");
  if (!tray) {
    if (changed) store();  // a tray made later is built from the stored agenda
    return {};
  }
  if (changed) {
    // Built from the agenda about to be stored, which this call owns: no lock needed.
    auto menu = build_tray_menu(on ? items : std::vector<AgendaItem>{});
    if (auto s = tray->set_menu(menu); !s) return s;
    store();
  }
  return tray->set_title(on ? title : std::nullopt);
}

void set_tray_unread(platform::AppHandle& app, PresenceState& state, uint32_t count) {
  uint32_t old = 0;
  {
    std::lock_guard lock(state.unread_mutex);
    old = state.unread;
    state.unread = count;
  }
  // One image serves both states; it is set again only when the count crosses zero.
  if ((old == 0) == (count == 0)) return;
  if (auto tray = app.tray("main")) (void)tray->set_icon(tray_image());
}

}  // namespace qp::presence
