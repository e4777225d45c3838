/*
 * Tests which RRULE texts parse and which dates each kind of rule yields over a range.
 */
#include "store/repeat_rule.h"

#include <gtest/gtest.h>

#include "store/zone_time.h"

namespace qp::sidecar {
namespace {

using namespace std::chrono;

std::vector<std::string> dates(const char* rule, year_month_day first, year_month_day from, year_month_day to) {
  auto parsed = parse_repeat_rule(rule);
  // An unparsed rule is reported as a failure, and the empty list is returned instead of reading
  // the empty optional.
  EXPECT_TRUE(parsed) << rule;
  std::vector<std::string> out;
  if (!parsed) return out;
  // date_text gives each date as "YYYY-MM-DD", the form the expected lists compare against.
  for (auto d : repeat_dates(*parsed, first, from, to)) out.push_back(date_text(d));
  return out;
}

TEST(RepeatRule, AcceptsExactlyTheFormsTheEventFormMakes) {
  for (const char* ok : {"FREQ=DAILY", "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", "FREQ=WEEKLY;BYDAY=SU",
                         "FREQ=WEEKLY;INTERVAL=2;BYDAY=TH", "FREQ=MONTHLY;BYMONTHDAY=31", "FREQ=MONTHLY;BYDAY=4SA",
                         "FREQ=MONTHLY;BYDAY=-1FR", "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29"}) {
    EXPECT_TRUE(parse_repeat_rule(ok)) << ok;
  }
  // The refused texts include other parts, other orders, COUNT and UNTIL, lower case, several
  // weekdays, numbers out of range and a leading zero.
  for (const char* refused :
       {"", "FREQ=HOURLY", "FREQ=DAILY;COUNT=3", "FREQ=WEEKLY;BYDAY=MO,WE", "FREQ=WEEKLY;INTERVAL=3;BYDAY=MO",
        "FREQ=WEEKLY;BYDAY=XX", "FREQ=MONTHLY;BYMONTHDAY=0", "FREQ=MONTHLY;BYMONTHDAY=32",
        "FREQ=MONTHLY;BYMONTHDAY=07", "FREQ=MONTHLY;BYDAY=5MO", "FREQ=MONTHLY;BYDAY=-2MO",
        "FREQ=YEARLY;BYMONTH=13;BYMONTHDAY=1", "FREQ=YEARLY;BYMONTHDAY=1;BYMONTH=1", "freq=daily",
        "FREQ=DAILY;UNTIL=20250101T000000Z"}) {
    EXPECT_FALSE(parse_repeat_rule(refused)) << refused;
  }
}

TEST(RepeatRule, FallsOnTheDatesOfItsKind) {
  // Monday 3 March 2025 begins most series here.
  const year_month_day mon = 2025y / March / 3;
  // From Friday 7 to Tuesday 11 March, the weekend in between is skipped.
  EXPECT_EQ(dates("FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", mon, 2025y / March / 7, 2025y / March / 11),
            (std::vector<std::string>{"2025-03-07", "2025-03-10", "2025-03-11"}));
  // Every other week counts from the series' own week.
  EXPECT_EQ(dates("FREQ=WEEKLY;INTERVAL=2;BYDAY=WE", mon, mon, 2025y / March / 31),
            (std::vector<std::string>{"2025-03-05", "2025-03-19"}));
  // The 31st only in months that have one.
  EXPECT_EQ(dates("FREQ=MONTHLY;BYMONTHDAY=31", 2025y / January / 31, 2025y / January / 1, 2025y / May / 31),
            (std::vector<std::string>{"2025-01-31", "2025-03-31", "2025-05-31"}));
  // Each first Saturday falls on day 1 to 7 of its month.
  EXPECT_EQ(dates("FREQ=MONTHLY;BYDAY=1SA", 2025y / March / 1, 2025y / March / 1, 2025y / June / 30),
            (std::vector<std::string>{"2025-03-01", "2025-04-05", "2025-05-03", "2025-06-07"}));
  // Last Fridays: each of these dates plus 7 passes its month's end, e.g. 28 February gives 35 >
  // 28.
  EXPECT_EQ(dates("FREQ=MONTHLY;BYDAY=-1FR", 2025y / January / 31, 2025y / January / 1, 2025y / April / 30),
            (std::vector<std::string>{"2025-01-31", "2025-02-28", "2025-03-28", "2025-04-25"}));
  // 29 February exists only in leap years, so 2025 to 2027 yield nothing.
  EXPECT_EQ(dates("FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29", 2024y / February / 29, 2024y / January / 1,
                  2028y / December / 31),
            (std::vector<std::string>{"2024-02-29", "2028-02-29"}));
  // Nothing before the series begins.
  EXPECT_EQ(dates("FREQ=DAILY", mon, 2025y / February / 27, 2025y / March / 4),
            (std::vector<std::string>{"2025-03-03", "2025-03-04"}));
}

}  // namespace
}  // namespace qp::sidecar
