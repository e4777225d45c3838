// The platform facility commands that pages call as
// "plugin:<facility>|<command>", after the permission check admitted them.
// A permitted command that this platform does not carry out rejects with
// "unsupported on this platform".
//
// Argument shapes (the object the page passes as `args`):
//   event|listen        {event: string, handler: integer}   -> handler   (listens for the calling web view)
//   event|unlisten      {event: string, eventId: integer}   -> null
//   event|emit          {event: string, payload?: any}      -> null      (to every listening web view)
//   event|emit_to       {target: string | {label: string}, event: string, payload?: any} -> null
//                       (to the web view of that label, when it listens)
//   window|minimize, toggle_maximize, internal_toggle_maximize, start_dragging  {}  -> null
//   window|close        {}  -> null   (a close request, as the title-bar button makes)
//   window|is_maximized, is_visible  {}  -> boolean
//   window|start_resize_dragging  {value: "East"|"North"|"NorthEast"|"NorthWest"|"South"|
//                                          "SouthEast"|"SouthWest"|"West"}  -> null
//   window|set_theme    {value: "light" | "dark" | null}  -> null   (null follows the desktop)
//   window|set_badge_count  {value?: integer ≥ 0 | null}  -> null   (the launcher-entry count of docks that show one)
//   app|version, name, identifier  {}  -> string   (from the application description)
//   dialog|save         {options?: {title?: string, defaultPath?: string}}  -> string path | null
//   dialog|message      {message: string, title?: string, kind?: "info"|"warning"|"error"}  -> true
//   notification|is_permission_granted  {}  -> true
//   notification|request_permission     {}  -> "granted"
//   notification|notify {options: {title: string, body?: string}}  -> null
//   autostart|enable, disable  {}  -> null;  autostart|is_enabled  {}  -> boolean
// Window commands act on the calling window; a `label` argument is ignored.
// Argument errors reject with "invalid args `<key>` for command `<command>`: <reason>".
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/event_listeners.h"
#include "platform/platform.h"

namespace qp::platform {

struct FacilityCall {
  std::string facility;  // "window", "event", "dialog", …
  std::string command;   // "minimize", "listen", …
  std::optional<Json> args;  // nullopt for a raw byte body
  std::string window_label;
  std::string webview_label;
};

// Whether `facility` is available: the built-in ones always, the others when
// they were registered. Any thread.
bool facility_available(const std::string& facility, const std::vector<Facility>& registered);

// Runs one admitted facility command and answers `reply` exactly once. Main thread.
void run_facility_command(AppHandle& app, EventListeners& listeners, const FacilityCall& call, Reply& reply);

}  // namespace qp::platform
