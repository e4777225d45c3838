// Which spell-checking languages the user's locale asks for.
#pragma once

#include <string>
#include <vector>

namespace qp::platform {

// The locale names of the user's language list, most wanted first (as GLib's
// g_get_language_names gives them: "sv_FI.UTF-8@euro", "sv_FI", "sv", "C"),
// as dictionary names: without the encoding and modifier, without "C" and
// "POSIX", each once, in order. Any thread; pure.
std::vector<std::string> spell_checking_languages(const std::vector<std::string>& locale_names);

}  // namespace qp::platform
