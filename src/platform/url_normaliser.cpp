#include "platform/url_normaliser.h"

#include <cctype>

#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

namespace qp::platform {

namespace {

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
// URL library parses (see normalise_url).
std::string prepare(std::string_view url) {
  while (!url.empty() && static_cast<unsigned char>(url.front()) <= 0x20) url.remove_prefix(1);
  while (!url.empty() && static_cast<unsigned char>(url.back()) <= 0x20) url.remove_suffix(1);
  std::string s;
  for (char c : url)
    if (c != '\t' && c != '\n' && c != '\r') s.push_back(c);

  size_t colon = scheme_length(s);
  if (colon == 0) return s;
  std::string scheme = lower(std::string_view(s).substr(0, colon));
  if (is_special(scheme) && scheme != "file") {
    size_t end_of_path = s.find_first_of("?#", colon + 1);
    for (size_t i = colon + 1; i < s.size() && i < end_of_path; ++i)
      if (s[i] == '\\') s[i] = '/';
    size_t rest = s.find_first_not_of('/', colon + 1);
    if (rest == std::string::npos) rest = s.size();
    s = s.substr(0, colon + 1) + "//" + s.substr(rest);
  }
  size_t authority_begin = std::string::npos, authority_end = std::string::npos;
  if (s.compare(colon + 1, 2, "//") == 0) {
    authority_begin = colon + 3;
    authority_end = s.find_first_of("/?#", authority_begin);
    if (authority_end == std::string::npos) authority_end = s.size();
  }

  static constexpr std::string_view kNeverInAddress = "\"<>\\^`{|}";
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  bool in_fragment = false;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    const bool in_authority = authority_begin != std::string::npos && i >= authority_begin && i < authority_end;
    if (in_authority && c <= 0x20) {
      out.push_back(static_cast<char>(c));  // a blank in a host: left for the parser to refuse
      continue;
    }
    bool encode = c <= 0x20 || c >= 0x7F || kNeverInAddress.find(static_cast<char>(c)) != std::string_view::npos ||
                  ((c == '[' || c == ']') && !in_authority) || (c == '#' && in_fragment) ||
                  (c == '%' && !(i + 2 < s.size() && is_hex(s[i + 1]) && is_hex(s[i + 2])));
    if (c == '#') in_fragment = true;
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

}  // namespace

Result<NormalisedUrl> normalise_url(std::string_view text) {
  const std::string prepared = prepare(text);
  auto parsed = boost::urls::parse_uri(prepared);
  if (!parsed) return fail(parsed.error().message());
  boost::urls::url url(*parsed);
  url.normalize_scheme();
  std::string scheme(url.scheme());
  if (is_special(scheme) && scheme != "file" && url.encoded_host().empty()) return fail("empty host");
  if (is_special(scheme) && url.has_authority()) {
    if (url.host_type() == boost::urls::host_type::name) url.set_host(lower(url.host()));
    else if (url.host_type() == boost::urls::host_type::ipv6) url.set_encoded_host(lower(url.encoded_host()));
    if (url.has_port() && (url.port().empty() || url.port() == default_port(scheme))) url.remove_port();
    if (url.encoded_path().empty()) url.set_path_absolute(true);
  }
  NormalisedUrl a;
  a.scheme = std::move(scheme);
  a.host = std::string(url.encoded_host());
  a.has_host = url.has_authority() && !a.host.empty();
  a.path = std::string(url.encoded_path());
  a.has_query = url.has_query();
  a.text = std::string(url.buffer());
  return a;
}

}  // namespace qp::platform
