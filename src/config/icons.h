// Images compiled into the program.
#pragma once

#include <span>

namespace qp::embedded {
std::span<const unsigned char> app_icon_png();
std::span<const unsigned char> tray_icon_png();
}  // namespace qp::embedded

namespace qp::config {
// The application icon (32 × 32 PNG); empty when the program carries none.
inline std::span<const unsigned char> application_icon_png() { return embedded::app_icon_png(); }
// The tray image (32 × 32 RGBA PNG).
inline std::span<const unsigned char> tray_icon_png() { return embedded::tray_icon_png(); }
}  // namespace qp::config
