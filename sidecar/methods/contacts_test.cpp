/*
 * Checks contacts.suggest against mail seeded by the fixture. Each message is a one-message inbox
 * thread of account 1 dated minutes before kNow, and every suggestion is rendered as "name
 * <email>" so whole ordered lists can be compared.
 */
#include <gtest/gtest.h>

#include "methods/mailbox_fixture.h"

namespace qp::sidecar {
namespace {

class Contacts : public testing::MailboxFixture {
 protected:
  // minutes_ago sets the message date, which breaks ties between people seen equally often.
  void mail(const std::string& id, Address from, std::vector<Address> to, std::vector<Address> cc, int64_t minutes_ago) {
    NewThread t;
    t.id = id;
    t.account_id = 1;
    t.label_ids = {"INBOX"};
    NewMessage m;
    m.id = id + "-m";
    m.subject = "Hello";
    m.from = std::move(from);
    m.to = std::move(to);
    m.cc = std::move(cc);
    m.date_ms = kNow - minutes_ago * kMinute;
    t.messages.push_back(std::move(m));
    store_.run([&](Database& db) { MailWriter(db).add_thread(t); });
  }

  std::vector<std::string> suggest(const std::string& q) {
    std::vector<std::string> out;
    for (const auto& c : ok("contacts.suggest", {{"q", q}})) {
      out.push_back(c["name"].get<std::string>() + " <" + c["email"].get<std::string>() + ">");
    }
    return out;
  }
};

TEST_F(Contacts, SuggestsThePeopleOfTheMailMostWrittenWithFirst) {
  const Address me{"Maya", "maya.lindqvist@gmail.com"};
  mail("a", {"Anna Berg", "Anna.Berg@example.com"}, {me}, {{"Jonas Berg", "jonas@fjord.se"}}, 30);
  mail("b", me, {{"", "anna.berg@example.com"}, {"Berg, Lars", "lars@berg.se"}}, {}, 20);
  mail("c", {"Bergdahl Shop", "no-reply@bergdahl.se"}, {me}, {}, 10);
  mail("d", {"Someone", "some@other.org"}, {me}, {}, 5);
  // Anna appears twice (sender of a, recipient of b, with addresses lowercased into one key), so
  // she leads; the rest appear once, newest first: c at 10, b at 20, then a at 30 minutes ago.
  EXPECT_EQ(suggest("berg"), (std::vector<std::string>{"Anna Berg <anna.berg@example.com>",
                                                        "Bergdahl Shop <no-reply@bergdahl.se>",
                                                        "Berg, Lars <lars@berg.se>", "Jonas Berg <jonas@fjord.se>"}));
  // Matching is on names and addresses, in any letter case; the user's own address never comes back.
  EXPECT_EQ(suggest("  FJORD "), std::vector<std::string>{"Jonas Berg <jonas@fjord.se>"});
  // The user's own name and address match the text but are never suggested.
  EXPECT_TRUE(suggest("maya").empty());
}

TEST_F(Contacts, ShortTextsAndWildcardsFindNobody) {
  mail("a", {"Anna", "anna@example.com"}, {{"Maya", "maya.lindqvist@gmail.com"}}, {}, 30);
  // One character is below the two-character minimum, so nothing is searched.
  EXPECT_TRUE(suggest("a").empty());
  // Wildcards are escaped and match only themselves, and no stored text holds them.
  EXPECT_TRUE(suggest("%%").empty());
  EXPECT_TRUE(suggest("a_n").empty());
  // A call without q is refused.
  EXPECT_FALSE(call("contacts.suggest", nlohmann::json::object()).ok());
}

}  // namespace
}  // namespace qp::sidecar
