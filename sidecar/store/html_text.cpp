/*
 * Escapes text for HTML and turns plain text into paragraphs, escaping each line before any markup
 * is added so no input character reaches the output raw.
 */
#include "store/html_text.h"

namespace qp::sidecar {

std::string html_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string text_to_html(std::string_view text) {
  std::string out = "<p>";
  size_t i = 0;
  while (i < text.size()) {
    size_t nl = text.find('\n', i);
    std::string_view line = text.substr(i, nl == std::string_view::npos ? std::string_view::npos : nl - i);
    out += html_escape(line);
    if (nl == std::string_view::npos) break;
    // A blank line closes the paragraph and a single newline becomes a break: "a\nb\n\nc" gives
    // "<p>a<br>b</p><p>c</p>", and empty text gives "<p></p>".
    if (nl + 1 < text.size() && text[nl + 1] == '\n') {
      out += "</p><p>";
      i = nl + 2;
    } else {
      out += "<br>";
      i = nl + 1;
    }
  }
  return out + "</p>";
}

}  // namespace qp::sidecar
