/*
 * Decides whether an upgrade's Origin header is accepted. It allows no header, one exact shell
 * origin, or one of two local http hosts followed either by nothing or by a colon and a port from
 * 1 to 65535.
 */
#include "protocol/origin.h"

#include <algorithm>
#include <cctype>

namespace qp::sidecar {
namespace {

bool valid_port(std::string_view digits) {
  // Allowing at most five digits keeps the sum within int before the range check. "0" and "65536"
  // pass the digit tests and then fail the range.
  if (digits.empty() || digits.size() > 5) return false;
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  int port = 0;
  for (char c : digits) port = port * 10 + (c - '0');
  return port >= 1 && port <= 65535;
}

bool local_http(std::string_view origin, std::string_view host_prefix) {
  // Everything after the host must be empty or ":port", so a host that runs on, such as
  // "localhost.x", is refused.
  if (origin.substr(0, host_prefix.size()) != host_prefix) return false;
  std::string_view rest = origin.substr(host_prefix.size());
  if (rest.empty()) return true;
  return rest[0] == ':' && valid_port(rest.substr(1));
}

}  // namespace

bool origin_allowed(std::optional<std::string_view> origin) {
  if (!origin) return true;
  if (*origin == "quillpost://localhost") return true;
  return local_http(*origin, "http://127.0.0.1") || local_http(*origin, "http://localhost");
}

}  // namespace qp::sidecar
