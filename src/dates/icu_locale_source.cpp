#include "dates/icu_locale_source.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/uloc.h>
#include <unicode/unistr.h>

namespace qp::dates {

namespace {

constexpr const char* kFallbackTag = "en-US";

std::string utf8(const icu::UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

std::optional<std::string> pattern_of(icu::DateFormat* format) {
  std::unique_ptr<icu::DateFormat> owned(format);
  auto* simple = dynamic_cast<icu::SimpleDateFormat*>(owned.get());
  if (!simple) return std::nullopt;
  icu::UnicodeString pattern;
  simple->toPattern(pattern);
  return icu_pattern_to_picture(utf8(pattern));
}

// The POSIX "@modifier" as a BCP 47 script or variant subtag.
std::string modifier_subtag(const std::string& modifier) {
  if (modifier == "latin") return "Latn";
  if (modifier == "cyrillic") return "Cyrl";
  if (modifier == "devanagari") return "Deva";
  if (modifier == "valencia") return "valencia";
  return {};
}

bool is_ascii_alnum(const std::string& s) {
  for (unsigned char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return !s.empty();
}

}  // namespace

std::string time_locale_from_environment() {
  for (const char* name : {"LC_ALL", "LC_TIME", "LANG"})
    if (const char* v = std::getenv(name); v && *v) return v;
  return {};
}

std::string locale_tag_from_posix(const std::string& name) {
  // language[_territory][.codeset][@modifier]
  std::string base = name, modifier;
  if (auto at = base.find('@'); at != std::string::npos) {
    modifier = base.substr(at + 1);
    base.erase(at);
  }
  if (auto dot = base.find('.'); dot != std::string::npos) base.erase(dot);
  if (base.empty() || base == "C" || base == "POSIX") return kFallbackTag;

  std::string language = base, territory;
  if (auto us = base.find('_'); us != std::string::npos) {
    language = base.substr(0, us);
    territory = base.substr(us + 1);
  }
  std::string candidate = language;
  std::string extra = modifier_subtag(modifier);
  if (extra.size() == 4) candidate += "-" + extra;
  if (!territory.empty()) candidate += "-" + territory;
  if (extra.size() > 4) candidate += "-" + extra;
  if (!is_ascii_alnum(language) || (!territory.empty() && !is_ascii_alnum(territory))) return kFallbackTag;

  // Through ICU, so the tag comes out in canonical form or not at all.
  UErrorCode status = U_ZERO_ERROR;
  char id[ULOC_FULLNAME_CAPACITY];
  int32_t parsed = 0;
  uloc_forLanguageTag(candidate.c_str(), id, sizeof id, &parsed, &status);
  if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING ||
      parsed != static_cast<int32_t>(candidate.size()))
    return kFallbackTag;
  char tag[ULOC_FULLNAME_CAPACITY];
  int32_t len = uloc_toLanguageTag(id, tag, sizeof tag, /*strict=*/true, &status);
  if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING || len <= 0) return kFallbackTag;
  std::string result(tag, static_cast<size_t>(len));
  if (result == "und" || result.rfind("und-", 0) == 0) return kFallbackTag;
  return result;
}

LocaleItems icu_locale_items(const std::string& tag) {
  LocaleItems items;
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale = icu::Locale::forLanguageTag(tag, status);
  if (U_FAILURE(status) || locale.isBogus()) return items;
  items.locale_name = tag;
  // The page computes Gregorian dates, so the patterns must be the Gregorian ones.
  locale.setUnicodeKeywordValue("ca", "gregory", status);
  if (U_FAILURE(status)) return items;

  items.short_time = pattern_of(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, locale));
  items.short_date = pattern_of(icu::DateFormat::createDateInstance(icu::DateFormat::kShort, locale));
  items.long_date = pattern_of(icu::DateFormat::createDateInstance(icu::DateFormat::kFull, locale));

  std::unique_ptr<icu::DateTimePatternGenerator> generator(
      icu::DateTimePatternGenerator::createInstance(locale, status));
  if (U_SUCCESS(status) && generator) {
    icu::UnicodeString best = generator->getBestPattern(icu::UnicodeString(u"MMMMd"), status);
    if (U_SUCCESS(status)) items.month_day = icu_pattern_to_picture(utf8(best));
  }
  return items;
}

std::string icu_pattern_to_picture(const std::string& pattern) {
  std::string out;
  const size_t n = pattern.size();
  for (size_t i = 0; i < n;) {
    char c = pattern[i];
    if (c == '\'') {
      // Quoted text reads the same in both notations, '' included.
      size_t close = pattern.find('\'', i + 1);
      size_t end = close == std::string::npos ? n : close + 1;
      out.append(pattern, i, end - i);
      i = end;
      continue;
    }
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter) {
      out += c;
      ++i;
      continue;
    }
    size_t end = i;
    while (end < n && pattern[end] == c) ++end;
    const size_t len = end - i;
    i = end;
    switch (c) {
      case 'y':  // calendar year
      case 'Y':  // week-based year
      case 'u':  // extended year
      case 'r':  // related Gregorian year
        out += len == 2 ? "yy" : "yyyy";
        break;
      case 'E':
        out += len == 4 ? "dddd" : "ddd";
        break;
      case 'c':  // stand-alone and local weekday; one or two letters are numeric
      case 'e':
        out += len == 4 ? "dddd" : len >= 3 ? "ddd" : std::string(len, c);
        break;
      case 'a':
      case 'b':  // am, pm, noon, midnight
      case 'B':  // flexible day periods
        out += "tt";
        break;
      case 'L':  // stand-alone month
      case 'M':
        out.append(std::min<size_t>(len, 4), 'M');
        break;
      case 'd':  // more than two would read as a weekday
        out.append(std::min<size_t>(len, 2), 'd');
        break;
      case 'K':  // hour 0-11: the nearest the page knows is 1-12
        out.append(len, 'h');
        break;
      case 'k':  // hour 1-24
        out.append(len, 'H');
        break;
      case 'G':  // era: the picture's era, which the conversion drops
        out += "gg";
        break;
      case 'g':  // modified Julian day and cyclic year: nothing to say them with
      case 'U':
      case 't':
        break;
      default:  // d, h, H, m, s and the rest mean the same in both
        out.append(len, c);
    }
  }
  return out;
}

LocaleItems IcuLocaleSource::read() const { return icu_locale_items(locale_tag_from_posix(time_locale_from_environment())); }

const LocaleSource& system_locale_source() {
  static const IcuLocaleSource source;
  return source;
}

}  // namespace qp::dates
