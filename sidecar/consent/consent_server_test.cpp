/*
 * Drives a real ConsentServer over loopback HTTP with a blocking Beast client, using an opener
 * that records addresses instead of opening a browser. A helper starts each step with a done that
 * fulfils a future, so a test can check without waiting (wait_for(0s)) that a step has not ended,
 * or wait with a bound. The tests cover the page, the decision and redirect order, one-time states
 * and codes, the Host check, cancel and expiry, which step answer picks, escaping and served
 * pages, and plausible_address cases.
 */
#include "consent/consent_server.h"

#include <gtest/gtest.h>

#include <future>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace qp::sidecar {
namespace {

using namespace std::chrono_literals;
namespace http = boost::beast::http;

struct Answer {
  int status = 0;
  std::string location;
  std::string body;
};

uint16_t port_of(const std::string& url) {
  auto colon = url.find(':', 7);
  return static_cast<uint16_t>(std::stoi(url.substr(colon + 1)));
}

// Keeps everything from the first "/" after the scheme, path and query together.
std::string path_of(const std::string& url) { return url.substr(url.find('/', 7)); }

// One plain HTTP request to the server, as a browser would send it.
Answer request(uint16_t port, http::verb verb, const std::string& target, const std::string& body = "",
               std::optional<std::string> host = std::nullopt) {
  // A fresh io_context per call keeps each request independent and synchronous.
  boost::asio::io_context io;
  boost::beast::tcp_stream stream(io);
  stream.expires_after(5s);
  stream.connect(boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port));
  http::request<http::string_body> req{verb, target, 11};
  // The Host header can be overridden to imitate a foreign name that resolves to this machine.
  req.set(http::field::host, host.value_or("127.0.0.1:" + std::to_string(port)));
  if (verb == http::verb::post) req.set(http::field::content_type, "application/x-www-form-urlencoded");
  req.body() = body;
  req.prepare_payload();
  http::write(stream, req);
  boost::beast::flat_buffer buffer;
  http::response<http::string_body> res;
  http::read(stream, buffer, res);
  return {static_cast<int>(res.result_int()), std::string(res[http::field::location]), res.body()};
}

// Takes everything after "state=", which works because state is the last parameter in a step's
// address.
std::string state_of(const std::string& url) { return url.substr(url.find("state=") + 6); }

class Consent : public ::testing::Test {
 protected:
  ConsentServer::Options options(std::chrono::milliseconds timeout = 10min) {
    ConsentServer::Options o;
    o.timeout = timeout;
    // Records each opened address under the fixture mutex instead of starting a browser.
    o.opener = [this](const std::string& url) {
      std::lock_guard lock(mutex_);
      opened_.push_back(url);
      return Status();
    };
    return o;
  }

  ConsentPage page() {
    ConsentPage p;
    p.provider = "Google";
    p.addresses = {"maya@gmail.com", "second@gmail.com"};
    p.access = {"Read your mail"};
    return p;
  }

  // Starts a step whose outcome arrives in the returned future.
  std::pair<ConsentServer::Step, std::future<ConsentOutcome>> begin(ConsentServer& server, ConsentPage p) {
    // The promise sits behind a shared_ptr because Done is a std::function, which needs a copyable
    // callable.
    auto promise = std::make_shared<std::promise<ConsentOutcome>>();
    auto step = server.begin(std::move(p), [promise](ConsentOutcome o) { promise->set_value(std::move(o)); });
    EXPECT_TRUE(step.ok());
    return {*step, promise->get_future()};
  }

  std::mutex mutex_;
  std::vector<std::string> opened_;
};

TEST_F(Consent, AllowOnThePageRedirectsToTheLoopbackAndEndsTheStepWithTheAddress) {
  ConsentServer server(options());
  auto [step, outcome] = begin(server, page());
  {
    std::lock_guard lock(mutex_);
    // begin must open exactly one page, and it must be the step's own address.
    ASSERT_EQ(opened_, std::vector<std::string>{step.url});
  }
  uint16_t port = port_of(step.url);
  auto shown = request(port, http::verb::get, path_of(step.url));
  EXPECT_EQ(shown.status, 200);
  EXPECT_NE(shown.body.find("maya@gmail.com"), std::string::npos);
  EXPECT_NE(shown.body.find("Read your mail"), std::string::npos);

  auto decided = request(port, http::verb::post, "/consent",
                         "state=" + state_of(step.url) + "&account=&other=new%2Buser%40example.com&decision=allow");
  ASSERT_EQ(decided.status, 303);
  ASSERT_EQ(decided.location.rfind("/callback?state=", 0), 0u);
  // Deciding on the page alone must not end the step; it ends only with the redirect.
  EXPECT_EQ(outcome.wait_for(0s), std::future_status::timeout) << "waits for the redirect";

  auto back = request(port, http::verb::get, decided.location);
  EXPECT_EQ(back.status, 200);
  ASSERT_EQ(outcome.wait_for(5s), std::future_status::ready);
  auto o = outcome.get();
  EXPECT_EQ(o.end, ConsentEnd::allowed);
  EXPECT_EQ(o.address, "new+user@example.com");

  // The state and the redirect are one-time.
  EXPECT_EQ(request(port, http::verb::get, decided.location).status, 410);
  EXPECT_EQ(request(port, http::verb::get, path_of(step.url)).status, 410);
  EXPECT_FALSE(server.url(step.id));
}

TEST_F(Consent, DenyEndsTheStepAsDenied) {
  ConsentServer server(options());
  auto [step, outcome] = begin(server, page());
  uint16_t port = port_of(step.url);
  auto decided = request(port, http::verb::post, "/consent",
                         "state=" + state_of(step.url) + "&account=maya%40gmail.com&decision=deny");
  ASSERT_EQ(decided.status, 303);
  // The denial is carried in the redirect, and done reports it only after that redirect is
  // fetched.
  EXPECT_NE(decided.location.find("error=access_denied"), std::string::npos);
  request(port, http::verb::get, decided.location);
  ASSERT_EQ(outcome.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(outcome.get().end, ConsentEnd::denied);
}

TEST_F(Consent, ForgedOrForeignAnswersAreRefusedAndTheStepKeepsWaiting) {
  ConsentServer server(options());
  auto [step, outcome] = begin(server, page());
  uint16_t port = port_of(step.url);
  std::string state = state_of(step.url);
  // Same length as the real state but differing in its first character, so same_secret compares
  // whole strings and rejects it.
  std::string other(state.size(), state[0] == 'a' ? 'b' : 'a');
  EXPECT_EQ(request(port, http::verb::get, "/consent?state=" + other).status, 410);
  EXPECT_EQ(request(port, http::verb::post, "/consent", "state=" + other + "&decision=allow").status, 410);
  // A redirect before any decision, or with a code not issued.
  EXPECT_EQ(request(port, http::verb::get, "/callback?state=" + state + "&code=00").status, 410);
  // Another host name that resolves here (a rebinding page) gets nothing.
  EXPECT_EQ(request(port, http::verb::get, path_of(step.url), "", "evil.example:" + std::to_string(port)).status, 421);
  // An address that is not whole is asked again, not taken.
  auto asked = request(port, http::verb::post, "/consent", "state=" + state + "&account=&other=nobody&decision=allow");
  EXPECT_EQ(asked.status, 200);
  EXPECT_NE(asked.body.find("Enter a full email address."), std::string::npos);
  // None of the refused requests ended the step, and its address still resolves.
  EXPECT_EQ(outcome.wait_for(0s), std::future_status::timeout);
  EXPECT_TRUE(server.url(step.id));
}

TEST_F(Consent, CancelAndExpiryEndTheStepOnce) {
  // The 150 ms timeout makes the second step expire quickly, while the cancel is checked first.
  ConsentServer server(options(150ms));
  auto [cancelled, first] = begin(server, page());
  EXPECT_TRUE(server.cancel(cancelled.id));
  // A second cancel of the same step returns false, so done runs only once.
  EXPECT_FALSE(server.cancel(cancelled.id));
  ASSERT_EQ(first.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(first.get().end, ConsentEnd::cancelled);

  auto [expiring, second] = begin(server, page());
  ASSERT_EQ(second.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(second.get().end, ConsentEnd::expired);
  // The expired step no longer waits, so answer finds nothing.
  EXPECT_FALSE(server.answer("Google", true, std::nullopt));
}

TEST_F(Consent, AnswerTakesTheOldestStepOfTheProviderAndItsFirstAddress) {
  ConsentServer server(options());
  auto [google, google_outcome] = begin(server, page());
  ConsentPage microsoft = page();
  microsoft.provider = "Microsoft";
  microsoft.addresses = {"maya@outlook.com"};
  auto [ms, ms_outcome] = begin(server, microsoft);
  // The Microsoft step is newer, but the provider filter skips the older Google step, and with no
  // address given the page's first one is used.
  EXPECT_TRUE(server.answer("Microsoft", true, std::nullopt));
  ASSERT_EQ(ms_outcome.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(ms_outcome.get().address, "maya@outlook.com");
  EXPECT_EQ(google_outcome.wait_for(0s), std::future_status::timeout);
  // An implausible address returns false and leaves the Google step waiting.
  EXPECT_FALSE(server.answer("Google", true, std::string("not an address")));
  // An empty provider takes the oldest waiting step of any provider, here the Google one, and
  // denies it.
  EXPECT_TRUE(server.answer("", false, std::nullopt));
  EXPECT_EQ(google_outcome.get().end, ConsentEnd::denied);
}

TEST_F(Consent, PagesEscapeWhatTheyShowAndAllowNoScript) {
  ConsentServer server(options());
  ConsentPage p = page();
  p.addresses = {"<script>x</script>@example.com"};
  auto [step, outcome] = begin(server, p);
  auto shown = request(port_of(step.url), http::verb::get, path_of(step.url));
  // The address is shown only in escaped form, never as a raw tag.
  EXPECT_EQ(shown.body.find("<script>x"), std::string::npos);
  EXPECT_NE(shown.body.find("&lt;script&gt;x"), std::string::npos);

  auto served = server.serve("note", "A note", [] { return std::string("<p>fresh</p>"); });
  ASSERT_TRUE(served.ok());
  auto note = request(port_of(*served), http::verb::get, path_of(*served));
  EXPECT_EQ(note.status, 200);
  // serve does not escape the body it is given, so the raw tag appears as written.
  EXPECT_NE(note.body.find("<p>fresh</p>"), std::string::npos);
  EXPECT_EQ(request(port_of(*served), http::verb::get, "/page/missing").status, 404);
}

TEST(PlausibleAddress, NeedsOneAtAndADottedDomain) {
  // Covers a missing dot, an empty local part, a leading or trailing domain dot, a space, two "@"
  // and an empty string.
  const std::pair<const char*, bool> cases[] = {
      {"a@b.co", true},     {"first.last@sub.example.org", true}, {"a@b", false}, {"@b.co", false},
      {"a@.co", false},     {"a@b.", false},   {"a b@c.de", false}, {"a@b@c.de", false}, {"", false},
  };
  for (const auto& [address, ok] : cases) EXPECT_EQ(plausible_address(address), ok) << address;
}

}  // namespace
}  // namespace qp::sidecar
