/*
 * Turns locale date and time pictures into ICU-style patterns and builds the dates record from a
 * LocaleSource. date_formats reads all items once, then filters each one through readable. That
 * step decodes the UTF-8, replacing bad bytes with U+FFFD, drops items that are empty or longer
 * than 127 UTF-16 units, and re-encodes the text. Pattern items go through convert, which rewrites
 * runs of d, g, t and y and trims Unicode white space at both ends. The record always has the same
 * five keys in the same order, each a string or null. full exists only when both the long date and
 * the time are present.
 */
#include "dates/date_formats.h"

#include <algorithm>

namespace qp::dates {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
// What a locale item holds at most: 128 UTF-16 units with the terminating null.
constexpr size_t kMaxItemUnits = 127;

// UTF-8 to code points; a byte that does not begin a valid sequence becomes
// U+FFFD, so decoding never fails.
std::u32string decode(const std::string& text) {
  std::u32string out;
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    unsigned char b = s[i];
    // The sequence length comes from the lead byte's top bits. A continuation byte or a byte of
    // 0xF8 and above gives 0, which is invalid.
    size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    // A sequence cut off by the end of the text is invalid.
    bool ok = len != 0 && i + len <= n;
    for (size_t k = 1; ok && k < len; ++k) {
      ok = (s[i + k] & 0xC0) == 0x80;
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    // Minimums by length reject overlong forms. For example, C0 80 decodes to 0, which is below
    // 0x80 and so invalid.
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    // Surrogates are rejected too. For example, ED A0 80 decodes to U+D800, and each of its three
    // bytes then becomes its own U+FFFD.
    ok = ok && cp >= kMin[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    out += ok ? cp : kReplacement;
    // On failure only one byte is consumed, so decoding picks up again at the next valid sequence.
    i += ok ? len : 1;
  }
  return out;
}

// Assumes valid scalar values, which decode guarantees, so the output is always valid UTF-8.
std::string encode(const std::u32string& text) {
  std::string out;
  for (char32_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Code points above U+FFFF count as two units, because they become surrogate pairs in UTF-16.
size_t utf16_units(const std::u32string& text) {
  size_t units = 0;
  for (char32_t c : text) units += c >= 0x10000 ? 2 : 1;
  return units;
}

// The Unicode White_Space property.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The picture is walked in runs of identical characters. d keeps 1–2 letters, becomes EEE at 3 and
// EEEE at 4 or more. g is dropped. Any t run becomes a. y becomes yy at 1–2 letters and y at 3 or
// more. A quoted literal is copied up to and including its closing quote, or to the end when the
// quote is unclosed. Only the ends are trimmed, so "yyyy gg MM" keeps both spaces around the
// dropped era and becomes "y  MM".
std::u32string convert(const std::u32string& picture) {
  std::u32string out;
  const size_t n = picture.size();
  for (size_t i = 0; i < n;) {
    char32_t c = picture[i];
    if (c == U'\'') {
      size_t close = picture.find(U'\'', i + 1);
      size_t end = close == std::u32string::npos ? n : close + 1;
      out.append(picture, i, end - i);
      i = end;
      continue;
    }
    size_t run_end = i;
    while (run_end < n && picture[run_end] == c) ++run_end;
    size_t len = run_end - i;
    switch (c) {
      case U'd':
        out += len <= 2 ? std::u32string(len, U'd') : len == 3 ? U"EEE" : U"EEEE";
        break;
      case U'g':
        break;
      case U't':
        out += U'a';
        break;
      case U'y':
        out += len <= 2 ? U"yy" : U"y";
        break;
      default:
        out.append(len, c);
    }
    i = run_end;
  }
  size_t begin = 0, end = out.size();
  while (begin < end && is_white_space(out[begin])) ++begin;
  while (end > begin && is_white_space(out[end - 1])) --end;
  return out.substr(begin, end - begin);
}

void replace_all(std::string& text, const std::string& from, const std::string& to) {
  // Searching resumes after the inserted text. For example, eight M's become MMM plus MMMM, and
  // the second search then turns the remaining MMMM into MMM, giving six M's.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// Long weekday and month names become the short ones.
std::string shorten(std::string pattern) {
  replace_all(pattern, "EEEE", "EEE");
  replace_all(pattern, "MMMM", "MMM");
  return pattern;
}

// An item as the reader would have taken it: absent when empty or too long
// for the item buffer, otherwise valid text.
std::optional<std::string> readable(const std::optional<std::string>& item) {
  if (!item) return std::nullopt;
  auto text = decode(*item);
  // The length limit counts UTF-16 units after decoding, so 64 astral characters (128 units) are
  // too long.
  if (text.empty() || utf16_units(text) > kMaxItemUnits) return std::nullopt;
  return encode(text);
}

nlohmann::ordered_json text_or_null(const std::optional<std::string>& v) {
  return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
}

}  // namespace

// Applies no length or emptiness limit of its own. Those limits belong to readable.
std::string convert_locale_pattern(const std::string& picture) { return encode(convert(decode(picture))); }

nlohmann::ordered_json date_formats(const LocaleSource& source) {
  // The source is read once, so every field comes from the same snapshot of items.
  const LocaleItems items = source.read();
  std::optional<std::string> time, locale, date, day_month, full;
  if (auto v = readable(items.short_time)) time = convert_locale_pattern(*v);
  // The locale name is only made readable. It is neither converted nor trimmed.
  locale = readable(items.locale_name);
  if (auto v = readable(items.short_date)) date = convert_locale_pattern(*v);
  if (auto v = readable(items.month_day)) day_month = shorten(convert_locale_pattern(*v));
  // The time part is appended as converted and is not shortened, so a long weekday in the time
  // survives.
  if (auto v = readable(items.long_date); v && time) full = shorten(convert_locale_pattern(*v)) + " " + *time;

  // ordered_json keeps insertion order, so the dump always lists locale, time, date, dayMonth,
  // full.
  nlohmann::ordered_json record = nlohmann::ordered_json::object();
  record["locale"] = text_or_null(locale);
  record["time"] = text_or_null(time);
  record["date"] = text_or_null(date);
  record["dayMonth"] = text_or_null(day_month);
  record["full"] = text_or_null(full);
  return record;
}

}  // namespace qp::dates
