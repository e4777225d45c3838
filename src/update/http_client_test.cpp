/*
 * Tests HttpClient::get against local test servers whose TLS certificates come from a test
 * authority, and http_get trusts only that authority. Each test sets canned answers on a
 * TestHttpServer and checks the result kind, status and body, along with what the server recorded.
 * The cases cover headers and bodies, non-2xx answers, the trust store, time-outs and stalls, the
 * body cap, redirect limits and schemes, proxy variables and reason_phrase.
 */
#include "update/http_client.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "update/testdata/signing_fixture.h"
#include "update/testdata/test_http_server.h"

namespace qp::update {
namespace {

using namespace std::chrono_literals;
using testing::test_pki;
using testing::TestHttpServer;
using testing::TestResponse;
using Kind = HttpResult::Kind;

TestHttpServer::Options tls_server() { return TestHttpServer::Options::https(); }

HttpRequest request(const std::string& url) {
  HttpRequest r;
  r.url = url;
  r.accept = "application/json";
  r.user_agent = "quillpost-updater/0.5.0";
  // Generous: a chain of TLS redirects on a loaded machine takes seconds, and
  // no test here ends by this time-out.
  r.connect_timeout = 10s;
  r.total_timeout = 10s;
  // The cap that the 1024 and 1025 byte bodies below are measured against.
  r.max_body_bytes = 1024;
  return r;
}

// Trusts the test servers' authority only.
HttpResult http_get(const HttpRequest& r) { return HttpClient(test_pki().ca).get(r); }

std::string text(const HttpResult& r) { return std::string(r.body.begin(), r.body.end()); }

TEST(HttpGet, ReadsA2xxBodyAndSendsTheHeaders) {
  TestHttpServer server(tls_server());
  server.set("/m.json", TestResponse::ok("{\"a\":1}"));
  auto r = http_get(request(server.url("/m.json")));
  ASSERT_EQ(r.kind, Kind::Response) << r.detail;
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(text(r), "{\"a\":1}");
  auto seen = server.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].accept, "application/json");
  EXPECT_EQ(seen[0].user_agent, "quillpost-updater/0.5.0");
}

TEST(HttpGet, AnswersOutside2xxAndNoContentCarryNoBody) {
  TestHttpServer server(tls_server());
  // The 404 has a body, and the result still carries none.
  server.set("/gone", TestResponse::ok("not here", 404));
  server.set("/empty", TestResponse::status_only(204));
  auto missing = http_get(request(server.url("/gone")));
  EXPECT_EQ(missing.kind, Kind::Response);
  EXPECT_EQ(missing.status, 404);
  EXPECT_TRUE(missing.body.empty());
  auto empty = http_get(request(server.url("/empty")));
  EXPECT_EQ(empty.kind, Kind::Response);
  EXPECT_EQ(empty.status, 204);
}

TEST(HttpGet, TheServerMustBeTrustedByTheTrustStore) {
  TestHttpServer server(tls_server());
  server.set("/m.json", TestResponse::ok("{}"));
  // Neither another authority nor the system store trusts the test server, so the handshake fails
  // before any request is recorded.
  EXPECT_EQ(HttpClient(test_pki().other_ca).get(request(server.url("/m.json"))).kind, Kind::SendFailed);
  EXPECT_EQ(HttpClient().get(request(server.url("/m.json"))).kind, Kind::SendFailed);
  EXPECT_TRUE(server.requests().empty());
}

// Short bounds: these requests are meant to fail.
HttpRequest impatient(const std::string& url) {
  // Short bounds so the failure cases end quickly.
  HttpRequest r = request(url);
  r.connect_timeout = 300ms;
  r.total_timeout = 300ms;
  return r;
}

TEST(HttpGet, SilentAndStallingPeersEndInAFailure) {
  TestHttpServer silent(TestHttpServer::Options::silent_https());
  // A server that accepts but never answers ends before any headers, so SendFailed.
  EXPECT_EQ(http_get(impatient(silent.url("/m.json"))).kind, Kind::SendFailed);

  TestHttpServer server(tls_server());
  server.set("/never", TestResponse::never_answer());
  server.set("/stall", TestResponse::stall_body("partial"));
  EXPECT_EQ(http_get(impatient(server.url("/never"))).kind, Kind::SendFailed);
  auto stalled = impatient(server.url("/stall"));
  stalled.max_body_bytes = 1 << 30;
  // A stalled body after headers is BodyFailed, unlike a silent peer.
  EXPECT_EQ(http_get(stalled).kind, Kind::BodyFailed);

  EXPECT_EQ(http_get(request("https://127.0.0.1:" + std::to_string(testing::closed_port()) + "/m.json")).kind,
            Kind::SendFailed);
}

TEST(HttpGet, ABodyOverTheCapIsNotKept) {
  TestHttpServer server(tls_server());
  server.set("/big", TestResponse::ok(std::string(1025, 'x')));
  // 1024 bytes equals the cap and fits; 1025 is one past it.
  server.set("/fits", TestResponse::ok(std::string(1024, 'x')));
  auto big = http_get(request(server.url("/big")));
  EXPECT_EQ(big.kind, Kind::TooLarge);
  EXPECT_TRUE(big.body.empty());
  EXPECT_EQ(http_get(request(server.url("/fits"))).kind, Kind::Response);
}

TEST(HttpGet, RedirectsAreFollowedUpToTenAndNotDownToHttp) {
  TestHttpServer server(tls_server());
  TestHttpServer plain(TestHttpServer::Options::plain_http());
  plain.set("/m.json", TestResponse::ok("plain"));
  server.set("/m.json", TestResponse::ok("final"));
  // hopN redirects to hop(N-1), and hop0 to /m.json.
  for (int i = 0; i <= 11; ++i) {
    const std::string next = i == 0 ? "/m.json" : "/hop" + std::to_string(i - 1);
    server.set("/hop" + std::to_string(i), TestResponse::redirect(next));
  }
  server.set("/to-plain", TestResponse::redirect(plain.url("/m.json"), 301));

  auto ten = http_get(request(server.url("/hop9")));  // hop9 … hop0: ten redirects
  ASSERT_EQ(ten.kind, Kind::Response) << ten.detail;
  EXPECT_EQ(text(ten), "final");
  // hop10 needs eleven redirects, one past the limit of ten.
  EXPECT_EQ(http_get(request(server.url("/hop10"))).kind, Kind::SendFailed);

  // The default redirect schemes allow only https, so the hop to plain http fails.
  EXPECT_EQ(http_get(request(server.url("/to-plain"))).kind, Kind::SendFailed);
  auto allowed = request(server.url("/to-plain"));
  allowed.redirect_schemes = "http,https";
  auto down = http_get(allowed);
  ASSERT_EQ(down.kind, Kind::Response) << down.detail;
  EXPECT_EQ(text(down), "plain");
}

TEST(HttpGet, TheSystemProxySettingsAreUsed) {
  TestHttpServer server(tls_server());
  server.set("/m.json", TestResponse::ok("{}"));
  ASSERT_EQ(http_get(request(server.url("/m.json"))).kind, Kind::Response);

  const std::string proxy = "http://127.0.0.1:" + std::to_string(testing::closed_port());
  // No-proxy variables are cleared so they cannot exempt the server from the proxy.
  for (const char* name : {"no_proxy", "NO_PROXY"}) unsetenv(name);
  setenv("https_proxy", proxy.c_str(), 1);
  auto through_proxy = http_get(request(server.url("/m.json")));
  // Cleared again before asserting, so a failed expectation leaves no proxy set for later tests.
  unsetenv("https_proxy");
  EXPECT_EQ(through_proxy.kind, Kind::SendFailed);
  // Only the direct request reached the server; the proxied one failed at the closed proxy port.
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST(ReasonPhrase, KnownAndUnknownCodes) {
  EXPECT_EQ(reason_phrase(404), "Not Found");
  EXPECT_EQ(reason_phrase(500), "Internal Server Error");
  EXPECT_EQ(reason_phrase(599), "<unknown status code>");
}

}  // namespace
}  // namespace qp::update
