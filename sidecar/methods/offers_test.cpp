/*
 * Tests the pick-a-time methods through the mailbox fixture. offers.create checks an offer and
 * returns its link. dev.pick makes a pick with a given email, start or state and reports how it
 * was handled. offers.answer books, declines or closes a pick's notice, and offers.check retries a
 * booking that is still pending. Every test starts from the demo calendar accounts the constructor
 * adds, and time moves only when a test sets now_.
 */
#include <gtest/gtest.h>

#include <regex>

#include "methods/mailbox_fixture.h"
#include "methods/offers.h"
#include "store/demo_calendar.h"
#include "store/mail_writer.h"
#include "store/zone_time.h"

namespace qp::sidecar {
namespace {

// One hour in milliseconds; slot() steps by half of it.
constexpr int64_t kOfferHour = 3'600'000;

class Offers : public testing::MailboxFixture {
 protected:
  Offers() {
    // Adds the demo calendar accounts inside a committed transaction, so the accounts tests pass
    // to offers.create exist with their calendar states.
    store_.run([](Database& db) {
      Transaction tx(db);
      add_demo_calendar_accounts(db, kNow);
      tx.commit();
    });
  }

  // An offer from the account of two half hours tomorrow at 10:00 and 10:30 UTC.
  std::string offer(int64_t account = 1, std::string video = "") {
    // Two back-to-back half-hour times; on success the test reads only the returned url, and a
    // missing url gives "".
    auto made = ok("offers.create", {{"accountId", account},
                                     {"base", pick_base()},
                                     {"title", "Budget"},
                                     {"from", "Maya"},
                                     {"video", video},
                                     {"slots", {{{"start", slot(0)}, {"end", slot(1)}}, {{"start", slot(1)}, {"end", slot(2)}}}}});
    return made.value("url", "");
  }
  // Half-hour steps starting one day after kNow, e.g. slot(2) = kNow + 86,400,000 + 3,600,000.
  static int64_t slot(int n) { return kNow + 24 * kOfferHour + n * kOfferHour / 2; }

  // The offer's mail went to the address from account 1's sent mail.
  void mailed(const std::string& url, const std::string& to) {
    // Stores a sent thread in account 1 whose HTML carries the offer link, addressed to `to`, so
    // that address counts as one the offer went to.
    NewThread t;
    t.id = "offer-mail";
    t.account_id = 1;
    t.label_ids = {"SENT"};
    NewMessage m;
    m.id = "offer-mail-m";
    m.rfc_message_id = "<offer-mail@test>";
    m.subject = "Budget";
    m.from = {"", "maya.lindqvist@gmail.com"};
    m.to = {{"Sam Rivera", to}};
    m.date_ms = kNow;
    m.html = "<p><a href=\"" + url + "\">Pick a time</a></p>";
    m.sent = true;
    t.messages.push_back(m);
    store_.run([&](Database& db) { MailWriter(db).add_thread(t); });
  }

  // Notices come back oldest first: in APickFollowsTheStore the first pick's notice is index 0.
  nlohmann::json notices() { return ok("offers.notices")["notices"]; }
  // Counts only the events made from picks, whose ids start with "pick-".
  int64_t picked_events() {
    return store_.run([](Database& db) { return db.query_int("SELECT COUNT(*) FROM events WHERE id LIKE 'pick-%'").value_or(0); });
  }
  size_t pushes() {
    size_t n = 0;
    // Counts pushed notices of the "picks" event only, ignoring others the fixture recorded.
    for (const auto& [event, fields] : notices_.pushed) n += event == "picks";
    return n;
  }
};

TEST_F(Offers, CreateMakesLinksOnlyOnItsOwnBaseAndForOneToTwelveTimes) {
  std::string url = offer();
  EXPECT_TRUE(std::regex_match(url, std::regex(pick_base() + "/p/[0-9a-f]{32}"))) << url;
  // Each call makes a new link, so two offers never share one.
  EXPECT_NE(offer(), url);

  // Valid except where with() replaces one key; the title with spaces around it is still accepted.
  nlohmann::json good = {{"accountId", 1}, {"base", pick_base() + "/"}, {"title", " Budget "}, {"from", "Maya"},
                         {"video", ""}, {"slots", {{{"start", slot(0)}, {"end", slot(1)}}}}};
  EXPECT_TRUE(call("offers.create", good).ok()) << "a trailing slash is the same base";
  auto with = [&](const char* key, nlohmann::json value) {
    auto p = good;
    p[key] = std::move(value);
    return call("offers.create", p);
  };
  // Any base other than pick_base() is refused.
  EXPECT_FALSE(with("base", "https://pick.elsewhere.example").ok());
  nlohmann::json thirteen = nlohmann::json::array();
  for (int i = 0; i < 13; i++) thirteen.push_back({{"start", slot(i)}, {"end", slot(i + 1)}});
  // Thirteen contiguous slots, one past the limit, fail with this exact error text.
  EXPECT_EQ(with("slots", thirteen).error(), "An offer holds 1 to 12 times.");
  EXPECT_FALSE(with("slots", nlohmann::json::array()).ok());
  // A time whose end comes before its start is refused.
  EXPECT_FALSE(with("slots", {{{"start", slot(1)}, {"end", slot(0)}}}).ok());
  EXPECT_FALSE(with("title", "  ").ok());
  EXPECT_FALSE(with("from", "").ok());
  // Only an https video link is accepted.
  EXPECT_FALSE(with("video", "http://call.example/x").ok());
  EXPECT_TRUE(with("video", "https://call.example/x").ok());
  EXPECT_EQ(ok("offers.name", {{"accountId", 1}})["name"], "");
}

TEST_F(Offers, APickFollowsTheStore) {
  std::string url = offer();
  mailed(url, "sam@pick.test");

  // An address the offer's mail did not go to: the user decides.
  EXPECT_EQ(ok("dev.pick", {{"email", "eve@pick.test"}})["state"], "ask");
  // The address it went to, at a free time: booked at once.
  EXPECT_EQ(ok("dev.pick", {{"email", "SAM@pick.test"}})["state"], "booked");
  // Only the booked pick made an event; the "ask" pick made none.
  EXPECT_EQ(picked_events(), 1);
  // The same time again is now taken by that booking.
  auto clash = ok("dev.pick", {{"email", "sam@pick.test"}, {"start", slot(0)}});
  // The pick asks for slot(0), the time the previous booking now holds.
  EXPECT_EQ(clash["state"], "clash");
  // A time that has passed.
  now_ = slot(1) + 1;
  EXPECT_EQ(ok("dev.pick", {{"email", "sam@pick.test"}})["state"], "missed");
  now_ = kNow;
  // Resets now_ so the later checks see the original time again.
  EXPECT_EQ(ok("dev.pick", {{"state", "unsure"}})["state"], "unsure");

  auto list = notices();
  // One notice per pick: ask, booked, clash, missed and unsure, in that order.
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[2]["clash"], "Budget");
  // The booked notice keeps the email as it was given, upper case included, although matching
  // ignored case.
  EXPECT_EQ(list[1]["email"], "SAM@pick.test");
  EXPECT_EQ(list[0]["title"], "Budget");
  EXPECT_EQ(list[0]["accountId"], 1);
  EXPECT_EQ(list[0]["start"], slot(0));
  // Each of the five picks pushed exactly one "picks" notice.
  EXPECT_EQ(pushes(), 5u);

  // A start that is not one of the offered times is refused.
  EXPECT_FALSE(call("dev.pick", {{"start", slot(0) + 1}}).ok());
}

TEST_F(Offers, WithoutAReadyCalendarTheUserChoosesOne) {
  // Account 2 has no calendar to read, so the pick cannot be booked there.
  offer(2);  // the IMAP account reads no calendar
  auto pick = ok("dev.pick");
  EXPECT_EQ(pick["state"], "calendar");
  auto accounts = ok("calendar.accounts")["accounts"];
  // Four calendar accounts, with account 2 second and listed as "unsupported".
  ASSERT_EQ(accounts.size(), 4u);
  EXPECT_EQ(accounts[0]["state"], "ready");
  EXPECT_EQ(accounts[1]["accountId"], 2);
  EXPECT_EQ(accounts[1]["state"], "unsupported");
  nlohmann::json answer = {{"id", pick["id"]}, {"pickId", pick["pickId"]}, {"action", "book"}};
  // Booking from a "calendar" notice needs an accountId.
  EXPECT_FALSE(call("offers.answer", answer).ok()) << "no calendar chosen";
  answer["accountId"] = 3;
  ok("offers.answer", answer);
  auto list = notices();
  // Booking on account 3 updates the same notice instead of adding one.
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["state"], "booked");
  EXPECT_EQ(list[0]["accountId"], 3);
}

TEST_F(Offers, AnAnswerIsKeptOncePerNotice) {
  // The offer asks for a "meet" video link on the booked event.
  offer(1, "meet");
  // Both addresses are unknown to the offer's mail, so both picks wait for the user.
  auto first = ok("dev.pick", {{"email", "eve@pick.test"}});
  auto second = ok("dev.pick", {{"email", "joe@pick.test"}, {"start", slot(1)}});
  nlohmann::json book = {{"id", first["id"]}, {"pickId", first["pickId"]}, {"action", "book"}};
  ok("offers.answer", book);
  // Repeating the same book answer still succeeds but adds no second event.
  ok("offers.answer", book);
  EXPECT_EQ(picked_events(), 1) << "a second Book books nothing";
  EXPECT_EQ(notices()[0]["state"], "booked");
  EXPECT_EQ(notices()[0]["noMeet"], false);
  auto link = store_.run([](Database& db) {
    auto s = db.prepare("SELECT meeting_url FROM events WHERE id LIKE 'pick-%'");
    return s.step() ? s.text(0) : std::string();
  });
  // The booked event's meeting link starts with the video service's address.
  EXPECT_EQ(link.rfind("https://meet.google.com/", 0), 0u) << link;

  nlohmann::json decline = {{"id", second["id"]}, {"pickId", second["pickId"]}, {"action", "decline"}};
  ok("offers.answer", decline);
  // Booking after a decline succeeds as a call but books nothing.
  ok("offers.answer", {{"id", second["id"]}, {"pickId", second["pickId"]}, {"action", "book"}});
  EXPECT_EQ(picked_events(), 1) << "a declined pick stays declined";
  // The declined notice leaves the list; only the first, booked one remains.
  ASSERT_EQ(notices().size(), 1u);

  // Closing removes the notice itself; the event it booked stays.
  ok("offers.answer", {{"id", first["id"]}, {"pickId", first["pickId"]}, {"action", "close"}});
  EXPECT_TRUE(notices().empty());
  // The id and pickId must belong together, and only known actions are accepted.
  EXPECT_FALSE(call("offers.answer", {{"id", first["id"]}, {"pickId", "other"}, {"action", "close"}}).ok());
  EXPECT_FALSE(call("offers.answer", {{"id", first["id"]}, {"pickId", first["pickId"]}, {"action", "maybe"}}).ok());
}

TEST_F(Offers, ABookingIsTriedAgainFiveMinutesLater) {
  offer();
  ok("dev.pick", {{"state", "booking"}});
  // A check right away leaves the booking pending.
  ok("offers.check");
  EXPECT_EQ(notices()[0]["state"], "booking");
  // Exactly five minutes later the retry is due, books the pick and pushes one notice.
  now_ += 5 * 60'000;
  size_t before = pushes();
  ok("offers.check");
  EXPECT_EQ(notices()[0]["state"], "booked");
  EXPECT_EQ(picked_events(), 1);
  EXPECT_EQ(pushes(), before + 1);
}

}  // namespace
}  // namespace qp::sidecar
