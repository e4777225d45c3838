/*
 * Checks read_ics on two small files: the first covers folding, escapes, quoted parameters, a TZID
 * time with a duration, transparency, an organizer, a nested alarm and an all-day series with
 * exceptions; the second covers UTC, floating, unknown-zone and unreadable starts, and text
 * without a VCALENDAR.
 */
#include "store/ics_events.h"

#include <gtest/gtest.h>

#include "store/zone_time.h"

namespace qp::sidecar {
namespace {

using namespace std::chrono;

TEST(IcsEvents, FoldedLinesEscapesZonesAndNestedAlarmsAreReadAsTheFileMeansThem) {
  // The lowercase "begin:vcalendar" still counts, because BEGIN values are compared in upper case.
  const std::string text =
      "begin:vcalendar\r\n"
      "X-WR-CALNAME:Club\\, games\r\n"
      "BEGIN:VEVENT\r\n"
      "UID:a@x\r\n"
      "SUMMARY:Match against \r\n"
      " the league\\; final\r\n"
      "DESCRIPTION:Line one\\nLine two\r\n"
      "LOCATION;ALTREP=\"http://x/a:b;c\":Arena\r\n"
      "DTSTART;TZID=\"America/New_York\":20250310T190000\r\n"
      "DURATION:PT1H30M\r\n"
      "TRANSP:TRANSPARENT\r\n"
      "ORGANIZER;CN=Club:mailto:club@example.com\r\n"
      "BEGIN:VALARM\r\nDESCRIPTION:Reminder\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\n"
      "END:VEVENT\r\n"
      "BEGIN:VEVENT\r\nUID:b@x\r\nDTSTART;VALUE=DATE:20250314\r\nDTEND;VALUE=DATE:20250317\r\n"
      "RRULE:FREQ=DAILY\r\nEXDATE;VALUE=DATE:20250315,20250316\r\nEND:VEVENT\r\n"
      "END:VCALENDAR\r\n";
  auto file = read_ics(text, "Europe/Stockholm");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->name, "Club, games");
  ASSERT_EQ(file->events.size(), 2u);
  const auto& match = file->events[0];
  EXPECT_EQ(match.title, "Match against the league; final");
  // The alarm's own DESCRIPTION sits at depth one, so it leaves the event's notes alone.
  EXPECT_EQ(match.notes, "Line one\nLine two");
  // The ALTREP value's quoted ':' and ';' do not end the parameter list, so the value is just
  // Arena.
  EXPECT_EQ(match.location, "Arena");
  EXPECT_EQ(match.organizer, "club@example.com");
  EXPECT_FALSE(match.busy);
  EXPECT_EQ(match.zone, "America/New_York");
  EXPECT_EQ(utc_iso(match.start_ms), "2025-03-10T23:00:00.000Z");  // EDT from 9 March
  EXPECT_EQ(match.end_ms - match.start_ms, 90 * 60'000);

  const auto& trip = file->events[1];
  EXPECT_TRUE(trip.all_day);
  EXPECT_EQ(trip.first, year{2025} / March / 14);
  // DTEND;VALUE=DATE:20250317 is kept as the date after the last, so the event covers 14 to 16
  // March.
  EXPECT_EQ(trip.after, year{2025} / March / 17);
  EXPECT_EQ(trip.repeat_rule, "FREQ=DAILY");
  EXPECT_EQ(trip.exceptions, (std::vector<std::string>{"20250315", "20250316"}));
}

TEST(IcsEvents, TimesWithoutAZoneAndEventsWithoutAStart) {
  const std::string text =
      "BEGIN:VCALENDAR\n"
      "BEGIN:VEVENT\nUID:utc\nDTSTART:20250310T080000Z\nEND:VEVENT\n"
      "BEGIN:VEVENT\nUID:floating\nDTSTART:20250310T080000\nDTEND:20250310T070000\nEND:VEVENT\n"
      "BEGIN:VEVENT\nUID:unknown-zone\nDTSTART;TZID=Mars/Olympus:20250310T080000\nEND:VEVENT\n"
      "BEGIN:VEVENT\nUID:bad\nDTSTART:2025-03-10\nEND:VEVENT\n"
      "END:VCALENDAR\n";
  auto file = read_ics(text, "Europe/Stockholm");
  ASSERT_TRUE(file);
  ASSERT_EQ(file->events.size(), 3u);
  // "2025-03-10" fails the date reading, so that event is counted here instead of listed.
  EXPECT_EQ(file->unreadable, 1);
  EXPECT_EQ(utc_iso(file->events[0].start_ms), "2025-03-10T08:00:00.000Z");
  // Floating and unknown-zone times count in the host's zone; an end before
  // the start makes an event without length.
  EXPECT_EQ(utc_iso(file->events[1].start_ms), "2025-03-10T07:00:00.000Z");
  EXPECT_EQ(file->events[1].end_ms, file->events[1].start_ms);
  EXPECT_EQ(utc_iso(file->events[2].start_ms), "2025-03-10T07:00:00.000Z");
  // Without a VCALENDAR the text gives nullopt even though it holds an event.
  EXPECT_FALSE(read_ics("BEGIN:VEVENT\nEND:VEVENT\n", "UTC"));
}

}  // namespace
}  // namespace qp::sidecar
