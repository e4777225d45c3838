// One GET over libcurl, as the updater needs it: TLS 1.2 or 1.3 with the
// client's trust store, the system proxy settings, at most 10 redirects, a
// connect time-out, an overall time-out and a cap on the body. Every request
// uses a fresh handle: no connection is reused.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qp::update {

struct HttpRequest {
  std::string url;
  std::string accept;      // the Accept header
  std::string user_agent;  // name/version
  std::chrono::milliseconds connect_timeout{std::chrono::seconds(30)};
  std::chrono::milliseconds total_timeout{std::chrono::seconds(60)};
  // Zero: no stall bound. Otherwise a transfer below one byte per second for
  // this long fails.
  std::chrono::seconds stall_timeout{0};
  std::size_t max_body_bytes = 0;
  // Schemes a redirect may lead to, comma-separated as libcurl takes them.
  std::string redirect_schemes = "https";
};

struct HttpResult {
  enum class Kind {
    Response,    // a final answer arrived; `status` and, for 2xx, `body` are set
    SendFailed,  // no final answer: connection, name, TLS, proxy, redirects, time-out
    BodyFailed,  // a 2xx answer whose body could not be read to its end
    TooLarge,    // a 2xx answer whose body passed max_body_bytes
    SetupFailed  // the client could not be made
  };
  Kind kind = Kind::SendFailed;
  long status = 0;
  std::vector<unsigned char> body;  // only for a 2xx answer
  std::string detail;               // the client's own reason, for the diagnostic log
};

class HttpClient {
 public:
  // Trusts the servers that the system's trust store vouches for, or only
  // those that the certificates in `ca_bundle` do.
  explicit HttpClient(std::optional<std::filesystem::path> ca_bundle = std::nullopt)
      : ca_bundle_(std::move(ca_bundle)) {}

  // Blocks until the answer, a failure or a time-out. Any thread. The body of
  // an answer outside 200 to 299 is not read.
  HttpResult get(const HttpRequest& request) const;

 private:
  std::optional<std::filesystem::path> ca_bundle_;
};

// The standard reason phrase of an HTTP status, or "<unknown status code>".
std::string reason_phrase(long status);

}  // namespace qp::update
