/*
 * Tests subscribing to calendar links and importing calendar files through the method calls of the
 * mailbox fixture. A local plain-HTTP test server serves iCalendar text. The Subscriptions tests
 * subscribe, list, read a week of events, refresh on the fixture's clock and unsubscribe, and they
 * check each refusal message. The Import tests first add the demo calendar accounts, then import
 * files into account 1 and check the counts returned and the size limit.
 */
#include <gtest/gtest.h>

#include "methods/calendar_feeds.h"
#include "methods/mailbox_fixture.h"
#include "store/demo_calendar.h"
#include "store/zone_time.h"
#include "update/testdata/test_http_server.h"

namespace qp::sidecar {
namespace {

using update::testing::TestHttpServer;
using update::testing::TestResponse;
using namespace std::chrono_literals;

// 2025-03-10 is the fixture's day; these fall in the days after it.
const std::string kHolidays =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nX-WR-CALNAME:Swedish holidays\r\n"
    "BEGIN:VEVENT\r\nUID:h1@example.com\r\nDTSTART;VALUE=DATE:20250312\r\nSUMMARY:Name day\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:h2@example.com\r\nDTSTART;TZID=Europe/Stockholm:20250313T180000\r\n"
    "DURATION:PT2H\r\nSUMMARY:Concert\r\nEND:VEVENT\r\n"
    "END:VCALENDAR\r\n";

class Subscriptions : public testing::MailboxFixture {
 protected:
  Subscriptions() {
    // The feeds object must be in the context before any test calls calendar.subscribe. The short
    // time limits keep the never-answering server case to seconds. The byte cap is the same
    // constant the big-file case goes past.
    ctx_.feeds = std::make_shared<CalendarFeeds>(CalendarFeedLimits{2s, 3s, 2s, kCalendarFileMaxBytes});
  }

  // Sorting makes the comparisons independent of the order the events come back in.
  std::vector<std::string> titles(const nlohmann::json& events) {
    std::vector<std::string> out;
    for (const auto& e : events) out.push_back(e["title"]);
    std::sort(out.begin(), out.end());
    return out;
  }

  // Seven days from the fixture's day, 10 March, so the events on 12 and 13 March in kHolidays
  // both fall inside.
  nlohmann::json week() { return ok("calendar.events", {{"from", "2025-03-10T00:00:00Z"}, {"days", 7}})["events"]; }

  TestHttpServer server_{TestHttpServer::Options::plain_http()};
};

TEST_F(Subscriptions, ALinkIsReadIntoAReadOnlyCalendarShownBesideTheOwnUntilUnsubscribed) {
  server_.set("/holidays.ics", TestResponse::ok(kHolidays));
  std::string link = "  " + server_.url("/holidays.ics") + " ";
  auto id = ok("calendar.subscribe", {{"url", link}})["id"].get<std::string>();

  auto list = ok("calendar.subscriptions")["subscriptions"];
  ASSERT_EQ(list.size(), 1u);
  // The name comes from the file's X-WR-CALNAME line.
  EXPECT_EQ(list[0], (nlohmann::json{{"id", id}, {"name", "Swedish holidays"}, {"url", server_.url("/holidays.ics")}}));
  auto events = week();
  EXPECT_EQ(titles(events), (std::vector<std::string>{"Concert", "Name day"}));
  // Events from a subscription carry a negative account id, unlike the user's own accounts.
  for (const auto& e : events) EXPECT_LT(e["accountId"].get<int64_t>(), 0);
  // Subscribing to the same url a second time is refused as a duplicate.
  EXPECT_EQ(call("calendar.subscribe", {{"url", server_.url("/holidays.ics")}}).error(),
            "You're already subscribed to this calendar.");

  ok("calendar.unsubscribe", {{"id", id}});
  EXPECT_TRUE(ok("calendar.subscriptions")["subscriptions"].empty());
  EXPECT_TRUE(week().empty());
  // After unsubscribing, the id is gone, so unsubscribing again fails.
  EXPECT_EQ(call("calendar.unsubscribe", {{"id", id}}).error(), "No subscription has this id.");
  // A new subscription never takes an id an old one had.
  EXPECT_NE(ok("calendar.subscribe", {{"url", server_.url("/holidays.ics")}})["id"], id);
}

TEST_F(Subscriptions, ALinkThatGivesNoCalendarIsRefusedWithItsReasonAndNothingKept) {
  server_.set("/missing.ics", TestResponse::status_only(404));
  server_.set("/page.html", TestResponse::ok("<html><body>Holidays</body></html>"));
  // The body is the 17 bytes of "BEGIN:VCALENDAR\r\n" plus kCalendarFileMaxBytes bytes, so 17
  // bytes over the cap.
  server_.set("/big.ics", TestResponse::ok("BEGIN:VCALENDAR\r\n" + std::string(kCalendarFileMaxBytes, 'x')));
  server_.set("/silent.ics", TestResponse::never_answer());
  struct Case {
    std::string url;
    std::string error;
  };
  const Case cases[] = {
      {server_.url("/missing.ics"), "127.0.0.1 answered 404 Not Found."},
      {server_.url("/page.html"), "This link doesn't lead to a calendar."},
      {server_.url("/big.ics"), "The calendar is larger than 5 MB."},
      {server_.url("/silent.ics"), "127.0.0.1 didn't answer in time."},
      {"http://127.0.0.1:" + std::to_string(update::testing::closed_port()) + "/x.ics", "Couldn't reach 127.0.0.1."},
      {"ftp://example.com/cal.ics", "Quillpost reads calendars from webcal://, https:// and http:// links."},
      {"   ", "Paste the calendar's link."},
      {"not a link", "This is not a link: not a link"},
  };
  for (const auto& c : cases) {
    auto result = call("calendar.subscribe", {{"url", c.url}});
    ASSERT_FALSE(result.ok()) << c.url;
    EXPECT_EQ(result.error(), c.error) << c.url;
  }
  // No refused link leaves a subscription behind.
  EXPECT_TRUE(ok("calendar.subscriptions")["subscriptions"].empty());
}

TEST_F(Subscriptions, AWebcalLinkIsReadOverHttpsAndKeptAsWritten) {
  // The given link keeps its case and its fragment once trimmed. The link read swaps webcal for
  // https and drops the fragment, and only the host is lowercased.
  auto link = check_calendar_link(" webcal://Calendars.Example.com/h.ics#top ");
  ASSERT_TRUE(link.ok());
  EXPECT_EQ(link->given, "webcal://Calendars.Example.com/h.ics#top");
  EXPECT_EQ(link->read_url, "https://Calendars.Example.com/h.ics");
  EXPECT_EQ(link->host, "calendars.example.com");
}

TEST_F(Subscriptions, EachSubscriptionIsReadAgainHourlyAndAFailureKeepsTheEventsWithItsReason) {
  server_.set("/holidays.ics", TestResponse::ok(kHolidays));
  auto id = ok("calendar.subscribe", {{"url", server_.url("/holidays.ics")}})["id"].get<std::string>();
  std::string changed = kHolidays;
  // "Concert" is 7 characters, so the replacement changes only that title to "Opera".
  changed.replace(changed.find("Concert"), 7, "Opera");
  server_.set("/holidays.ics", TestResponse::ok(changed));

  // One millisecond short of an hour after subscribing, nothing is due, so the old titles stay.
  now_ = kNow + kHourMs - 1;
  EXPECT_EQ(refresh_due_subscriptions(ctx_), 0);
  EXPECT_EQ(titles(week()), (std::vector<std::string>{"Concert", "Name day"}));

  // At exactly one hour the subscription is due, and the changed file replaces the events.
  now_ = kNow + kHourMs;
  EXPECT_EQ(refresh_due_subscriptions(ctx_), 1);
  EXPECT_EQ(titles(week()), (std::vector<std::string>{"Name day", "Opera"}));

  server_.set("/holidays.ics", TestResponse::status_only(500));
  // A failed read still counts as one refresh. It keeps the last events and records the reason on
  // the subscription.
  now_ += kHourMs;
  EXPECT_EQ(refresh_due_subscriptions(ctx_), 1);
  EXPECT_EQ(titles(week()), (std::vector<std::string>{"Name day", "Opera"}));
  auto list = ok("calendar.subscriptions")["subscriptions"];
  EXPECT_EQ(list[0]["error"], "127.0.0.1 answered 500 Internal Server Error.");

  // A clock put back reads again rather than waiting for the old hour.
  server_.set("/holidays.ics", TestResponse::ok(kHolidays));
  // The clock is set back to kNow, earlier than the last read, so the subscription is read at once
  // and the error is cleared.
  now_ = kNow;
  EXPECT_EQ(refresh_due_subscriptions(ctx_), 1);
  EXPECT_FALSE(ok("calendar.subscriptions")["subscriptions"][0].contains("error"));
  EXPECT_EQ(titles(week()), (std::vector<std::string>{"Concert", "Name day"}));
}

// The demo calendar accounts are written in one transaction before each Import test, so account 1
// has a main calendar to import into.
class Import : public testing::MailboxFixture {
 protected:
  Import() {
    store_.run([](Database& db) {
      Transaction tx(db);
      add_demo_calendar_accounts(db, kNow);
      tx.commit();
    });
  }
};

// The file holds five events. Two are added (one@x and the series), one is kept "once" (count@x,
// first occurrence only) and two are skipped: the changed occurrence and the one with no DTSTART.
// The 14-day window shows "Standup" on both Mondays and no "Standup (moved)".
TEST_F(Import, AFileIsAddedToTheAccountsMainCalendarCountingWhatItCouldNotHoldAsItIs) {
  const std::string file =
      "BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:one@x\nDTSTART:20250311T090000Z\nDTEND:20250311T100000Z\n"
      "SUMMARY:Dentist\nEND:VEVENT\n"
      // A weekly series and one changed occurrence of it.
      "BEGIN:VEVENT\nUID:series@x\nDTSTART;TZID=Europe/Stockholm:20250310T080000\n"
      "DTEND;TZID=Europe/Stockholm:20250310T083000\nRRULE:FREQ=WEEKLY;BYDAY=MO\nSUMMARY:Standup\nEND:VEVENT\n"
      "BEGIN:VEVENT\nUID:series@x\nRECURRENCE-ID;TZID=Europe/Stockholm:20250317T080000\n"
      "DTSTART;TZID=Europe/Stockholm:20250317T090000\nSUMMARY:Standup (moved)\nEND:VEVENT\n"
      // A rule the calendar cannot repeat: its first occurrence only.
      "BEGIN:VEVENT\nUID:count@x\nDTSTART:20250312T120000Z\nRRULE:FREQ=DAILY;COUNT=3\nSUMMARY:Course\nEND:VEVENT\n"
      "BEGIN:VEVENT\nUID:nostart@x\nSUMMARY:Broken\nEND:VEVENT\n"
      "END:VCALENDAR\n";
  EXPECT_EQ(ok("calendar.import", {{"accountId", 1}, {"ics", file}}),
            (nlohmann::json{{"added", 2}, {"once", 1}, {"skipped", 2}}));
  auto events = ok("calendar.events", {{"from", "2025-03-10T00:00:00Z"}, {"days", 14}})["events"];
  // A multiset, because the weekly series gives "Standup" twice in 14 days.
  std::multiset<std::string> titles;
  for (const auto& e : events) {
    if (e["uid"] == "one@x" || e["uid"] == "series@x" || e["uid"] == "count@x") titles.insert(e["title"]);
  }
  EXPECT_EQ(titles, (std::multiset<std::string>{"Course", "Dentist", "Standup", "Standup"}));

  // The same file again: every uid is there already.
  EXPECT_EQ(ok("calendar.import", {{"accountId", 1}, {"ics", file}}),
            (nlohmann::json{{"added", 0}, {"once", 0}, {"skipped", 5}}));
}

TEST_F(Import, OnlyACalendarFileUpTo5MiBGoesIntoAReadyCalendar) {
  // The parts add up to 16 + (max − 30) + 15 = max + 1 bytes. The resize cuts the final newline,
  // so the file is exactly kCalendarFileMaxBytes long.
  std::string exact = "BEGIN:VCALENDAR\n" + std::string(kCalendarFileMaxBytes - 30, 'x') + "\nEND:VCALENDAR\n";
  exact.resize(kCalendarFileMaxBytes, '\n');
  auto fits = call("calendar.import", {{"accountId", 1}, {"ics", exact}});
  EXPECT_TRUE(fits.ok()) << fits.error();
  // One byte over the cap is refused.
  EXPECT_EQ(call("calendar.import", {{"accountId", 1}, {"ics", exact + "\n"}}).error(), "The file is larger than 5 MB.");
  EXPECT_EQ(call("calendar.import", {{"accountId", 1}, {"ics", "Subject: hello"}}).error(),
            "This is not a calendar (.ics) file.");
  // The IMAP account has no calendar; the subscribed one is not the user's.
  for (int account : {2, -1, 99}) {
    // Account 99 does not exist, and it gets the same message as the IMAP account and the
    // subscription.
    EXPECT_EQ(call("calendar.import", {{"accountId", account}, {"ics", "BEGIN:VCALENDAR\nEND:VCALENDAR\n"}}).error(),
              "This account's calendar can't take an import.")
        << account;
  }
}

}  // namespace
}  // namespace qp::sidecar
