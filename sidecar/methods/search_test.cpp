/*
 * Tests the search methods: the term parser directly, then "search", "search.count",
 * "search.suggest", "search.ask" and "search.server" called through the mailbox fixture against a
 * seeded store. The AddressMail fixture writes threads with explicit senders, recipients and
 * message times for the from:, to: and suggestion cases. Results are compared as ordered id lists,
 * so the order is part of every expectation.
 */
#include <gtest/gtest.h>

#include "methods/mailbox_fixture.h"
#include "methods/search_query.h"

namespace qp::sidecar {
namespace {

TEST(SearchQuery, SplitsWordsOperatorsNegationsAndPhrases) {
  struct Case {
    const char* text;
    std::vector<SearchTerm> terms;
  };
  // Each expected term reads as {negated, op, value}, in SearchTerm's field order.
  const Case cases[] = {
      {"invoice", {{false, "", "invoice"}}},
      {"  From:Ann   -is:read ", {{false, "from", "Ann"}, {true, "is", "read"}}},
      {"subject:\"big news\" \"two words\"", {{false, "subject", "big news"}, {false, "", "two words"}}},
      // Not operators: unknown words, nothing after the colon, a lone dash.
      {"re:lunch note: -", {{false, "", "re:lunch"}, {false, "", "note:"}, {false, "", "-"}}},
      {"account:maya@lindqvist.studio -from:forgehub.dev",
       {{false, "account", "maya@lindqvist.studio"}, {true, "from", "forgehub.dev"}}},
      {"", {}},
  };
  // Streaming the text after a failure names the failing case.
  for (const auto& c : cases) EXPECT_EQ(parse_search_query(c.text), c.terms) << c.text;
}

using Search = testing::MailboxFixture;

// junk carries the SPAM label, so it appears only for in:spam, where the in: term lifts the
// exclusion.
TEST_F(Search, FindsByWordsAndOperatorsAndLeavesSpamOutUnlessAsked) {
  add("a", 1, {"INBOX"}, 1, true);
  add("b", 2, {"INBOX"}, 2, false, true);
  add("junk", 1, {"SPAM"}, 3);
  auto q = [&](const char* text) { return ids(ok("search", {{"q", text}})); };
  using Ids = std::vector<std::string>;
  // The fixture's subjects contain the word, as the quoted "Subject a" phrase below shows.
  EXPECT_EQ(q("subject"), (Ids{"a", "b"}));
  EXPECT_EQ(q("is:unread"), (Ids{"a"}));
  // Negation becomes NOT (t.unread = 1), keeping only the read thread.
  EXPECT_EQ(q("-is:unread"), (Ids{"b"}));
  EXPECT_EQ(q("has:attachment"), (Ids{"b"}));
  // Two separate EXISTS conditions joined with AND, so the matching name and the .pdf ending may
  // come from different attachments.
  EXPECT_EQ(q("filename:report ext:pdf"), (Ids{"b"}));
  EXPECT_EQ(q("account:maya@lindqvist.studio"), (Ids{"b"}));
  EXPECT_EQ(q("from:ann@example.com subject:\"Subject a\""), (Ids{"a"}));
  EXPECT_EQ(q("in:spam"), (Ids{"junk"}));
  EXPECT_EQ(q("after:2025-03-10"), (Ids{"a", "b"}));
  // Slash separators are read too; no thread is older than that day.
  EXPECT_EQ(q("before:2000/01/01"), Ids{});
}

TEST_F(Search, PagesFollowTheWholeListAndTheCountMatchesIt) {
  // Two threads share a time: the pages must still neither repeat nor skip one.
  for (int i = 0; i < 7; ++i) add("t" + std::to_string(i), 1, {"INBOX"}, i == 3 ? 2 : i, i % 2 == 0);
  add("junk", 1, {"SPAM"}, 1);
  // A thread in server_held is left out of local search, so six of the seven remain; later only
  // three unread ones are counted, because t6 is held.
  store_.run([](Database& db) { db.exec("INSERT INTO server_held (thread_id) VALUES ('t6')"); });
  auto whole = ids(ok("search", {{"q", "subject"}}));
  ASSERT_EQ(whole.size(), 6u);
  std::vector<std::string> paged;
  // Offsets step by the page size until "more" is false. The joined pages must equal the unpaged
  // list, tie included.
  for (int offset = 0;; offset += 4) {
    auto page = ok("search", {{"q", "subject"}, {"limit", 4}, {"offset", offset}});
    for (const auto& id : ids(page["threads"])) paged.push_back(id);
    if (!page["more"].get<bool>()) break;
  }
  EXPECT_EQ(paged, whole);
  // A limit equal to the total returns all six with more false, so a full page alone does not set
  // it.
  auto exact = ok("search", {{"q", "subject"}, {"limit", 6}});
  EXPECT_EQ(exact["threads"].size(), 6u);
  EXPECT_FALSE(exact["more"].get<bool>());
  EXPECT_EQ(ok("search.count", {{"q", "subject"}}), (nlohmann::json{{"count", 6}}));
  EXPECT_EQ(ok("search.count", {{"q", "is:unread"}}), (nlohmann::json{{"count", 3}}));
  // A blank query matches nothing instead of every thread.
  EXPECT_EQ(ok("search.count", {{"q", "  "}}), (nlohmann::json{{"count", 0}}));
  EXPECT_EQ(ok("search", {{"q", " "}, {"limit", 5}}), (nlohmann::json{{"threads", nlohmann::json::array()}, {"more", false}}));
  EXPECT_EQ(call("search.count", {{"q", "after:someday"}}).ok(), false);
  // A limit of 0, a limit of 5000, a negative offset and a limit given as a string are each
  // refused.
  for (auto bad : {nlohmann::json{{"q", "a"}, {"limit", 0}}, nlohmann::json{{"q", "a"}, {"limit", 5000}},
                   nlohmann::json{{"q", "a"}, {"limit", 5}, {"offset", -1}}, nlohmann::json{{"q", "a"}, {"limit", "5"}}}) {
    EXPECT_FALSE(call("search", bad).ok()) << bad.dump();
  }
}

TEST_F(Search, WildcardsInTheTextAreLiteralAndBadDatesAreNamed) {
  add("a", 1, {"INBOX"}, 1);
  // Without a limit, search returns a bare array. Unescaped, "100%" would match any text
  // containing "100".
  EXPECT_EQ(ok("search", {{"q", "100%"}}), nlohmann::json::array());
  // Unescaped, "_" would match any single character.
  EXPECT_EQ(ok("search", {{"q", "_"}}), nlohmann::json::array());
  auto bad = call("search", {{"q", "after:someday"}});
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "cannot read the date \"someday\": write it as 2026-11-20, today, yesterday or 7d");
  EXPECT_EQ(ok("search", {{"q", "   "}}), nlohmann::json::array());
  // A date shown back is cut and escaped, never echoed raw.
  auto long_date = call("search", {{"q", "after:" + std::string(300, '9') + "\x1b"}});
  ASSERT_FALSE(long_date.ok());
  EXPECT_EQ(long_date.error(), "cannot read the date \"" + std::string(40, '9') + "\u2026\": write it as 2026-11-20, today, yesterday or 7d");
}

TEST_F(Search, ANulInATermIsRefusedInsteadOfMatchingEverything) {
  add("a", 1, {"INBOX"}, 1);
  add("b", 1, {"INBOX"}, 2);
  // Explicit lengths keep the NUL inside each string. The cases put it in a plain word, in a
  // quoted from: value and in a subject: value.
  for (std::string q : {std::string("zzz\0", 4), std::string("Subject\0nothing", 15),
                        std::string("from:\"\0\"", 8), std::string("subject:x\0y", 11)}) {
    auto result = call("search", {{"q", q}});
    // On an unexpected success the message reports how many threads matched.
    ASSERT_FALSE(result.ok()) << "matched " << result.value().size();
    EXPECT_EQ(result.error(), "a search term cannot contain a NUL character (\\u0000)");
  }
}

TEST_F(Search, DateWordsAndPeriodsCountBackFromNow) {
  // A day in minutes, the unit of the age argument used here.
  constexpr int64_t kDay = 24 * 60;
  add("now", 1, {"INBOX"}, 1);
  add("three-days", 1, {"INBOX"}, 3 * kDay);
  add("twenty-days", 1, {"INBOX"}, 20 * kDay);
  add("two-months", 1, {"INBOX"}, 62 * kDay);
  add("two-years", 1, {"INBOX"}, 800 * kDay);
  using Ids = std::vector<std::string>;
  struct Case {
    const char* q;
    Ids ids;
  };
  // on:3d spans the single day three days back, so only three-days fits. -after:30d keeps the
  // threads older than 30 days: those at 62 and 800 days.
  const Case cases[] = {
      {"after:today", {"now"}},
      {"after:Yesterday", {"now"}},
      {"after:7d", {"now", "three-days"}},
      {"after:last-week", {"now", "three-days"}},
      {"after:last-month", {"now", "three-days", "twenty-days"}},
      {"after:last-year", {"now", "three-days", "twenty-days", "two-months"}},
      {"before:last-year", {"two-years"}},
      {"on:3d", {"three-days"}},
      {"-after:30d", {"two-months", "two-years"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ids(ok("search", {{"q", c.q}})), c.ids) << c.q;
  // "d" and "123456d" fail the day-word size check and do not read as dates either.
  EXPECT_FALSE(call("search", {{"q", "after:d"}}).ok());
  EXPECT_FALSE(call("search", {{"q", "after:123456d"}}).ok());
}

class AddressMail : public testing::MailboxFixture {
 protected:
  // A thread of one message per sender, oldest first, to `to` and `cc`.
  void conversation(const std::string& id, std::vector<Address> from, std::vector<Address> to, int64_t minutes_ago,
                    std::vector<Address> cc = {}) {
    NewThread t;
    t.id = id;
    t.account_id = 1;
    t.label_ids = {"INBOX"};
    for (size_t i = 0; i < from.size(); ++i) {
      NewMessage m;
      m.id = id + "-m" + std::to_string(i);
      m.rfc_message_id = "<" + m.id + "@test>";
      m.subject = id;
      m.from = std::move(from[i]);
      m.to = to;
      m.cc = cc;
      // Each later message is one minute newer, so the last sender in `from` is the newest.
      m.date_ms = kNow - (minutes_ago - static_cast<int64_t>(i)) * kMinute;
      m.text = id;
      t.messages.push_back(std::move(m));
    }
    store_.run([&](Database& db) { MailWriter(db).add_thread(t); });
  }
  void mail(const std::string& id, Address from, std::vector<Address> to, int64_t minutes_ago) {
    conversation(id, {std::move(from)}, std::move(to), minutes_ago);
  }
};

using Suggest = AddressMail;
using SenderSearch = AddressMail;

// "from:" finds a part of any message's sender name or address, "to:" a part
// of any recipient (To or Cc), in any case, with LIKE's wildcards as plain
// characters; a whole address after "from:" is that sender only. The threads
// found stay right as messages change sender or go.
TEST_F(SenderSearch, MatchesAnyMessagesSenderOrRecipientByPartAndFollowsChanges) {
  mail("a", {"Zorla Park", "zorla@park.example"}, {{"Anna Berg", "anna@berg.example"}}, 60);
  mail("b", {"Maya Lind", "maya@lind.example"}, {{"", "zed@one.example"}}, 50);
  conversation("c", {{"100% Deals", "deals@shop.example"}}, {}, 40, {{"Cc Person", "cc@p.example"}});
  mail("d", {"Under_Score", "u_s@x.example"}, {}, 30);
  mail("e", {"Joe", "joe@x.com"}, {}, 20);
  mail("f", {"", "e@x.co"}, {}, 15);
  // g's first message shares b's sender and its reply comes from another sender, so from: must
  // look at every message, not only the first.
  conversation("g", {{"Maya Lind", "maya@lind.example"}, {"Pat Reply", "pat@reply.example"}}, {}, 10);
  using Ids = std::vector<std::string>;
  struct Case {
    const char* q;
    Ids ids;
  };
  auto check = [&](std::initializer_list<Case> cases) {
    for (const auto& c : cases) {
      EXPECT_EQ(ids(ok("search", {{"q", c.q}})), c.ids) << c.q;
      // The count must equal the number of listed ids, so search.count uses the same condition.
      EXPECT_EQ(ok("search.count", {{"q", c.q}})["count"], c.ids.size()) << c.q;
    }
  };
  check({
      {"from:zorla", {"a"}},
      {"from:ZORLA", {"a"}},
      {"from:park.example", {"a"}},
      {"from:\"maya lind\"", {"g", "b"}},
      {"from:pat", {"g"}},  // the reply's sender, not the first message's
      {"from:ind", {"g", "b"}},
      {"from:100%", {"c"}},
      {"from:\"% deals\"", {"c"}},
      {"from:%deals", {}},
      {"from:%", {"c"}},
      {"from:_", {"d"}},
      {"from:a_k", {}},  // as a wildcard it would find "Park"
      {"from:\\", {}},
      {"from:e@x.co", {"f"}},
      {"from:JOE@X.COM", {"e"}},
      {"from:x.co", {"f", "e"}},
      {"-from:maya", {"f", "e", "d", "c", "a"}},
      {"-from:a", {"f", "e"}},
      {"to:anna", {"a"}},
      {"to:ZED", {"b"}},
      {"to:berg.example", {"a"}},
      {"to:cc@p", {"c"}},
      {"to:n_a", {}},
      {"from:maya to:zed", {"b"}},
  });
  // A message that changes sender, and a thread that goes with its messages.
  store_.run([](Database& db) {
    // b-m0 keeps its address, so from:maya still finds b but the quoted old name no longer does.
    db.exec("UPDATE messages SET from_name = 'Mara Lind' WHERE id = 'b-m0'");
    // Deleting the thread takes its messages with it; the checks below show their sender and
    // recipient rows are gone too.
    db.exec("DELETE FROM threads WHERE id = 'a'");
  });
  check({
      {"from:mara", {"b"}},
      {"from:maya", {"g", "b"}},  // b's address still has it
      {"from:\"maya lind\"", {"g"}},
      {"from:zorla", {}},
      {"to:anna", {}},
  });
  auto rows = [&](const char* sql) { return store_.run([&](Database& db) { return db.query_int(sql).value_or(-1); }); };
  EXPECT_EQ(rows("SELECT count(*) FROM senders WHERE email = 'zorla@park.example'"), 0);
  EXPECT_EQ(rows("SELECT count(*) FROM recipient_lists WHERE to_addrs LIKE '%anna%'"), 0);
  // The name is still used by g's first message and is stored once.
  EXPECT_EQ(rows("SELECT count(*) FROM senders WHERE name = 'Maya Lind'"), 1);
}

TEST_F(Suggest, OffersAddressesAndNamesStartingWithThePrefixNewestFirst) {
  mail("a", {"Zorla Park", "zorla@park.example"}, {{"Anna Berg", "anna@berg.example"}}, 30);
  mail("b", {"Maya Lind", "maya@lind.example"}, {{"", "zed@one.example"}}, 20);
  mail("c", {"Zorla Park", "zorla@park.example"}, {{"", "z_under@x.example"}}, 10);
  mail("d", {"100% Deals", "deals@shop.example"}, {}, 5);
  using Texts = std::vector<std::string>;
  auto s = [&](const char* field, const char* prefix) {
    return ok("search.suggest", {{"field", field}, {"prefix", prefix}}).get<Texts>();
  };
  // Suggestions match from the start of a name or address in any case, so a part inside a name,
  // like "Park", gives nothing.
  EXPECT_EQ(s("from", "zo"), (Texts{"zorla@park.example"}));
  EXPECT_EQ(s("from", "Zorla P"), (Texts{"Zorla Park"}));
  EXPECT_EQ(s("from", "Park"), Texts{});
  EXPECT_EQ(s("from", "MAYA"), (Texts{"maya@lind.example"}));
  // z_under comes first because c is newer than b.
  EXPECT_EQ(s("to", "z"), (Texts{"z_under@x.example", "zed@one.example"}));
  EXPECT_EQ(s("to", "anna b"), (Texts{"Anna Berg"}));
  // LIKE's wildcards are plain characters.
  EXPECT_EQ(s("to", "z_"), (Texts{"z_under@x.example"}));
  EXPECT_EQ(s("from", "%"), Texts{});
  EXPECT_EQ(s("from", "100%"), (Texts{"100% Deals"}));
  // Only the from and to fields are accepted, and only with a non-empty prefix.
  EXPECT_FALSE(call("search.suggest", {{"field", "cc"}, {"prefix", "a"}}).ok());
  EXPECT_FALSE(call("search.suggest", {{"field", "from"}, {"prefix", ""}}).ok());
}

TEST_F(Search, AskTurnsWordsIntoOperatorsAndRefinesTheLastSearch) {
  struct Case {
    nlohmann::json turns;
    const char* query;
    const char* summary;
  };
  auto user = [](const char* text) { return nlohmann::json{{"role", "user"}, {"text", text}}; };
  auto found = [](const char* text) { return nlohmann::json{{"role", "search"}, {"text", text}}; };
  const Case cases[] = {
      {{user("Invoices from last month")}, "subject:invoice after:last-month", "Mail about invoices and since last month."},
      {{user("Unread mail from people, no newsletters")}, "is:unread -category:newsletters",
       "Mail not yet read and without newsletters."},
      {{user("Anything with a PDF from this week")}, "type:pdf after:7d", "Mail with a PDF and from this week."},
      {{user("mail from zorla")}, "from:zorla", "Mail from zorla."},
      {{user("invoices"), found("subject:invoice"), user("only unread")}, "subject:invoice is:unread",
       "Narrowed to mail not yet read."},
  };
  for (const auto& c : cases) {
    auto answer = ok("search.ask", {{"turns", c.turns}});
    EXPECT_EQ(answer["query"], c.query) << c.turns.dump();
    EXPECT_EQ(answer["summary"], c.summary) << c.turns.dump();
  }
  auto vague = call("search.ask", {{"turns", {user("something nice")}}});
  ASSERT_FALSE(vague.ok());
  EXPECT_EQ(vague.error(), "Couldn't turn that into a search. Try naming a sender, a date or a kind of file.");
  // An empty turn list, a list with no user turn, and a user turn without text are each refused.
  EXPECT_FALSE(call("search.ask", {{"turns", nlohmann::json::array()}}).ok());
  EXPECT_FALSE(call("search.ask", {{"turns", {found("is:unread")}}}).ok());
  EXPECT_FALSE(call("search.ask", {{"turns", {{{"role", "user"}}}}}).ok());
}

TEST_F(Search, TheServerSearchFindsHeldMailKeepsItAndNamesUnreachableAccounts) {
  add("local", 1, {"INBOX"}, 1);
  add("held", 1, {"INBOX"}, 2);
  add("other", 2, {"INBOX"}, 3);
  store_.run([](Database& db) { db.exec("INSERT INTO server_held (thread_id) VALUES ('held')"); });
  using Ids = std::vector<std::string>;
  // held is in server_held and so is missing from the local search until the server search finds
  // it.
  EXPECT_EQ(ids(ok("search", {{"q", "subject"}})), (Ids{"local", "other"}));
  ASSERT_TRUE(call("dev.setUnreachable", {{"accountId", 2}}).ok());
  auto found = ok("search.server", {{"q", "subject"}});
  EXPECT_EQ(ids(found["threads"]), (Ids{"local", "held"}));
  // Account 2 is unreachable, so it is listed by name under failed and its thread is absent from
  // the result.
  EXPECT_EQ(found["failed"], nlohmann::json::array({"Lindqvist Studio"}));
  EXPECT_EQ(found["capped"], false);
  EXPECT_EQ(found["localOnly"], false);
  // Found once, the held thread is local from then on.
  EXPECT_EQ(ids(ok("search", {{"q", "subject"}})), (Ids{"local", "held", "other"}));
  ASSERT_TRUE(call("dev.setUnreachable", {{"accountId", 2}, {"unreachable", false}}).ok());
  EXPECT_EQ(ok("search.server", {{"q", "subject"}})["failed"], nlohmann::json::array());
  // An unknown account id is refused.
  EXPECT_FALSE(call("dev.setUnreachable", {{"accountId", 99}}).ok());
}

TEST_F(Search, TheServerSearchIsCappedAndLeavesLocalOnlyFiltersToTheStore) {
  // 51 threads, one of them held: the server search returns 50 and sets capped.
  for (int i = 0; i < 51; ++i) add("t" + std::to_string(i), 1, {"INBOX"}, i + 1);
  store_.run([](Database& db) { db.exec("INSERT INTO server_held (thread_id) VALUES ('t50')"); });
  auto capped = ok("search.server", {{"q", "subject"}});
  EXPECT_EQ(capped["threads"].size(), 50u);
  EXPECT_EQ(capped["capped"], true);
  // tag: makes the query local-only; the server returns no threads and sets localOnly.
  auto tagged = ok("search.server", {{"q", "subject tag:taxes"}});
  EXPECT_EQ(tagged["localOnly"], true);
  EXPECT_EQ(tagged["threads"], nlohmann::json::array());
  EXPECT_EQ(ok("search.server", {{"q", "  "}})["threads"], nlohmann::json::array());
}

}  // namespace
}  // namespace qp::sidecar
