/*
 * Table tests for the locale-to-language conversions: each Case pairs a locale name list with the
 * expected result, in order.
 */
#include "platform/spell_languages.h"

#include <gtest/gtest.h>

namespace qp::platform {
namespace {

struct Case {
  std::vector<std::string> names;
  std::vector<std::string> languages;
};

TEST(SpellCheckingLanguages, FollowTheLocaleListWithoutEncodingsOrTheCLocale) {
  // The cases cover encodings with and without modifiers, several languages, only C or POSIX,
  // names that cut down to nothing, and an empty list.
  const Case cases[] = {
      {{"en_US.UTF-8", "en_US", "en.UTF-8", "en", "C"}, {"en_US", "en"}},
      {{"sv_FI.UTF-8@euro", "sv_FI@euro", "sv_FI", "sv", "C"}, {"sv_FI", "sv"}},
      {{"de_DE", "de", "en_GB", "en", "C"}, {"de_DE", "de", "en_GB", "en"}},
      {{"C.UTF-8", "C"}, {}},
      {{"POSIX"}, {}},
      {{".UTF-8", "@euro", ""}, {}},
      {{}, {}},
  };
  // The input size is printed with a failure to help tell the cases apart.
  for (const auto& c : cases) EXPECT_EQ(spell_checking_languages(c.names), c.languages) << c.names.size();
}

TEST(PageLanguages, AreTheLocaleListAsLanguageTags) {
  const Case cases[] = {
      {{"fi_FI.UTF-8", "fi_FI", "fi.UTF-8", "fi", "C"}, {"fi-FI", "fi"}},
      {{"sv_FI.UTF-8@euro", "sv_FI", "sv", "C"}, {"sv-FI", "sv"}},
      {{"de", "en_GB", "en", "C"}, {"de", "en-GB", "en"}},
      {{"C.UTF-8", "C"}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(page_languages(c.names), c.languages) << c.names.size();
}

}  // namespace
}  // namespace qp::platform
