/*
 * Tests for the sidecar's calendar.create, calendar.update, calendar.delete, calendar.remind and
 * calendar.respond methods. Each test writes events straight into the store or through a method,
 * then reads them back as the page would, through calendar.events over the week from kMonday. The
 * CalendarChanges fixture sets up the demo calendar accounts and gives helpers to insert event
 * rows, find one event in that week and turn a refusal into its message. Occurrences of a series
 * are addressed by the series id, an underscore and the occurrence's UTC start in compact form,
 * such as s_20250311T090000Z.
 */
#include <gtest/gtest.h>

#include "methods/mailbox_fixture.h"
#include "store/demo_calendar.h"
#include "store/zone_time.h"

namespace qp::sidecar {
namespace {

constexpr int64_t kChangesHour = 3'600'000;
// Monday 10 March 2025, 00:00 UTC.
constexpr const char* kMonday = "2025-03-10T00:00:00.000Z";

// One event row to insert through store(); the defaults give a one-hour event on Monday 09:00 to
// 10:00 UTC in account 1's primary calendar, organized by the user, with a server reference, no
// repeat rule, no people and no response.
struct Stored {
  int64_t account = 1;
  std::string calendar = "primary";
  std::string id;
  std::string start = "2025-03-10T09:00:00Z", end = "2025-03-10T10:00:00Z";
  bool mine = true;
  // When true the row's href is "/x/<id>.ics"; when false it is NULL, which several tests use to
  // mark an event the server does not know.
  bool href = true;
  // When set, store() also writes the zone "UTC" and a local start, so the series can be expanded.
  std::optional<std::string> rule{};
  std::string people = "[]";
  std::optional<std::string> response{};
};

class CalendarChanges : public testing::MailboxFixture {
 protected:
  // Adds the demo accounts as of kNow and a 'studio' calendar for account 2 in one transaction, so
  // tests on account 2 find a calendar row to store events in.
  CalendarChanges() {
    store_.run([](Database& db) {
      Transaction tx(db);
      add_demo_calendar_accounts(db, kNow);
      db.exec("INSERT INTO calendars (account_id, id, name) VALUES (2, 'studio', 'Studio')");
      tx.commit();
    });
  }

  // Inserts the row directly, bypassing calendar.create; uid becomes "<id>@test", the title "Event
  // <id>", and reminders are always '[10]'.
  void store(const Stored& e) {
    store_.run([&](Database& db) {
      auto s = db.prepare(
          "INSERT INTO events (account_id, id, calendar_id, href, uid, title, start_at, end_at, start_ms, end_ms,"
          " organizer, organized_by_me, people, response, repeat_rule, time_zone, local_start, reminders)"
          " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, '[10]')");
      // Only repeating rows get a zone and local start; for start "2025-03-10T09:00:00Z" the local
      // start is its first 19 characters, "2025-03-10T09:00:00".
      std::optional<std::string> zone, local;
      if (e.rule) {
        zone = "UTC";
        local = e.start.substr(0, 19);
      }
      // Both start and end are dereferenced after parse_iso_instant, so a Stored value must carry
      // parseable instants.
      s.bind_all(e.account, e.id, e.calendar, e.href ? std::optional<std::string>("/x/" + e.id + ".ics") : std::nullopt,
                 e.id + "@test", "Event " + e.id, e.start, e.end, *parse_iso_instant(e.start),
                 *parse_iso_instant(e.end), e.mine ? "me@example.com" : "ann@example.com", e.mine, e.people,
                 e.response, e.rule, zone, local);
      s.run();
    });
  }

  // Every read-back goes through calendar.events for the seven days from kMonday, so an event
  // outside 10 to 16 March counts as missing.
  nlohmann::json week() {
    return ok("calendar.events", {{"from", kMonday}, {"days", 7}})["events"];
  }

  // Matches on both id and account, because the same id may exist under different accounts;
  // returns nullopt when no event in the week matches.
  std::optional<nlohmann::json> event(const std::string& id, int64_t account = 1) {
    for (const auto& e : week()) {
      if (e["id"] == id && e["accountId"] == account) return e;
    }
    return std::nullopt;
  }

  // The calendarId is always "primary", whatever the account.
  static nlohmann::json key(int64_t account, const std::string& id) {
    return {{"accountId", account}, {"id", id}, {"calendarId", "primary"}};
  }

  // Gives "(accepted)" on success and the error text otherwise, so success and refusal can be
  // compared with one EXPECT_EQ.
  std::string error(const std::string& method, const nlohmann::json& params) {
    auto result = call(method, params);
    return result.ok() ? "(accepted)" : result.error();
  }

  // Fills a change with a timed title and range in Europe/Stockholm and an empty people list;
  // callers that need people set them afterwards.
  static nlohmann::json timed_change(nlohmann::json params, const std::string& title, const std::string& start,
                                     const std::string& end) {
    params["title"] = title;
    params["start"] = start;
    params["end"] = end;
    params["timeZone"] = "Europe/Stockholm";
    params["people"] = nlohmann::json::array();
    return params;
  }
};

TEST_F(CalendarChanges, ACreatedEventKeepsWhatThePageSent) {
  auto made = ok("calendar.create", {{"accountId", 1},
                                     {"title", "Planning"},
                                     {"start", "2025-03-11T08:00:00.000Z"},
                                     {"end", "2025-03-11T09:00:00.000Z"},
                                     {"timeZone", "Europe/Stockholm"},
                                     {"people", {"Ann@Example.com"}},
                                     {"location", "  Room 4 "},
                                     {"notes", "Bring the plan"},
                                     {"busy", false},
                                     {"meet", true}});
  // The id returned by calendar.create must be one the week listing shows under account 1, the
  // default account of event().
  auto e = event(made["id"]);
  ASSERT_TRUE(e);
  EXPECT_EQ((*e)["title"], "Planning");
  // Stored in the page's zone, so it reads back with that zone's offset.
  EXPECT_EQ((*e)["start"], "2025-03-11T09:00:00+01:00");
  // The location is sent with spaces on both sides, which are trimmed when stored.
  EXPECT_EQ((*e)["location"], "Room 4");
  EXPECT_EQ((*e)["notes"], "Bring the plan");
  EXPECT_EQ((*e)["busy"], false);
  EXPECT_EQ((*e)["organizedByMe"], true);
  // No reminders were sent, yet the event reads back with [10].
  EXPECT_EQ((*e)["reminders"], nlohmann::json({10}));
  // The address keeps its case as sent, and a new guest starts as needs-action.
  EXPECT_EQ((*e)["people"][0]["email"], "Ann@Example.com");
  EXPECT_EQ((*e)["people"][0]["response"], "needs-action");
  std::string link = (*e)["meetingUrl"];
  EXPECT_TRUE(link.starts_with("https://meet.google.com/")) << link;
  // Only the link's prefix and length are checked, as the meeting code differs from one create to
  // the next.
  EXPECT_EQ(link.size(), std::string("https://meet.google.com/abc-defg-hij").size());
  EXPECT_TRUE((*e).contains("href"));

  // The same request on the Outlook-like account: no Meet link, no reminder when asked for none.
  auto other = ok("calendar.create", {{"accountId", 3},
                                      {"title", "Planning"},
                                      {"start", "2025-03-11T08:00:00.000Z"},
                                      {"end", "2025-03-11T09:00:00.000Z"},
                                      {"timeZone", "Europe/Stockholm"},
                                      {"people", nlohmann::json::array()},
                                      {"reminders", nlohmann::json::array()},
                                      {"meet", true}});
  // Account 3 is read back through event() with its account, as the default of 1 would not match.
  auto o = event(other["id"], 3);
  ASSERT_TRUE(o);
  EXPECT_TRUE((*o)["meetingUrl"].is_null());
  // An empty reminders list is kept as empty rather than replaced by a default.
  EXPECT_EQ((*o)["reminders"], nlohmann::json::array());
}

TEST_F(CalendarChanges, ARepeatingAllDayAndARepeatingTimedEventAreStoredAsSeries) {
  ok("calendar.create", {{"accountId", 1},
                         {"title", "Standup"},
                         {"start", "2025-03-10T08:00:00.000Z"},
                         {"end", "2025-03-10T08:15:00.000Z"},
                         {"timeZone", "Europe/Stockholm"},
                         {"people", nlohmann::json::array()},
                         {"repeat", "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR"}});
  ok("calendar.create", {{"accountId", 4},
                         {"title", "Holiday"},
                         {"start", "2025-03-15"},
                         {"end", "2025-03-16"},
                         {"allDay", true},
                         {"timeZone", "Europe/Stockholm"},
                         {"people", nlohmann::json::array()},
                         {"repeat", "FREQ=DAILY"}});
  int standups = 0, holidays = 0;
  // A weekday rule over Monday to Sunday yields five standups, each at 08:00 UTC, which reads as
  // 09:00 in Stockholm.
  for (const auto& e : week()) {
    if (e["title"] == "Standup") {
      ++standups;
      EXPECT_TRUE(e["start"].get<std::string>().ends_with("T09:00:00+01:00"));
    }
    if (e["title"] == "Holiday") ++holidays;
    // This check covers every event the week returns, not only the two titles counted.
    EXPECT_EQ(e["recurring"], true);
  }
  EXPECT_EQ(standups, 5);
  // 15 and 16 March, and the 17th, which begins in some zone before the range ends (the 17th, 01:00 UTC).
  EXPECT_EQ(holidays, 3);
}

TEST_F(CalendarChanges, CreatingIsRefusedWithoutAReadyCalendarOrWithAnEndNotAfterTheStart) {
  nlohmann::json base = {{"accountId", 1},
                         {"title", "x"},
                         {"start", "2025-03-11T08:00:00.000Z"},
                         {"end", "2025-03-11T09:00:00.000Z"},
                         {"timeZone", "UTC"},
                         {"people", nlohmann::json::array()}};
  struct Case {
    nlohmann::json change;
    std::string error;
  } cases[] = {
      {{{"accountId", 2}}, "This account has no calendar to add events to."},
      {{{"accountId", -1}}, "This account has no calendar to add events to."},
      {{{"end", "2025-03-11T08:00:00.000Z"}}, "The event ends before it starts."},
      {{{"allDay", true}, {"start", "2025-03-11"}, {"end", "2025-03-11"}}, "The event ends before it starts."},
      {{{"accountId", 3}, {"reminders", {10, 30}}}, "This calendar keeps one reminder per event."},
      {{{"repeat", "FREQ=HOURLY"}}, "This repeat rule is not supported: FREQ=HOURLY"},
      {{{"people", {"not an address"}}}, "Not an email address: not an address"},
  };
  for (const auto& c : cases) {
    nlohmann::json params = base;
    // update() merges each case over the base, so a case changes only the keys it lists; an
    // all-day case replaces start and end with dates.
    params.update(c.change);
    EXPECT_EQ(error("calendar.create", params), c.error) << c.change.dump();
  }
  store_.run([](Database& db) {
    // With calendar access for account 3 marked 'needs-access', the account that earlier got past
    // the calendar check to the reminder check is now refused for having no calendar.
    db.exec("INSERT INTO calendar_access (account_id, state) VALUES (3, 'needs-access')");
  });
  base["accountId"] = 3;
  EXPECT_EQ(error("calendar.create", base), "This account has no calendar to add events to.");
}

TEST_F(CalendarChanges, AnUpdateChangesTheFieldsItCarriesAndKeepsTheOthers) {
  // Ann has already accepted; the update below sends her address in a different case to show the
  // match ignores case.
  store({.id = "e", .people = R"([{"name":"Ann","email":"ann@example.com","response":"accepted"}])"});
  store_.run([](Database& db) { db.exec("UPDATE events SET notes = 'Old notes', location = 'Room 1' WHERE id = 'e'"); });
  auto params = timed_change(key(1, "e"), "Renamed", "2025-03-12T13:00:00.000Z", "2025-03-14T15:00:00.000Z");
  params["people"] = {"ANN@example.com", "bo@example.com"};
  ok("calendar.update", params);
  auto e = event("e");
  ASSERT_TRUE(e);
  EXPECT_EQ((*e)["title"], "Renamed");
  // 13:00 UTC sent with a Stockholm zone reads back as 14:00+01:00.
  EXPECT_EQ((*e)["start"], "2025-03-12T14:00:00+01:00");
  EXPECT_EQ((*e)["end"], "2025-03-14T16:00:00+01:00");
  // No notes, busy or location sent: they stay.
  EXPECT_EQ((*e)["notes"], "Old notes");
  EXPECT_EQ((*e)["location"], "Room 1");
  EXPECT_EQ((*e)["busy"], true);
  // Who stays keeps their answer.
  EXPECT_EQ((*e)["people"][0]["response"], "accepted");
  EXPECT_EQ((*e)["people"][1]["response"], "needs-action");

  // Empty strings are sent, not left out, so the fields are cleared rather than kept; switching to
  // all day changes start and end to plain dates.
  params["location"] = "";
  params["notes"] = "";
  params["busy"] = false;
  params["allDay"] = true;
  params["start"] = "2025-03-12";
  params["end"] = "2025-03-15";
  ok("calendar.update", params);
  e = event("e");
  ASSERT_TRUE(e);
  EXPECT_EQ((*e)["allDay"], true);
  EXPECT_EQ((*e)["start"], "2025-03-12");
  EXPECT_EQ((*e)["end"], "2025-03-15");
  EXPECT_EQ((*e)["location"], "");
  EXPECT_EQ((*e)["notes"], "");
  EXPECT_EQ((*e)["busy"], false);
}

TEST_F(CalendarChanges, ChangingOrDeletingOneOccurrenceLeavesTheRestOfTheSeries) {
  // A daily series from Monday 09:00 UTC gives seven occurrences in the week, each with an id like
  // s_20250311T090000Z.
  store({.id = "s", .start = "2025-03-10T09:00:00Z", .end = "2025-03-10T10:00:00Z", .rule = "FREQ=DAILY"});
  ASSERT_TRUE(event("s_20250311T090000Z"));
  ok("calendar.update", timed_change(key(1, "s_20250311T090000Z"), "Moved", "2025-03-11T13:00:00.000Z",
                                     "2025-03-11T14:00:00.000Z"));
  ok("calendar.delete", key(1, "s_20250312T090000Z"));
  std::map<std::string, std::string> by_id;
  for (const auto& e : week()) by_id[e["id"]] = e["title"];
  // Seven daily occurrences less the deleted one; the moved one keeps its id in the map.
  EXPECT_EQ(by_id.size(), 6u);  // seven days less the deleted one
  EXPECT_EQ(by_id["s_20250311T090000Z"], "Moved");
  EXPECT_EQ(by_id["s_20250310T090000Z"], "Event s");
  EXPECT_EQ(by_id.count("s_20250312T090000Z"), 0u);
  // The moved occurrence reads in Stockholm time and still counts as part of the series.
  EXPECT_EQ(event("s_20250311T090000Z").value()["start"], "2025-03-11T14:00:00+01:00");
  EXPECT_EQ(event("s_20250311T090000Z").value()["recurring"], true);

  // The changed occurrence changes again as itself, and goes on its own.
  ok("calendar.update", timed_change(key(1, "s_20250311T090000Z"), "Moved again", "2025-03-11T15:00:00.000Z",
                                     "2025-03-11T16:00:00.000Z"));
  EXPECT_EQ(event("s_20250311T090000Z").value()["title"], "Moved again");
  ok("calendar.delete", key(1, "s_20250311T090000Z"));
  // Deleting the changed occurrence too leaves five of the seven.
  EXPECT_EQ(week().size(), 5u);
  // An occurrence the series does not have is no event.
  EXPECT_EQ(error("calendar.delete", key(1, "s_20250311T100000Z")), "This event no longer exists.");
  // 10:00 UTC is not a start time the daily rule produces, so no occurrence has that id; the bare
  // series id is refused by delete as well.
  EXPECT_EQ(error("calendar.delete", key(1, "s")), "This event no longer exists.");
}

TEST_F(CalendarChanges, UpdateAndDeleteAreRefusedWhereTheUserMayNotChangeTheEvent) {
  // Each row is one case below: another organizer, an account that cannot change events, a
  // subscribed calendar, a repeating iCloud series and an id never stored.
  store({.id = "theirs", .mine = false, .response = "accepted"});
  store({.account = 2, .calendar = "studio", .id = "imap"});
  store({.account = -1, .calendar = "stockholm-culture", .id = "sub"});
  store({.account = 4, .calendar = "home", .id = "series", .rule = "FREQ=DAILY"});
  store({.account = 4, .calendar = "home", .id = "single", .href = false});
  struct Case {
    int64_t account;
    std::string id;
    std::string error;
  } cases[] = {
      {1, "theirs", "Only the organizer can change this event."},
      {2, "imap", "Events of this account cannot be changed here."},
      {-1, "sub", "Events of subscribed calendars cannot be changed."},
      {4, "series_20250311T090000Z", "Change repeating iCloud events in Calendar on your Mac or phone."},
      {1, "gone", "This event no longer exists."},
  };
  // Update and delete must refuse with the same message for each case.
  for (const auto& c : cases) {
    EXPECT_EQ(error("calendar.update", timed_change(key(c.account, c.id), "x", "2025-03-10T09:00:00Z",
                                                    "2025-03-10T10:00:00Z")),
              c.error)
        << c.id;
    EXPECT_EQ(error("calendar.delete", key(c.account, c.id)), c.error) << c.id;
  }
  // A single iCloud event, even without a server reference, may change.
  ok("calendar.update", timed_change(key(4, "single"), "Fine", "2025-03-10T09:00:00Z", "2025-03-10T10:00:00Z"));
}

TEST_F(CalendarChanges, RemindersAreSetWhereTheProviderKeepsThem) {
  store({.id = "g"});
  store({.account = 3, .calendar = "calendar", .id = "o", .mine = false});
  store({.account = 4, .calendar = "home", .id = "no-href", .href = false});
  store({.account = 2, .calendar = "studio", .id = "imap"});
  store({.account = -1, .calendar = "stockholm-culture", .id = "sub"});
  store({.id = "daily", .rule = "FREQ=DAILY"});

  auto remind = [&](int64_t account, const std::string& id, nlohmann::json list) {
    auto params = key(account, id);
    params["reminders"] = std::move(list);
    return error("calendar.remind", params);
  };
  // Duplicates are dropped and the list comes back largest first: {5, 1440, 5} is stored as {1440,
  // 5}.
  EXPECT_EQ(remind(1, "g", {5, 1440, 5}), "(accepted)");
  EXPECT_EQ(event("g").value()["reminders"], nlohmann::json({1440, 5}));
  // Reminders are allowed on an event the user does not organize, but account 3 keeps at most one.
  EXPECT_EQ(remind(3, "o", {30}), "(accepted)");  // someone else's event: the reminders are the user's own
  EXPECT_EQ(remind(3, "o", {30, 10}), "This calendar keeps one reminder per event.");
  // An empty list clears the reminders instead of falling back to [10].
  EXPECT_EQ(remind(1, "g", nlohmann::json::array()), "(accepted)");
  EXPECT_EQ(event("g").value()["reminders"], nlohmann::json::array());
  // Unlike updates, the href-less account 4 event is refused here, together with the account 2 and
  // subscribed-calendar events.
  for (auto [account, id] : {std::pair<int64_t, std::string>{4, "no-href"}, {2, "imap"}, {-1, "sub"}}) {
    EXPECT_EQ(remind(account, id, {10}), "Reminders of this event cannot be set here.") << id;
  }
  // An occurrence's reminders are the series'.
  EXPECT_EQ(remind(1, "daily_20250312T090000Z", {60}), "(accepted)");
  EXPECT_EQ(event("daily_20250314T090000Z").value()["reminders"], nlohmann::json({60}));
}

TEST_F(CalendarChanges, AnAnswerIsRecordedOnEveryCopyAndRefusedOnTheUsersOwnEvents) {
  const std::string people =
      R"([{"name":"Ann","email":"ann@example.com","response":"accepted"},)"
      R"({"name":"Maya","email":"maya.lindqvist@gmail.com","response":"needs-action"}])";
  // An invitation from someone else, repeating daily, where the user has not yet answered.
  store({.id = "weekly", .mine = false, .rule = "FREQ=DAILY", .people = people,
         .response = "needs-action"});
  auto params = key(1, "weekly_20250312T090000Z");
  params["response"] = "tentative";
  // A note with spaces around it is sent along with the answer; only the answer is checked.
  params["note"] = "  Maybe late  ";
  ok("calendar.respond", params);
  // Answering one occurrence updates the whole series, so both the 10th and the 12th show
  // tentative, on the event and on the second guest.
  for (const auto& id : {"weekly_20250310T090000Z", "weekly_20250312T090000Z"}) {
    auto e = event(id);
    ASSERT_TRUE(e) << id;
    EXPECT_EQ((*e)["response"], "tentative");
    EXPECT_EQ((*e)["people"][1]["response"], "tentative");
  }
  store({.id = "mine"});
  params = key(1, "mine");
  params["response"] = "accepted";
  // The user organizes this event, so there is no invitation to answer.
  EXPECT_EQ(error("calendar.respond", params), "You organize this event; there is nothing to answer.");
  params = key(1, "weekly_20250312T090000Z");
  params["response"] = "maybe";
  // Only accepted, tentative and declined are valid answers; any other value is rejected before
  // the event is looked up.
  EXPECT_EQ(error("calendar.respond", params), "invalid params: response must be accepted, tentative or declined");
}

}  // namespace
}  // namespace qp::sidecar
