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
  for (const auto& c : cases) EXPECT_EQ(parse_search_query(c.text), c.terms) << c.text;
}

using Search = testing::MailboxFixture;

TEST_F(Search, FindsByWordsAndOperatorsAndLeavesSpamOutUnlessAsked) {
  add("a", 1, {"INBOX"}, 1, true);
  add("b", 2, {"INBOX"}, 2, false, true);
  add("junk", 1, {"SPAM"}, 3);
  auto q = [&](const char* text) { return ids(ok("search", {{"q", text}})); };
  using Ids = std::vector<std::string>;
  EXPECT_EQ(q("subject"), (Ids{"a", "b"}));
  EXPECT_EQ(q("is:unread"), (Ids{"a"}));
  EXPECT_EQ(q("-is:unread"), (Ids{"b"}));
  EXPECT_EQ(q("has:attachment"), (Ids{"b"}));
  EXPECT_EQ(q("filename:report ext:pdf"), (Ids{"b"}));
  EXPECT_EQ(q("account:maya@lindqvist.studio"), (Ids{"b"}));
  EXPECT_EQ(q("from:ann@example.com subject:\"Subject a\""), (Ids{"a"}));
  EXPECT_EQ(q("in:spam"), (Ids{"junk"}));
  EXPECT_EQ(q("after:2025-03-10"), (Ids{"a", "b"}));
  EXPECT_EQ(q("before:2000/01/01"), Ids{});
}

TEST_F(Search, WildcardsInTheTextAreLiteralAndBadDatesAreNamed) {
  add("a", 1, {"INBOX"}, 1);
  EXPECT_EQ(ok("search", {{"q", "100%"}}), nlohmann::json::array());
  EXPECT_EQ(ok("search", {{"q", "_"}}), nlohmann::json::array());
  auto bad = call("search", {{"q", "after:yesterday"}});
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "cannot read the date \"yesterday\": write it as 2026-11-20");
  EXPECT_EQ(ok("search", {{"q", "   "}}), nlohmann::json::array());
  // A date shown back is cut and escaped, never echoed raw.
  auto long_date = call("search", {{"q", "after:" + std::string(300, '9') + "\x1b"}});
  ASSERT_FALSE(long_date.ok());
  EXPECT_EQ(long_date.error(), "cannot read the date \"" + std::string(40, '9') + "\u2026\": write it as 2026-11-20");
}

TEST_F(Search, ANulInATermIsRefusedInsteadOfMatchingEverything) {
  add("a", 1, {"INBOX"}, 1);
  add("b", 1, {"INBOX"}, 2);
  for (std::string q : {std::string("zzz\0", 4), std::string("Subject\0nothing", 15),
                        std::string("from:\"\0\"", 8), std::string("subject:x\0y", 11)}) {
    auto result = call("search", {{"q", q}});
    ASSERT_FALSE(result.ok()) << "matched " << result.value().size();
    EXPECT_EQ(result.error(), "a search term cannot contain a NUL character (\\u0000)");
  }
}

}  // namespace
}  // namespace qp::sidecar
