#include "shell/navigation_guard.h"

#include <cctype>

#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

#include "config/app_description.h"
#include "presence/presence.h"
#include "shell/image_link_host.h"

namespace qp::shell {

namespace {

constexpr std::string_view kMainLabel = "main";
constexpr std::string_view kImageEvent = "email-image";

std::string lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Schemes whose host a browser lower-cases and whose empty path it writes as "/".
bool is_special(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
         scheme == "file";
}

std::string_view default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return "80";
  if (scheme == "https" || scheme == "wss") return "443";
  if (scheme == "ftp") return "21";
  return {};
}

bool is_hex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// The length of a leading "scheme:", or 0 when the text does not start with one.
size_t scheme_length(std::string_view s) {
  if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return 0;
  for (size_t i = 1; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == ':') return i;
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return 0;
  }
  return 0;
}

// Brings an address as a browser accepts it into the stricter syntax that the
// URL library parses, the way a browser's parser reads it: blanks at the ends
// and tabs and line breaks dropped; for special schemes backslashes before the
// query read as slashes and any run of slashes after the colon as "//"; bytes
// that may not stand in an address, and a '%' that starts no escape,
// percent-encoded. Existing escapes are kept as written.
std::string prepare(std::string_view url) {
  while (!url.empty() && static_cast<unsigned char>(url.front()) <= 0x20) url.remove_prefix(1);
  while (!url.empty() && static_cast<unsigned char>(url.back()) <= 0x20) url.remove_suffix(1);
  std::string s;
  for (char c : url)
    if (c != '\t' && c != '\n' && c != '\r') s.push_back(c);

  size_t colon = scheme_length(s);
  if (colon == 0) return s;
  std::string scheme = lower(std::string_view(s).substr(0, colon));
  size_t authority_begin = std::string::npos, authority_end = std::string::npos;
  if (is_special(scheme) && scheme != "file") {
    size_t end_of_path = s.find_first_of("?#", colon + 1);
    for (size_t i = colon + 1; i < s.size() && i < end_of_path; ++i)
      if (s[i] == '\\') s[i] = '/';
    size_t rest = s.find_first_not_of('/', colon + 1);
    if (rest == std::string::npos) rest = s.size();
    s = s.substr(0, colon + 1) + "//" + s.substr(rest);
  }
  if (s.compare(colon + 1, 2, "//") == 0) {
    authority_begin = colon + 3;
    authority_end = s.find_first_of("/?#", authority_begin);
    if (authority_end == std::string::npos) authority_end = s.size();
  }

  static constexpr std::string_view kNeverInAddress = "\"<>\\^`{|}";
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    bool in_authority = authority_begin != std::string::npos && i >= authority_begin && i < authority_end;
    bool encode = c <= 0x20 || c >= 0x7F || kNeverInAddress.find(static_cast<char>(c)) != std::string_view::npos ||
                  ((c == '[' || c == ']') && !in_authority) ||
                  (c == '%' && !(i + 2 < s.size() && is_hex(s[i + 1]) && is_hex(s[i + 2])));
    if (!encode) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    out.push_back('%');
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 0xF]);
  }
  return out;
}

bool is_own_origin(const NavigationAddress& a) {
  return a.scheme == config::kOwnScheme && a.has_host && a.host == config::kOwnHost;
}

bool is_start_page(const NavigationAddress& a) {
  return !a.has_query && (a.path.empty() || a.path == "/" || a.path == "/index.html");
}

}  // namespace

std::optional<NavigationAddress> parse_navigation_address(std::string_view text) {
  const std::string prepared = prepare(text);
  auto parsed = boost::urls::parse_uri(prepared);
  if (!parsed) return std::nullopt;
  boost::urls::url url(*parsed);
  url.normalize_scheme();
  std::string scheme(url.scheme());
  if (is_special(scheme) && scheme != "file" && url.encoded_host().empty()) return std::nullopt;
  if (is_special(scheme) && url.has_authority()) {
    if (url.host_type() == boost::urls::host_type::name) url.set_host(lower(url.host()));
    if (url.has_port() && (url.port().empty() || url.port() == default_port(scheme))) url.remove_port();
    if (url.encoded_path().empty()) url.set_path_absolute(true);
  }
  NavigationAddress a;
  a.scheme = std::move(scheme);
  a.host = std::string(url.encoded_host());
  a.has_host = url.has_authority() && !a.host.empty();
  a.path = std::string(url.encoded_path());
  a.has_query = url.has_query();
  a.text = std::string(url.buffer());
  return a;
}

NavigationDecision decide_navigation(const std::string& webview_label, std::string_view url) {
  auto address = parse_navigation_address(url);
  if (!address) return {};
  const auto& a = *address;
  const bool main = webview_label == kMainLabel;
  const bool own = is_own_origin(a);

  if (own && (!main || is_start_page(a))) return {NavigationVerdict::Allow, {}};
  // An about: page would blank the whole application in the main window.
  if (a.scheme == "about") return {main ? NavigationVerdict::Deny : NavigationVerdict::Allow, {}};
  if (own) return {};
  if (a.has_host && a.host == kImageLinkHost) return {NavigationVerdict::ImageEvent, a.path};
  if (a.scheme == "http" || a.scheme == "https" || a.scheme == "mailto")
    return {NavigationVerdict::OpenExternal, a.text};
  return {};
}

bool route_navigation(platform::AppHandle& app, const std::string& webview_label, const std::string& url) {
  auto decision = decide_navigation(webview_label, url);
  switch (decision.verdict) {
    case NavigationVerdict::Allow: return true;
    case NavigationVerdict::OpenExternal: presence::open_external(app, decision.value); break;
    case NavigationVerdict::ImageEvent: app.emit(std::string(kImageEvent), platform::Json(decision.value)); break;
    case NavigationVerdict::Deny: break;
  }
  return false;
}

}  // namespace qp::shell
