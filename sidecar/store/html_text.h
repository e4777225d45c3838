// Text made safe for HTML: the engine writes HTML for mail bodies it makes up
// and for the pages it serves on loopback, never with raw outside text in it.
#pragma once

#include <string>
#include <string_view>

namespace qp::sidecar {

// Escapes text for HTML element content and quoted attribute values.
std::string html_escape(std::string_view text);

// Plain text as HTML: paragraphs at blank lines, line breaks within them.
std::string text_to_html(std::string_view text);

}  // namespace qp::sidecar
