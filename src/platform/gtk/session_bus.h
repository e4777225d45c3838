// Whether a session bus can be reached without starting one.
#pragma once

namespace qp::platform::gtk {

// GLib finds the session bus through the address variable or the per-user
// socket; without either it would try to launch a bus of its own, which a
// desktop program must never do. Any thread.
bool session_bus_reachable();

}  // namespace qp::platform::gtk
