#include "platform/window_fit.h"

#include <gtest/gtest.h>

namespace qp::platform {
namespace {

TEST(FitToWorkArea, TheFirstSizeFitsTheScreenButNotBelowTheMinimum) {
  struct Case {
    const char* name;
    std::optional<MonitorInfo> monitor;
    double width, height;  // expected
  };
  // The main window: 1280 × 820, at least 560 × 600.
  const Case cases[] = {
      {"a 1280 x 800 screen", MonitorInfo{0, 0, 1280, 800, 1}, 1280, 760},
      {"a panel takes 27 pixels", MonitorInfo{0, 27, 1280, 773, 1}, 1280, 734},
      {"just tall enough", MonitorInfo{0, 0, 1280, 820, 1}, 1280, 820},
      {"a large screen", MonitorInfo{0, 0, 2560, 1400, 1}, 1280, 820},
      {"a doubled scale", MonitorInfo{0, 0, 2560, 1600, 2}, 1280, 760},
      {"a narrow screen", MonitorInfo{1920, 0, 1024, 768, 1}, 972, 729},
      {"smaller than the minimum", MonitorInfo{0, 0, 500, 480, 1}, 560, 600},
      {"no monitor", std::nullopt, 1280, 820},
      {"a monitor without an area", MonitorInfo{0, 0, 0, 0, 1}, 1280, 820},
  };
  for (const auto& c : cases) {
    WindowSpec spec;
    spec.width = 1280;
    spec.height = 820;
    spec.min_width = 560;
    spec.min_height = 600;
    spec.center = true;
    auto fitted = fit_to_work_area(spec, c.monitor);
    EXPECT_EQ(fitted.width, c.width) << c.name;
    EXPECT_EQ(fitted.height, c.height) << c.name;
    EXPECT_TRUE(fitted.center);
  }
  WindowSpec no_minimum;
  no_minimum.width = 392;
  no_minimum.height = 900;
  EXPECT_EQ(fit_to_work_area(no_minimum, MonitorInfo{0, 0, 1280, 800, 1}).height, 760);
}

}  // namespace
}  // namespace qp::platform
