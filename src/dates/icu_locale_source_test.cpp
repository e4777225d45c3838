/*
 * Tests the ICU-facing half of the locale code and its end-to-end result through date_formats. It
 * checks how ICU patterns become pictures, how the time locale is chosen from LC_ALL, LC_TIME and
 * LANG, and how POSIX names map to tags. It then checks the record a system locale source gives
 * for real locales. Tests that change the environment use the LocaleEnvironment fixture, which
 * clears the three variables before each test. Variables a test sets are not restored afterwards.
 * The last test runs node when it is installed, to confirm each tag is accepted as it stands.
 */
#include "dates/icu_locale_source.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <regex>

#include <gtest/gtest.h>

namespace qp::dates {
namespace {

// The output is a picture in the d/g/t/y form that convert_locale_pattern reads. Narrow and short
// weekdays both become ddd, and K and k become h and HH. B and b become tt, and quoted literals
// pass through unchanged. Trailing space is not trimmed here: in "U r" the U is dropped, r becomes
// yyyy, and the space stays, giving " yyyy".
TEST(IcuPatternToPicture, Table) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"EEEE, MMMM d, y", "dddd, MMMM d, yyyy"},
      {"EEE, MMM d, yy", "ddd, MMM d, yy"},
      {"EEEEE EEEEEE", "ddd ddd"},
      {"h:mm a", "h:mm tt"},
      {"h:mm\u202fa", "h:mm\u202ftt"},
      {"HH:mm", "HH:mm"},
      {"M/d/yy", "M/d/yy"},
      {"dd.MM.y", "dd.MM.yyyy"},
      {"yyyy-MM-dd", "yyyy-MM-dd"},
      {"y\u5e74M\u6708d\u65e5EEEE", "yyyy\u5e74M\u6708d\u65e5dddd"},
      {"d 'de' MMMM 'de' y", "d 'de' MMMM 'de' yyyy"},
      {"h 'o''clock' a", "h 'o''clock' tt"},
      {"d''MMM", "d''MMM"},
      {"LLLL d", "MMMM d"},
      {"MMMMM", "MMMM"},
      {"cccc ccc", "dddd ddd"},
      {"Bh:mm", "tth:mm"},
      {"b h:mm", "tt h:mm"},
      {"K:mm a", "h:mm tt"},
      {"kk:mm", "HH:mm"},
      {"G y", "gg yyyy"},
      {"U r", " yyyy"},
      {"H:mm:ss", "H:mm:ss"},
  };
  for (const auto& [icu, picture] : cases) EXPECT_EQ(icu_pattern_to_picture(icu), picture) << icu;
}

// The round trip holds for these patterns, but not for every pattern. For example, "EEEE, MMMM d,
// y" becomes "dddd, MMMM d, yyyy", and convert then maps dddd back to EEEE and yyyy back to y.
TEST(IcuPatternToPicture, ConvertsBackToTheSamePattern) {
  for (const std::string p : {"EEEE, MMMM d, y", "h:mm a", "HH:mm", "d. MMMM", "y/MM/dd", "EEEE d MMMM 'de' y"})
    EXPECT_EQ(convert_locale_pattern(icu_pattern_to_picture(p)), p);
}

// Every test that calls setenv must derive from this fixture. Otherwise variables left over from
// an earlier test would change which locale is read.
class LocaleEnvironment : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) ::unsetenv(name);
  }
};

TEST_F(LocaleEnvironment, LcAllThenLcTimeThenLang) {
  // With all three variables unset, the result is the empty string and not a default locale name.
  EXPECT_EQ(time_locale_from_environment(), "");
  ::setenv("LANG", "fr_FR.UTF-8", 1);
  EXPECT_EQ(time_locale_from_environment(), "fr_FR.UTF-8");
  ::setenv("LC_TIME", "de_DE.UTF-8", 1);
  EXPECT_EQ(time_locale_from_environment(), "de_DE.UTF-8");
  ::setenv("LC_ALL", "ja_JP.UTF-8", 1);
  EXPECT_EQ(time_locale_from_environment(), "ja_JP.UTF-8");
  ::setenv("LC_ALL", "", 1);  // empty counts as unset
  EXPECT_EQ(time_locale_from_environment(), "de_DE.UTF-8");
}

// The encoding and any @euro-style modifier are dropped. @latin becomes the script subtag Latn,
// placed before the region, and @valencia becomes a variant placed after it. C, POSIX, the empty
// string and anything that does not look like a locale name all fall back to en-US.
TEST(LocaleTagFromPosix, Table) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"en_US.UTF-8", "en-US"},
      {"en_GB.utf8", "en-GB"},
      {"de_DE.UTF-8@euro", "de-DE"},
      {"ja_JP.eucJP", "ja-JP"},
      {"fr", "fr"},
      {"sr_RS@latin", "sr-Latn-RS"},
      {"ca_ES.UTF-8@valencia", "ca-ES-valencia"},
      {"C", "en-US"},
      {"C.UTF-8", "en-US"},
      {"POSIX", "en-US"},
      {"", "en-US"},
      {"en_US;rm -rf", "en-US"},
      {"/usr/share/locale/x", "en-US"},
      {"toolonglanguage_XX", "en-US"},
  };
  for (const auto& [posix, tag] : cases) EXPECT_EQ(locale_tag_from_posix(posix), tag) << posix;
}

// What a user of each locale expects to see.
struct LocaleCase {
  // Put into LC_TIME, above a LANG of C.UTF-8.
  const char* env;
  const char* tag;
  bool twelve_hour;
  // Compared exactly with the record's dayMonth, which is already shortened.
  const char* day_month;
};
// gtest prints this in failure messages, so a failing case is named by its environment value.
void PrintTo(const LocaleCase& c, std::ostream* os) { *os << c.env; }

class SystemLocaleSource : public LocaleEnvironment, public ::testing::WithParamInterface<LocaleCase> {};

// LANG is set to a different locale from LC_TIME, so each case also shows that LC_TIME takes
// precedence.
TEST_P(SystemLocaleSource, GivesPatternsAUserOfTheLocaleExpects) {
  const auto& c = GetParam();
  ::setenv("LANG", "C.UTF-8", 1);
  ::setenv("LC_TIME", c.env, 1);
  auto record = date_formats(system_locale_source());
  // Reading a null JSON value into std::string throws. This assertion stops the test before the
  // conversions below if any item came back null.
  for (const auto& [key, value] : record.items()) ASSERT_TRUE(value.is_string()) << key << " in " << record.dump();
  const std::string time = record["time"], full = record["full"], date = record["date"];
  EXPECT_EQ(record["locale"], c.tag);
  EXPECT_EQ(record["dayMonth"], c.day_month);
  if (c.twelve_hour) {
    // Twelve-hour times must begin with h:mm and end with the day-period letter a.
    EXPECT_TRUE(std::regex_search(time, std::regex("^h:mm.*a$"))) << time;
  } else {
    EXPECT_EQ(time.find('a'), std::string::npos) << time;
    EXPECT_EQ(time.find('h'), std::string::npos) << time;
    EXPECT_NE(time.find('H'), std::string::npos) << time;
  }
  // full: the short weekday, a full year and the time at the end.
  EXPECT_NE(full.find("EEE"), std::string::npos) << full;
  // date_formats shortens the long date, so a full weekday name must not remain.
  EXPECT_EQ(full.find("EEEE"), std::string::npos) << full;
  // A lone y, with no y on either side, is the full year. A yy run would be the two-digit year.
  EXPECT_TRUE(std::regex_search(full, std::regex("(^|[^y])y([^y]|$)"))) << full;
  // date_formats builds full as the shortened long date, a space, then the time pattern. The
  // record must end with exactly that suffix.
  EXPECT_EQ(full.substr(full.size() - time.size() - 1), " " + time) << full;
  EXPECT_NE(date.find('d'), std::string::npos) << date;
  EXPECT_NE(date.find('M'), std::string::npos) << date;
  EXPECT_NE(date.find('y'), std::string::npos) << date;
}

// The cases depend on the named locales being available to the system locale source.
INSTANTIATE_TEST_SUITE_P(Locales, SystemLocaleSource,
                         ::testing::Values(LocaleCase{"en_US.UTF-8", "en-US", true, "MMM d"},
                                           LocaleCase{"en_GB.UTF-8", "en-GB", false, "d MMM"},
                                           LocaleCase{"de_DE.UTF-8", "de-DE", false, "d. MMM"},
                                           LocaleCase{"fr_FR.UTF-8", "fr-FR", false, "d MMM"},
                                           LocaleCase{"ja_JP.UTF-8", "ja-JP", false, "M\u6708d\u65e5"}),
                         [](const auto& param_info) {
                           // gtest parameter names may not contain '-', so "en-US" becomes "enUS".
                           std::string name = param_info.param.tag;
                           name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                           return name;
                         });

// An unset environment and LC_ALL=POSIX must give the same record, including the locale "en-US".
TEST_F(LocaleEnvironment, UnsetOrCLocaleGivesEnUs) {
  auto unset = date_formats(system_locale_source());
  EXPECT_EQ(unset["locale"], "en-US");
  ::setenv("LC_ALL", "POSIX", 1);
  auto posix = date_formats(system_locale_source());
  EXPECT_EQ(posix, unset);
}

// system_locale_source must not cache anything. The second call has to see the new LC_TIME value.
TEST_F(LocaleEnvironment, EveryCallReadsTheEnvironmentAfresh) {
  ::setenv("LC_TIME", "de_DE.UTF-8", 1);
  EXPECT_EQ(date_formats(system_locale_source())["time"], "HH:mm");
  ::setenv("LC_TIME", "en_US.UTF-8", 1);
  EXPECT_EQ(date_formats(system_locale_source())["locale"], "en-US");
}

// The tag goes to the page's Intl.DateTimeFormat; node's Intl is the same kind of reader.
TEST(LocaleTagFromPosix, TagsAreAcceptedByIntl) {
  // The test is skipped, not failed, when node cannot be run.
  if (std::system("node --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "node is not installed";
  for (const std::string posix : {"en_US.UTF-8", "en_GB.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8", "ja_JP.UTF-8",
                                  "sr_RS@latin", "ca_ES.UTF-8@valencia", "C"}) {
    std::string tag = locale_tag_from_posix(posix);
    // The tag is spliced into the shell command unquoted. So it must hold only letters, digits and
    // hyphens before it is used.
    ASSERT_TRUE(std::regex_match(tag, std::regex("[A-Za-z0-9-]+"))) << tag;
    // Constructing Intl.DateTimeFormat throws on a tag it rejects, which makes node exit nonzero.
    // The canonical form is then printed, so a tag must already be canonical to match.
    std::string cmd = "node -e 'const t = process.argv[1]; new Intl.DateTimeFormat(t);"
                      " process.stdout.write(Intl.getCanonicalLocales(t)[0])' " + tag + " 2>/dev/null";
    FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    // The buffer is zeroed and reads are capped at 127 bytes, which leaves room for the
    // terminator.
    char buf[128] = {};
    size_t n = std::fread(buf, 1, sizeof buf - 1, p);
    // pclose returns node's exit status. It is nonzero when Intl threw.
    EXPECT_EQ(::pclose(p), 0) << tag;
    EXPECT_EQ(std::string(buf, n), tag) << "Intl canonicalises " << tag << " differently";
  }
}

}  // namespace
}  // namespace qp::dates
