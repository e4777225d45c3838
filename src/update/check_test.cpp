/*
 * Tests update_check end to end: each test builds an UpdaterTestApp aimed at a local HTTPS test
 * server, serves a manifest at /latest.json and a package at /pkg.exe signed with one minisign key
 * shared by the whole suite, and runs a check. Each test then inspects the returned status, the
 * emitted state sequence, the pending update held under pending_mutex, and the request targets the
 * server recorded. The server outlives every app() call within a test, so its recorded requests
 * pile up across loop iterations. Cases cover newer and not-newer versions, package builds that
 * only get a link, endpoint and download failures with their exact error texts, endpoint fallback,
 * URL placeholders and a concurrent second check.
 */
#include "update/check.h"

#include <gtest/gtest.h>

#include <thread>

#include "update/testdata/test_http_server.h"
#include "update/testdata/updater_test_app.h"

namespace qp::update {
namespace {

using namespace std::chrono_literals;
using testing::bytes_of;
using testing::MinisignKey;
using testing::ScratchDir;
using testing::test_description;
using testing::TestHttpServer;
using testing::TestResponse;
using testing::UpdaterTestApp;
using Json = nlohmann::json;

// The key and its directory live for the whole suite; the server and the app are per test. app()
// must run before check(), pending() or anything that reads t.
class UpdateCheck : public ::testing::Test {
 protected:
  // The directory is made first because the key is created inside its path.
  static void SetUpTestSuite() {
    keys_dir = new ScratchDir;
    key = new MinisignKey(keys_dir->path());
  }
  // Deletes in reverse order of creation, so the key goes before the directory that holds it.
  static void TearDownTestSuite() {
    delete key;
    delete keys_dir;
  }

  // Replaces t on each call, so a reference from an earlier call no longer refers to a live app;
  // loops call it once per case to start from a fresh updater state.
  UpdaterTestApp& app(const std::string& version = "0.5.0", std::vector<std::string> endpoints = {},
                      UpdaterOptions options = testing::fast_options(),
                      UpdatePlatform platform = testing::windows_platform()) {
    // An empty list means the fixture's own manifest; a truly empty endpoint list therefore needs
    // an UpdaterTestApp built directly.
    if (endpoints.empty()) endpoints = {server.url("/latest.json")};
    t = std::make_unique<UpdaterTestApp>(test_description(version, endpoints, key->public_key_setting()), options,
                                         std::move(platform));
    return *t;
  }

  // The dynamic manifest for `version` and its signed package at /pkg.exe.
  void publish(const std::string& version, const std::string& comment = "") {
    // The signature's comment defaults to "version:" plus the version exactly as passed; a
    // non-empty comment replaces it, which lets a test sign for a version other than the one
    // announced.
    const std::string signature = key->sign(package, comment.empty() ? "version:" + version : comment);
    // The dynamic manifest form: one url and signature at the top level, with no platforms object,
    // so every platform gets the same package.
    server.set("/latest.json", TestResponse::ok(Json{
                                   {"version", version},
                                   {"notes", "n"},
                                   {"pub_date", "2024-05-01T10:00:00Z"},
                                   {"url", server.url("/pkg.exe")},
                                   {"signature",
                                    signature}}.dump()));
    // The package bytes never change; only the announced version and its signature differ between
    // publish calls.
    server.set("/pkg.exe", TestResponse::ok(package));
  }

  // Blocks until the check settles and returns the status it ended in.
  UpdateStatus check() { return update_check(t->app); }
  // For requests that are meant to run into a time-out.
  // For requests that are meant to run into a time-out.
  static UpdaterOptions impatient_manifest() {
    // Used for manifests that never answer, so such a case fails after about 300 ms.
    auto o = testing::fast_options();
    o.manifest_timeout = 300ms;
    return o;
  }
  // Used for package bodies that stall, so the download fails after about 300 ms.
  static UpdaterOptions impatient_package() {
    auto o = testing::fast_options();
    o.package_timeout = 300ms;
    return o;
  }
  // Request paths in the order the server received them, across every app built in this test.
  std::vector<std::string> targets() const {
    std::vector<std::string> out;
    for (const auto& r : server.requests()) out.push_back(r.target);
    return out;
  }
  // Reads pending under the same mutex the updater state uses for it.
  bool pending() {
    std::lock_guard lock(t->state->pending_mutex);
    return t->state->pending != nullptr;
  }

  static inline ScratchDir* keys_dir = nullptr;
  static inline MinisignKey* key = nullptr;
  TestHttpServer server{TestHttpServer::Options::https()};
  std::unique_ptr<UpdaterTestApp> t;
  // The explicit length 30 covers the whole literal and keeps the embedded zero byte, which a
  // plain C-string constructor would stop at.
  const std::string package = std::string("MZ\x90\x00 quillpost 0.6.0 installer", 30);
};

TEST_F(UpdateCheck, ANewerVersionIsDownloadedVerifiedAndKept) {
  app();
  // The leading "v" is dropped: status and the pending update both report "0.6.0".
  publish("v0.6.0");
  auto status = check();
  EXPECT_EQ(status.state, "ready") << status.error.value_or("");
  EXPECT_EQ(status.version, "0.6.0");
  EXPECT_EQ(status.error, std::nullopt);
  EXPECT_EQ(t->states_emitted(), (std::vector<std::string>{"checking", "downloading", "ready"}));
  // The last emitted event carries the same JSON as the returned status.
  EXPECT_EQ(t->app.emitted().back().payload, platform::Json(to_json(status)));

  std::lock_guard lock(t->state->pending_mutex);
  ASSERT_TRUE(t->state->pending);
  const auto& p = *t->state->pending;
  EXPECT_EQ(p.package, bytes_of(package));
  EXPECT_EQ(p.update.version, "0.6.0");
  EXPECT_EQ(p.update.download_url, server.url("/pkg.exe"));
  EXPECT_EQ(p.update.current_version, "0.5.0");
  EXPECT_EQ(p.update.install_mode, "passive");

  auto seen = server.requests();
  // Exactly two requests, manifest then package, each with its own Accept header.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].target, "/latest.json");
  EXPECT_EQ(seen[0].accept, "application/json");
  EXPECT_EQ(seen[0].user_agent, "quillpost-updater/0.5.0");
  EXPECT_EQ(seen[1].target, "/pkg.exe");
  EXPECT_EQ(seen[1].accept, "application/octet-stream");
}

// ---- a package build (this one): a newer version is a link, never a download

UpdatePlatform linux_package() { return UpdatePlatform{"package", "linux", "x86_64", std::nullopt}; }

TEST_F(UpdateCheck, OnAPackageBuildANewerVersionIsOfferedAsItsLink) {
  app("0.5.0", {}, testing::fast_options(), linux_package());
  // The kind comes from the platform's first field, before any check runs.
  EXPECT_EQ(update_status(*t->state).kind, "package");
  // The static form: one entry per platform, and the linux-x86_64 entry is the one chosen for this
  // build.
  server.set("/latest.json",
             TestResponse::ok(R"({"version":"v0.6.0","platforms":{)"
                              R"("windows-x86_64":{"url":"https://e.com/quillpost.exe","signature":"s"},)"
                              R"("linux-x86_64":{"url":"https://e.com/quillpost_0.6.0_amd64.deb","signature":"s"}}})"));
  auto status = check();
  EXPECT_EQ(status.state, "available") << status.error.value_or("");
  EXPECT_EQ(status.version, "0.6.0");
  EXPECT_EQ(status.download_url, "https://e.com/quillpost_0.6.0_amd64.deb");
  EXPECT_EQ(status.error, std::nullopt);
  EXPECT_EQ(t->states_emitted(), (std::vector<std::string>{"checking", "available"}));
  EXPECT_EQ(t->app.emitted().back().payload, platform::Json(to_json(status)));
  // A package build only reports the link; the package itself is never requested.
  EXPECT_EQ(targets(), std::vector<std::string>{"/latest.json"});  // nothing downloaded
  EXPECT_FALSE(pending());
  EXPECT_TRUE(t->app.detached_launches().empty());
}

TEST_F(UpdateCheck, AnAvailableVersionDoesNotStopTheNextCheckAndOnlyItCarriesALink) {
  app("0.5.0", {}, testing::fast_options(), linux_package());
  publish("0.6.0");  // the dynamic form: one package for every platform
  // In the dynamic form the single top-level url is the link.
  EXPECT_EQ(check().download_url, server.url("/pkg.exe"));
  publish("0.7.0");
  auto next = check();
  EXPECT_EQ(next.state, "available");
  EXPECT_EQ(next.version, "0.7.0");

  // Every other state drops the link, the "checking" on the way included.
  server.set("/latest.json", TestResponse::status_only(204));
  EXPECT_EQ(check().download_url, std::nullopt);
  publish("0.7.0");
  check();
  server.set("/latest.json", TestResponse::status_only(500));
  auto failed = check();
  EXPECT_EQ(failed.state, "error");
  EXPECT_EQ(failed.download_url, std::nullopt);
  // Every non-available event, including each "checking", has a null downloadUrl.
  for (const auto& e : t->app.emitted()) {
    if (e.payload.at("state") != "available") {
      EXPECT_TRUE(e.payload.at("downloadUrl").is_null()) << e.payload;
    }
  }
  EXPECT_EQ(t->states_emitted(), (std::vector<std::string>{"checking", "available", "checking", "available", "checking",
                                                          "current", "checking", "available", "checking", "error"}));
}

TEST_F(UpdateCheck, APackageLinkMustBeAnHttpsAddress) {
  // Each non-https scheme is rejected as "not a web link" before anything is fetched.
  for (const char* url : {"http://e.com/quillpost.deb", "ftp://e.com/quillpost.deb", "file:///tmp/quillpost.deb",
                          "mailto:someone@e.com", "javascript:alert(1)"}) {
    app("0.5.0", {}, testing::fast_options(), linux_package());
    server.set("/latest.json", TestResponse::ok(Json{{"version", "0.6.0"}, {"url", url}, {"signature", "s"}}.dump()));
    auto status = check();
    EXPECT_EQ(status.state, "error") << url;
    EXPECT_EQ(status.error, "not a web link") << url;
    EXPECT_EQ(status.download_url, std::nullopt) << url;
    EXPECT_EQ(t->states_emitted(), (std::vector<std::string>{"checking", "error"})) << url;
  }
  // Not newer: nothing is looked at beyond the version.
  app("0.5.0", {}, testing::fast_options(), linux_package());
  // The version equals the current one, so the plain http URL is never examined.
  server.set("/latest.json", TestResponse::ok(R"({"version":"0.5.0","url":"http://e.com/p","signature":"s"})"));
  EXPECT_EQ(check().state, "current");
}

TEST_F(UpdateCheck, ALegacySignatureOverTheRawBytesIsAcceptedToo) {
  app();
  publish("0.6.0");
  // The legacy form signs the raw bytes; this manifest replaces the one publish wrote, while
  // /pkg.exe stays served.
  const std::string legacy = key->sign(package, "version:0.6.0", /*legacy=*/true);
  server.set(
      "/latest.json",
      TestResponse::ok(Json{{"version", "0.6.0"}, {"url", server.url("/pkg.exe")}, {"signature", legacy}}.dump()));
  EXPECT_EQ(check().state, "ready");
}

TEST_F(UpdateCheck, NoNewerVersionEndsCurrentWithoutADownload) {
  // Equal with a "v" prefix, older, and a pre-release of the current version: each ends "current".
  for (const char* version : {"v0.5.0", "0.4.9", "0.5.0-beta.1"}) {
    app();
    publish(version);
    auto status = check();
    EXPECT_EQ(status.state, "current") << version;
    EXPECT_EQ(status.version, std::nullopt);
    EXPECT_EQ(t->states_emitted(), (std::vector<std::string>{"checking", "current"}));
    EXPECT_FALSE(pending());
  }
  // Across all three iterations the server saw only manifest requests.
  for (const auto& target : targets()) EXPECT_EQ(target, "/latest.json");
}

TEST_F(UpdateCheck, NoContentMeansNoUpdate) {
  app();
  server.set("/latest.json", TestResponse::status_only(204));
  auto status = check();
  EXPECT_EQ(status.state, "current");
  EXPECT_EQ(status.version, std::nullopt);
}

TEST_F(UpdateCheck, DevBuildsAndReadyUpdatesSkipTheCheck) {
  // A dev build returns "idle" with no events at all.
  app("0.6.0-dev.1");
  publish("0.7.0");
  auto status = check();
  EXPECT_EQ(status.state, "idle");
  EXPECT_TRUE(t->app.emitted().empty());

  app();
  // With a ready update already pending, the check returns at once, keeps the same PendingUpdate
  // object, emits nothing and makes no request.
  t->state->status.state = "ready";
  t->state->status.version = "0.6.0";
  t->state->pending = std::make_unique<PendingUpdate>();
  PendingUpdate* kept = t->state->pending.get();
  EXPECT_EQ(check().state, "ready");
  EXPECT_EQ(t->state->pending.get(), kept);
  EXPECT_TRUE(t->app.emitted().empty());
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(UpdateCheck, EndpointFailuresEndInErrorWithTheirTexts) {
  // A port with nothing listening, so the connection itself fails.
  const std::string unreachable = "https://127.0.0.1:" + std::to_string(testing::closed_port()) + "/latest.json";
  struct Case {
    std::string name;
    std::vector<std::string> endpoints;
    TestResponse manifest;
    std::string error;
  };
  // An older version, so a reachable endpoint would end "current"; only the unreachable one
  // decides the outcome.
  const std::string good_manifest = Json{{"version", "0.4.0"}, {"url", "https://e.com/p"}, {"signature", "s"}}.dump();
  // "unreachable then 404" reports the first endpoint's failure even though the second answered;
  // "bad pub_date on an older version" shows the date is checked even when no update follows.
  const Case cases[] = {
      {"only endpoint 404", {}, TestResponse::status_only(404), "Could not fetch a valid release JSON from the remote"},
      {"unreachable",
       {unreachable},
       TestResponse::ok(good_manifest),
       "error sending request for url (" + unreachable + ")"},
      {"unreachable then 404",
       {unreachable, server.url("/latest.json")},
       TestResponse::status_only(404),
       "error sending request for url (" + unreachable + ")"},
      {"never answers",
       {},
       TestResponse::never_answer(),
       "error sending request for url (" + server.url("/latest.json") + ")"},
      {"not JSON", {}, TestResponse::ok("<html>"), "error decoding response body"},
      {"oversize manifest", {}, TestResponse::ok(std::string(70 * 1024, ' ') + "{}"), "error decoding response body"},
      {"duplicate key",
       {},
       TestResponse::ok(R"({"version":"0.6.0","name":"0.6.0","url":"https://e.com/p","signature":"s"})"),
       "duplicate field `version`"},
      {"no url", {}, TestResponse::ok(R"({"version":"0.6.0"})"), "the `url` field was not set on the updater response"},
      {"bad pub_date on an older version",
       {},
       TestResponse::ok(R"({"version":"0.4.0","pub_date":"May 1st","url":"https://e.com/p","signature":"s"})"),
       "invalid value for `pub_date`: the 'year' component could not be parsed"},
      {"no package for this platform",
       {},
       TestResponse::ok(
           R"({"version":"0.6.0","platforms":{"linux-x86_64":{"url":"https://e.com/p","signature":"s"}}})"),
       "None of the fallback platforms `[\"windows-x86_64-nsis\", \"windows-x86_64\"]` were found in the response "
       "`platforms` object"},
  };
  for (const auto& c : cases) {
    // Only the never-answering case gets the short manifest time-out.
    app("0.5.0", c.endpoints,
        c.manifest.behaviour == TestResponse::Behaviour::NeverAnswer ? impatient_manifest() : testing::fast_options());
    server.set("/latest.json", c.manifest);
    auto status = check();
    EXPECT_EQ(status.state, "error") << c.name;
    EXPECT_EQ(status.error, c.error) << c.name;
    EXPECT_EQ(status.version, std::nullopt) << c.name;
    EXPECT_EQ(t->states_emitted(), (std::vector<std::string>{"checking", "error"})) << c.name;
    // The same text is logged with the "update check failed: " prefix.
    EXPECT_EQ(t->logged().back(), "update check failed: " + c.error) << c.name;
  }
  // Built directly because app() would substitute the server's endpoint for an empty list.
  UpdaterTestApp bare(test_description("0.5.0"));  // an empty endpoint list
  EXPECT_EQ(update_check(bare.app).error, "Updater does not have any endpoints set.");
}

TEST_F(UpdateCheck, AnotherEndpointIsAskedAfterAMissOrABadManifest) {
  // A second server, so fallback requests can be told apart by which server received them.
  TestHttpServer second(TestHttpServer::Options::https());
  // A 404 and a manifest without url each move the search to the second endpoint.
  for (const auto& first : {TestResponse::status_only(404), TestResponse::ok(R"({"version":"0.6.0"})")}) {
    app("0.5.0", {server.url("/latest.json"), second.url("/latest.json")});
    const std::string signature = key->sign(package, "version:0.6.0");
    second.set(
        "/latest.json",
        TestResponse::ok(Json{{"version", "0.6.0"}, {"url", second.url("/pkg.exe")}, {"signature", signature}}.dump()));
    second.set("/pkg.exe", TestResponse::ok(package));
    server.set("/latest.json", first);
    auto status = check();
    EXPECT_EQ(status.state, "ready") << status.error.value_or("");
  }
  // An answer that is no JSON at all stops the search.
  app("0.5.0", {server.url("/latest.json"), second.url("/latest.json")});
  server.set("/latest.json", TestResponse::ok("not json"));
  // A snapshot, since the second server already holds requests from the loop above.
  const size_t asked = second.requests().size();
  EXPECT_EQ(check().error, "error decoding response body");
  EXPECT_EQ(second.requests().size(), asked);
}

TEST_F(UpdateCheck, PackageFailuresKeepTheFoundVersionAndNothingPending) {
  struct Case {
    std::string name;
    TestResponse package_answer;
    std::string comment;
    std::string error;
  };
  std::string tampered = package;
  // Flips the lowest bit of byte 3, so exactly one byte differs from the signed package.
  tampered[3] ^= 1;
  // The oversize body is one byte past 262144, which is 256 * 1024.
  const Case cases[] = {
      {"500", TestResponse::ok("oops", 500), "", "`Download request failed with status: 500 Internal Server Error`"},
      {"404", TestResponse::status_only(404), "", "`Download request failed with status: 404 Not Found`"},
      {"one changed byte", TestResponse::ok(tampered), "", "The signature verification failed"},
      {"oversize", TestResponse::ok(std::string(256 * 1024 + 1, 'x')), "",
       "the update package is larger than the limit of 262144 bytes"},
      {"stalls", TestResponse::stall_body("MZ"), "", "error decoding response body"},
      {"signed for another version", TestResponse::ok(package), "version:0.6.1",
       "The update was signed for version 0.6.1 but the update endpoint announced version 0.6.0. The endpoint "
       "response may have been tampered with to force installing a different release."},
  };
  for (const auto& c : cases) {
    // Only the stalling body gets the short package time-out.
    app("0.5.0", {},
        c.package_answer.behaviour == TestResponse::Behaviour::StallBody ? impatient_package() : testing::fast_options());
    publish("0.6.0", c.comment);
    server.set("/pkg.exe", c.package_answer);
    auto status = check();
    EXPECT_EQ(status.state, "error") << c.name;
    EXPECT_EQ(status.error, c.error) << c.name;
    // Each failure keeps the version the manifest announced, and nothing is left pending.
    EXPECT_EQ(status.version, "0.6.0") << c.name;
    EXPECT_EQ(t->states_emitted(), (std::vector<std::string>{"checking", "downloading", "error"})) << c.name;
    EXPECT_FALSE(pending()) << c.name;
  }
}

// An error state does not stop a later check from downloading.
TEST_F(UpdateCheck, AFailedCheckDoesNotBlockTheNextOne) {
  app();
  server.set("/latest.json", TestResponse::status_only(500));
  EXPECT_EQ(check().state, "error");
  publish("0.6.0");
  auto status = check();
  EXPECT_EQ(status.state, "ready");
  EXPECT_EQ(status.error, std::nullopt);
}

TEST_F(UpdateCheck, APackageAddressWithPlainHttpIsFetchedAndVerified) {
  // The manifest arrives over HTTPS, while the package URL it names is plain http.
  TestHttpServer plain(TestHttpServer::Options::plain_http());
  plain.set("/pkg.exe", TestResponse::ok(package));
  app();
  server.set("/latest.json", TestResponse::ok(Json{{"version", "0.6.0"},
                                                   {"url", plain.url("/pkg.exe")},
                                                   {"signature", key->sign(package, "version:0.6.0")}}
                                                  .dump()));
  EXPECT_EQ(check().state, "ready");
  // The plain server is asked exactly once, and the signature still has to verify.
  EXPECT_EQ(plain.requests().size(), 1u);
}

TEST_F(UpdateCheck, PlaceholdersInTheEndpointAreReplaced) {
  // With the Windows test platform the placeholders become windows, x86_64, 0.5.0 and nsis.
  app("0.5.0", {server.url("/{{target}}/{{arch}}/{{current_version}}/{{bundle_type}}.json")});
  check();
  ASSERT_FALSE(targets().empty());
  EXPECT_EQ(targets()[0], "/windows/x86_64/0.5.0/nsis.json");
  // A build without a packaging mark names its kind "unknown".
  app("0.5.0", {server.url("/{{target}}/{{arch}}/{{bundle_type}}.json")}, testing::fast_options(),
      UpdatePlatform{"package", "linux", "x86_64", std::nullopt});
  check();
  // back() because the server's requests now include the first app's manifest request too.
  EXPECT_EQ(targets().back(), "/linux/x86_64/unknown.json");
}

TEST_F(UpdateCheck, ASecondCheckWhileOneRunsAnswersAtOnce) {
  app();
  publish("0.6.0");
  const std::string body =
      Json{{"version", "0.6.0"}, {"url", server.url("/pkg.exe")}, {"signature", key->sign(package, "version:0.6.0")}}
          .dump();
  // The 400 ms delay keeps the first check running while the second one starts.
  server.set("/latest.json", TestResponse::delayed(body, 400ms));
  UpdateStatus first;
  // The first check runs on its own thread; the loop below waits until it has left "idle".
  std::thread running([&] { first = check(); });
  while (update_status(*t->state).state == "idle") std::this_thread::sleep_for(1ms);
  // Returns the in-flight state instead of starting a second run.
  auto second = check();
  EXPECT_TRUE(second.state == "checking" || second.state == "downloading") << second.state;
  running.join();
  EXPECT_EQ(first.state, "ready");
  // Only one run's worth of states is emitted.
  EXPECT_EQ(t->states_emitted(), (std::vector<std::string>{"checking", "downloading", "ready"}));
}

}  // namespace
}  // namespace qp::update
