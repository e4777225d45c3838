#include "platform/window_fit.h"

#include <algorithm>
#include <cmath>

namespace qp::platform {

WindowSpec fit_to_work_area(WindowSpec spec, const std::optional<MonitorInfo>& monitor) {
  if (!monitor || monitor->scale <= 0 || monitor->work_width <= 0 || monitor->work_height <= 0) return spec;
  auto fit = [](double asked, double area, std::optional<double> minimum) {
    const double fitted = asked <= area ? asked : std::floor(area * 0.95);
    return std::max(fitted, minimum.value_or(0));
  };
  spec.width = fit(spec.width, monitor->work_width / monitor->scale, spec.min_width);
  spec.height = fit(spec.height, monitor->work_height / monitor->scale, spec.min_height);
  return spec;
}

}  // namespace qp::platform
