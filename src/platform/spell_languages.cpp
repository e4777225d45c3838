/*
 * Turns a locale name list into language names. Each name is cut at the first '.' or '@'; empty, C
 * and POSIX results are dropped, and only first occurrences are kept. page_languages then swaps
 * '_' for '-'.
 */
#include "platform/spell_languages.h"

#include <algorithm>

namespace qp::platform {

std::vector<std::string> spell_checking_languages(const std::vector<std::string>& locale_names) {
  std::vector<std::string> languages;
  for (const auto& name : locale_names) {
    // Without '.' or '@', npos keeps the whole name; "sv_FI.UTF-8@euro" becomes "sv_FI".
    std::string language = name.substr(0, name.find_first_of(".@"));
    if (language.empty() || language == "C" || language == "POSIX") continue;
    if (std::find(languages.begin(), languages.end(), language) == languages.end()) languages.push_back(language);
  }
  return languages;
}

std::vector<std::string> page_languages(const std::vector<std::string>& locale_names) {
  std::vector<std::string> tags = spell_checking_languages(locale_names);
  for (auto& tag : tags) std::replace(tag.begin(), tag.end(), '_', '-');
  return tags;
}

}  // namespace qp::platform
