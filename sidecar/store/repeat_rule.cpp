/*
 * Reads the few RRULE forms into a RepeatRule and lists the dates of a series. parse_repeat_rule
 * matches the text against fixed prefixes in a set order and rejects anything left over.
 * repeat_dates walks the requested range one day at a time and asks falls_on whether each date
 * fits the rule. A weekly interval is measured from the week of the series' first date.
 */
#include "store/repeat_rule.h"

#include <algorithm>
#include <string>

namespace qp::sidecar {
namespace {

using namespace std::chrono;

// Indexed like weekday::c_encoding, so the index found is the rule's weekday number (0 = Sunday).
constexpr std::string_view kDayCodes[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

std::optional<unsigned> weekday_code(std::string_view code) {
  for (unsigned i = 0; i < 7; ++i) {
    if (kDayCodes[i] == code) return i;
  }
  return std::nullopt;
}

// A whole number from lo to hi without sign or leading zero.
std::optional<unsigned> small_number(std::string_view text, unsigned lo, unsigned hi) {
  // At most two digits and no leading zero: "07" and "0" are refused even where the value would be
  // in range.
  if (text.empty() || text.size() > 2 || text[0] == '0') return std::nullopt;
  unsigned v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  if (v < lo || v > hi) return std::nullopt;
  return v;
}

bool take(std::string_view& text, std::string_view prefix) {
  if (text.substr(0, prefix.size()) != prefix) return false;
  text.remove_prefix(prefix.size());
  return true;
}

// Monday of the week of d (weeks begin on Monday, as in iCalendar's default).
sys_days week_start(sys_days d) {
  // c_encoding gives Sunday as 0, and adding 6 mod 7 gives the days since Monday. Sunday thus
  // counts 6 and belongs to the week that began the Monday before.
  unsigned since_monday = (weekday{d}.c_encoding() + 6) % 7;
  return d - days{since_monday};
}

bool falls_on(const RepeatRule& rule, year_month_day date, sys_days first) {
  sys_days d{date};
  unsigned wd = weekday{d}.c_encoding();
  unsigned dom = static_cast<unsigned>(date.day());
  switch (rule.kind) {
    case RepeatRule::Kind::daily:
      return true;
    case RepeatRule::Kind::weekly: {
      if (std::find(rule.weekdays.begin(), rule.weekdays.end(), wd) == rule.weekdays.end()) return false;
      // Both ends are Mondays, so the difference divides by 7 exactly; d is never before first, so
      // weeks is never negative. Wednesday 19 March against a series from Monday 3 March gives 2
      // weeks, which an interval of 2 accepts.
      auto weeks = (week_start(d) - week_start(first)).count() / 7;
      return weeks % rule.interval == 0;
    }
    case RepeatRule::Kind::monthly_day:
      return dom == rule.month_day;
    case RepeatRule::Kind::monthly_weekday: {
      if (wd != rule.weekdays.front()) return false;
      // Days 1–7 hold the first of each weekday and days 8–14 the second; for day 5, (5−1)/7+1 =
      // 1.
      if (rule.nth > 0) return (dom - 1) / 7 + 1 == static_cast<unsigned>(rule.nth);
      auto month_end = static_cast<unsigned>(year_month_day_last{date.year() / date.month() / last}.day());
      // A date is the last of its weekday when the same weekday a week later would pass the
      // month's end: 28 March 2025 gives 28+7 = 35 > 31.
      return dom + 7 > month_end;
    }
    case RepeatRule::Kind::yearly:
      return static_cast<unsigned>(date.month()) == rule.month && dom == rule.month_day;
  }
  return false;
}

}  // namespace

std::optional<RepeatRule> parse_repeat_rule(std::string_view text) {
  RepeatRule rule;
  if (text == "FREQ=DAILY") return rule;
  if (text == "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR") {
    rule.kind = RepeatRule::Kind::weekly;
    rule.weekdays = {1, 2, 3, 4, 5};
    return rule;
  }
  if (take(text, "FREQ=WEEKLY;")) {
    rule.kind = RepeatRule::Kind::weekly;
    if (take(text, "INTERVAL=2;")) rule.interval = 2;
    if (!take(text, "BYDAY=")) return std::nullopt;
    auto wd = weekday_code(text);
    if (!wd) return std::nullopt;
    rule.weekdays = {*wd};
    return rule;
  }
  if (take(text, "FREQ=MONTHLY;BYMONTHDAY=")) {
    auto d = small_number(text, 1, 31);
    if (!d) return std::nullopt;
    rule.kind = RepeatRule::Kind::monthly_day;
    rule.month_day = *d;
    return rule;
  }
  if (take(text, "FREQ=MONTHLY;BYDAY=")) {
    rule.kind = RepeatRule::Kind::monthly_weekday;
    // "-1" is tested before the single digit, and only 1 to 4 are taken, so "5MO" and "-2MO" are
    // refused.
    if (take(text, "-1")) {
      rule.nth = -1;
    } else if (!text.empty() && text[0] >= '1' && text[0] <= '4') {
      rule.nth = text[0] - '0';
      text.remove_prefix(1);
    } else {
      return std::nullopt;
    }
    auto wd = weekday_code(text);
    if (!wd) return std::nullopt;
    rule.weekdays = {*wd};
    return rule;
  }
  if (take(text, "FREQ=YEARLY;BYMONTH=")) {
    // The month must be followed by ";BYMONTHDAY=", so the parts in the other order are refused.
    size_t semi = text.find(';');
    if (semi == std::string_view::npos) return std::nullopt;
    auto m = small_number(text.substr(0, semi), 1, 12);
    text.remove_prefix(semi + 1);
    if (!m || !take(text, "BYMONTHDAY=")) return std::nullopt;
    auto d = small_number(text, 1, 31);
    if (!d) return std::nullopt;
    rule.kind = RepeatRule::Kind::yearly;
    rule.month = *m;
    rule.month_day = *d;
    return rule;
  }
  return std::nullopt;
}

std::vector<year_month_day> repeat_dates(const RepeatRule& rule, year_month_day first, year_month_day from,
                                         year_month_day to) {
  std::vector<year_month_day> out;
  sys_days start{first};
  sys_days end{to};
  // Calendar-date steps: a day is a date, never 24 hours of some zone.
  for (sys_days d = std::max(start, sys_days{from}); d <= end; d += days{1}) {
    if (falls_on(rule, year_month_day{d}, start)) out.emplace_back(d);
  }
  return out;
}

}  // namespace qp::sidecar
