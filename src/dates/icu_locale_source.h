// The locale items read through ICU, for platforms without Windows locale
// information: the user's locale comes from the POSIX environment and each
// ICU pattern is rendered in the Windows picture notation.
#pragma once

#include <string>

#include "dates/date_formats.h"

namespace qp::dates {

class IcuLocaleSource : public LocaleSource {
 public:
  // Reads the environment afresh on every call. Any thread.
  LocaleItems read() const override;
};

// The POSIX locale name that governs dates and times: LC_ALL, else LC_TIME,
// else LANG; an empty variable counts as unset. Empty when none is set.
std::string time_locale_from_environment();

// A BCP 47 tag for a POSIX locale name ("de_DE.UTF-8" → "de-DE",
// "sr_RS@latin" → "sr-Latn-RS"); "C", "POSIX", an empty name and a name ICU
// cannot turn into a well-formed tag give "en-US".
std::string locale_tag_from_posix(const std::string& name);

// The five items of the locale `tag`, with the Gregorian calendar.
LocaleItems icu_locale_items(const std::string& tag);

// One ICU date-time pattern written in the Windows picture notation
// ("EEEE, MMMM d, y" → "dddd, MMMM d, yyyy"; "h:mm a" → "h:mm tt").
std::string icu_pattern_to_picture(const std::string& pattern);

}  // namespace qp::dates
