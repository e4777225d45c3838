/*
 * Checks the exact rejection texts the page receives, as well as the accepted values, for each
 * reader. The arguments are parsed from JSON text so that integers and floats keep the kinds they
 * were written with, and that decides type errors against value errors. The count test runs
 * through a table of cases. The other tests read several keys of one object with one reader.
 */
#include "platform/command_args.h"

#include <gtest/gtest.h>

namespace qp::platform {
namespace {


// Arguments as the bridge hands them over: parsed from the page's JSON text,
// so integers and floats stay apart as they were written.
std::optional<Json> args(const char* text) { return Json::parse(text); }

TEST(CommandArgs, CountAcceptsOnlyWholeIntegersInRange) {
  // A case with an empty `accepted` must fail, and its `reason` is the part of the message after
  // the fixed "invalid args … for command …:" prefix.
  struct Case { const char* value; std::optional<uint32_t> accepted; const char* reason; };
  const Case cases[] = {
      {"0", 0u, nullptr},
      {"4294967295", 4294967295u, nullptr},
      {"7", 7u, nullptr},
      {"2.5", std::nullopt, "invalid type: floating point `2.5`, expected an integer from 0 to 4294967295"},
      {"2.0", std::nullopt, "invalid type: floating point `2.0`, expected an integer from 0 to 4294967295"},
      {"1e3", std::nullopt, "invalid type: floating point `1000.0`, expected an integer from 0 to 4294967295"},
      {"-1", std::nullopt, "invalid value: integer `-1`, expected an integer from 0 to 4294967295"},
      {"4294967296", std::nullopt, "invalid value: integer `4294967296`, expected an integer from 0 to 4294967295"},
      {"\"3\"", std::nullopt, "invalid type: string \"3\", expected an integer from 0 to 4294967295"},
      {"null", std::nullopt, "invalid type: null, expected an integer from 0 to 4294967295"},
  };
  for (const auto& c : cases) {
    // Each raw value is spliced into {"count": <value>}, so "\"3\"" becomes a JSON string and
    // "null" becomes JSON null.
    auto a = args((std::string(R"({"count": )") + c.value + "}").c_str());
    // The name is a named local because the reader keeps a reference to it. A string literal would
    // bind to a temporary that is gone before count() runs.
    std::string name = "set_tray_unread";
    CommandArgs reader(name, a);
    auto n = reader.count("count");
    if (c.accepted) {
      ASSERT_TRUE(n) << c.value << ": " << n.error();
      EXPECT_EQ(*n, *c.accepted);
    } else {
      ASSERT_FALSE(n) << c.value;
      EXPECT_EQ(n.error(), std::string("invalid args `count` for command `set_tray_unread`: ") + c.reason);
    }
  }
}

TEST(CommandArgs, KindsAreExact) {
  std::string name = "cmd";
  // The object has one key of each kind, so each reader is tried against neighbouring kinds. "s"
  // is the string "true", not the boolean.
  auto a = args(R"({"t": true, "one": 1, "f": 58, "s": "true", "e": "", "n": null, "o": {}, "l": []})");
  CommandArgs r(name, a);
  EXPECT_EQ(*r.boolean("t"), true);
  EXPECT_EQ(r.boolean("one").error(), "invalid args `one` for command `cmd`: invalid type: integer `1`, expected a boolean");
  EXPECT_EQ(r.boolean("s").error(), "invalid args `s` for command `cmd`: invalid type: string \"true\", expected a boolean");
  // Null is not a boolean, so a present null key still fails. Only optional_text treats null as
  // absent.
  EXPECT_FALSE(r.boolean("n"));
  EXPECT_EQ(*r.number("f"), 58.0);
  EXPECT_EQ(r.number("s").error(), "invalid args `s` for command `cmd`: invalid type: string \"true\", expected a number");
  EXPECT_EQ(*r.text("e"), "");
  EXPECT_EQ(r.text("n").error(), "invalid args `n` for command `cmd`: invalid type: null, expected a string");
  EXPECT_EQ(r.text("o").error(), "invalid args `o` for command `cmd`: invalid type: map, expected a string");
  // The Result succeeds, and the optional inside is empty for both a null key and a missing key.
  EXPECT_FALSE(*r.optional_text("n"));
  EXPECT_FALSE(*r.optional_text("absent"));
  EXPECT_EQ(**r.optional_text("e"), "");
  EXPECT_EQ(r.optional_text("one").error(),
            "invalid args `one` for command `cmd`: invalid type: integer `1`, expected a string or null");
  EXPECT_EQ(r.optional_text("l").error(),
            "invalid args `l` for command `cmd`: invalid type: sequence, expected a string or null");
}

TEST(CommandArgs, IntegersFitSixtyFourSignedBits) {
  std::string name = "listen";
  // "over" is one past INT64_MAX, so it arrives as an unsigned integer and reaches the range
  // check. "whole" is a float despite having no fraction.
  auto a = args(R"({"low": -9223372036854775808, "high": 9223372036854775807, "over": 9223372036854775808,
                    "whole": 3.0, "text": "3"})");
  CommandArgs r(name, a);
  EXPECT_EQ(*r.integer("low"), INT64_MIN);
  EXPECT_EQ(*r.integer("high"), INT64_MAX);
  EXPECT_EQ(r.integer("over").error(),
            "invalid args `over` for command `listen`: invalid value: integer `9223372036854775808`, expected an integer");
  EXPECT_EQ(r.integer("whole").error(),
            "invalid args `whole` for command `listen`: invalid type: floating point `3.0`, expected an integer");
  EXPECT_EQ(r.integer("text").error(),
            "invalid args `text` for command `listen`: invalid type: string \"3\", expected an integer");
}

// Covers three different ways to fail: a key missing from an object, a byte body, and arguments
// that are not an object.
TEST(CommandArgs, MissingKeyAndRawBody) {
  std::string name = "email_menu_hover";
  auto empty = args("{}");
  EXPECT_EQ(CommandArgs(name, empty).boolean("on").error(),
            "invalid args `on` for command `email_menu_hover`: command email_menu_hover missing required key on");
  // A default-constructed optional stands for a byte body, so find() fails before any key is
  // looked up.
  std::optional<Json> raw;
  std::string show = "show_reminder";
  EXPECT_EQ(CommandArgs(show, raw).text("query").error(),
            "invalid args `query` for command `show_reminder`: command show_reminder expected a value for key query "
            "but the IPC call used a bytes payload");
  // Even optional_text fails on a byte body, because absence is only allowed inside JSON
  // arguments.
  EXPECT_FALSE(CommandArgs(show, raw).optional_text("title"));
  // Arguments that are no object hold no keys.
  auto list = args("[1]");
  // The array reads exactly like the empty object, because find() reports no key rather than an
  // error.
  EXPECT_EQ(CommandArgs(name, list).boolean("on").error(),
            "invalid args `on` for command `email_menu_hover`: command email_menu_hover missing required key on");
}

}  // namespace
}  // namespace qp::platform
