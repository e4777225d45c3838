/*
 * Text helpers for composing mail: quoting a reply body, splitting an address header into names
 * and addresses, checking an address's shape, and writing the "On …, … wrote:" line from a time in
 * the host's local zone.
 */
#include "store/mail_text.h"

#include <algorithm>
#include <ctime>

namespace qp::sidecar {
namespace {

std::string_view trim(std::string_view s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

Address entry_of(std::string_view entry) {
  entry = trim(entry);
  // Uses the last '<' and '>', so an entry without a bracket pair is taken whole as the address,
  // with no name.
  size_t open = entry.rfind('<');
  size_t close = entry.rfind('>');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return {"", std::string(entry)};
  std::string_view name = trim(entry.substr(0, open));
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
  return {std::string(name), std::string(trim(entry.substr(open + 1, close - open - 1)))};
}

std::string two_digits(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

}  // namespace

std::string quote_text(const std::string& text) {
  std::string out;
  size_t i = 0;
  // The <= bound makes text ending in a newline yield a final ">" line, and empty text yields ">".
  while (i <= text.size()) {
    size_t nl = text.find('\n', i);
    std::string line = text.substr(i, nl == std::string::npos ? std::string::npos : nl - i);
    // Lines already quoted get ">" without a space, others "> ", so "a\n>b" becomes "> a\n>>b".
    out += (line.empty() || line[0] == '>') ? ">" + line : "> " + line;
    if (nl == std::string::npos) break;
    out += '\n';
    i = nl + 1;
  }
  return out;
}

std::vector<Address> parse_address_list(std::string_view text) {
  std::vector<Address> out;
  bool quoted = false, bracketed = false;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    // A comma past the end flushes the last entry; the size test below flushes it even inside an
    // unclosed quote or bracket.
    char c = i < text.size() ? text[i] : ',';
    if (c == '"' && !bracketed) quoted = !quoted;
    else if (c == '<' && !quoted) bracketed = true;
    else if (c == '>' && !quoted) bracketed = false;
    else if ((c == ',' && !quoted && !bracketed) || i == text.size()) {
      Address a = entry_of(text.substr(start, i - start));
      if (!a.email.empty()) out.push_back(std::move(a));
      start = i + 1;
    }
  }
  return out;
}

std::string lower_ascii(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string trimmed(std::string_view s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return "";
  return std::string(s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1));
}

bool is_email_address(std::string_view email) {
  size_t at = email.find('@');
  // Requires exactly one '@', neither first nor last, and no whitespace or listed separator
  // anywhere.
  if (at == std::string_view::npos || at == 0 || at + 1 >= email.size()) return false;
  if (email.find('@', at + 1) != std::string_view::npos) return false;
  return email.find_first_of(" \t\r\n<>,;\"") == std::string_view::npos;
}

std::string mail_date_text(int64_t ms) {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::time_t secs = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  // localtime_r converts in the host's local zone, so the text follows that zone.
  localtime_r(&secs, &tm);
  // The day is unpadded while hours and minutes are padded, e.g. "Mon, 10 Mar 2025 at 09:05".
  return std::string(kDays[tm.tm_wday]) + ", " + std::to_string(tm.tm_mday) + " " + kMonths[tm.tm_mon] + " " +
         std::to_string(tm.tm_year + 1900) + " at " + two_digits(tm.tm_hour) + ":" + two_digits(tm.tm_min);
}

std::string reply_attribution(int64_t ms, const Address& from) {
  // An empty name gives the bare address, otherwise "Name <address>".
  std::string who = from.name.empty() ? from.email : from.name + " <" + from.email + ">";
  return "On " + mail_date_text(ms) + ", " + who + " wrote:";
}

}  // namespace qp::sidecar
