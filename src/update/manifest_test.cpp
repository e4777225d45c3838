/*
 * Tests the manifest reader, the version comparison, package selection, endpoint addresses and
 * check_rfc3339. Each case either runs JSON text through the strict document reader and
 * read_manifest, or builds SemVer values and manifests directly. Results are compared with the
 * exact messages and values these functions produce, so a change to any reader message makes an
 * expectation here fail.
 */
#include "update/manifest.h"

#include <gtest/gtest.h>

#include "update/update_target.h"

namespace qp::update {
namespace {

// Folds both failure stages into one string: "not JSON" when the document reader rejects the text,
// the manifest reader's message when read_manifest fails, and "ok" otherwise, so a case list can
// name any outcome.
std::string read_error(const std::string& text) {
  auto json = platform::read_json_document<nlohmann::json>(text);
  if (!json) return "not JSON";
  auto m = read_manifest(*json);
  return m ? "ok" : m.error();
}

// A failed read records a test failure without stopping the test and returns an empty manifest, so
// later field checks fail with readable values instead of touching an empty Result.
UpdateManifest read_ok(const std::string& text) {
  auto json = platform::read_json_document<nlohmann::json>(text);
  EXPECT_TRUE(json) << text;
  auto m = read_manifest(*json);
  EXPECT_TRUE(m) << (m ? "" : m.error());
  return m ? *m : UpdateManifest{};
}

// Dereferences without a check, so callers pass only texts the version parser accepts.
config::SemVer v(const std::string& text) { return *parse_manifest_version(text); }

TEST(Manifest, DynamicStaticAndArrayFormsAreRead) {
  // The leading "v" is stripped from the stored version; with url and signature at the top level
  // the manifest is the dynamic form and platforms stays empty.
  auto dynamic = read_ok(R"({"version":"v1.2.3","notes":"n","pub_date":"2024-05-01T10:00:00Z",)"
                         R"("url":"https://example.com/p.exe","signature":"c2ln"})");
  EXPECT_EQ(dynamic.version, "1.2.3");
  EXPECT_FALSE(dynamic.platforms);
  EXPECT_EQ(dynamic.url, "https://example.com/p.exe");

  // "name" is read in place of "version".
  auto by_name = read_ok(R"({"name":"1.2.3","url":"https://example.com/p","signature":"s"})");
  EXPECT_EQ(by_name.version, "1.2.3");

  // Unknown fields at both levels ("extra", "unknown") are ignored rather than rejected.
  auto static_form =
      read_ok(R"({"version":"1.2.3","platforms":{"linux-x86_64":{"url":"https://e.com/a","signature":"s",)"
              R"("extra":1}},"unknown":true})");
  ASSERT_TRUE(static_form.platforms);
  EXPECT_EQ(static_form.platforms->at("linux-x86_64").url, "https://e.com/a");

  // The array form gives the values by position: version, notes, pub_date, platforms, url,
  // signature.
  auto array_form = read_ok(R"(["1.2.3", null, null, null, "https://e.com/p", "sig"])");
  EXPECT_EQ(array_form.version, "1.2.3");
  EXPECT_EQ(array_form.signature, "sig");
}

TEST(Manifest, FailuresCarryTheReadersMessages) {
  // A "name" together with a "version" counts as a duplicate version. A version made only of "v"
  // characters is empty once they are stripped. Without platforms, a top-level url and signature
  // are both required, and a null platforms counts as absent.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"name":"1.2.3","version":"1.2.3","url":"https://e.com/p","signature":"s"})", "duplicate field `version`"},
      {R"({"version":"1.2.3","version":"1.2.4","url":"https://e.com/p","signature":"s"})", "duplicate field `version`"},
      {R"({"version":"1.2.3","url":"https://e.com/p","url":"https://e.com/q","signature":"s"})",
       "duplicate field `url`"},
      {R"({"version":"1.2.3","platforms":{"linux-x86_64":{"url":"https://e.com/a","signature":"s","signature":"t"}}})",
       "duplicate field `signature`"},
      {R"({"version":"1.2.3","platforms":{"k":{"url":"https://e.com/a","signature":"s"},"k":{"url":"https://e.com/b","signature":"s"}}})",
       "duplicate field `k`"},
      {R"({"url":"https://e.com/p","signature":"s"})", "missing field `version`"},
      {R"({"version":"vv","url":"https://e.com/p","signature":"s"})", "empty string, expected a semver version"},
      {R"({"version":"","url":"https://e.com/p","signature":"s"})", "empty string, expected a semver version"},
      {R"({"version":1,"url":"https://e.com/p","signature":"s"})", "invalid type: number, expected a string"},
      {R"({"version":"1.2.3"})", "the `url` field was not set on the updater response"},
      {R"({"version":"1.2.3","platforms":null,"url":"https://e.com/p"})",
       "the `signature` field was not set on the updater response"},
      {R"({"version":"1.2.3","platforms":{"k":{"signature":"s"}}})", "missing field `url`"},
      {R"({"version":"1.2.3","platforms":{"k":{"url":"https://e.com/a"}}})", "missing field `signature`"},
      {R"(["1.2.3", null, null])", "invalid length 3, expected 6 elements"},
      {R"("1.2.3")", "invalid type: string, expected struct UpdateManifest"},
  };
  for (const auto& [text, error] : cases) EXPECT_EQ(read_error(text), error) << text;

  // Only checks that the message mentions semver, since a two-part version is rejected inside the
  // semver parser with that parser's own wording.
  EXPECT_NE(read_error(R"({"version":"1.2","url":"https://e.com/p","signature":"s"})").find("semver"),
            std::string::npos);
  // rfind at position 0 tests for a prefix: the date parser's own text follows the field name.
  EXPECT_EQ(read_error(R"({"version":"1.2.3","pub_date":"yesterday","url":"https://e.com/p","signature":"s"})")
                .rfind("invalid value for `pub_date`: ", 0),
            0u);
  // URLs are checked while reading, both at the top level and inside platforms.
  EXPECT_NE(read_error(R"({"version":"1.2.3","url":"not a url","signature":"s"})"), "ok");
  EXPECT_NE(read_error(R"({"version":"1.2.3","platforms":{"k":{"url":"::","signature":"s"}}})"), "ok");
  // Truncated JSON and a non-JSON body both fail before read_manifest runs.
  EXPECT_EQ(read_error("{\"version\": \"1.2.3\""), "not JSON");
  EXPECT_EQ(read_error("<html>"), "not JSON");
}

TEST(Manifest, Rfc3339Dates) {
  // Accepted: lower-case separators, a leap second (:60), fractional seconds and a negative offset
  // that is not a whole hour. 2024-02-29 exists because 2024 is a leap year.
  for (const char* good :
       {"2024-05-01T10:00:00Z", "2024-02-29T23:59:60.123+02:00", "2024-05-01t10:00:00z", "1999-12-31T00:00:00-12:30"})
    EXPECT_TRUE(check_rfc3339(good)) << good;
  // Rejected: a date alone, 2023-02-29, month 13, hour 24, a missing offset, a space separator,
  // trailing text, and a decimal point with no digits.
  for (const char* bad :
       {"2024-05-01", "2023-02-29T10:00:00Z", "2024-13-01T10:00:00Z", "2024-05-01T24:00:00Z", "2024-05-01T10:00:00",
        "2024-05-01 10:00:00Z", "2024-05-01T10:00:00Zjunk", "2024-05-01T10:00:00.Z"})
    EXPECT_FALSE(check_rfc3339(bad)) << bad;
}

TEST(VersionComparison, NewerByPrecedenceThenBuild) {
  const config::SemVer current = v("0.5.0");
  // A pre-release ranks below its release, so 0.5.0-beta.1 is older than 0.5.0, while build
  // metadata makes 0.5.0+build.1 newer than bare 0.5.0.
  const std::pair<std::string, bool> cases[] = {
      {"v0.5.0", false},      {"0.4.9", false},        {"0.5.1", true},         {"vv0.5.1", true},
      {"0.5.1-beta.1", true}, {"0.5.0-beta.1", false}, {"0.5.0+build.1", true}, {"1.0.0", true},
  };
  for (const auto& [text, newer] : cases) EXPECT_EQ(is_newer(v(text), current), newer) << text;
  EXPECT_FALSE(is_newer(v("0.5.0+build.1"), v("0.5.0+build.1")));
  // build.10 beats build.9, so numeric build identifiers compare as numbers, not as text.
  EXPECT_TRUE(is_newer(v("0.5.0+build.10"), v("0.5.0+build.9")));
  EXPECT_EQ(normal_form(v("vv1.2.3-rc.1+b.7")), "1.2.3-rc.1+b.7");
}

TEST(PackageSelection, FirstPlatformKeyThenFallbackThenNone) {
  // The bundle-type key comes first and the plain target-arch key second; without a bundle type
  // there is only the plain key.
  const auto keys = platform_keys("windows", "x86_64", std::string("nsis"));
  ASSERT_EQ(keys, (std::vector<std::string>{"windows-x86_64-nsis", "windows-x86_64"}));
  EXPECT_EQ(platform_keys("linux", "x86_64", std::nullopt), (std::vector<std::string>{"linux-x86_64"}));

  UpdateManifest m;
  m.platforms = std::map<std::string, PlatformEntry>{{"windows-x86_64", {"https://e.com/b", "sb"}},
                                                     {"windows-x86_64-nsis", {"https://e.com/a", "sa"}}};
  // std::map iterates "windows-x86_64" before "windows-x86_64-nsis", yet the nsis entry wins, so
  // the order of keys decides and not the order of the map.
  EXPECT_EQ(select_package(m, keys)->url, "https://e.com/a");
  m.platforms->erase("windows-x86_64-nsis");
  EXPECT_EQ(select_package(m, keys)->url, "https://e.com/b");
  m.platforms->clear();
  auto none = select_package(m, keys);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(),
            "None of the fallback platforms `[\"windows-x86_64-nsis\", \"windows-x86_64\"]` were found in the "
            "response `platforms` object");

  // A dynamic manifest yields its own url whatever the keys are.
  UpdateManifest dynamic;
  dynamic.url = "https://e.com/any";
  dynamic.signature = "s";
  EXPECT_EQ(select_package(dynamic, keys)->url, "https://e.com/any");
}

TEST(EndpointAddress, PlaceholdersAreReplacedAndTheVersionEncoded) {
  // The version is percent-encoded byte by byte, the "+" included, while target, arch and bundle
  // type are inserted as given.
  EXPECT_EQ(endpoint_address("https://u.example/{{target}}/{{arch}}/{{current_version}}?k={{bundle_type}}",
                             "1.0.0+b\x01\xc3\xa9", "linux", "x86_64", "unknown"),
            "https://u.example/linux/x86_64/1.0.0%2Bb%01%C3%A9?k=unknown");
  // Placeholders whose braces are already percent-encoded are replaced as well.
  EXPECT_EQ(endpoint_address("https://u.example/%7B%7Btarget%7D%7D-%7B%7Barch%7D%7D/%7B%7Bcurrent_version%7D%7D/"
                             "%7B%7Bbundle_type%7D%7D/{{target}}",
                             "0.5.0", "linux", "aarch64", "nsis"),
            "https://u.example/linux-aarch64/0.5.0/nsis/linux");
  // An address without placeholders comes back unchanged.
  EXPECT_EQ(endpoint_address("https://u.example/latest.json", "0.5.0", "linux", "x86_64", "unknown"),
            "https://u.example/latest.json");
}

}  // namespace
}  // namespace qp::update
