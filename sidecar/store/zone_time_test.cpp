/*
 * Tests the zone_time helpers. The cases cover parsing instants that carry an offset or "Z",
 * following clock changes in two real zones, refusing unknown zones, and round-tripping date and
 * local texts. The zone tests depend on the ICU zone data having the 2025 rules for Stockholm and
 * New York.
 */
#include "store/zone_time.h"

#include <gtest/gtest.h>

namespace qp::sidecar {
namespace {

using namespace std::chrono;

constexpr int64_t kHour = 3'600'000;

TEST(ZoneTime, ReadsInstantsWithAZoneAndRefusesBareLocalText) {
  struct Case {
    const char* text;
    std::optional<int64_t> ms;
  };
  // Every expected instant is built from UTC midnight of 2 March 2025 plus whole hours and
  // milliseconds.
  const int64_t midnight = utc_midnight(2025y / March / 2);
  // Each text that parses should give the same instant. For example, 18:30 at -04:30 adds 4 h 30
  // min to reach 23:00 UTC.
  const Case cases[] = {
      {"2025-03-02T23:00:00.000Z", midnight + 23 * kHour},
      {"2025-03-02T23:00Z", midnight + 23 * kHour},
      {"2025-03-03T00:00:00+01:00", midnight + 23 * kHour},
      {"2025-03-02T18:30:00-04:30", midnight + 23 * kHour},
      {"2025-03-02T23:00:00.5Z", midnight + 23 * kHour + 500},
      {"2025-03-02T23:00:00.123456Z", midnight + 23 * kHour + 123},
      {"2025-03-02T23:00:00", std::nullopt},
      {"2025-03-02", std::nullopt},
      {"2025-02-30T10:00:00Z", std::nullopt},
      {"2025-03-02T24:00:00Z", std::nullopt},
      {"2025-03-02T23:00:00Zjunk", std::nullopt},
      {"", std::nullopt},
  };
  // Streaming c.text names the failing case in the test output.
  for (const auto& c : cases) EXPECT_EQ(parse_iso_instant(c.text), c.ms) << c.text;
  // 7 ms must print as ".007", which checks the three-digit padding of the milliseconds.
  EXPECT_EQ(utc_iso(midnight + 23 * kHour + 7), "2025-03-02T23:00:00.007Z");
}

TEST(ZoneTime, WallClockTimesFollowEachZonesClockChanges) {
  auto stockholm = ZoneClock::open("Europe/Stockholm");
  auto new_york = ZoneClock::open("America/New_York");
  ASSERT_TRUE(stockholm && new_york);
  // Stockholm goes to summer time on 30 March 2025, New York on 9 March.
  EXPECT_EQ(stockholm->iso(stockholm->instant({2025y / March / 29, 9})), "2025-03-29T09:00:00+01:00");
  EXPECT_EQ(stockholm->iso(stockholm->instant({2025y / March / 31, 9})), "2025-03-31T09:00:00+02:00");
  EXPECT_EQ(new_york->iso(new_york->instant({2025y / March / 8, 9})), "2025-03-08T09:00:00-05:00");
  EXPECT_EQ(new_york->iso(new_york->instant({2025y / March / 10, 9})), "2025-03-10T09:00:00-04:00");
  // 02:30 does not exist on the day of the change: it counts as 03:30.
  EXPECT_EQ(stockholm->iso(stockholm->instant({2025y / March / 30, 2, 30})), "2025-03-30T03:30:00+02:00");
  // 02:30 happens twice when the clocks go back: the first one.
  EXPECT_EQ(stockholm->iso(stockholm->instant({2025y / October / 26, 2, 30})), "2025-10-26T02:30:00+02:00");
  // A round trip from wall clock to instant and back must return the same local time, seconds
  // included.
  auto local = new_york->local(new_york->instant({2025y / November / 2, 23, 15, 5}));
  EXPECT_EQ(local_time_text(local), "2025-11-02T23:15:05");
}

TEST(ZoneTime, UnknownZonesAreRefusedAndTheHostZoneIsKnown) {
  EXPECT_FALSE(ZoneClock::open("Mars/Olympus_Mons"));
  EXPECT_FALSE(ZoneClock::open(""));
  // host() falls back to UTC, so it should always have an id.
  EXPECT_FALSE(ZoneClock::host().id().empty());
}

TEST(ZoneTime, DateAndLocalTextsRoundTrip) {
  EXPECT_EQ(parse_date_text("2024-02-29"), year_month_day{2024y / February / 29});
  // 2025 is not a leap year, so 29 February is refused, while 2024-02-29 is accepted above.
  EXPECT_FALSE(parse_date_text("2025-02-29"));
  EXPECT_FALSE(parse_date_text("2025-1-01"));
  auto local = parse_local_time("2025-06-01T07:05:00");
  ASSERT_TRUE(local);
  EXPECT_EQ(local_time_text(*local), "2025-06-01T07:05:00");
  EXPECT_FALSE(parse_local_time("2025-06-01T07:05:00Z"));
  EXPECT_EQ(date_text(2025y / June / 1), "2025-06-01");
}

}  // namespace
}  // namespace qp::sidecar
