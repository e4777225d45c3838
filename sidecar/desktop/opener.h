// Handing a file or an address to the desktop's own handler for it.
#pragma once

#include <string>

#include "platform/result.h"

namespace qp::sidecar {

// Starts xdg-open on `target` (a path or an address) without a shell and does
// not wait for it; a thread reaps it whenever it ends. Fails with the system's
// text when it cannot be started. Any thread.
Status open_with_desktop(const std::string& target);

}  // namespace qp::sidecar
