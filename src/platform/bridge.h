// The shell's half of the script bridge, as plain code: reads the page's
// message, checks the calling window's permissions, and routes the call to an
// own command (the invoke handler) or to a platform facility command
// ("plugin:<facility>|<command>"). Backends only carry the strings.
#pragma once

#include <memory>
#include <vector>

#include "platform/event_listeners.h"
#include "platform/platform.h"

namespace qp::platform {

struct BridgeSetup {
  std::shared_ptr<const config::AppDescription> description;
  InvokeHandler invoke_handler;
  std::shared_ptr<EventListeners> listeners;
  std::vector<Facility> facilities;  // registered, in order
};

// The router the backend calls for every page message (main thread).
BridgeRouter make_bridge_router(BridgeSetup setup);

// The page-side script injected at document start into every page of the own
// origin: defines window.__quillpost with invoke() and the event dispatch.
const std::string& bridge_page_script();

// The script that delivers one event to a page that listens to it.
std::string event_dispatch_script(const std::string& event, const Json& payload);

}  // namespace qp::platform
