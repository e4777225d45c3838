/*
 * Performs one HTTP GET through libcurl, which is opened at run time from libcurl.so.4 on the
 * first request; its functions are resolved and global init runs only once, with the result cached
 * in a function-local static. get() configures a fresh easy handle with two callbacks that share
 * one Transfer record. on_header decides which response's headers are final by skipping 1xx
 * answers and redirects curl will follow, and on_body keeps only a final 2xx body up to the cap,
 * aborting the transfer otherwise. Once the transfer ends, the curl code and the Transfer flags
 * pick the HttpResult kind.
 */
#include "update/http_client.h"

#include <curl/curl.h>

#include <cctype>
#include <string_view>

#include "platform/posix/loaded_library.h"

namespace qp::update {

namespace {

// libcurl is loaded with the first request, not with the program: it and the
// dozen TLS, LDAP, SSH and RTMP libraries it brings were loaded and set up
// before the window could show, and the first update check comes a minute
// after start. The functions used, by their C names.
struct Curl {
  CURLcode (*global_init)(long);
  CURL* (*easy_init)();
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
  CURLcode (*easy_perform)(CURL*);
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
  const char* (*easy_strerror)(CURLcode);
  void (*easy_cleanup)(CURL*);
  curl_slist* (*slist_append)(curl_slist*, const char*);
  void (*slist_free_all)(curl_slist*);
};

// api is usable only while error is empty.
struct LoadedCurl {
  Curl api{};
  std::string error;  // empty once loaded
};

// Any missing symbol fails the whole load; && stops at the first miss, leaving later pointers
// null, but error is then set, so none of them is called.
LoadedCurl load_curl() {
  LoadedCurl loaded;
  auto library = platform::posix::LoadedLibrary::open("libcurl.so.4");
  if (!library) {
    loaded.error = library.error();
    return loaded;
  }
  Curl& c = loaded.api;
  const bool all =
      library->find("curl_global_init", c.global_init) && library->find("curl_easy_init", c.easy_init) &&
      library->find("curl_easy_setopt", c.easy_setopt) && library->find("curl_easy_perform", c.easy_perform) &&
      library->find("curl_easy_getinfo", c.easy_getinfo) && library->find("curl_easy_strerror", c.easy_strerror) &&
      library->find("curl_easy_cleanup", c.easy_cleanup) && library->find("curl_slist_append", c.slist_append) &&
      library->find("curl_slist_free_all", c.slist_free_all);
  if (!all) {
    loaded.error = "libcurl lacks a function this client uses";
    return loaded;
  }
  // Runs before any easy handle exists, and only once, because load_curl is called only from the
  // static initializer below.
  c.global_init(CURL_GLOBAL_DEFAULT);
  return loaded;
}

// libcurl, loaded and initialised once; nullptr with `error` set when it cannot be.
const Curl* curl_library(std::string& error) {
  // A function-local static is initialised once even when worker threads race on the first call; a
  // failed load is cached too, so later calls return the same error without retrying.
  static const LoadedCurl loaded = load_curl();
  if (!loaded.error.empty()) {
    error = loaded.error;
    return nullptr;
  }
  return &loaded.api;
}

// Shared by both callbacks through HEADERDATA and WRITEDATA; status is set only once some
// response's headers are final.
struct Transfer {
  const Curl* api = nullptr;
  CURL* curl = nullptr;
  std::size_t max_body = 0;
  std::vector<unsigned char> body;
  long status = 0;
  bool final_headers = false;  // the headers of the answer curl will not follow are complete
  bool location = false;       // the answer being received names a Location
  bool skipped_body = false;   // an answer outside 2xx: its body was not read
  bool too_large = false;
};

bool is_2xx(long status) { return status >= 200 && status <= 299; }

// Only the text is lower-cased, so prefix must already be lower case: "HTTP/1.1 200" matches
// "http/".
bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

// Called for every header line, status line and blank terminator included, for each response in a
// redirect chain and for interim 1xx answers. A 301 with Location is followed and so not final; a
// 304 without Location is final with status 304. An eleventh followed redirect never becomes
// final, so get() reports SendFailed.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  // A new status line starts a new response, so flags from the previous one are cleared.
  if (starts_with_nocase(line, "http/")) {
    t.location = false;
    t.final_headers = false;
  } else if (starts_with_nocase(line, "location:")) {
    t.location = true;
  } else if (line == "\r\n" || line == "\n") {
    long code = 0;
    t.api->easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &code);
    const bool informational = code >= 100 && code < 200;
    const bool followed = code >= 300 && code < 400 && t.location;
    if (!informational && !followed) {
      t.final_headers = true;
      t.status = code;
    }
  }
  // Returning the full length tells curl the header was consumed; anything less would abort.
  return size * count;
}

// Returning fewer bytes than given makes curl abort the transfer with a write error.
size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t n = size * count;
  if (!t.final_headers || !is_2xx(t.status)) {
    t.skipped_body = true;
    return 0;  // ends the transfer: this body is never used
  }
  // With max_body 1024, a 1025-byte body overflows and aborts; 1024 bytes fit exactly. A cap of
  // zero rejects any non-empty body.
  if (t.body.size() + n > t.max_body) {
    t.too_large = true;
    return 0;
  }
  t.body.insert(t.body.end(), data, data + n);
  return n;
}

// Releases the header list and easy handle on every return path of get(); copying is deleted
// because a copy would free both twice.
struct CurlHandle {
  explicit CurlHandle(const Curl& c) : api(c), curl(c.easy_init()) {}
  CurlHandle(const CurlHandle&) = delete;
  CurlHandle& operator=(const CurlHandle&) = delete;
  ~CurlHandle() {
    if (headers) api.slist_free_all(headers);
    if (curl) api.easy_cleanup(curl);
  }
  const Curl& api;
  CURL* curl;
  curl_slist* headers = nullptr;
};

}  // namespace

HttpResult HttpClient::get(const HttpRequest& request) const {
  HttpResult result;
  std::string unavailable;
  const Curl* api = curl_library(unavailable);
  if (!api) {
    result.kind = HttpResult::Kind::SetupFailed;
    result.detail = unavailable;
    return result;
  }
  CurlHandle h(*api);
  if (!h.curl) {
    result.kind = HttpResult::Kind::SetupFailed;
    result.detail = "curl_easy_init failed";
    return result;
  }
  Transfer t;
  t.api = api;
  t.curl = h.curl;
  t.max_body = request.max_body_bytes;
  // Zeroed so that an empty first byte means curl wrote no message of its own.
  char error_text[CURL_ERROR_SIZE] = {0};

  // slist_append returns null on failure, which leaves ok false from the start.
  h.headers = api->slist_append(h.headers, ("Accept: " + request.accept).c_str());
  CURL* c = h.curl;
  bool ok = h.headers != nullptr;
  // Folds every setopt result into ok; after the first failure later options still run, but ok
  // stays false.
  auto set = [&](CURLcode code) { ok = ok && code == CURLE_OK; };
  set(api->easy_setopt(c, CURLOPT_URL, request.url.c_str()));
  set(api->easy_setopt(c, CURLOPT_HTTPGET, 1L));
  set(api->easy_setopt(c, CURLOPT_HTTPHEADER, h.headers));
  set(api->easy_setopt(c, CURLOPT_USERAGENT, request.user_agent.c_str()));
  set(api->easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)));
  set(api->easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https,http"));
  set(api->easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, request.redirect_schemes.c_str()));
  set(api->easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L));
  set(api->easy_setopt(c, CURLOPT_MAXREDIRS, 10L));
  set(api->easy_setopt(c, CURLOPT_SSLVERSION,
                       static_cast<long>(CURL_SSLVERSION_TLSv1_2) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_3)));
  set(api->easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L));
  set(api->easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L));
  // A given bundle replaces the default store, and clearing CAPATH leaves only the bundle's
  // certificates trusted.
  if (ca_bundle_) {
    set(api->easy_setopt(c, CURLOPT_CAINFO, ca_bundle_->c_str()));
    set(api->easy_setopt(c, CURLOPT_CAPATH, nullptr));
  }
  set(api->easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connect_timeout.count())));
  set(api->easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(request.total_timeout.count())));
  // One byte per second for stall_timeout seconds; zero leaves the stall bound off.
  if (request.stall_timeout.count() > 0) {
    set(api->easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L));
    set(api->easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.stall_timeout.count())));
  }
  // Worker threads: no signals for time-outs, and no connection kept for later.
  set(api->easy_setopt(c, CURLOPT_NOSIGNAL, 1L));
  set(api->easy_setopt(c, CURLOPT_FORBID_REUSE, 1L));
  set(api->easy_setopt(c, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L));
  set(api->easy_setopt(c, CURLOPT_ERRORBUFFER, error_text));
  set(api->easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header));
  set(api->easy_setopt(c, CURLOPT_HEADERDATA, &t));
  set(api->easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body));
  set(api->easy_setopt(c, CURLOPT_WRITEDATA, &t));
  if (!ok) {
    result.kind = HttpResult::Kind::SetupFailed;
    result.detail = "the HTTP client could not be configured";
    return result;
  }

  // Blocks until the transfer completes, fails or times out.
  const CURLcode rc = api->easy_perform(c);
  // Zero when no final headers were seen.
  result.status = t.status;
  // Prefers curl's detailed message and falls back to the generic text for the return code.
  result.detail = error_text[0] ? error_text : api->easy_strerror(rc);
  if (rc == CURLE_OK) {
    result.kind = HttpResult::Kind::Response;
    // Without final headers, curl's own response code is used instead.
    if (!t.final_headers) api->easy_getinfo(c, CURLINFO_RESPONSE_CODE, &result.status);
    if (is_2xx(result.status)) result.body = std::move(t.body);
  } else if (t.too_large) {
    result.kind = HttpResult::Kind::TooLarge;
  } else if (t.final_headers && !is_2xx(t.status)) {
    result.kind = HttpResult::Kind::Response;  // the answer is known; its body is not wanted
  } else if (t.final_headers) {
    result.kind = HttpResult::Kind::BodyFailed;
  } else {
    result.kind = HttpResult::Kind::SendFailed;
  }
  return result;
}

// Only listed codes have a phrase; 599, for example, returns "<unknown status code>".
std::string reason_phrase(long status) {
  switch (status) {
    case 100:
      return "Continue";
    case 101:
      return "Switching Protocols";
    case 102:
      return "Processing";
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 202:
      return "Accepted";
    case 203:
      return "Non Authoritative Information";
    case 204:
      return "No Content";
    case 205:
      return "Reset Content";
    case 206:
      return "Partial Content";
    case 207:
      return "Multi-Status";
    case 208:
      return "Already Reported";
    case 226:
      return "IM Used";
    case 300:
      return "Multiple Choices";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 304:
      return "Not Modified";
    case 305:
      return "Use Proxy";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 402:
      return "Payment Required";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 406:
      return "Not Acceptable";
    case 407:
      return "Proxy Authentication Required";
    case 408:
      return "Request Timeout";
    case 409:
      return "Conflict";
    case 410:
      return "Gone";
    case 411:
      return "Length Required";
    case 412:
      return "Precondition Failed";
    case 413:
      return "Payload Too Large";
    case 414:
      return "URI Too Long";
    case 415:
      return "Unsupported Media Type";
    case 416:
      return "Range Not Satisfiable";
    case 417:
      return "Expectation Failed";
    case 418:
      return "I'm a teapot";
    case 421:
      return "Misdirected Request";
    case 422:
      return "Unprocessable Entity";
    case 423:
      return "Locked";
    case 424:
      return "Failed Dependency";
    case 426:
      return "Upgrade Required";
    case 428:
      return "Precondition Required";
    case 429:
      return "Too Many Requests";
    case 431:
      return "Request Header Fields Too Large";
    case 451:
      return "Unavailable For Legal Reasons";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    case 505:
      return "HTTP Version Not Supported";
    case 506:
      return "Variant Also Negotiates";
    case 507:
      return "Insufficient Storage";
    case 508:
      return "Loop Detected";
    case 510:
      return "Not Extended";
    case 511:
      return "Network Authentication Required";
    default:
      return "<unknown status code>";
  }
}

}  // namespace qp::update
