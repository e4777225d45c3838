#include "config/asset_server.h"

namespace qp::config {

std::string csp_for_page(const std::string& csp, const std::vector<std::string>& hashes) {
  (void)hashes;
  return csp;
}

AssetResponse serve_asset(const AssetTable& table, const std::string& csp, std::string_view path) {
  AssetResponse r;
  std::string key(path);
  if (key.empty() || key == "/" || !table.contains(key)) key = "/index.html";
  auto body = table.get(key);
  if (!body) {
    r.status = 404;
    r.mime = "text/plain";
    return r;
  }
  r.body = std::move(*body);
  r.mime = "text/html";
  r.content_security_policy = csp_for_page(csp, table.page_hashes(key));
  return r;
}

}  // namespace qp::config
