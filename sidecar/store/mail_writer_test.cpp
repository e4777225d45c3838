/*
 * Tests for the list preview of a message and for formatting addresses.
 */
#include "store/mail_writer.h"

#include <gtest/gtest.h>

namespace qp::sidecar {
namespace {

TEST(Snippet, ShowsTheNewTextWithoutQuoteSignatureOrLineBreaks) {
  struct Case {
    const char* text;
    const char* snippet;
  };
  // The cases cover an English and a German reply header, each dropped because it ends in ":" just
  // before a quoted line. They also cover a signature after "-- ", folded white space and empty
  // text.
  const Case cases[] = {
      {"Hello there,\n\nSee you soon.", "Hello there, See you soon."},
      {"Sounds good!\n\nOn Tue, 4 Mar 2025 at 09:12, Ben <b@x.org> wrote:\n> Lunch?", "Sounds good!"},
      {"Gern.\n\nAm Di., 4. März 2025 um 09:12 Uhr schrieb H <h@x.de>:\n> Frage", "Gern."},
      {"Thanks\n\n-- \nMaya\nStudio", "Thanks"},
      {"  spaced \t out  ", "spaced out"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(snippet_of(c.text), c.snippet) << c.text;
}

TEST(Snippet, CutsLongTextAtACharacterBoundary) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += "é";  // two bytes each
  std::string snippet = snippet_of(text + "x");
  EXPECT_LE(snippet.size(), 160u);
  // Each "é" is two bytes, so an even size shows the cut never split one. The 201 bytes are cut to
  // 160.
  EXPECT_EQ(snippet.size() % 2, 0u);
}

TEST(Addresses, QuoteNamesThatNeedIt) {
  EXPECT_EQ(format_address({"Ben Carter", "ben@x.org"}), "Ben Carter <ben@x.org>");
  EXPECT_EQ(format_address({"Carter, Ben", "ben@x.org"}), "\"Carter, Ben\" <ben@x.org>");
  EXPECT_EQ(format_address({"", "ben@x.org"}), "ben@x.org");
  EXPECT_EQ(format_address_list({{"A", "a@x.org"}, {"", "b@x.org"}}), "A <a@x.org>, b@x.org");
}

}  // namespace
}  // namespace qp::sidecar
