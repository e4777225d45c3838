// How something the page sent appears inside an error text: quoted, cut to a
// readable length, and with every character that could hide or reshape text
// (controls, NUL, direction overrides, broken UTF-8) written as an escape.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qp::sidecar {

// `text` in double quotes, at most `max_chars` characters of it, then "…" when
// cut. A quote or backslash gets a backslash; a control or format character
// becomes \uXXXX, a byte that is not UTF-8 \xNN.
std::string shown_input(std::string_view text, size_t max_chars = 40);

}  // namespace qp::sidecar
