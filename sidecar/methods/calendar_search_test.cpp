/*
 * Tests calendar.search over six events on account 1's primary calendar. One of them lies outside
 * the year-either-side reach, and one is a daily series that began before now. Expected ids are
 * listed in order of start, which is how the method sorts its answer.
 */
#include <gtest/gtest.h>

#include "methods/mailbox_fixture.h"
#include "store/demo_calendar.h"

namespace qp::sidecar {
namespace {

// kNow is 2025-03-10 10:00 UTC.
class CalendarSearch : public testing::MailboxFixture {
 protected:
  CalendarSearch() {
    store_.run([](Database& db) {
      Transaction tx(db);
      add_demo_calendar_accounts(db, kNow);
      // Clears the demo events so that only these rows can match.
      db.exec("DELETE FROM events");
      db.exec(
          "INSERT INTO events (account_id, id, calendar_id, uid, title, start_at, end_at, start_ms, end_ms, location,"
          " notes, people, all_day, repeat_rule) VALUES"
          " (1, 'a', 'primary', 'a@t', 'Dentist', '2025-03-12T08:00:00Z', '2025-03-12T09:00:00Z',"
          "  1741766400000, 1741770000000, '', '', '[]', 0, NULL),"
          " (1, 'b', 'primary', 'b@t', 'Lunch', '2025-03-11T11:00:00Z', '2025-03-11T12:00:00Z',"
          "  1741690800000, 1741694400000, 'Café Ümlaut', '', '[]', 0, NULL),"
          " (1, 'c', 'primary', 'c@t', 'Review', '2025-03-09T15:00:00Z', '2025-03-09T16:00:00Z',"
          "  1741532400000, 1741536000000, '', 'bring the dentist bill', '[]', 0, NULL),"
          " (1, 'd', 'primary', 'd@t', 'Sync', '2025-03-13T15:00:00Z', '2025-03-13T16:00:00Z',"
          "  1741878000000, 1741881600000, '', '', '[{\"name\":\"Ada Lovelace\",\"email\":\"ada@x.org\"}]', 0, NULL),"
          " (1, 'e', 'primary', 'e@t', 'Old dentist visit', '2023-01-01T08:00:00Z', '2023-01-01T09:00:00Z',"
          "  1672560000000, 1672563600000, '', '', '[]', 0, NULL),"
          " (1, 's', 'primary', 's@t', 'Daily standup', '2025-03-03T08:00:00Z', '2025-03-03T08:15:00Z',"
          "  1740988800000, 1740989700000, '', '', '[]', 0, 'FREQ=DAILY')");
      db.exec("UPDATE events SET time_zone = 'UTC', local_start = '2025-03-03T08:00:00' WHERE id = 's'");
      tx.commit();
    });
  }

  // Keeps the ids in the order of the response.
  std::vector<std::string> ids(const std::string& q) {
    std::vector<std::string> out;
    auto found = ok("calendar.search", {{"q", q}});
    for (const auto& e : found["events"]) out.push_back(e["id"].get<std::string>());
    return out;
  }
};

TEST_F(CalendarSearch, MatchesTitlePlaceNotesAndPeopleInOrderOfStart) {
  using Ids = std::vector<std::string>;
  struct Case {
    const char* q;
    Ids expected;
  };
  // For dentist, c comes before a because it starts earlier, and e matches its title but lies
  // outside the reach.
  const Case cases[] = {
      {"dentist", {"c", "a"}},     // notes and title, any case; the 2023 event is out of reach
      {"  DENT ", {"c", "a"}},     // surrounding spaces dropped
      {"ümlaut", {"b"}},           // the place, folded beyond ASCII
      {"lovelace", {"d"}},         // a person's name
      {"ada@x", {"d"}},            // a person's address
      {"nothing like it", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ids(c.q), c.expected) << c.q;
}

// The series' occurrence on now's day started before now, so the one given is the next day's.
TEST_F(CalendarSearch, GivesOneOccurrencePerSeriesTheNextToCome) {
  auto found = ok("calendar.search", {{"q", "standup"}})["events"];
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]["start"].get<std::string>().substr(0, 10), "2025-03-11");
  EXPECT_EQ(found[0]["recurring"], true);
}

TEST_F(CalendarSearch, RefusesAQueryUnderTwoCharacters) {
  // é is one character though it is two UTF-8 bytes; counting by characters refuses it.
  for (const char* q : {"a", "  a ", "é"}) {
    auto refused = call("calendar.search", {{"q", q}});
    EXPECT_FALSE(refused.ok()) << q;
  }
  // With no q at all, the string parameter check fails.
  EXPECT_FALSE(call("calendar.search", nlohmann::json::object()).ok());
}

}  // namespace
}  // namespace qp::sidecar
