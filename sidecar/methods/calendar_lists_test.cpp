/*
 * Tests the calendar list methods on the demo accounts, plus a shared team calendar on account 1
 * and one event in each of its family, team and primary calendars. The first fixture stores both
 * grants up front, so changes go straight through. The consent fixture leaves the grants out,
 * wires in a sign-in service whose opener does nothing, and answers the waiting page through
 * dev.consent while the async call waits on a future.
 */
#include <gtest/gtest.h>

#include <future>

#include "accounts/sign_ins.h"
#include "methods/mailbox_fixture.h"
#include "store/demo_calendar.h"

namespace qp::sidecar {
namespace {

class CalendarLists : public testing::MailboxFixture {
 protected:
  CalendarLists() {
    store_.run([](Database& db) {
      Transaction tx(db);
      add_demo_calendar_accounts(db, kNow);
      // writable 0 makes team list as shared, so only removeFromList accepts it.
      db.exec("INSERT INTO calendars (account_id, id, name, writable) VALUES (1, 'team', 'Team: Ops', 0)");
      // One event per calendar, so counting by calendar_id shows exactly which calendar's events a
      // change removed.
      db.exec(
          "INSERT INTO events (account_id, id, calendar_id, uid, title, start_at, end_at, start_ms, end_ms)"
          " VALUES (1, 'f1', 'family', 'f1@t', 'Dinner', '2025-03-10T17:00:00Z', '2025-03-10T18:00:00Z', 0, 1),"
          " (1, 't1', 'team', 't1@t', 'Standup', '2025-03-10T08:00:00Z', '2025-03-10T08:15:00Z', 0, 1),"
          " (1, 'p1', 'primary', 'p1@t', 'Dentist', '2025-03-10T08:00:00Z', '2025-03-10T09:00:00Z', 0, 1)");
      tx.commit();
    });
  }

  // Google's consent, as if given before.
  void grant_all() {
    store_.run([](Database& db) {
      // Keys follow calendar.grant.<grant>.<account>, so needs_grant finds both for account 1 and
      // no consent page opens.
      db.exec("INSERT INTO settings (key, value) VALUES ('calendar.grant.list.1', '1'), ('calendar.grant.manage.1', '1')");
    });
  }

  // Reads the first column of the first row, so the SQL must return a row; count(*) always does.
  int64_t count(const std::string& sql) {
    return store_.run([&](Database& db) {
      auto q = db.prepare(sql);
      q.step();
      return q.int64(0);
    });
  }

  // Looks only at account 1's entries and gives nullopt when the calendar is absent.
  std::optional<nlohmann::json> listed(const std::string& calendar_id) {
    auto all = ok("calendar.lists");
    for (const auto& c : all["calendars"]) {
      if (c["accountId"] == 1 && c["calendarId"] == calendar_id) return c;
    }
    return std::nullopt;
  }
};

TEST_F(CalendarLists, ListsOwnAndSharedCalendarsWithTheirFlags) {
  grant_all();
  auto team = listed("team");
  ASSERT_TRUE(team);
  EXPECT_EQ((*team)["kind"], "shared");
  EXPECT_EQ((*team)["name"], "Team: Ops");
  EXPECT_EQ((*team)["needsPermission"], false);
  auto family = listed("family");
  ASSERT_TRUE(family);
  EXPECT_EQ((*family)["kind"], "own");
  auto all = ok("calendar.lists");
  // Subscriptions live under negative account ids and the list keeps only positive ones.
  for (const auto& c : all["calendars"]) EXPECT_GT(c["accountId"].get<int64_t>(), 0);
}

TEST_F(CalendarLists, DeletesOnlyOwnCalendarsWithTheirEvents) {
  grant_all();
  // The kind is checked before anything is deleted, so the team event stays.
  auto refused = call("calendar.deleteCalendar", {{"accountId", 1}, {"calendarId", "team"}});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "Only your own calendars can be deleted.");
  EXPECT_EQ(count("SELECT count(*) FROM events WHERE calendar_id = 'team'"), 1);

  EXPECT_EQ(ok("calendar.deleteCalendar", {{"accountId", 1}, {"calendarId", "family"}}), (nlohmann::json{{"ok", true}}));
  EXPECT_FALSE(listed("family"));
  EXPECT_EQ(count("SELECT count(*) FROM events WHERE calendar_id = 'family'"), 0);
  // Deleting family leaves the primary calendar's event, since the delete is limited to the one
  // calendar.
  EXPECT_EQ(count("SELECT count(*) FROM events WHERE id = 'p1'"), 1);
}

TEST_F(CalendarLists, RemovesOnlySharedCalendarsFromTheList) {
  grant_all();
  auto refused = call("calendar.removeFromList", {{"accountId", 1}, {"calendarId", "primary"}});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "Only a calendar shared with you can be taken off the list.");
  EXPECT_TRUE(listed("primary"));

  EXPECT_EQ(ok("calendar.removeFromList", {{"accountId", 1}, {"calendarId", "team"}}), (nlohmann::json{{"ok", true}}));
  EXPECT_FALSE(listed("team"));
  EXPECT_EQ(count("SELECT count(*) FROM events WHERE calendar_id = 'team'"), 0);

  // The row is already gone, so the lookup fails before the kind check.
  auto gone = call("calendar.removeFromList", {{"accountId", 1}, {"calendarId", "team"}});
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.error(), "That calendar is no longer in the account.");
  // A negative account id is refused by the parameter check before any lookup.
  EXPECT_FALSE(call("calendar.deleteCalendar", {{"accountId", -1}, {"calendarId", "stockholm-culture"}}).ok());
}

// Google asks on its consent page before the first change of each kind.
class CalendarListConsent : public CalendarLists {
 protected:
  CalendarListConsent() {
    SignInOptions o;
    // The opener succeeds without showing anything, so the page simply waits for dev.consent.
    o.opener = [](const std::string&) { return Status(); };
    ctx_.sign_ins = std::make_shared<SignIns>(o);
  }

  // Turns the async reply into a future; the promise is shared so the callback may outlive this
  // call.
  std::future<MethodResult> start(const std::string& method, const std::string& calendar) {
    auto promise = std::make_shared<std::promise<MethodResult>>();
    method_table().call_async(ctx_, method, {{"accountId", 1}, {"calendarId", calendar}},
                              [promise](MethodResult r) { promise->set_value(std::move(r)); });
    return promise->get_future();
  }

  // Answers the waiting page once it is served.
  void answer(bool allow) {
    // dev.consent fails until a page is waiting, so it is retried every 10 ms for about 5 seconds.
    for (int i = 0; i < 500; ++i) {
      if (call("dev.consent", {{"allow", allow}, {"provider", "google"}}).ok()) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    FAIL() << "no consent page waited";
  }
};

TEST_F(CalendarListConsent, ADenialChangesNothingAndAnAllowanceIsAskedOnce) {
  // With no stored grants, both flags read true for account 1.
  EXPECT_EQ((*listed("team"))["needsPermission"], true);
  EXPECT_EQ((*listed("family"))["needsDeletePermission"], true);

  auto denied = start("calendar.removeFromList", "team");
  // A refusal replies with the cancel sentence and stores no grant.
  answer(false);
  ASSERT_EQ(denied.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  auto refusal = denied.get();
  ASSERT_FALSE(refusal.ok());
  EXPECT_EQ(refusal.error(), "Google sign-in cancelled.");
  EXPECT_TRUE(listed("team"));
  EXPECT_EQ((*listed("team"))["needsPermission"], true);

  auto allowed = start("calendar.removeFromList", "team");
  // The allowance stores the list grant and then drops the calendar.
  answer(true);
  ASSERT_EQ(allowed.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_TRUE(allowed.get().ok());
  EXPECT_FALSE(listed("team"));
  // The list permission is kept; deleting still asks for its own.
  EXPECT_EQ((*listed("family"))["needsPermission"], false);
  // The manage grant has its own key, so deleting still asks.
  EXPECT_EQ((*listed("family"))["needsDeletePermission"], true);
}

}  // namespace
}  // namespace qp::sidecar
