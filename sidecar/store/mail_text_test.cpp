/*
 * Table tests for the mail text helpers: splitting and parsing address lists, checking an
 * address's form, quoting a reply's text and turning plain text into HTML.
 */
#include "store/mail_text.h"

#include <gtest/gtest.h>

namespace qp::sidecar {
namespace {

// Commas inside quotes or angle brackets do not split an entry. An unclosed quote does not hide
// the later "<", so the quote mark stays part of the name.
TEST(MailText, AddressListsSplitOutsideQuotesAndBrackets) {
  struct Case {
    std::string text;
    std::vector<std::pair<std::string, std::string>> entries;
  } cases[] = {
      {"", {}},
      {" , ,", {}},
      {"ann@example.com", {{"", "ann@example.com"}}},
      {"Ann <ann@example.com>, bo@example.com", {{"Ann", "ann@example.com"}, {"", "bo@example.com"}}},
      {"\"Berg, Lars\" <lars@berg.se>", {{"Berg, Lars", "lars@berg.se"}}},
      {"bob", {{"", "bob"}}},
      {"\"unclosed <a@b.c>", {{"\"unclosed", "a@b.c"}}},
  };
  for (const auto& c : cases) {
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& a : parse_address_list(c.text)) got.emplace_back(a.name, a.email);
    EXPECT_EQ(got, c.entries) << c.text;
  }
}

TEST(MailText, EmailAddressesHaveOneAtAndNoSpaces) {
  for (const char* good : {"a@b.c", "first.last+tag@sub.example.org"}) EXPECT_TRUE(is_email_address(good)) << good;
  // Besides a missing or doubled "@" and inner white space, the last case shows that two addresses
  // joined by a comma are refused as one address.
  for (const char* bad : {"", "bob", "@b.c", "a@", "a@@b.c", "a b@c.d", "a@b.c,d@e.f"}) {
    EXPECT_FALSE(is_email_address(bad)) << bad;
  }
}

TEST(MailText, QuotedTextAndHtmlFromText) {
  // Traced: "a" becomes "> a", the empty line becomes ">", and the already quoted "> b" gets only
  // ">" added, giving ">> b".
  EXPECT_EQ(quote_text("a\n\n> b"), "> a\n>\n>> b");
  EXPECT_EQ(text_to_html("a <b>\nc\n\nd"), "<p>a &lt;b&gt;<br>c</p><p>d</p>");
}

}  // namespace
}  // namespace qp::sidecar
