/*
 * Checks convert_locale_pattern and date_formats without the system locale. FakeLocaleSource hands
 * date_formats a fixed LocaleItems. Its brace order, as the expected records show, is short time,
 * locale name, short date, month-day and long date. The tables trace run rewriting, quoting,
 * trimming, shortening, null handling, the 127-unit limit, UTF-8 repair and key order.
 */
#include <gtest/gtest.h>

#include "dates/date_formats.h"

namespace qp::dates {
namespace {

class FakeLocaleSource : public LocaleSource {
 public:
  explicit FakeLocaleSource(LocaleItems items) : items_(std::move(items)) {}
  // Returns a copy each time, so date_formats cannot alter the stored items.
  LocaleItems read() const override { return items_; }

 private:
  LocaleItems items_;
};

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// "Dd Gg Tt Yy" traces the rule: each capital is copied, d stays d, g is dropped, t becomes a, and
// a single y becomes yy.
TEST(ConvertLocalePattern, Table) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      // the worked conversions
      {"h:mm tt", "h:mm a"},
      {"HH:mm", "HH:mm"},
      {"M/d/yyyy", "M/d/y"},
      {"dd.MM.yy", "dd.MM.yy"},
      {"d.M.y", "d.M.yy"},
      {"MMMM d", "MMMM d"},
      {"dddd, MMMM d, yyyy", "EEEE, MMMM d, y"},
      // runs
      {"d", "d"},
      {"dd", "dd"},
      {"ddd", "EEE"},
      {"dddd", "EEEE"},
      {"dddddd", "EEEE"},
      {"y", "yy"},
      {"yy", "yy"},
      {"yyy", "y"},
      {"yyyyy", "y"},
      {"t", "a"},
      {"tt", "a"},
      {"H:mm:ss", "H:mm:ss"},
      // eras
      {"gg yyyy/M/d", "y/M/d"},
      {"yyyy gg MM", "y  MM"},
      {"g", ""},
      {"gg ", ""},
      // literals
      {"d 'de' MMMM 'de' yyyy", "d 'de' MMMM 'de' y"},
      {"'dddd yy tt gg' d", "'dddd yy tt gg' d"},
      {"h''mm", "h''mm"},
      {"''", "''"},
      {"d 'day yy tt", "d 'day yy tt"},
      {"'", "'"},
      // only lower-case d, g, t and y are rewritten
      {"DD GG TT YY", "DD GG TT YY"},
      {"Dd Gg Tt Yy", "Dd G Ta Yyy"},
      {"hh:mm:ss tt K", "hh:mm:ss a K"},
      // white space at the ends, the Unicode kind included
      {"  h:mm tt  ", "h:mm a"},
      {"\u00a0d MMMM\u202f", "d MMMM"},
      {"\u3000\tHH:mm\u2009\u0085", "HH:mm"},
      {"h:mm\u00a0tt", "h:mm\u00a0a"},
      {"' 'd' '", "' 'd' '"},
      // other characters pass whole
      {"yyyy\u5e74M\u6708d\u65e5", "y\u5e74M\u6708d\u65e5"},
      {"\U0001d49f d", "\U0001d49f d"},
      {"", ""},
      {"   ", ""},
  };
  for (const auto& [picture, expected] : cases) EXPECT_EQ(convert_locale_pattern(picture), expected) << picture;
}

// The records are compared as dumped text, so key order and exact values both matter.
TEST(DateFormats, WorkedRecords) {
  struct Case {
    LocaleItems items;
    std::string json;
  };
  const std::vector<Case> cases = {
      {{"h:mm tt", "en-US", "M/d/yyyy", "MMMM d", "dddd, MMMM d, yyyy"},
       R"({"locale":"en-US","time":"h:mm a","date":"M/d/y","dayMonth":"MMM d","full":"EEE, MMM d, y h:mm a"})"},
      {{"HH:mm", "de-DE", "dd.MM.yy", "d MMMM", "ddd d MMM yyyy"},
       R"({"locale":"de-DE","time":"HH:mm","date":"dd.MM.yy","dayMonth":"d MMM","full":"EEE d MMM y HH:mm"})"},
      // a long month run of five: the first four are shortened, the fifth stays
      {{"H:mm", "xx", "d.M.y", "MMMMM d", "dddddd, MMMMMMMM"},
       R"({"locale":"xx","time":"H:mm","date":"d.M.yy","dayMonth":"MMMM d","full":"EEE, MMMMMM H:mm"})"},
      // the time part of full is not shortened, the locale is neither converted nor trimmed
      {{"dddd tt", " en_US.UTF-8 ", "yyyy", "dddd", "MMMM"},
       R"({"locale":" en_US.UTF-8 ","time":"EEEE a","date":"y","dayMonth":"EEE","full":"MMM EEEE a"})"},
  };
  for (const auto& c : cases) {
    // In the third case, eight M's convert unchanged and shorten to six. Five M's shorten to four.
    auto record = date_formats(FakeLocaleSource(c.items));
    EXPECT_EQ(record.dump(), c.json);
  }
}

TEST(DateFormats, MissingItemsGiveNullOnlyWhereTheyMatter) {
  // Each case below starts from this complete set and removes one item.
  const LocaleItems full_set{"h:mm tt", "en-US", "M/d/yyyy", "MMMM d", "dddd, MMMM d, yyyy"};

  LocaleItems no_time = full_set;
  no_time.short_time.reset();
  EXPECT_EQ(date_formats(FakeLocaleSource(no_time)).dump(),
            R"({"locale":"en-US","time":null,"date":"M/d/y","dayMonth":"MMM d","full":null})");

  LocaleItems no_long = full_set;
  no_long.long_date.reset();
  EXPECT_EQ(date_formats(FakeLocaleSource(no_long)).dump(),
            R"({"locale":"en-US","time":"h:mm a","date":"M/d/y","dayMonth":"MMM d","full":null})");

  // An empty item was not read; a picture that converts to nothing is present.
  LocaleItems empties{"", "", "gg", "", "gg"};
  // The time is null, so full is null even though its long date "gg" is present. The date "gg"
  // converts to the empty string but is still present.
  EXPECT_EQ(date_formats(FakeLocaleSource(empties)).dump(),
            R"({"locale":null,"time":null,"date":"","dayMonth":null,"full":null})");

  EXPECT_EQ(date_formats(FakeLocaleSource(LocaleItems{})).dump(),
            R"({"locale":null,"time":null,"date":null,"dayMonth":null,"full":null})");
}

// The limit applies to items, not outputs: full here is 255 units long and is still kept.
TEST(DateFormats, ItemsLongerThan127Utf16UnitsAreNull) {
  const std::string fits = "d" + std::string(126, '.');          // 127 units
  const std::string too_long = "d" + std::string(127, '.');      // 128 units
  // 63 astral characters count as 126 units, and "d" brings the total to 127.
  const std::string astral_fits = repeat("\U0001f600", 63) + "d";  // 126 + 1 units
  const std::string astral_too_long = repeat("\U0001f600", 64);    // 128 units, 64 characters
  auto record = date_formats(FakeLocaleSource({fits, too_long, astral_fits, astral_too_long, fits}));
  EXPECT_EQ(record["time"], fits);
  EXPECT_TRUE(record["locale"].is_null());
  EXPECT_EQ(record["date"], astral_fits);
  EXPECT_TRUE(record["dayMonth"].is_null());
  EXPECT_EQ(record["full"], fits + " " + fits);
}

TEST(DateFormats, UndecodableBytesBecomeReplacementCharacters) {
  // 0xFF is never a lead byte. "en\xc3" ends mid-sequence. ED A0 80 would be a surrogate.
  auto record = date_formats(FakeLocaleSource({"h:mm\xff tt", "en\xc3", "d\xed\xa0\x80", std::nullopt, std::nullopt}));
  EXPECT_EQ(record["time"], "h:mm\uFFFD a");
  EXPECT_EQ(record["locale"], "en\uFFFD");
  EXPECT_EQ(record["date"], "d\uFFFD\uFFFD\uFFFD");
  // By default, nlohmann's dump throws on invalid UTF-8. This checks that the record holds only
  // valid text.
  EXPECT_NO_THROW((void)record.dump());
}

TEST(DateFormats, KeysAlwaysInOrder) {
  // Most items are null here, to show that missing values still keep their keys in order.
  auto record = date_formats(FakeLocaleSource(LocaleItems{std::nullopt, "fr-FR", std::nullopt, "d MMMM", std::nullopt}));
  std::vector<std::string> keys;
  for (auto it = record.begin(); it != record.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"locale", "time", "date", "dayMonth", "full"}));
}

}  // namespace
}  // namespace qp::dates
