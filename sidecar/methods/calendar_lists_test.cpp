#include <gtest/gtest.h>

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
      db.exec("INSERT INTO calendars (account_id, id, name, writable) VALUES (1, 'team', 'Team: Ops', 0)");
      db.exec(
          "INSERT INTO events (account_id, id, calendar_id, uid, title, start_at, end_at, start_ms, end_ms)"
          " VALUES (1, 'f1', 'family', 'f1@t', 'Dinner', '2025-03-10T17:00:00Z', '2025-03-10T18:00:00Z', 0, 1),"
          " (1, 't1', 'team', 't1@t', 'Standup', '2025-03-10T08:00:00Z', '2025-03-10T08:15:00Z', 0, 1),"
          " (1, 'p1', 'primary', 'p1@t', 'Dentist', '2025-03-10T08:00:00Z', '2025-03-10T09:00:00Z', 0, 1)");
      tx.commit();
    });
  }

  int64_t count(const std::string& sql) {
    return store_.run([&](Database& db) {
      auto q = db.prepare(sql);
      q.step();
      return q.int64(0);
    });
  }

  std::optional<nlohmann::json> listed(const std::string& calendar_id) {
    auto all = ok("calendar.lists");
    for (const auto& c : all["calendars"]) {
      if (c["accountId"] == 1 && c["calendarId"] == calendar_id) return c;
    }
    return std::nullopt;
  }
};

TEST_F(CalendarLists, ListsOwnAndSharedCalendarsWithTheirFlags) {
  auto team = listed("team");
  ASSERT_TRUE(team);
  EXPECT_EQ((*team)["kind"], "shared");
  EXPECT_EQ((*team)["name"], "Team: Ops");
  EXPECT_EQ((*team)["needsPermission"], false);
  auto family = listed("family");
  ASSERT_TRUE(family);
  EXPECT_EQ((*family)["kind"], "own");
  auto all = ok("calendar.lists");
  for (const auto& c : all["calendars"]) EXPECT_GT(c["accountId"].get<int64_t>(), 0);
}

TEST_F(CalendarLists, DeletesOnlyOwnCalendarsWithTheirEvents) {
  auto refused = call("calendar.deleteCalendar", {{"accountId", 1}, {"calendarId", "team"}});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "Only your own calendars can be deleted.");
  EXPECT_EQ(count("SELECT count(*) FROM events WHERE calendar_id = 'team'"), 1);

  EXPECT_EQ(ok("calendar.deleteCalendar", {{"accountId", 1}, {"calendarId", "family"}}), (nlohmann::json{{"ok", true}}));
  EXPECT_FALSE(listed("family"));
  EXPECT_EQ(count("SELECT count(*) FROM events WHERE calendar_id = 'family'"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM events WHERE id = 'p1'"), 1);
}

TEST_F(CalendarLists, RemovesOnlySharedCalendarsFromTheList) {
  auto refused = call("calendar.removeFromList", {{"accountId", 1}, {"calendarId", "primary"}});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "Only a calendar shared with you can be taken off the list.");
  EXPECT_TRUE(listed("primary"));

  EXPECT_EQ(ok("calendar.removeFromList", {{"accountId", 1}, {"calendarId", "team"}}), (nlohmann::json{{"ok", true}}));
  EXPECT_FALSE(listed("team"));
  EXPECT_EQ(count("SELECT count(*) FROM events WHERE calendar_id = 'team'"), 0);

  auto gone = call("calendar.removeFromList", {{"accountId", 1}, {"calendarId", "team"}});
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.error(), "That calendar is no longer in the account.");
  EXPECT_FALSE(call("calendar.deleteCalendar", {{"accountId", -1}, {"calendarId", "stockholm-culture"}}).ok());
}

}  // namespace
}  // namespace qp::sidecar
