/*
 * Turns a request path into an asset response. serve_asset trims the query and fragment, falls
 * back to the entry page for unknown keys, fetches the body from the table and picks the media
 * type by extension. For HTML pages only, it rebuilds the content-security policy with
 * csp_for_page so the page's script and style hashes join their directives.
 */
#include "config/asset_server.h"

#include <array>
#include <utility>

namespace qp::config {

namespace {

constexpr std::string_view kEntryPage = "/index.html";

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Returns an empty view when the text is all whitespace.
std::string_view trim(std::string_view s) {
  constexpr std::string_view ws = " \t\r\n";
  const size_t first = s.find_first_not_of(ws);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(ws) - first + 1);
}

void append_sources(std::string& directive, const std::vector<std::string>& sources) {
  for (const auto& s : sources) {
    directive += ' ';
    directive += s;
  }
}

}  // namespace

// Matching is by case-sensitive suffix, first hit in table order, so "/A.PNG" and "/blob" both get
// application/octet-stream.
std::string media_type_for(std::string_view key) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kTypes{{
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".txt", "text/plain"},
  }};
  for (const auto& [ext, type] : kTypes)
    if (ends_with(key, ext)) return std::string(type);
  return "application/octet-stream";
}

std::string csp_for_page(const std::string& csp, const std::vector<std::string>& script_hashes,
                         const std::vector<std::string>& style_hashes) {
  std::string out;
  std::string_view rest = csp;
  // Directives the policy does not name are not invented: adding one would
  // narrow what default-src allows instead of widening it.
  while (!rest.empty()) {
    const size_t semi = rest.find(';');
    std::string_view part = trim(rest.substr(0, semi));
    rest = semi == std::string_view::npos ? std::string_view{} : rest.substr(semi + 1);
    if (part.empty()) continue;
    std::string directive(part);
    // The name ends at the first space or tab, so "script-src-elem" is a different name and gains
    // no hashes.
    const std::string_view name = part.substr(0, part.find_first_of(" \t"));
    if (name == "script-src") append_sources(directive, script_hashes);
    if (name == "style-src") append_sources(directive, style_hashes);
    if (!out.empty()) out += "; ";
    out += directive;
  }
  return out;
}

AssetResponse serve_asset(const AssetTable& table, const std::string& csp, std::string_view path) {
  // The query and fragment are cut before lookup and a missing leading slash is added, so
  // "index.html?x=1" looks up "/index.html" and "" becomes "/".
  std::string key(path.substr(0, path.find_first_of("?#")));
  if (key.empty() || key[0] != '/') key.insert(key.begin(), '/');
  if (key == "/" || !table.contains(key)) key = kEntryPage;

  AssetResponse r;
  auto body = table.get(key);
  // Reached only when the fallback key itself is missing, that is, when the table has no entry
  // page.
  if (!body) {
    r.status = 404;
    r.mime = "text/plain";
    return r;
  }
  r.body = std::move(*body);
  r.mime = media_type_for(key);
  if (ends_with(key, ".html"))
    r.content_security_policy = csp_for_page(csp, table.page_hashes(key), table.page_style_hashes(key));
  return r;
}

}  // namespace qp::config
