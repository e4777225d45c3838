/*
 * Checks that the seeded demo store gives the calendar views every kind of event they draw, and
 * that the generated benchmark calendars are as large as promised. A fixture seeds a fresh store
 * at one fixed Monday and reads events the way the page does: only accounts whose calendar access
 * is "ready", over a window from a week before to two weeks after. The first test walks those
 * events once, setting a flag or filling a set for each property, and asserts on them afterwards.
 * The second test calls generate_events for both kinds and counts what lands in one week.
 */
#include "store/demo_calendar.h"

#include <gtest/gtest.h>

#include <set>

#include "store/calendar_events.h"
#include "store/demo_data.h"
#include "store/store.h"
#include "store/zone_time.h"
#include "testing/sidecar_process.h"

namespace qp::sidecar {
namespace {

using testing::TempDir;

constexpr int64_t kMondayMorning = 1'741'600'800'000;  // a Monday morning in March 2025
constexpr int64_t kDay = 86'400'000;

// Each test gets its own temporary directory and store, seeded with the full demo at
// kMondayMorning, so no test sees another's writes.
class DemoCalendars : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = std::make_unique<Store>(dir_.path() + "/mail.db");
    store_->run([](Database& db) { seed_demo_store(db, kMondayMorning); });
  }
  // The events of the week before now to two weeks after, as the page gets them.
  nlohmann::json around_now() {
    // Only accounts whose calendar access is "ready" are asked for, as the page does, so an
    // account whose calendar is not read contributes no events here.
    return store_->run([](Database& db) {
      std::vector<int64_t> ready;
      for (const auto& a : calendar_access(db)) {
        if (a.state == "ready") ready.push_back(a.account_id);
      }
      return events_in_range(db, kMondayMorning - 7 * kDay, kMondayMorning + 14 * kDay, ready).events;
    });
  }
  TempDir dir_;
  std::unique_ptr<Store> store_;
};

TEST_F(DemoCalendars, ShowEveryKindOfEventTheViewsDraw) {
  auto events = around_now();
  // Sets gather every distinct value seen; the bools below each become true once any event shows
  // that property, and stay true.
  std::set<std::string> responses, hosts, calendars, titles;
  bool overnight = false, multi_day = false, zero = false, all_day = false, long_all_day = false, free = false;
  bool href = false, no_href = false, icloud_series = false, theirs = false;
  for (const auto& e : events) {
    titles.insert(e["title"].get<std::string>());
    calendars.insert(e["calendar"].get<std::string>());
    responses.insert(e["response"].is_null() ? "null" : e["response"].get<std::string>());
    if (e["meetingUrl"].is_string()) {
      std::string url = e["meetingUrl"];
      hosts.insert(url.substr(8, url.find('/', 8) - 8));
    }
    free = free || e["busy"] == false;
    // An event counts as someone else's only if it is not organized by me and belongs to an
    // account id above zero.
    theirs = theirs || (e["organizedByMe"] == false && e["accountId"].get<int64_t>() > 0);
    if (e["accountId"] == 4) {
      (e.contains("href") ? href : no_href) = true;
      icloud_series = icloud_series || e["recurring"] == true;
    }
    if (e["allDay"] == true) {
      all_day = true;
      auto first = *parse_date_text(e["start"].get<std::string>());
      auto after = *parse_date_text(e["end"].get<std::string>());
      // All-day start and end are plain dates; more than one day between them marks a long all-day
      // event.
      long_all_day = long_all_day || (std::chrono::sys_days{after} - std::chrono::sys_days{first}).count() > 1;
      continue;
    }
    // Timed times always carry their offset.
    auto start = parse_iso_instant(e["start"].get<std::string>());
    auto end = parse_iso_instant(e["end"].get<std::string>());
    ASSERT_TRUE(start && end) << e["title"] << " " << e["start"] << " " << e["end"];
    // A zero-length event has the same start and end instant.
    zero = zero || *start == *end;
    // Overnight means shorter than a day while the first ten characters, the date part of the ISO
    // text, differ between start and end.
    overnight = overnight || (*end - *start < kDay && e["start"].get<std::string>().substr(0, 10) !=
                                                          e["end"].get<std::string>().substr(0, 10));
    multi_day = multi_day || *end - *start > kDay;
  }
  EXPECT_TRUE(overnight && multi_day && zero && all_day && long_all_day && free && theirs);
  EXPECT_TRUE(href && no_href && icloud_series);
  // A null response is stored as the string "null", so events with no response are required
  // alongside the four answers.
  EXPECT_EQ(responses, (std::set<std::string>{"accepted", "tentative", "declined", "needs-action", "null"}));
  for (const char* host : {"meet.google.com", "acme-outdoor.zoom.us", "teams.microsoft.com", "teams.live.com",
                           "acme.webex.com", "facetime.apple.com"}) {
    EXPECT_TRUE(hosts.count(host)) << host;
  }
  EXPECT_TRUE(calendars.count("Work: Projects"));
  EXPECT_TRUE(calendars.count("Stockholm culture"));
  // The IMAP account's calendar is not read.
  for (const auto& e : events) EXPECT_NE(e["accountId"], 2);
  // One meeting in two accounts' calendars, the same times written the same way.
  int copies = 0;
  std::string start;
  for (const auto& e : events) {
    // The same meeting copied into two accounts' calendars must appear exactly twice, with
    // identical start text, offset included.
    if (e["title"] != "Acme weekly sync") continue;
    ++copies;
    if (start.empty()) start = e["start"];
    EXPECT_EQ(e["start"], start);
  }
  EXPECT_EQ(copies, 2);
}

TEST_F(DemoCalendars, GeneratedStoresHoldAYearOrACrowdedWeek) {
  // The year kind puts events on every day of about a year, so more than 1500 are expected; the
  // crowded week reports exactly 2000.
  int64_t year = store_->run([](Database& db) { return generate_events(db, GeneratedEvents::year, kMondayMorning); });
  EXPECT_GT(year, 1500);
  int64_t week = store_->run([](Database& db) { return generate_events(db, GeneratedEvents::crowded_week, kMondayMorning); });
  EXPECT_EQ(week, 2000);
  int64_t in_week = store_->run([](Database& db) {
    // The range is three days before to seven after the Monday, over accounts 1, 3 and 4; the
    // crowded week alone gives 2000, and the seeded and year events in the same days push the
    // count above that.
    return events_in_range(db, kMondayMorning - 3 * kDay, kMondayMorning + 7 * kDay, {1, 3, 4}).events.size();
  });
  EXPECT_GT(in_week, 2000u);
}

}  // namespace
}  // namespace qp::sidecar
