#include "protocol/shown_input.h"

#include <cstdint>
#include <cstdio>

namespace qp::sidecar {
namespace {

// The length of the UTF-8 sequence at `s` and its code point, or 0 when the
// bytes there are not a well-formed sequence.
size_t decode(std::string_view s, char32_t& cp) {
  auto b = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
  auto cont = [&](size_t i) { return i < s.size() && (b(i) & 0xC0) == 0x80; };
  uint8_t lead = b(0);
  if (lead < 0x80) {
    cp = lead;
    return 1;
  }
  // Leads 0xC0 and 0xC1 fall to n=0 because they could only start overlong two-byte forms. For
  // example, "é" is C3 A9: n=2, cp = 0xC3 & 0x1F = 0x03, then (0x03<<6)|0x29 = 0xE9.
  size_t n = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
  if (n == 0) return 0;
  cp = lead & (0xFF >> (n + 1));
  for (size_t i = 1; i < n; ++i) {
    if (!cont(i)) return 0;
    cp = (cp << 6) | (b(i) & 0x3F);
  }
  bool overlong = (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000);
  if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

bool hides_or_reshapes(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0xAD || (cp >= 0x200B && cp <= 0x200F) ||
         (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2060 && cp <= 0x206F) || cp == 0xFEFF;
}

}  // namespace

std::string shown_input(std::string_view text, size_t max_chars) {
  std::string out = "\"";
  size_t chars = 0;
  size_t i = 0;
  while (i < text.size()) {
    // The cap is tested before a character is taken, so exactly max_chars characters get no "…".
    // With max_chars 0, any non-empty text becomes "\"…\"".
    if (chars == max_chars) {
      out += "\xE2\x80\xA6";  // …
      break;
    }
    char32_t cp = 0;
    size_t n = decode(text.substr(i), cp);
    char escape[16];
    if (n == 0) {
      std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(static_cast<uint8_t>(text[i])));
      out += escape;
      // Only the offending byte is consumed, so decoding resyncs at the next byte.
      n = 1;
    } else if (hides_or_reshapes(cp)) {
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(cp));
      out += escape;
    } else if (cp == '"' || cp == '\\') {
      out += '\\';
      out += static_cast<char>(cp);
    } else {
      out.append(text.substr(i, n));
    }
    i += n;
    ++chars;
  }
  out += '"';
  return out;
}

}  // namespace qp::sidecar
