// Repeat rules of events: the iCalendar RRULE values the event form offers
// (every day, every weekday, weekly or fortnightly on a weekday, monthly on a
// day or on the 1st–4th or last weekday, yearly on a date) and the dates on
// which a series falls. A series is stored once; its dates are worked out per
// request, as calendar dates in the event's own zone.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>
#include <vector>

namespace qp::sidecar {

struct RepeatRule {
  enum class Kind { daily, weekly, monthly_day, monthly_weekday, yearly };
  Kind kind = Kind::daily;
  // Weeks between occurrences of a weekly rule (1 or 2).
  int interval = 1;
  // Weekdays of a weekly or monthly weekday rule, 0 = Sunday.
  std::vector<unsigned> weekdays;
  // Which weekday of the month: 1 to 4, or -1 for the last.
  int nth = 0;
  unsigned month_day = 0;
  unsigned month = 0;
};

// Only the forms the event form makes, written as it writes them; anything
// else (other parts, other orders, COUNT or UNTIL) is nullopt.
std::optional<RepeatRule> parse_repeat_rule(std::string_view text);

// The dates from `from` to `to` (both included) on which a series that begins
// on `first` falls, in order. Dates before `first` never count.
std::vector<std::chrono::year_month_day> repeat_dates(const RepeatRule& rule, std::chrono::year_month_day first,
                                                      std::chrono::year_month_day from,
                                                      std::chrono::year_month_day to);

}  // namespace qp::sidecar
