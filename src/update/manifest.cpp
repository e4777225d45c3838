/*
 * Reads an update manifest from parsed JSON and supplies the helpers around it: version parsing,
 * normal form and comparison, platform selection, endpoint templating, and URL and RFC 3339
 * checks. read_manifest first maps the six fields from one of two JSON shapes. An object gives
 * them by name, with "name" accepted in place of "version"; a six-element array gives them by
 * position. It then validates each field in turn and stops at the first error. A manifest must
 * carry either a platforms map or both a top-level url and signature, and select_package relies on
 * that when it falls back to the top-level pair.
 */
#include "update/manifest.h"

#include <boost/url/parse.hpp>
#include <cctype>
#include <utility>

namespace qp::update {

namespace {

using Json = nlohmann::json;

// The message names the JSON type found, e.g. "invalid type: number, expected a string".
std::string invalid_type(const Json& value, const char* expected) {
  return std::string("invalid type: ") + value.type_name() + ", expected " + expected;
}

// An optional text field: absent and null are none.
Result<std::optional<std::string>> optional_text(const Json* value) {
  // A missing member (null pointer) and JSON null both yield an empty optional; a string yields
  // its text; any other type fails.
  if (!value || value->is_null()) return std::optional<std::string>();
  if (!value->is_string()) return fail(invalid_type(*value, "a string"));
  return std::optional<std::string>(value->get<std::string>());
}

const Json* member(const Json& object, const char* key) {
  // Returns null for an absent key, so the result can be passed straight to optional_text.
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

Result<PlatformEntry> read_platform_entry(const Json& value) {
  if (!value.is_object()) return fail(invalid_type(value, "struct PlatformEntry"));
  PlatformEntry entry;
  // Both keys are required: a missing or null value fails with "missing field `url`" or "missing
  // field `signature`". The conditional expression picks which member receives the text.
  for (const char* key : {"url", "signature"}) {
    auto text = optional_text(member(value, key));
    if (!text) return fail(text.error());
    if (!*text) return fail(std::string("missing field `") + key + "`");
    (key == std::string_view("url") ? entry.url : entry.signature) = std::move(**text);
  }
  // The package URL must parse as an absolute URI.
  if (auto s = check_url(entry.url); !s) return fail(s.error());
  return entry;
}

// The six fields, found by name in an object or by place in an array.
struct Fields {
  const Json* version = nullptr;
  const Json* notes = nullptr;
  const Json* pub_date = nullptr;
  const Json* platforms = nullptr;
  const Json* url = nullptr;
  const Json* signature = nullptr;
};

Result<Fields> fields_of(const Json& j) {
  Fields f;
  if (j.is_array()) {
    // Positional form: exactly six elements, in the order of Fields. Only `version` may not be
    // null here; the other five go through the same optional checks as the named form.
    if (j.size() != 6) return fail("invalid length " + std::to_string(j.size()) + ", expected 6 elements");
    f = {&j[0], &j[1], &j[2], &j[3], &j[4], &j[5]};
    if (f.version->is_null()) return fail("missing field `version`");
    return f;
  }
  if (!j.is_object()) return fail(invalid_type(j, "struct UpdateManifest"));
  const Json* version = member(j, "version");
  const Json* name = member(j, "name");
  // "name" stands in for "version", but having both is reported as a duplicate.
  if (version && name) return fail("duplicate field `version`");
  f.version = version ? version : name;
  if (!f.version) return fail("missing field `version`");
  f.notes = member(j, "notes");
  f.pub_date = member(j, "pub_date");
  f.platforms = member(j, "platforms");
  f.url = member(j, "url");
  f.signature = member(j, "signature");
  return f;
}

// Upper-case hex: byte 0x2B becomes "%2B".
void percent_encode_byte(std::string& out, unsigned char c) {
  static const char* hex = "0123456789ABCDEF";
  out += '%';
  out += hex[c >> 4];
  out += hex[c & 15];
}

std::string encode_version(const std::string& version) {
  std::string out;
  for (unsigned char c : version) {
    // Encodes control bytes, DEL, '+' and every non-ASCII byte, and passes everything else
    // through, so "1.0.0+build" becomes "1.0.0%2Bbuild".
    if (c < 0x20 || c == 0x7f || c == '+' || c >= 0x80)
      percent_encode_byte(out, c);
    else
      out += static_cast<char>(c);
  }
  return out;
}

void replace_all(std::string& text, std::string_view from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement containing `from` is not scanned
  // again and the loop always ends.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// ---- RFC 3339

class DateReader {
 public:
  // A cursor over the text, with errors that name the component. `literal` advances only on a
  // match. `digits` stops at the first bad character, leaving the cursor after the digits already
  // read.
  explicit DateReader(std::string_view s) : s_(s) {}
  // Reads exactly `n` digits of component `name` into `out`.
  Status digits(int n, const char* name, int& out) {
    out = 0;
    for (int i = 0; i < n; ++i, ++pos_) {
      if (pos_ >= s_.size() || !std::isdigit(static_cast<unsigned char>(s_[pos_])))
        return fail(std::string("the '") + name + "' component could not be parsed");
      out = out * 10 + (s_[pos_] - '0');
    }
    return {};
  }
  Status literal(std::string_view chars, const char* what) {
    if (pos_ < s_.size() && chars.find(s_[pos_]) != std::string_view::npos) {
      ++pos_;
      return {};
    }
    return fail(std::string("a character literal was not valid (expected ") + what + ")");
  }
  // `peek` never moves the cursor and `skip` always does, so callers peek before they skip.
  bool peek(std::string_view chars) const { return pos_ < s_.size() && chars.find(s_[pos_]) != std::string_view::npos; }
  void skip() { ++pos_; }
  bool at_end() const { return pos_ == s_.size(); }

 private:
  std::string_view s_;
  std::size_t pos_ = 0;
};

Status out_of_range(const char* name) { return fail(std::string("the '") + name + "' component is out of range"); }

// Gregorian rule: 2000 is a leap year and 1900 is not. The month must be 1 to 12, which
// check_rfc3339 ensures before calling.
int days_in_month(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

}  // namespace

Result<UpdateManifest> read_manifest(const platform::JsonReading<nlohmann::json>& json) {
  // A JSON parse fault is reported with its own message before any field is looked at.
  if (json.fault) return fail(json.fault->message);
  auto fields = fields_of(json.value);
  if (!fields) return fail(fields.error());
  const Fields& f = *fields;

  UpdateManifest m;
  // The version must be a string. It is stored both parsed and in normal form, so "v1.2.3" is kept
  // as "1.2.3".
  if (!f.version->is_string()) return fail(invalid_type(*f.version, "a string"));
  auto semver = parse_manifest_version(f.version->get<std::string>());
  if (!semver) return fail(semver.error());
  m.semver = *semver;
  m.version = normal_form(m.semver);

  auto notes = optional_text(f.notes);
  if (!notes) return fail(notes.error());
  m.notes = std::move(*notes);

  auto pub_date = optional_text(f.pub_date);
  if (!pub_date) return fail(pub_date.error());
  if (*pub_date) {
    // The date is only validated; the stored text is the original string.
    if (auto s = check_rfc3339(**pub_date); !s) return fail("invalid value for `pub_date`: " + s.error());
  }
  m.pub_date = std::move(*pub_date);

  if (f.platforms && !f.platforms->is_null()) {
    if (!f.platforms->is_object()) return fail(invalid_type(*f.platforms, "a map"));
    std::map<std::string, PlatformEntry> platforms;
    // Every platform entry is validated, and the first bad one fails the whole manifest.
    for (const auto& [key, value] : f.platforms->items()) {
      auto entry = read_platform_entry(value);
      if (!entry) return fail(entry.error());
      platforms.emplace(key, std::move(*entry));
    }
    m.platforms = std::move(platforms);
  }

  auto url = optional_text(f.url);
  if (!url) return fail(url.error());
  if (*url) {
    if (auto s = check_url(**url); !s) return fail(s.error());
  }
  m.url = std::move(*url);
  auto signature = optional_text(f.signature);
  if (!signature) return fail(signature.error());
  m.signature = std::move(*signature);

  // Without platforms, the top-level url and signature are the only package source, so both must
  // be present; with platforms they stay optional.
  if (!m.platforms) {
    if (!m.url) return fail("the `url` field was not set on the updater response");
    if (!m.signature) return fail("the `signature` field was not set on the updater response");
  }
  return m;
}

Result<config::SemVer> parse_manifest_version(std::string_view text) {
  while (!text.empty() && text.front() == 'v') text.remove_prefix(1);
  if (text.empty()) return fail("empty string, expected a semver version");
  auto v = config::parse_semver(std::string(text));
  if (!v) return fail("unexpected character or form in semver version `" + std::string(text) + "`");
  return *v;
}

// Rebuilds major.minor.patch, adding "-pre-release" and "+build" only when they are non-empty.
std::string normal_form(const config::SemVer& v) {
  std::string s = std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
  if (!v.pre_release.empty()) s += "-" + v.pre_release;
  if (!v.build.empty()) s += "+" + v.build;
  return s;
}

bool is_newer(const config::SemVer& candidate, const config::SemVer& current) {
  // Precedence decides first; build metadata decides only on a tie. A version with a build beats
  // one without, so 1.0.0+b is newer than 1.0.0, but not the other way round. Two builds are
  // compared as identifiers.
  if (int c = config::compare_semver(candidate, current)) return c > 0;
  // Equal precedence: build metadata breaks the tie, none at all counting lowest.
  if (candidate.build.empty() || current.build.empty()) return !candidate.build.empty() && current.build.empty();
  return config::compare_identifiers(candidate.build, current.build) > 0;
}

Result<PlatformEntry> select_package(const UpdateManifest& manifest, const std::vector<std::string>& keys) {
  // With no platforms map, the top-level pair is returned. read_manifest guarantees both are set
  // in that case, so the empty defaults are not used for its manifests.
  if (!manifest.platforms) return PlatformEntry{manifest.url.value_or(""), manifest.signature.value_or("")};
  // Keys are tried in order and the first hit wins.
  for (const auto& key : keys) {
    auto it = manifest.platforms->find(key);
    if (it != manifest.platforms->end()) return it->second;
  }
  std::string tried;
  // Lists the tried keys quoted and separated by commas, e.g. keys a and b give "a", "b".
  for (const auto& key : keys) tried += (tried.empty() ? "\"" : ", \"") + key + "\"";
  return fail("None of the fallback platforms `[" + tried + "]` were found in the response `platforms` object");
}

std::string endpoint_address(std::string endpoint, const std::string& current_version, const std::string& target,
                             const std::string& arch, const std::string& bundle_type) {
  const std::string version = encode_version(current_version);
  // Placeholders are replaced both in percent-encoded form and as literal braces, encoded forms
  // first. Only the version is encoded; target, arch and bundle type go in as given.
  replace_all(endpoint, "%7B%7Bcurrent_version%7D%7D", version);
  replace_all(endpoint, "%7B%7Btarget%7D%7D", target);
  replace_all(endpoint, "%7B%7Barch%7D%7D", arch);
  replace_all(endpoint, "%7B%7Bbundle_type%7D%7D", bundle_type);
  replace_all(endpoint, "{{current_version}}", version);
  replace_all(endpoint, "{{target}}", target);
  replace_all(endpoint, "{{arch}}", arch);
  replace_all(endpoint, "{{bundle_type}}", bundle_type);
  return endpoint;
}

Status check_url(const std::string& text) {
  // Only an absolute URI passes; a relative reference such as "/latest.json" fails with
  // Boost.URL's message.
  auto parsed = boost::urls::parse_absolute_uri(text);
  if (!parsed) return fail("invalid URL `" + text + "`: " + parsed.error().message());
  return {};
}

Status check_rfc3339(std::string_view text) {
  DateReader r(text);
  int year, month, day, hour, minute, second;
  if (auto s = r.digits(4, "year", year); !s) return s;
  if (auto s = r.literal("-", "-"); !s) return s;
  if (auto s = r.digits(2, "month", month); !s) return s;
  if (month < 1 || month > 12) return out_of_range("month");
  if (auto s = r.literal("-", "-"); !s) return s;
  if (auto s = r.digits(2, "day", day); !s) return s;
  if (day < 1 || day > days_in_month(year, month)) return out_of_range("day");
  if (auto s = r.literal("Tt", "T"); !s) return s;
  if (auto s = r.digits(2, "hour", hour); !s) return s;
  if (hour > 23) return out_of_range("hour");
  if (auto s = r.literal(":", ":"); !s) return s;
  if (auto s = r.digits(2, "minute", minute); !s) return s;
  if (minute > 59) return out_of_range("minute");
  if (auto s = r.literal(":", ":"); !s) return s;
  if (auto s = r.digits(2, "second", second); !s) return s;
  // A leap second, 60, is accepted only when the minute is 59.
  if (second > 60 || (second == 60 && minute != 59)) return out_of_range("second");
  // A fraction needs at least one digit; any further digits are skipped without limit.
  if (r.peek(".")) {
    r.skip();
    int digit;
    if (auto s = r.digits(1, "subsecond", digit); !s) return s;
    while (r.peek("0123456789")) r.skip();
  }
  if (r.peek("Zz")) {
    r.skip();
  } else {
    // An offset must follow: either Z/z or a sign with hh:mm. A missing sign is reported as the
    // offset hour failing to parse.
    if (auto s = r.literal("+-", "+ or -"); !s) return fail("the 'offset hour' component could not be parsed");
    int oh, om;
    if (auto s = r.digits(2, "offset hour", oh); !s) return s;
    if (oh > 23) return out_of_range("offset hour");
    if (auto s = r.literal(":", ":"); !s) return s;
    if (auto s = r.digits(2, "offset minute", om); !s) return s;
    if (om > 59) return out_of_range("offset minute");
  }
  // Any text after the offset fails the whole date.
  if (!r.at_end()) return fail("unexpected trailing characters; the end of input was expected");
  return {};
}

}  // namespace qp::update
