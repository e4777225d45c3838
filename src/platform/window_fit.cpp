#include "platform/window_fit.h"

#include <algorithm>

namespace qp::platform {

WindowSpec fit_to_work_area(WindowSpec spec, const std::optional<MonitorInfo>& monitor) {
  if (!monitor || monitor->scale <= 0 || monitor->work_width <= 0 || monitor->work_height <= 0) return spec;
  const double width = monitor->work_width / monitor->scale;
  const double height = monitor->work_height / monitor->scale;
  spec.width = std::max(std::min(spec.width, width), spec.min_width.value_or(0));
  spec.height = std::max(std::min(spec.height, height), spec.min_height.value_or(0));
  return spec;
}

}  // namespace qp::platform
