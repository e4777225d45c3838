/*
 * Tests reading events with calendar.events and calendar.cached, regaining access with
 * calendar.connect, the invitation scan and answering invitations with invite.respond. The
 * Calendar fixture adds the demo accounts plus a calendar for the IMAP account. Its add_event
 * writes rows straight into the events table, including the millisecond bounds the range queries
 * use. CalendarConsent adds a sign-in object so connecting can wait on a consent answer.
 * Invitations adds mail threads that carry an invitation, plus a calendar copy of it sharing the
 * same uid.
 */
#include <gtest/gtest.h>

#include <future>
#include <set>
#include <thread>

#include "accounts/sign_ins.h"
#include "methods/mailbox_fixture.h"
#include "store/demo_calendar.h"
#include "store/zone_time.h"

namespace qp::sidecar {
namespace {

using namespace std::chrono;

// One hour in milliseconds, the unit of kNow and of the stored start_ms and end_ms.
constexpr int64_t kHour = 3'600'000;

// A row for add_event, filled with designated initializers. By default it goes to account 1's
// "primary" calendar.
struct EventRow {
  int64_t account = 1;
  std::string calendar = "primary";
  std::string id{};
  std::string title{};
  std::string start{}, end{};  // timed: with an offset; all-day: dates
  bool all_day = false;
  // Left empty, these are bound as SQL NULL: no repeat rule, zone or local start.
  std::optional<std::string> rule{}, zone{}, local_start{};
  std::optional<std::string> response{};
  std::string uid{};
  // The attendees as JSON text, an empty array by default.
  std::string people = "[]";
};

class Calendar : public testing::MailboxFixture {
 protected:
  Calendar() {
    store_.run([](Database& db) {
      Transaction tx(db);
      add_demo_calendar_accounts(db, kNow);
      // The IMAP account keeps a calendar of its own, which is never read.
      db.exec("INSERT INTO calendars (account_id, id, name) VALUES (2, 'studio', 'Studio')");
      tx.commit();
    });
  }

  void add_event(const EventRow& e) {
    int64_t start_ms, end_ms;
    if (e.all_day) {
      // An all-day event's millisecond span is widened by 14 hours on each side of UTC midnight,
      // so it overlaps its day at any offset from UTC−12 to UTC+14. For 3 to 4 March, start_ms is
      // 2 March 10:00Z and end_ms is 4 March 14:00Z.
      start_ms = utc_midnight(*parse_date_text(e.start)) - 14 * kHour;
      end_ms = utc_midnight(*parse_date_text(e.end)) + 14 * kHour;
    } else {
      // A timed event's strings carry an offset, and these give the instants stored for range
      // lookups.
      start_ms = *parse_iso_instant(e.start);
      end_ms = *parse_iso_instant(e.end);
    }
    store_.run([&](Database& db) {
      auto stmt = db.prepare(
          "INSERT INTO events (account_id, id, calendar_id, uid, title, start_at, end_at, all_day, start_ms, end_ms,"
          " response, people, repeat_rule, time_zone, local_start)"
          " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)");
      // The values bind in the order of ?1 to ?15 in the statement above.
      stmt.bind_all(e.account, e.id, e.calendar, e.uid.empty() ? e.id + "@test" : e.uid, e.title, e.start, e.end,
                    e.all_day, start_ms, end_ms, e.response, e.people, e.rule, e.zone, e.local_start);
      stmt.run();
    });
  }

  nlohmann::json events(const std::string& from, int64_t days) {
    return ok("calendar.events", {{"from", from}, {"days", days}})["events"];
  }

  // Keeps the order the events came back in, so tests comparing these lists also check that order.
  static std::vector<std::string> field(const nlohmann::json& events, const char* name) {
    std::vector<std::string> out;
    for (const auto& e : events) out.push_back(e[name]);
    return out;
  }
};

TEST_F(Calendar, AWeeklySeriesKeepsItsWallClockTimeAcrossClockChangesInItsOwnZone) {
  // Stockholm leaves summer time on 26 October 2025, New York on 2 November.
  add_event({.id = "sto", .title = "Stockholm", .start = "2025-10-20T09:00:00+02:00", .end = "2025-10-20T10:00:00+02:00",
             .rule = "FREQ=WEEKLY;BYDAY=MO", .zone = "Europe/Stockholm", .local_start = "2025-10-20T09:00:00"});
  // 21:00 on a Monday in New York is already Tuesday in UTC: BYDAY is the local weekday.
  add_event({.account = 3, .calendar = "calendar", .id = "nyc", .title = "New York",
             .start = "2025-10-27T21:00:00-04:00", .end = "2025-10-27T21:30:00-04:00", .rule = "FREQ=WEEKLY;BYDAY=MO",
             .zone = "America/New_York", .local_start = "2025-10-27T21:00:00"});
  // From 19 October 22:00Z, 21 days plus the extra hour reach 9 November 23:00Z. Stockholm's 10
  // November occurrence, at 08:00Z, falls outside. New York has two occurrences because its series
  // starts on 27 October.
  auto found = events("2025-10-19T22:00:00.000Z", 21);
  std::vector<std::string> sto, nyc;
  // Every event here is one of the two series, so anything not titled Stockholm belongs to New
  // York.
  for (const auto& e : found) (e["title"] == "Stockholm" ? sto : nyc).push_back(e["start"]);
  EXPECT_EQ(sto, (std::vector<std::string>{"2025-10-20T09:00:00+02:00", "2025-10-27T09:00:00+01:00",
                                           "2025-11-03T09:00:00+01:00"}));
  EXPECT_EQ(nyc, (std::vector<std::string>{"2025-10-27T21:00:00-04:00", "2025-11-03T21:00:00-05:00"}));

  // Each occurrence has its own id; the uid and the series flag are shared.
  std::set<std::string> ids;
  for (const auto& e : found) {
    ids.insert(e["id"].get<std::string>());
    EXPECT_EQ(e["recurring"], true);
    EXPECT_EQ(e["uid"], e["title"] == "Stockholm" ? "sto@test" : "nyc@test");
  }
  // Equal sizes mean no two occurrences share an id.
  EXPECT_EQ(ids.size(), found.size());
  // An occurrence id is the event id plus its UTC start: 09:00+01:00 on 27 October is 08:00Z.
  EXPECT_TRUE(ids.count("sto_20251027T080000Z"));
  // 21:00−05:00 on Monday 3 November is 02:00Z on Tuesday 4 November, so the id carries the next
  // UTC day.
  EXPECT_TRUE(ids.count("nyc_20251104T020000Z"));
  // The end follows the occurrence, with the offset of its own instant.
  EXPECT_EQ(found[1]["end"], "2025-10-27T10:00:00+01:00");
}

// The yearly rule from 2023 gives 5 March 2025 inside the three days. An all-day occurrence id
// carries only the date. A range in June holds no occurrence.
TEST_F(Calendar, AnAllDaySeriesFallsOnItsDates) {
  add_event({.id = "bday", .title = "Birthday", .start = "2023-03-05", .end = "2023-03-06", .all_day = true,
             .rule = "FREQ=YEARLY;BYMONTH=3;BYMONTHDAY=5", .local_start = "2023-03-05"});
  auto found = events("2025-03-04T23:00:00.000Z", 3);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]["start"], "2025-03-05");
  EXPECT_EQ(found[0]["end"], "2025-03-06");
  EXPECT_EQ(found[0]["id"], "bday_20250305");
  EXPECT_TRUE(events("2025-06-01T00:00:00.000Z", 30).empty());
}

TEST_F(Calendar, TheRangeIsFromAndDaysOfTwentyFourHoursAndOneMore) {
  // With days 1 the range runs 25 hours, from 2 March 23:00Z to 4 March 00:00Z.
  const std::string from = "2025-03-02T23:00:00.000Z";  // midnight of 3 March, one hour east of UTC
  add_event({.id = "at-start", .title = "Zero length at the start", .start = "2025-03-03T00:00:00+01:00",
             .end = "2025-03-03T00:00:00+01:00"});
  add_event({.id = "ends-at-start", .title = "Ends at the start", .start = "2025-03-02T23:00:00+01:00",
             .end = "2025-03-03T00:00:00+01:00"});
  add_event({.id = "late", .title = "In the extra hour", .start = "2025-03-04T00:30:00+01:00",
             .end = "2025-03-04T00:45:00+01:00"});
  add_event({.id = "after", .title = "After the range", .start = "2025-03-04T01:00:00+01:00",
             .end = "2025-03-04T02:00:00+01:00"});
  // The zero-length event at the start is in, and the event that ends exactly at the start is out.
  // "late" starts at 23:30Z, within the extra hour. "after" starts at 00:00Z, exactly at the range
  // end, so it is out.
  EXPECT_EQ(field(events(from, 1), "id"), (std::vector<std::string>{"at-start", "late"}));
  // Stored times go out as they are, with their offset.
  EXPECT_EQ(events(from, 1)[0]["start"], "2025-03-03T00:00:00+01:00");
}

TEST_F(Calendar, AllDayEventsAreFoundForADayInAnyZone) {
  // Stored with start_ms at 2 March 10:00Z and end_ms at 4 March 14:00Z (see add_event).
  add_event({.id = "day", .title = "All day", .start = "2025-03-03", .end = "2025-03-04", .all_day = true});
  // Midnight of 3 March at UTC+14, at UTC-12, and a day that does not touch it anywhere.
  EXPECT_EQ(events("2025-03-02T10:00:00.000Z", 1).size(), 1u);
  // Midnight at UTC−12 is 12:00Z, still before the 14:00Z end. From 5 March 00:00Z, the whole day
  // lies after that end.
  EXPECT_EQ(events("2025-03-03T12:00:00.000Z", 1).size(), 1u);
  EXPECT_TRUE(events("2025-03-05T00:00:00.000Z", 1).empty());
}

// Events are read only for ready accounts: Gmail (account 1) is read. The IMAP account's studio
// calendar and the Outlook account, once set to needs-access, are not. The subscribed calendar
// (account −1) is read too.
TEST_F(Calendar, OnlyReadyAccountsAndSubscribedCalendarsAreRead) {
  add_event({.id = "g", .title = "Gmail", .start = "2025-03-03T09:00:00Z", .end = "2025-03-03T10:00:00Z"});
  add_event({.account = 2, .calendar = "studio", .id = "i", .title = "IMAP", .start = "2025-03-03T09:00:00Z",
             .end = "2025-03-03T10:00:00Z"});
  add_event({.account = 3, .calendar = "calendar", .id = "o", .title = "Outlook", .start = "2025-03-03T09:00:00Z",
             .end = "2025-03-03T10:00:00Z"});
  add_event({.account = -1, .calendar = "stockholm-culture", .id = "s", .title = "Subscribed",
             .start = "2025-03-03T11:00:00Z", .end = "2025-03-03T12:00:00Z"});
  store_.run([](Database& db) {
    // A calendar_access row for account 3 with a needs-access state and a reason.
    db.exec("INSERT INTO calendar_access (account_id, state, error) VALUES (3, 'needs-access', 'Access was withdrawn.')");
  });
  auto result = ok("calendar.events", {{"from", "2025-03-03T00:00:00.000Z"}, {"days", 1}});
  EXPECT_EQ(field(result["events"], "id"), (std::vector<std::string>{"g", "s"}));
  // For a Gmail event the calendar field is the account's address.
  EXPECT_EQ(result["events"][0]["calendar"], "maya.lindqvist@gmail.com");
  EXPECT_EQ(result["events"][1]["accountId"], -1);
  const auto& accounts = result["accounts"];
  // Every one of the four accounts is listed with its own state, including those whose events were
  // left out. Only the ready one carries an event count.
  ASSERT_EQ(accounts.size(), 4u);
  EXPECT_EQ(accounts[0], (nlohmann::json{{"accountId", 1}, {"provider", "gmail"}, {"state", "ready"}, {"events", 1}}));
  EXPECT_EQ(accounts[1]["state"], "unsupported");
  EXPECT_EQ(accounts[2]["state"], "needs-access");
  EXPECT_EQ(accounts[2]["error"], "Access was withdrawn.");
  EXPECT_EQ(accounts[3]["provider"], "icloud");
  // What the engine holds answers the same way.
  EXPECT_EQ(ok("calendar.cached", {{"from", "2025-03-03T00:00:00.000Z"}, {"days", 1}}), result);
}

// The provider asks on its consent page, answered here as the page would.
class CalendarConsent : public Calendar {
 protected:
  // The opener does nothing and returns an empty Status. calendar.connect can then wait for the
  // consent answer that dev.consent gives.
  CalendarConsent() {
    SignInOptions o;
    o.opener = [](const std::string&) { return Status(); };
    ctx_.sign_ins = std::make_shared<SignIns>(o);
  }

  // The method runs asynchronously, so the future is returned before it finishes and the test can
  // answer the consent meanwhile. The shared promise lives in the callback.
  std::future<MethodResult> connect(int64_t account) {
    auto promise = std::make_shared<std::promise<MethodResult>>();
    method_table().call_async(ctx_, "calendar.connect", {{"accountId", account}},
                              [promise](MethodResult r) { promise->set_value(std::move(r)); });
    return promise->get_future();
  }

  // Tries dev.consent every 10 ms, up to 500 times (about 5 seconds), until calendar.connect has a
  // consent page waiting. It fails the test if none ever does.
  void answer(bool allow, const char* provider) {
    for (int i = 0; i < 500; ++i) {
      if (call("dev.consent", {{"allow", allow}, {"provider", provider}}).ok()) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    FAIL() << "no consent page waited";
  }

  // Account 3 is the third entry in the accounts list, as the previous test shows.
  nlohmann::json outlook() { return ok("calendar.events", {{"days", 7}})["accounts"][2]; }
};

TEST_F(CalendarConsent, ConnectingAsksTheProviderAndOnlyAnAllowanceGivesAccessBack) {
  // Puts account 3 into needs-access, with the reason stored beside it.
  ok("dev.setRights", {{"accountId", 3}, {"calendar", "needs-access"}});
  store_.run([](Database& db) { db.exec("UPDATE calendar_access SET error = 'Access was withdrawn.' WHERE account_id = 3"); });
  EXPECT_EQ(outlook()["state"], "needs-access");

  auto denied = connect(3);
  answer(false, "microsoft");
  // A ten-second bound, so a connect that never settles fails the test instead of hanging it.
  ASSERT_EQ(denied.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  auto refusal = denied.get();
  ASSERT_FALSE(refusal.ok());
  EXPECT_EQ(refusal.error(), "Microsoft calendar access was not allowed.");
  // A refusal leaves the account as it was.
  EXPECT_EQ(outlook()["state"], "needs-access");

  auto allowed = connect(3);
  answer(true, "microsoft");
  ASSERT_EQ(allowed.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  auto granted = allowed.get();
  ASSERT_TRUE(granted.ok());
  EXPECT_EQ(*granted, (nlohmann::json{{"ok", true}}));
  auto after = outlook();
  // Allowing access makes the account ready and removes the stored reason.
  EXPECT_EQ(after["state"], "ready");
  EXPECT_FALSE(after.contains("error"));
  // Asking again for an account that already has access asks nobody.
  EXPECT_EQ(ok("calendar.connect", {{"accountId", 3}}), (nlohmann::json{{"ok", true}}));

  struct Case {
    nlohmann::json params;
    const char* error;
  };
  const Case cases[] = {
      {{{"accountId", 2}}, "Quillpost reads calendars from Gmail, iCloud and Outlook accounts."},
      {{{"accountId", 99}}, "no account with that id"},
      {nlohmann::json::object(), "invalid params: accountId must be an integer"},
      {{{"accountId", "3"}}, "invalid params: accountId must be an integer"},
  };
  for (const auto& c : cases) {
    auto result = call("calendar.connect", c.params);
    ASSERT_FALSE(result.ok()) << c.params.dump();
    EXPECT_EQ(result.error(), c.error) << c.params.dump();
  }
  // dev.setRights does not accept "unsupported" as a calendar state.
  auto bad = call("dev.setRights", {{"accountId", 3}, {"calendar", "unsupported"}});
  ASSERT_FALSE(bad.ok());
}

TEST_F(Calendar, ParamsAreChecked) {
  struct Case {
    nlohmann::json params;
    const char* error;
  };
  // days is required, must be an integer from 1 to 400, and from must carry a zone.
  const Case cases[] = {
      {{{"from", "2025-03-03T00:00:00.000Z"}}, "invalid params: days must be an integer"},
      {{{"days", 0}}, "invalid params: days must be between 1 and 400"},
      {{{"days", 401}}, "invalid params: days must be between 1 and 400"},
      {{{"days", 1.5}}, "invalid params: days must be an integer"},
      {{{"from", "2025-03-03T00:00:00"}, {"days", 1}}, "invalid params: from must be an ISO 8601 date-time with a zone"},
      {{{"from", 5}, {"days", 1}}, "invalid params: from must be an ISO 8601 date-time with a zone"},
  };
  for (const auto& c : cases) {
    auto result = call("calendar.events", c.params);
    ASSERT_FALSE(result.ok()) << c.params.dump();
    EXPECT_EQ(result.error(), c.error) << c.params.dump();
  }
}

// Without from, the range covers the coming days: "soon" (two hours ahead) is in. "past" (ended
// two hours ago) and "far" (eight days ahead, beyond seven days) are out.
TEST_F(Calendar, WithoutFromTheRangeIsTheNextDays) {
  add_event({.id = "soon", .title = "Soon", .start = utc_iso(kNow + 2 * kHour), .end = utc_iso(kNow + 3 * kHour)});
  add_event({.id = "past", .title = "Past", .start = utc_iso(kNow - 3 * kHour), .end = utc_iso(kNow - 2 * kHour)});
  add_event({.id = "far", .title = "Far", .start = utc_iso(kNow + 8 * 24 * kHour), .end = utc_iso(kNow + 8 * 24 * kHour + kHour)});
  EXPECT_EQ(field(ok("calendar.events", {{"days", 7}})["events"], "id"), std::vector<std::string>{"soon"});
}

class Invitations : public Calendar {
 protected:
  void SetUp() override {
    add_thread("t1", "m1", false);
    add_thread("t2", "m2", std::nullopt);
    add_thread("t3", "m3", true);
    add_event({.id = "copy", .title = "Planning", .start = "2025-03-11T10:00:00+01:00",
               .end = "2025-03-11T11:00:00+01:00", .response = "needs-action", .uid = "plan@example.com",
               .people = R"([{"name":"Ann","email":"ann@example.com","response":"accepted"},)"
                         R"({"name":"Maya","email":"Maya.Lindqvist@gmail.com","response":"needs-action"}])"});
  }

  // A thread of account 1 whose one message carries an invitation unless `organized_by_me` is empty.
  void add_thread(const std::string& thread, const std::string& message, std::optional<bool> organized_by_me) {
    NewThread t;
    t.id = thread;
    t.account_id = 1;
    t.label_ids = {"INBOX"};
    NewMessage m;
    m.id = message;
    m.subject = "Invitation: Planning";
    m.from = {"Ann", "ann@example.com"};
    m.date_ms = kNow;
    // An invitation is attached only when organized_by_me has a value. With nullopt the message is
    // plain mail.
    if (organized_by_me) {
      NewInvitation inv;
      inv.uid = "plan@example.com";
      inv.title = "Planning";
      inv.start = "2025-03-11T10:00:00+01:00";
      inv.end = "2025-03-11T11:00:00+01:00";
      inv.organized_by_me = *organized_by_me;
      inv.my_response = "needs-action";
      inv.attendees = nlohmann::json::array({{{"name", "Maya"}, {"email", "maya.lindqvist@gmail.com"}, {"response", "needs-action"}}});
      m.invitation = inv;
    }
    t.messages.push_back(std::move(m));
    store_.run([&](Database& db) { MailWriter(db).add_thread(t); });
  }

  // Returns the first column of the first row, or the text "NULL" when there is no row or the
  // value is null. Tests can then compare absence as a string.
  std::string text(const std::string& sql) {
    return store_.run([&](Database& db) {
      auto stmt = db.prepare(sql);
      return stmt.step() && !stmt.is_null(0) ? stmt.text(0) : std::string("NULL");
    });
  }
};

TEST_F(Invitations, AnAnswerIsRecordedOnTheInvitationAndOnTheCalendarCopy) {
  ok("invite.respond", {{"threadId", "t1"}, {"messageId", "m1"}, {"response", "tentative"}, {"note", "  Running late  "}});
  EXPECT_EQ(text("SELECT my_response FROM invitations WHERE message_id = 'm1'"), "tentative");
  EXPECT_EQ(text("SELECT answer_note FROM invitations WHERE message_id = 'm1'"), "Running late");
  EXPECT_NE(text("SELECT attendees FROM invitations WHERE message_id = 'm1'").find("\"response\":\"tentative\""),
            std::string::npos);
  // From 10 March 23:00Z, the one day covers 11 March at UTC+1, where the copy sits at 10:00.
  auto copy = events("2025-03-10T23:00:00.000Z", 1)[0];
  EXPECT_EQ(copy["response"], "tentative");
  EXPECT_EQ(copy["people"][0]["response"], "accepted");
  // Maya's entry in the copy is updated even though its address differs in case from the
  // invitation's. Ann's answer stays as it was.
  EXPECT_EQ(copy["people"][1]["response"], "tentative");
  // The thread shows the answer when it is read again.
  auto messages = ok("thread.get", {{"threadId", "t1"}});
  EXPECT_EQ(messages[0]["invite"]["myResponse"], "tentative");
}

TEST_F(Invitations, OnlyThatThreadsInvitationThatAsksForAnAnswerIsAnswered) {
  struct Case {
    const char* thread;
    const char* message;
    const char* response;
    const char* error;
  };
  const Case cases[] = {
      {"t2", "m1", "accepted", "This message has no invitation to answer."},  // another thread's message
      {"t2", "m2", "accepted", "This message has no invitation to answer."},
      {"t1", "nope", "accepted", "This message has no invitation to answer."},
      {"t3", "m3", "accepted", "This invitation does not ask for an answer."},  // organized by the user
      {"t1", "m1", "maybe", "invalid params: response must be accepted, tentative or declined"},
  };
  for (const auto& c : cases) {
    auto result = call("invite.respond", {{"threadId", c.thread}, {"messageId", c.message}, {"response", c.response}});
    ASSERT_FALSE(result.ok()) << c.thread << " " << c.message;
    EXPECT_EQ(result.error(), c.error);
  }
  // A 1001-character note is refused, and neither the invitation nor the calendar copy changes.
  auto long_note = call("invite.respond", {{"threadId", "t1"}, {"messageId", "m1"}, {"response", "accepted"},
                                           {"note", std::string(1001, 'x')}});
  EXPECT_FALSE(long_note.ok());
  EXPECT_EQ(text("SELECT my_response FROM invitations WHERE message_id = 'm1'"), "needs-action");
  EXPECT_EQ(text("SELECT response FROM events WHERE id = 'copy'"), "needs-action");
}

TEST_F(Invitations, ANoteOfSpacesIsNoNote) {
  ok("invite.respond", {{"threadId", "t1"}, {"messageId", "m1"}, {"response", "declined"}, {"note", "   "}});
  // A note of only spaces is stored as NULL.
  EXPECT_EQ(text("SELECT answer_note FROM invitations WHERE message_id = 'm1'"), "NULL");
  ok("invite.respond", {{"threadId", "t1"}, {"messageId", "m1"}, {"response", "accepted"},
                        {"note", std::string(1000, 'x')}});
  // 1000 characters is the longest note accepted.
  EXPECT_EQ(text("SELECT length(answer_note) FROM invitations WHERE message_id = 'm1'"), "1000");
}

}  // namespace
}  // namespace qp::sidecar

namespace qp::sidecar {
namespace {

TEST_F(Invitations, TheInvitationScanNamesInvitationsWhoseMailIsInTheInbox) {
  auto scan = ok("calendar.invites", nlohmann::json::object());
  // The scan runs 60 days from the fixture's now, in milliseconds.
  EXPECT_EQ(scan["to"], kNow + 60 * 24 * kHour);
  EXPECT_EQ(scan["mailed"], nlohmann::json::array({"plan@example.com"}));
  bool asked = false;
  for (const auto& e : scan["events"]) asked = asked || (e["uid"] == "plan@example.com" && e["response"] == "needs-action");
  EXPECT_TRUE(asked);
  // Once no thread is in the inbox, no invitation counts as mailed.
  store_.run([](Database& db) { db.exec("UPDATE threads SET in_inbox = 0"); });
  EXPECT_EQ(ok("calendar.invites", nlohmann::json::object())["mailed"], nlohmann::json::array());

  // An invitation without mail, as the demo method makes one.
  auto made = ok("dev.invite", {{"title", "Budget"}, {"startsInMinutes", 120}});
  scan = ok("calendar.invites", nlohmann::json::object());
  const nlohmann::json* found = nullptr;
  // found points into scan, which stays alive until the checks below.
  for (const auto& e : scan["events"]) if (e["uid"] == made["uid"]) found = &e;
  ASSERT_NE(found, nullptr);
  EXPECT_EQ((*found)["title"], "Budget");
  EXPECT_EQ((*found)["response"], "needs-action");
  EXPECT_EQ((*found)["organizedByMe"], false);
  EXPECT_EQ(scan["mailed"], nlohmann::json::array());
}

}  // namespace
}  // namespace qp::sidecar
