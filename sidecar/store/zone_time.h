// Wall-clock times in IANA time zones, from ICU's zone data, and the ISO 8601
// texts of instants. Event times leave the engine with an explicit offset,
// never as bare local text, so the page reads the same instant in any zone.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qp::sidecar {

inline constexpr int64_t kHourMs = 3'600'000;

// A calendar date and a time of day, without a zone.
struct LocalTime {
  std::chrono::year_month_day date;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// One zone's clock. Not safe to share between threads (it keeps a calendar it
// reuses); open one per request.
class ZoneClock {
 public:
  // The zone of that IANA id; nullopt when ICU does not know it.
  static std::optional<ZoneClock> open(std::string_view zone_id);
  // The zone this process runs in (TZ, else the system's setting).
  static ZoneClock host();

  ZoneClock(ZoneClock&&) noexcept;
  ZoneClock& operator=(ZoneClock&&) noexcept;
  ~ZoneClock();

  const std::string& id() const { return id_; }
  // The instant of a wall-clock time there. A time that a clock change skips
  // counts with the offset before the change (02:30 becomes 03:30); a time
  // that happens twice is the first of the two.
  int64_t instant(const LocalTime& local) const;
  // The wall-clock time there at an instant (seconds, milliseconds dropped).
  LocalTime local(int64_t ms) const;
  // Minutes east of UTC at an instant.
  int offset_minutes(int64_t ms) const;
  // "2025-03-30T09:00:00+02:00": the wall-clock time there with its offset.
  std::string iso(int64_t ms) const;

 private:
  struct Impl;
  ZoneClock(std::string id, std::unique_ptr<Impl> impl);
  std::string id_;
  std::unique_ptr<Impl> impl_;
};

// "YYYY-MM-DD".
std::string date_text(std::chrono::year_month_day date);
// A "YYYY-MM-DD" text; nullopt when it is not a real date in that form.
std::optional<std::chrono::year_month_day> parse_date_text(std::string_view text);
// "YYYY-MM-DDTHH:MM:SS" (no zone); nullopt when it is not in that form.
std::optional<LocalTime> parse_local_time(std::string_view text);
std::string local_time_text(const LocalTime& local);
// An ISO 8601 date-time with "Z" or a "±HH:MM" offset, seconds and fraction
// optional: the instant in ms. Bare local text (no offset) is refused.
std::optional<int64_t> parse_iso_instant(std::string_view text);
// The instant in UTC: "2025-03-02T23:00:00.000Z".
std::string utc_iso(int64_t ms);
// UTC midnight that begins a date, in ms.
int64_t utc_midnight(std::chrono::year_month_day date);

}  // namespace qp::sidecar
