#include "consent/consent_server.h"

#include <sodium.h>

#include <map>
#include <mutex>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/url/parse.hpp>

#include "desktop/opener.h"
#include "secrets/random_hex.h"
#include "store/html_text.h"

namespace qp::sidecar {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

bool plausible_address(std::string_view a) {
  auto at = a.find('@');
  if (at == std::string_view::npos || at == 0 || a.find('@', at + 1) != std::string_view::npos) return false;
  for (char c : a) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') return false;
  }
  auto domain = a.substr(at + 1);
  auto dot = domain.rfind('.');
  return dot != std::string_view::npos && dot > 0 && dot + 1 < domain.size() && domain.find('.') != 0;
}

namespace {

// sodium_memcmp takes the same time wherever the bytes differ; a length mismatch returns false
// before any bytes are compared.
bool same_secret(const std::string& a, const std::string& b) {
  return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

// An inline stylesheet is the only styling the pages' Content-Security-Policy allows (style-src
// 'unsafe-inline', default-src 'none'), so nothing is fetched from outside.
constexpr std::string_view kStyle =
    "body{font:15px/1.5 system-ui,sans-serif;background:#f4f4f5;color:#18181b;margin:0}"
    "main{max-width:420px;margin:8vh auto;background:#fff;border:1px solid #e4e4e7;border-radius:12px;padding:28px}"
    "h1{font-size:20px;margin:0 0 4px}p.brand{font-weight:600;color:#52525b;margin:0 0 16px}"
    "fieldset{border:0;padding:0;margin:16px 0}legend{font-weight:600;margin-bottom:6px}"
    "label{display:block;padding:6px 0}input[type=email]{width:100%;box-sizing:border-box;padding:6px 8px;"
    "border:1px solid #d4d4d8;border-radius:6px;font:inherit}ul{padding-left:20px}"
    ".actions{display:flex;justify-content:flex-end;gap:8px;margin-top:20px}"
    "button{font:inherit;padding:7px 16px;border-radius:8px;border:1px solid #d4d4d8;background:#fff}"
    "button[value=allow]{background:#2563eb;border-color:#2563eb;color:#fff}.error{color:#b91c1c}"
    "code{font-size:18px;letter-spacing:1px}";

// Only the title is escaped here; the body goes in as it is, so every caller must escape what it
// puts in the body.
std::string document(std::string_view title, std::string_view body) {
  std::string html = "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>";
  html += html_escape(title);
  html += "</title><meta name=\"viewport\" content=\"width=device-width\"><style>";
  html += kStyle;
  html += "</style></head><body><main>";
  html += body;
  html += "</main></body></html>";
  return html;
}

using Params = std::map<std::string, std::string>;

// Returns -1 for a character that is not hex, which form_decode takes as a malformed escape and
// copies literally.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent escapes decoded, and "+" as the space forms send.
std::string form_decode(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && hex_digit(s[i + 1]) >= 0 && hex_digit(s[i + 2]) >= 0) {
      // Two hex digits give the byte: "%2B" is 2*16+11 = 43, the "+" character.
      out += static_cast<char>(hex_digit(s[i + 1]) * 16 + hex_digit(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// A query or form body ("a=1&b=2"); the first of a repeated key counts.
Params decode_params(std::string_view encoded) {
  Params out;
  while (!encoded.empty()) {
    auto amp = encoded.find('&');
    std::string_view pair = encoded.substr(0, amp);
    encoded = amp == std::string_view::npos ? std::string_view() : encoded.substr(amp + 1);
    auto eq = pair.find('=');
    std::string_view key = pair.substr(0, eq);
    std::string_view value = eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
    // emplace leaves an existing key alone, which is why the first of a repeated key wins; a pair
    // without "=" gets an empty value, and "a&&b" adds an empty key.
    out.emplace(form_decode(key), form_decode(value));
  }
  return out;
}

// A missing key and an empty value both come back as "", which step_by_state treats as matching no
// step.
std::string param(const Params& params, const std::string& key) {
  auto it = params.find(key);
  return it == params.end() ? std::string() : it->second;
}

}  // namespace

struct ConsentServer::Core {
  // Inside the server's own type: the file-local namespace would give it
  // internal linkage, which a member of this type may not use.
  struct Pending {
    // The secret carried in the page address; forms and the callback must present it to reach this
    // step.
    std::string state;
    ConsentPage page;
    ConsentServer::Done done;
    // Set by the page's decision, completed by the redirect that carries `code`.
    std::optional<ConsentOutcome> decided;
    // Issued when the step is decided; the callback must present it as well, so knowing the state
    // alone cannot end the step.
    std::string code;
  };

  Options options;
  asio::io_context io;
  // Keeps io.run() from returning while no async work is queued, for example before the first step
  // starts listening.
  asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(io);
  tcp::acceptor acceptor{io};
  std::thread thread;

  mutable std::mutex mutex;
  uint16_t port = 0;                     // guarded by mutex; 0 until listening
  bool stopped = false;                  // guarded by mutex
  uint64_t next_id = 1;                  // guarded by mutex
  // Ordered by id, and ids only grow, so iteration visits the oldest step first, which answer
  // relies on.
  std::map<uint64_t, Pending> steps;     // guarded by mutex; by id, so the oldest first
  struct Served {
    std::string title;
    std::function<std::string()> body;
  };
  // Each visit to "/page/<name>" calls body again, so a page can show fresh content every time.
  std::map<std::string, Served> pages;   // guarded by mutex

  explicit Core(Options o) : options(std::move(o)) {
    // With no opener given, the desktop's opener is used.
    if (!options.opener) options.opener = open_with_desktop;
    // The thread is started in the body, so every member it touches, the work guard included, is
    // already built.
    thread = std::thread([this] { io.run(); });
  }

  // Marks the server stopped and drops the waiting steps under the lock without calling their
  // done, so later timers and requests find nothing to end.
  ~Core() {
    {
      std::lock_guard lock(mutex);
      stopped = true;
      steps.clear();
    }
    // The acceptor is closed on the io thread itself, so it is not touched from two threads while
    // async_accept is pending; releasing the work guard then lets run() return for the join.
    asio::post(io, [this] {
      boost::system::error_code ignored;
      acceptor.close(ignored);
      io.stop();
    });
    work.reset();
    thread.join();
  }

  // Reads port, so the caller holds mutex.
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port); }

  // Listens on first use. Caller holds `mutex`.
  Status ensure_listening() {
    // Once the destructor has started, no new listening begins.
    if (stopped) return fail("the sign-in page server has stopped");
    if (port != 0) return {};
    boost::system::error_code ec;
    // Port 0 lets the system pick a free port, read back after listen.
    tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
    acceptor.open(endpoint.protocol(), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
      // Closing after a failure leaves port at 0, so a later call tries again from scratch.
      acceptor.close(ec);
      return fail("could not start the sign-in page: " + ec.message());
    }
    port = acceptor.local_endpoint().port();
    // The first accept is posted so that it is armed on the io thread.
    asio::post(io, [this] { accept(); });
    return {};
  }

  void accept();

  // Ends a step with `outcome`; its `done` runs on the server's thread. False
  // when the step already ended.
  bool finish(uint64_t id, ConsentOutcome outcome) {
    // done is moved out and the step erased under the lock, so a second finish, a timer firing
    // after a cancel, or a late callback returns false, and done runs at most once.
    Done done;
    {
      std::lock_guard lock(mutex);
      auto it = steps.find(id);
      if (it == steps.end()) return false;
      done = std::move(it->second.done);
      steps.erase(it);
    }
    // Posting runs done on the server's thread after the lock is released, so done may call back
    // into the server.
    asio::post(io, [done = std::move(done), outcome = std::move(outcome)]() mutable { done(std::move(outcome)); });
    return true;
  }

  // Caller holds mutex. Scans every step with the constant-time compare; an empty state returns
  // none at once, so a missing parameter never matches.
  std::optional<uint64_t> step_by_state(const std::string& state) const {
    if (state.empty()) return std::nullopt;
    for (const auto& [id, step] : steps) {
      if (same_secret(step.state, state)) return id;
    }
    return std::nullopt;
  }

  http::response<http::string_body> respond(const http::request<http::string_body>& req);
  std::string consent_body(const Pending& step, std::string_view error) const;
};

namespace {

using Response = http::response<http::string_body>;

// Marks the reply HTTP/1.1 (11). It may not be cached, it sends no Referer that would carry the
// state in the address, and it may not be framed.
Response page_response(http::status status, std::string html) {
  Response res{status, 11};
  res.set(http::field::content_type, "text/html; charset=utf-8");
  res.set(http::field::cache_control, "no-store");
  res.set("Referrer-Policy", "no-referrer");
  res.set("X-Frame-Options", "DENY");
  res.set("X-Content-Type-Options", "nosniff");
  // No script at all; forms post only back here.
  res.set("Content-Security-Policy",
          "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; frame-ancestors 'none'");
  res.body() = std::move(html);
  res.prepare_payload();
  return res;
}

// Escapes both the title and the text, so callers may pass page strings and addresses as they are.
Response message_page(http::status status, std::string_view title, std::string_view text) {
  std::string body = "<h1>" + html_escape(title) + "</h1><p>" + html_escape(text) + "</p>";
  return page_response(status, document(title, body));
}

// A 303 makes the browser follow with a GET. no-referrer keeps the state and the code out of the
// next request's Referer.
Response redirect(const std::string& location) {
  Response res{http::status::see_other, 11};
  res.set(http::field::location, location);
  res.set(http::field::cache_control, "no-store");
  res.set("Referrer-Policy", "no-referrer");
  res.prepare_payload();
  return res;
}

constexpr std::string_view kGone =
    "This sign-in page was already used, was cancelled or has expired. Start again from Quillpost.";

// One request per connection: read, answer, close.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(tcp::socket socket, ConsentServer::Core& core) : stream_(std::move(socket)), core_(core) {}

  // Caps the headers at 8 KiB and the body at 16 KiB; the 30-second deadline covers both the read
  // and the write.
  void start() {
    parser_.header_limit(8 * 1024);
    parser_.body_limit(16 * 1024);
    stream_.expires_after(std::chrono::seconds(30));
    // The shared_ptr captured in each handler keeps the Connection alive until the write completes
    // or an error closes it.
    http::async_read(stream_, buffer_, parser_, [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return self->close();
      // respond takes the server mutex on the io thread; the response is stored in a member so it
      // outlives async_write.
      self->response_ = self->core_.respond(self->parser_.get());
      // No keep-alive, so each connection carries exactly one request.
      self->response_.keep_alive(false);
      http::async_write(self->stream_, self->response_,
                        [self](beast::error_code, size_t) { self->close(); });
    });
  }

 private:
  // Only shuts the socket down; it is released when the last handler's shared_ptr goes.
  void close() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
  }

  beast::tcp_stream stream_;
  ConsentServer::Core& core_;
  beast::flat_buffer buffer_;
  http::request_parser<http::string_body> parser_;
  Response response_;
};

}  // namespace

// Re-arms after every accept, failed ones included, and stops only when the accept was aborted or
// the acceptor has been closed by the destructor.
void ConsentServer::Core::accept() {
  acceptor.async_accept([this](boost::system::error_code ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted || !acceptor.is_open()) return;
    if (!ec) std::make_shared<Connection>(std::move(socket), *this)->start();
    accept();
  });
}

// Every shown value is escaped, the state included. The first address is preselected; the "another
// account" radio has an empty value, so the POST handler falls back to the "other" field, and it
// is checked only when no addresses are offered.
std::string ConsentServer::Core::consent_body(const Pending& step, std::string_view error) const {
  const ConsentPage& p = step.page;
  std::string b;
  b += "<p class=\"brand\">" + html_escape(p.provider) + "</p>";
  b += "<h1>" + html_escape(p.requester) + " wants to access your " + html_escape(p.provider) + " account</h1>";
  if (!error.empty()) b += "<p class=\"error\" role=\"alert\">" + html_escape(error) + "</p>";
  b += "<form method=\"post\" action=\"/consent\">";
  b += "<input type=\"hidden\" name=\"state\" value=\"" + html_escape(step.state) + "\">";
  b += "<fieldset><legend>Choose an account</legend>";
  for (size_t i = 0; i < p.addresses.size(); ++i) {
    b += "<label><input type=\"radio\" name=\"account\" value=\"" + html_escape(p.addresses[i]) + "\"";
    if (i == 0) b += " checked";
    b += "> " + html_escape(p.addresses[i]) + "</label>";
  }
  if (p.other_address) {
    b += "<label><input type=\"radio\" name=\"account\" value=\"\"";
    if (p.addresses.empty()) b += " checked";
    b += "> Use another account</label>";
    b += "<label>Email address <input type=\"email\" name=\"other\" autocomplete=\"email\"></label>";
  }
  b += "</fieldset>";
  if (!p.access.empty()) {
    b += "<p>This will allow " + html_escape(p.requester) + " to:</p><ul>";
    for (const auto& line : p.access) b += "<li>" + html_escape(line) + "</li>";
    b += "</ul>";
  }
  b += "<div class=\"actions\"><button type=\"submit\" name=\"decision\" value=\"deny\">Deny</button>"
       "<button type=\"submit\" name=\"decision\" value=\"allow\">Allow</button></div></form>";
  return b;
}

http::response<http::string_body> ConsentServer::Core::respond(const http::request<http::string_body>& req) {
  // The lock is held for the whole request, so a step cannot end between the lookup and its use.
  std::lock_guard lock(mutex);
  // Only this address: a page elsewhere cannot reach the server by a name
  // that resolves here.
  if (req[http::field::host] != "127.0.0.1:" + std::to_string(port)) {
    return message_page(http::status::misdirected_request, "Wrong address", "Open this page at 127.0.0.1.");
  }
  auto target = boost::urls::parse_origin_form(std::string_view(req.target().data(), req.target().size()));
  if (!target) return message_page(http::status::bad_request, "Bad request", "The address is not valid.");
  std::string path = target->path();
  Params query = decode_params(target->encoded_query());

  if (path == "/consent" && req.method() == http::verb::get) {
    auto id = step_by_state(param(query, "state"));
    // id came from the map, so operator[] finds the step and inserts nothing. A decided step shows
    // the expired page, so it cannot be answered twice.
    if (!id || steps[*id].decided) return message_page(http::status::gone, "Sign-in page expired", kGone);
    const Pending& step = steps[*id];
    return page_response(http::status::ok, document("Sign in with " + step.page.provider, consent_body(step, "")));
  }
  if (path == "/consent" && req.method() == http::verb::post) {
    Params form = decode_params(req.body());
    auto id = step_by_state(param(form, "state"));
    if (!id || steps[*id].decided) return message_page(http::status::gone, "Sign-in page expired", kGone);
    Pending& step = steps[*id];
    ConsentOutcome outcome;
    // Anything other than "allow", a missing decision included, counts as a denial.
    if (param(form, "decision") == "allow") {
      std::string address = param(form, "account");
      if (address.empty()) address = param(form, "other");
      // An implausible address shows the page again with an error, and the step stays undecided.
      if (!plausible_address(address)) {
        return page_response(http::status::ok, document("Sign in with " + step.page.provider,
                                                        consent_body(step, "Enter a full email address.")));
      }
      outcome = {ConsentEnd::allowed, address};
    } else {
      outcome = {ConsentEnd::denied, ""};
    }
    // The decision is only recorded here; done waits for the callback, which must bring this code.
    step.decided = outcome;
    step.code = random_hex(16);
    std::string location = "/callback?state=" + step.state + "&code=" + step.code;
    // A denial still issues a code and goes through the callback, so done reports denied only once
    // the redirect arrives.
    if (outcome.end == ConsentEnd::denied) location += "&error=access_denied";
    return redirect(location);
  }
  if (path == "/callback" && req.method() == http::verb::get) {
    auto id = step_by_state(param(query, "state"));
    // Refuses the callback when the state is unknown, the step is undecided, or the code does not
    // match.
    if (!id || !steps[*id].decided || !same_secret(steps[*id].code, param(query, "code"))) {
      return message_page(http::status::gone, "Sign-in page expired", kGone);
    }
    // Everything used after the erase is copied out first, because erase destroys the step.
    ConsentOutcome outcome = *steps[*id].decided;
    std::string provider = steps[*id].page.provider, requester = steps[*id].page.requester;
    Done done = std::move(steps[*id].done);
    steps.erase(*id);
    asio::post(io, [done = std::move(done), outcome]() mutable { done(outcome); });
    if (outcome.end == ConsentEnd::denied) {
      return message_page(http::status::ok, "Access denied",
                          requester + " did not get access to your " + provider + " account. You can close this tab.");
    }
    return message_page(http::status::ok, "You're signed in",
                        requester + " is connected to " + outcome.address + ". You can close this tab and go back to " +
                            requester + ".");
  }
  // substr(6) drops the "/page/" prefix, so only an exact served name matches; anything else falls
  // through to 404.
  if (path.rfind("/page/", 0) == 0 && req.method() == http::verb::get) {
    auto it = pages.find(path.substr(6));
    if (it != pages.end()) return page_response(http::status::ok, document(it->second.title, it->second.body()));
  }
  return message_page(http::status::not_found, "Not found", "There is no page here.");
}

ConsentServer::ConsentServer(Options options) : core_(std::make_unique<Core>(std::move(options))) {}

ConsentServer::~ConsentServer() = default;

Result<ConsentServer::Step> ConsentServer::begin(ConsentPage page, Done done) {
  Step step;
  {
    std::lock_guard lock(core_->mutex);
    if (auto listening = core_->ensure_listening(); !listening) return fail(listening.error());
    // Ids start at 1, so answer can treat 0 as "no step found".
    step.id = core_->next_id++;
    std::string state = random_hex(32);
    step.url = core_->base() + "/consent?state=" + state;
    core_->steps.emplace(step.id, Core::Pending{state, std::move(page), std::move(done), std::nullopt, ""});
  }
  // The timer is kept alive by its own handler's copy of the shared_ptr. A cancel does not stop
  // it; when it fires, finish returns false for a step already ended.
  auto timer = std::make_shared<asio::steady_timer>(core_->io, core_->options.timeout);
  Core* core = core_.get();
  timer->async_wait([timer, core, id = step.id](boost::system::error_code ec) {
    // Only a timer that really ran out ends the step; an error code skips it.
    if (!ec) core->finish(id, {ConsentEnd::expired, ""});
  });
  // A failed open is only logged; the step is still returned, since its address can be pasted by
  // hand.
  if (auto opened = open(step.url); !opened && core_->options.log) {
    core_->options.log("could not open the browser for a sign-in: " + opened.error());
  }
  return step;
}

bool ConsentServer::cancel(uint64_t id) { return core_->finish(id, {ConsentEnd::cancelled, ""}); }

bool ConsentServer::answer(std::string_view provider, bool allow, std::optional<std::string> address) {
  uint64_t id = 0;
  ConsentOutcome outcome;
  {
    std::lock_guard lock(core_->mutex);
    // Goes in id order, oldest first, and skips decided steps, which now wait only for their
    // redirect.
    for (const auto& [step_id, step] : core_->steps) {
      if (step.decided || (!provider.empty() && step.page.provider != provider)) continue;
      id = step_id;
      if (!allow) {
        outcome = {ConsentEnd::denied, ""};
      } else {
        // A given address wins; otherwise the page's first one is used, and an empty list gives
        // "", which the check below refuses.
        std::string picked = address.value_or(step.page.addresses.empty() ? "" : step.page.addresses.front());
        // Returns false without ending the step, so the page can still be answered.
        if (!plausible_address(picked)) return false;
        outcome = {ConsentEnd::allowed, picked};
      }
      break;
    }
  }
  // A step found here can still end before finish runs, and then finish returns false.
  return id != 0 && core_->finish(id, std::move(outcome));
}

std::optional<std::string> ConsentServer::url(uint64_t id) const {
  std::lock_guard lock(core_->mutex);
  auto it = core_->steps.find(id);
  if (it == core_->steps.end()) return std::nullopt;
  // Rebuilt from the stored state, so it equals the address begin returned.
  return core_->base() + "/consent?state=" + it->second.state;
}

Result<std::string> ConsentServer::serve(const std::string& name, const std::string& title,
                                         std::function<std::string()> body_html) {
  std::lock_guard lock(core_->mutex);
  if (auto listening = core_->ensure_listening(); !listening) return fail(listening.error());
  // Serving an existing name replaces its title and body.
  core_->pages[name] = {title, std::move(body_html)};
  return core_->base() + "/page/" + name;
}

Status ConsentServer::open(const std::string& url) { return core_->options.opener(url); }

boost::asio::any_io_executor ConsentServer::executor() { return core_->io.get_executor(); }

}  // namespace qp::sidecar
