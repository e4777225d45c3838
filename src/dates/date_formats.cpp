/*
 * Provides a locale source that reads no items, a convert_locale_pattern that returns its input
 * unchanged, and a date_formats that returns all five keys as null, in order.
 */
#include "dates/date_formats.h"

namespace qp::dates {

namespace {
class EmptySource : public LocaleSource {
 public:
  LocaleItems read() const override { return {}; }
};
}  // namespace

const LocaleSource& system_locale_source() {
  static const EmptySource source;
  return source;
}

std::string convert_locale_pattern(const std::string& picture) { return picture; }

nlohmann::ordered_json date_formats(const LocaleSource&) {
  return {{"locale", nullptr}, {"time", nullptr}, {"date", nullptr}, {"dayMonth", nullptr}, {"full", nullptr}};
}

}  // namespace qp::dates
