// The update manifest that the endpoint serves, read strictly, and what the
// check decides from it: the version comparison and the package for this
// platform.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/app_description.h"
#include "platform/result.h"
#include "platform/strict_json.h"

namespace qp::update {

struct PlatformEntry {
  std::string url;
  std::string signature;
};

struct UpdateManifest {
  std::string version;  // normal form, leading "v" removed
  config::SemVer semver;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::optional<std::map<std::string, PlatformEntry>> platforms;  // the static form
  std::optional<std::string> url;                                 // the dynamic form
  std::optional<std::string> signature;                           // the dynamic form
};

// The manifest from the strict JSON reader's reading of the body, an object or
// an array of the six values in order; fails with the reader's message
// ("duplicate field `version`", "missing field `version`", "the `url` field
// was not set on the updater response", …).
Result<UpdateManifest> read_manifest(const platform::JsonReading<nlohmann::json>& json);

// A manifest version: leading "v" characters removed, then Semantic
// Versioning 2.0.0.
Result<config::SemVer> parse_manifest_version(std::string_view text);
// major.minor.patch, then "-" pre-release and "+" build when present.
std::string normal_form(const config::SemVer& v);
// Precedence, and equal precedence broken by build metadata.
bool is_newer(const config::SemVer& candidate, const config::SemVer& current);

// The dynamic form's package, or the first of `keys` that "platforms" holds.
Result<PlatformEntry> select_package(const UpdateManifest& manifest, const std::vector<std::string>& keys);

// The endpoint address with its placeholders replaced.
std::string endpoint_address(std::string endpoint, const std::string& current_version, const std::string& target,
                             const std::string& arch, const std::string& bundle_type);

// Fails with the URL parser's message when `text` is no absolute URL.
Status check_url(const std::string& text);
// Fails with the date parser's message when `text` is no RFC 3339 date-time.
Status check_rfc3339(std::string_view text);

}  // namespace qp::update
