// Which languages the user's locale asks for: for spell checking, and as the
// pages' own languages.
#pragma once

#include <string>
#include <vector>

namespace qp::platform {

// The locale names of the user's language list, most wanted first (as GLib's
// g_get_language_names gives them: "sv_FI.UTF-8@euro", "sv_FI", "sv", "C"),
// as dictionary names: without the encoding and modifier, without "C" and
// "POSIX", each once, in order. Any thread; pure.
std::vector<std::string> spell_checking_languages(const std::vector<std::string>& locale_names);

// The same list as language tags for the pages ("fi_FI" → "fi-FI"), so that
// `navigator.language` names the user's language. Any thread; pure.
std::vector<std::string> page_languages(const std::vector<std::string>& locale_names);

}  // namespace qp::platform
