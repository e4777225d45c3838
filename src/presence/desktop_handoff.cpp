// Hand-offs to the desktop: bringing the main window forward, opening links
// with the desktop's handler, and the clipboard.
#include "presence/desktop_handoff.h"

#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>
#include <system_error>
#include <thread>

#include "presence/presence.h"

namespace qp::presence {

namespace {

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Characters that may stand in a URL as they are (RFC 3986 unreserved and reserved).
bool url_char(char c, bool in_authority) {
  if (is_ascii_alpha(c) || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '-': case '.': case '_': case '~':
    case ':': case '/': case '?': case '@':
    case '!': case '$': case '&': case '\'': case '(': case ')':
    case '*': case '+': case ',': case ';': case '=':
      return true;
    case '[': case ']':
      return in_authority;  // IPv6 literals only
    default:
      return false;
  }
}

void percent_encode(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '%';
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
}

// Leading and trailing blanks and controls dropped, tabs and line breaks taken
// out, and every character that may not stand in a URL percent-encoded, as a
// browser's address parser does before it reads the parts.
std::string encode_outside_characters(const std::string& target) {
  size_t begin = 0, end = target.size();
  while (begin < end && static_cast<unsigned char>(target[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(target[end - 1]) <= 0x20) --end;

  std::string out;
  out.reserve(end - begin);
  // The authority is the part after "scheme://" up to the next "/", "?" or "#".
  size_t scheme_end = target.find(':', begin);
  size_t authority_begin = std::string::npos;
  if (scheme_end != std::string::npos && target.compare(scheme_end, 3, "://") == 0) authority_begin = scheme_end + 3;
  bool in_authority = false, in_fragment = false;
  for (size_t i = begin; i < end; ++i) {
    char c = target[i];
    if (c == '\t' || c == '\n' || c == '\r') continue;
    if (i == authority_begin) in_authority = true;
    if (in_authority && (c == '/' || c == '?' || c == '#')) in_authority = false;
    if (c == '#' && !in_fragment) {
      in_fragment = true;
      out += c;
    } else if (c == '%') {
      bool escape = i + 2 < end && is_hex(target[i + 1]) && is_hex(target[i + 2]);
      if (escape) out += c;
      else percent_encode(out, '%');
    } else if (url_char(c, in_authority)) {
      out += c;
    } else if (in_authority && static_cast<unsigned char>(c) <= 0x20) {
      out += c;  // a blank or control in a host name: left for the parser to refuse
    } else {
      percent_encode(out, static_cast<unsigned char>(c));
    }
  }
  return out;
}

// ASCII letters in lower case; the hex digits of escapes stay as written.
std::string lower_host(std::string_view host) {
  std::string out(host);
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '%') {
      i += 2;
      continue;
    }
    if (out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] - 'A' + 'a');
  }
  return out;
}

// Schemes whose URLs always have a path, "/" at least.
bool web_like_scheme(boost::urls::scheme id) {
  using boost::urls::scheme;
  return id == scheme::http || id == scheme::https || id == scheme::ws || id == scheme::wss ||
         id == scheme::ftp || id == scheme::file;
}

}  // namespace

Result<NormalisedUrl> normalise_url(const std::string& target) {
  const std::string encoded = encode_outside_characters(target);
  auto parsed = boost::urls::parse_uri(encoded);
  if (!parsed) return fail(parsed.error().message());
  boost::urls::url url(*parsed);
  url.normalize_scheme();
  if (url.has_authority()) {
    url.set_encoded_host(lower_host(url.encoded_host()));
    if (url.encoded_path().empty() && web_like_scheme(url.scheme_id())) url.set_path_absolute(true);
  }
  return NormalisedUrl{std::string(url.buffer()), std::string(url.scheme())};
}

void show_main_window(platform::AppHandle& app) {
  auto w = app.window("main");
  if (!w) return;
  (void)w->show();
  (void)w->unminimize();
  (void)w->focus();
}

void open_external(platform::AppHandle& app, const std::string& target) {
  auto url = normalise_url(target);
  if (!url) return;
  // The handler may take its time (a browser starting up); the caller never waits for it.
  try {
    std::thread([&app, text = std::move(url->text)] { app.open_uri(text); }).detach();
  } catch (const std::system_error&) {
    // No thread could be started: the link is not opened.
  }
}

void copy_to_clipboard(platform::AppHandle& app, const std::string& text) { (void)app.copy_to_clipboard(text); }

}  // namespace qp::presence
