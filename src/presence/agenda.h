// Comparing tray agendas: what counts as a change that needs a new menu.
#pragma once

#include <vector>

#include "presence/presence.h"

namespace qp::presence {

// Same kind and same fields; an event's start is compared as a number, so a
// start that is not a number never equals. Two separators are always equal.
bool same_agenda_item(const AgendaItem& a, const AgendaItem& b);
// Whether `on` and `items` differ from the stored agenda; the title is not compared.
bool agenda_changed(const TrayAgendaState& stored, bool on, const std::vector<AgendaItem>& items);

}  // namespace qp::presence
