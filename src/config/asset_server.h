// Answers a request of the own origin from the asset table.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/asset_table.h"

namespace qp::config {

struct AssetResponse {
  int status = 200;
  std::string mime;  // bare media type, e.g. "text/javascript" (no parameters)
  std::string body;
  // The enlarged content-security policy; only for HTML.
  std::optional<std::string> content_security_policy;
};

// `path` is the request's path; a query or fragment left on it is ignored.
// The empty path, "/" and every path that names no asset give the entry page.
// Only when the table has no entry page is the answer a 404. Any thread.
AssetResponse serve_asset(const AssetTable& table, const std::string& csp, std::string_view path);

// The policy with the page's script hash sources added to script-src and its
// style hash sources to style-src; a directive without hashes stays as it was.
std::string csp_for_page(const std::string& csp, const std::vector<std::string>& script_hashes,
                         const std::vector<std::string>& style_hashes = {});

// The media type served for an asset key, by its extension.
std::string media_type_for(std::string_view key);

}  // namespace qp::config
