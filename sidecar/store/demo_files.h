// Small files made in code for the demo mail: a PDF document, a PNG picture
// and an iCalendar invitation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qp::sidecar {

// A one-page PDF showing `lines` of text (ASCII; other bytes become '?').
std::vector<uint8_t> demo_pdf(const std::vector<std::string>& lines);

// A width × height RGB PNG with a soft two-colour gradient and a band.
std::vector<uint8_t> demo_png(uint32_t width, uint32_t height, uint32_t from_rgb, uint32_t to_rgb);

}  // namespace qp::sidecar
