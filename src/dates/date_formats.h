// The user's locale date and time patterns, in the pattern letters the user
// interface formats with.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace qp::dates {

// The five locale items, as the operating system gives them in its picture
// notation; nullopt for an item that cannot be read.
struct LocaleItems {
  std::optional<std::string> short_time;
  std::optional<std::string> locale_name;  // a BCP 47 tag
  std::optional<std::string> short_date;
  std::optional<std::string> month_day;
  std::optional<std::string> long_date;
};

class LocaleSource {
 public:
  virtual ~LocaleSource() = default;
  // Reads the user's default locale afresh. Any thread.
  virtual LocaleItems read() const = 0;
};

// The user's locale for dates and times (LC_ALL, else LC_TIME, else LANG)
// through ICU. Any thread.
const LocaleSource& system_locale_source();

// Rewrites one picture of the Windows date and time notation into the pattern
// letters the user interface formats with. Total: every text gives a text.
std::string convert_locale_pattern(const std::string& picture);

// {"locale","time","date","dayMonth","full"} in this order, each a text or
// null; an item that is empty or longer than 127 UTF-16 units counts as unread.
nlohmann::ordered_json date_formats(const LocaleSource& source);

}  // namespace qp::dates
