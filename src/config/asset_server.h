// Answers a request of the own origin from the asset table.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "config/asset_table.h"

namespace qp::config {

struct AssetResponse {
  int status = 200;
  std::string mime;
  std::string body;
  // The enlarged content-security policy; only for HTML.
  std::optional<std::string> content_security_policy;
};

// `path` is the request's path (no query, no fragment). The empty path, "/" and
// every path that names no asset give the entry page.
AssetResponse serve_asset(const AssetTable& table, const std::string& csp, std::string_view path);

// The policy with the page's hash sources added to script-src.
std::string csp_for_page(const std::string& csp, const std::vector<std::string>& hashes);

}  // namespace qp::config
