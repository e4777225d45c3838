/*
 * Converts between instants in milliseconds since the epoch and wall-clock times in a named zone,
 * and reads and writes the date and time texts used around them. A ZoneClock wraps one reusable
 * ICU Gregorian calendar. Its instant, local and offset_minutes methods each reset that calendar
 * before reading from it, and iso combines offset_minutes and local. The free parsers share digits
 * and date_at_start, while utc_iso and utc_midnight use std::chrono's civil calendar alone, with
 * no zone data.
 */
#include "store/zone_time.h"

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <cstdio>
#include <stdexcept>

namespace qp::sidecar {
namespace {

using namespace std::chrono;

constexpr int64_t kMinuteMs = 60'000;
constexpr int64_t kDayMs = 86'400'000;

// Division that rounds toward negative infinity. For example, floor_div(-1, 86400000) is 0 - 1 =
// -1, so an instant 1 ms before the epoch falls on the previous day.
int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Reads exactly n ASCII digits starting at position at. It fails when they run past the end or any
// character is not a digit, and out is written only on success.
bool digits(std::string_view s, size_t at, size_t n, int& out) {
  if (at + n > s.size()) return false;
  int v = 0;
  for (size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  out = v;
  return true;
}

// Zero-pads to at least two digits, so 7 becomes "07" while 123 stays "123".
std::string two(int v) {
  char buf[12];  // any int, sign included
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

// "YYYY-MM-DD" at the start of s.
std::optional<year_month_day> date_at_start(std::string_view s) {
  // Only the first 10 characters are checked, so callers decide whether trailing text is allowed.
  // date.ok() rejects dates such as 2025-02-30.
  int y = 0, m = 0, d = 0;
  if (s.size() < 10 || !digits(s, 0, 4, y) || s[4] != '-' || !digits(s, 5, 2, m) || s[7] != '-' ||
      !digits(s, 8, 2, d)) {
    return std::nullopt;
  }
  year_month_day date{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}};
  if (!date.ok()) return std::nullopt;
  return date;
}

}  // namespace

// The ICU calendar lives behind a pointer, so const methods can still set its time. Because of
// that shared mutable state, one clock must not serve two threads at once.
struct ZoneClock::Impl {
  std::unique_ptr<icu::Calendar> calendar;
};

ZoneClock::ZoneClock(std::string id, std::unique_ptr<Impl> impl) : id_(std::move(id)), impl_(std::move(impl)) {}
ZoneClock::ZoneClock(ZoneClock&&) noexcept = default;
ZoneClock& ZoneClock::operator=(ZoneClock&&) noexcept = default;
ZoneClock::~ZoneClock() = default;

std::optional<ZoneClock> ZoneClock::open(std::string_view zone_id) {
  if (zone_id.empty()) return std::nullopt;
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(
      icu::UnicodeString::fromUTF8(icu::StringPiece(zone_id.data(), static_cast<int32_t>(zone_id.size())))));
  // Besides a null result, an unrecognised id is refused when ICU hands back its unknown zone.
  if (!zone || *zone == icu::TimeZone::getUnknown()) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  auto impl = std::make_unique<Impl>();
  // The calendar takes ownership of the zone, so release() hands it over.
  impl->calendar = std::make_unique<icu::GregorianCalendar>(zone.release(), status);
  if (U_FAILURE(status)) return std::nullopt;
  // A wall time that happens twice (clocks going back) is its first instance.
  impl->calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
  impl->calendar->setSkippedWallTimeOption(UCAL_WALLTIME_LAST);
  return ZoneClock(std::string(zone_id), std::move(impl));
}

// Falls back to UTC when the host zone cannot be detected or opened, and throws only if UTC itself
// is missing.
ZoneClock ZoneClock::host() {
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
  std::string id;
  if (zone && *zone != icu::TimeZone::getUnknown()) {
    icu::UnicodeString name;
    zone->getID(name);
    name.toUTF8String(id);
  }
  if (auto clock = open(id)) return std::move(*clock);
  if (auto utc = open("UTC")) return std::move(*utc);
  throw std::runtime_error("the time-zone data has no UTC");
}

int64_t ZoneClock::instant(const LocalTime& local) const {
  auto& cal = *impl_->calendar;
  // clear() discards the fields and time left by earlier calls, so that only the values set here
  // decide the result. ICU months count from 0, hence the - 1.
  cal.clear();
  cal.set(static_cast<int>(local.date.year()), static_cast<int>(static_cast<unsigned>(local.date.month())) - 1,
          static_cast<int>(static_cast<unsigned>(local.date.day())), local.hour, local.minute, local.second);
  UErrorCode status = U_ZERO_ERROR;
  UDate at = cal.getTime(status);
  if (U_FAILURE(status)) throw std::runtime_error("a wall-clock time out of the calendar's range");
  return static_cast<int64_t>(at);
}

LocalTime ZoneClock::local(int64_t ms) const {
  auto& cal = *impl_->calendar;
  UErrorCode status = U_ZERO_ERROR;
  cal.setTime(static_cast<UDate>(ms), status);
  LocalTime out;
  // UCAL_EXTENDED_YEAR counts years continuously across eras, so years before 1 are not folded
  // into a BC era. ICU's 0-based month is shifted back with + 1.
  out.date = year_month_day{year{cal.get(UCAL_EXTENDED_YEAR, status)},
                            month{static_cast<unsigned>(cal.get(UCAL_MONTH, status) + 1)},
                            day{static_cast<unsigned>(cal.get(UCAL_DATE, status))}};
  out.hour = cal.get(UCAL_HOUR_OF_DAY, status);
  out.minute = cal.get(UCAL_MINUTE, status);
  out.second = cal.get(UCAL_SECOND, status);
  if (U_FAILURE(status)) throw std::runtime_error("an instant out of the calendar's range");
  return out;
}

int ZoneClock::offset_minutes(int64_t ms) const {
  auto& cal = *impl_->calendar;
  UErrorCode status = U_ZERO_ERROR;
  cal.setTime(static_cast<UDate>(ms), status);
  // The full offset is the standard offset plus any daylight offset, in ms. For Stockholm in
  // summer this is 3600000 + 3600000 = 7200000, which becomes 120 minutes.
  int32_t offset = cal.get(UCAL_ZONE_OFFSET, status) + cal.get(UCAL_DST_OFFSET, status);
  if (U_FAILURE(status)) throw std::runtime_error("an instant out of the calendar's range");
  return static_cast<int>(offset / kMinuteMs);
}

std::string ZoneClock::iso(int64_t ms) const {
  // For an offset of -270 minutes the magnitude is 270, which gives "-04:30".
  int offset = offset_minutes(ms);
  LocalTime at = local(ms);
  int magnitude = offset < 0 ? -offset : offset;
  return local_time_text(at) + (offset < 0 ? "-" : "+") + two(magnitude / 60) + ":" + two(magnitude % 60);
}

std::string date_text(year_month_day date) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()));
  return buf;
}

std::optional<year_month_day> parse_date_text(std::string_view text) {
  // Requiring exactly 10 characters refuses trailing text that date_at_start alone would ignore.
  if (text.size() != 10) return std::nullopt;
  return date_at_start(text);
}

std::optional<LocalTime> parse_local_time(std::string_view text) {
  // The length and separator positions fix the form: 'T' at 10, and ':' at 13 and 16.
  if (text.size() != 19 || text[10] != 'T' || text[13] != ':' || text[16] != ':') return std::nullopt;
  auto date = date_at_start(text);
  LocalTime out;
  if (!date || !digits(text, 11, 2, out.hour) || !digits(text, 14, 2, out.minute) || !digits(text, 17, 2, out.second) ||
      out.hour > 23 || out.minute > 59 || out.second > 59) {
    return std::nullopt;
  }
  out.date = *date;
  return out;
}

std::string local_time_text(const LocalTime& local) {
  return date_text(local.date) + "T" + two(local.hour) + ":" + two(local.minute) + ":" + two(local.second);
}

std::optional<int64_t> parse_iso_instant(std::string_view text) {
  auto date = date_at_start(text);
  int hour = 0, minute = 0, second = 0, millis = 0;
  // 16 characters is the shortest accepted form, "YYYY-MM-DDTHH:MM". After this point, seconds, a
  // fraction and the zone are read one after another.
  if (!date || text.size() < 16 || text[10] != 'T' || !digits(text, 11, 2, hour) || text[13] != ':' ||
      !digits(text, 14, 2, minute) || hour > 23 || minute > 59) {
    return std::nullopt;
  }
  size_t at = 16;
  // A fraction is read only after seconds, so "HH:MM.5" fails later at the zone check.
  if (at < text.size() && text[at] == ':') {
    if (!digits(text, at + 1, 2, second) || second > 59) return std::nullopt;
    at += 3;
    if (at < text.size() && text[at] == '.') {
      size_t start = ++at;
      while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
      if (at == start) return std::nullopt;
      // Milliseconds from the first three digits of the fraction.
      std::string fraction(text.substr(start, std::min<size_t>(3, at - start)));
      fraction.resize(3, '0');
      // The fraction is cut or padded to three digits: ".5" gives "500", which is 500 ms, and
      // ".123456" gives "123".
      millis = std::stoi(fraction);
    }
  }
  int offset = 0;
  if (at < text.size() && text[at] == 'Z') {
    ++at;
  } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    int oh = 0, om = 0;
    int sign = text[at] == '-' ? -1 : 1;
    // The colon in the offset is optional, so both "+01:00" and "+0100" are read.
    size_t minutes_at = text.size() > at + 3 && text[at + 3] == ':' ? at + 4 : at + 3;
    if (!digits(text, at + 1, 2, oh) || !digits(text, minutes_at, 2, om) || oh > 23 || om > 59) return std::nullopt;
    offset = sign * (oh * 60 + om);
    at = minutes_at + 2;
  } else {
    return std::nullopt;
  }
  // Any text left after the zone, such as "Zjunk", refuses the whole input.
  if (at != text.size()) return std::nullopt;
  int64_t days = sys_days{*date}.time_since_epoch().count();
  // The offset is subtracted from the wall-clock minutes to reach UTC. For
  // "2025-03-03T00:00:00+01:00" this is (0 + 0 - 60) * 60 * 1000 = -3600000 ms, which lands at
  // 23:00 on the day before.
  return days * kDayMs + ((hour * 60 + minute - offset) * 60 + second) * int64_t{1000} + millis;
}

std::string utc_iso(int64_t ms) {
  // Floor division keeps rest in the range 0..kDayMs-1 even for instants before the epoch, so the
  // time of day never comes out negative.
  int64_t days = floor_div(ms, kDayMs);
  int64_t rest = ms - days * kDayMs;
  year_month_day date{sys_days{std::chrono::days{days}}};
  int64_t secs = rest / 1000;
  char buf[40];
  std::snprintf(buf, sizeof buf, "%sT%02d:%02d:%02d.%03dZ", date_text(date).c_str(), static_cast<int>(secs / 3600),
                static_cast<int>(secs / 60 % 60), static_cast<int>(secs % 60), static_cast<int>(rest % 1000));
  return buf;
}

int64_t utc_midnight(year_month_day date) { return sys_days{date}.time_since_epoch().count() * kDayMs; }

}  // namespace qp::sidecar
