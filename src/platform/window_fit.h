// The first size of a window on the screen it opens on.
#pragma once

#include <optional>

#include "platform/platform.h"

namespace qp::platform {

// `spec` with its width and height made to fit the monitor's work area (in
// logical pixels), so that no edge and no window button lies off screen, but
// never below the window's minimum size. A side that does not fit takes 95 %
// of the area's: a window as large as the whole area would look maximized
// without being so, and Maximize would change nothing. Without a monitor,
// `spec` unchanged.
WindowSpec fit_to_work_area(WindowSpec spec, const std::optional<MonitorInfo>& monitor);

}  // namespace qp::platform
