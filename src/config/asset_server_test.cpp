/*
 * Tests serve_asset, csp_for_page and media_type_for against small tables built in memory. Each
 * file body is Brotli-compressed as the build would do it, paired with its key, and handed to
 * AssetTable together with the global script hashes and the per-page script and style hash lists.
 * The cases check which asset a path selects, the media type, and that only HTML answers carry a
 * policy. They also check where hashes are inserted into the policy and the 404 for a table
 * without an entry page.
 */
#include "config/asset_server.h"

#include <string>
#include <vector>

#include <brotli/encode.h>
#include <gtest/gtest.h>

namespace qp::config {
namespace {

const std::string kPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
    "object-src 'none'; frame-ancestors 'none'";

// Compresses into a buffer of the encoder's worst-case size, then shrinks it to the size the
// encoder reports; a failed compression marks the calling test failed.
std::vector<unsigned char> brotli(const std::string& s) {
  std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(s.size()));
  size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, s.size(),
                                    reinterpret_cast<const uint8_t*>(s.data()), &size, out.data()));
  out.resize(size);
  return out;
}

// A small table as the build would make it; the compressed bytes live as long as the fixture.
struct TableFixture {
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<std::vector<unsigned char>> compressed;
  AssetTable table;

  TableFixture(std::vector<std::pair<std::string, std::string>> f, std::vector<std::string> script_hashes,
               std::map<std::string, std::vector<std::string>> page_scripts,
               std::map<std::string, std::vector<std::string>> page_styles = {})
      : files(std::move(f)) {
    std::vector<AssetEntry> entries;
    // Reserving up front keeps the outer vector from reallocating while each entry is made from
    // its last element.
    compressed.reserve(files.size());
    for (const auto& [key, body] : files) {
      compressed.push_back(brotli(body));
      entries.push_back({key, compressed.back()});
    }
    table = AssetTable(std::move(entries), std::move(script_hashes), std::move(page_scripts), std::move(page_styles));
  }
};

const std::string kIndex = "<!doctype html><html lang=\"en\"><body><div id=\"root\"></div></body></html>";
const std::string kScript(200000, 'j');  // larger than one decoder buffer
const std::string kStyle = "body{color:red}";
const std::string kHashA = "'sha256-AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA='";
const std::string kHashB = "'sha256-BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB='";

// The global script hashes are given B before A, and the entry page has an empty list of its own.
TableFixture app_table() {
  return TableFixture({{"/index.html", kIndex},
                       {"/assets/index-C9NCYvDz.js", kScript},
                       {"/assets/index-DiKZdyqu.css", kStyle},
                       {"/assets/logo.svg", "<svg/>"}},
                      {kHashB, kHashA}, {{"/index.html", {}}});
}

TEST(AssetServer, PathsChooseTheirAssetAndEverythingElseTheEntryPage) {
  const auto f = app_table();
  struct Case {
    std::string path;
    const std::string* body;
    std::string mime;
  };
  // Unknown paths, a trailing slash and a differently cased key all fall back to the entry page; a
  // query or fragment is ignored for both the entry page and real assets.
  const std::vector<Case> cases = {
      {"", &kIndex, "text/html"},
      {"/", &kIndex, "text/html"},
      {"/index.html", &kIndex, "text/html"},
      {"/index.html?reminder=%7B%22key%22%3A1%7D", &kIndex, "text/html"},
      {"/?reminder=x#frag", &kIndex, "text/html"},
      {"/no/such/page", &kIndex, "text/html"},
      {"/assets/INDEX-C9NCYvDz.js", &kIndex, "text/html"},  // keys are exact
      {"/assets/index-C9NCYvDz.js/", &kIndex, "text/html"},
      {"/assets/index-C9NCYvDz.js", &kScript, "text/javascript"},
      {"/assets/index-C9NCYvDz.js?v=2", &kScript, "text/javascript"},
      {"/assets/index-DiKZdyqu.css", &kStyle, "text/css"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto r = serve_asset(f.table, kPolicy, c.path);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.mime, c.mime);
    EXPECT_EQ(r.body, *c.body);
    // Only HTML answers carry a policy, matching serve_asset's .html check.
    EXPECT_EQ(r.content_security_policy.has_value(), c.mime == "text/html");
  }
  EXPECT_EQ(serve_asset(f.table, kPolicy, "/assets/logo.svg").mime, "image/svg+xml");
}

TEST(AssetServer, EntryPagePolicyCarriesTheScriptHashesInScriptSrcOnly) {
  const auto f = app_table();
  const auto r = serve_asset(f.table, kPolicy, "/");
  ASSERT_TRUE(r.content_security_policy);
  // The expected policy lists A before B although the table received B first, and style-src is
  // left alone because the page has no style hashes.
  EXPECT_EQ(*r.content_security_policy,
            "default-src 'self'; script-src 'self' " + kHashA + " " + kHashB +
                "; style-src 'self' 'unsafe-inline'; img-src 'self' data:; object-src 'none'; frame-ancestors 'none'");
}

TEST(AssetServer, PageInlineHashesJoinTheirDirective) {
  const std::string page = "/reminder.html";
  TableFixture f({{"/index.html", kIndex}, {page, "<p>x</p>"}}, {kHashA},
                 {{"/index.html", {}}, {page, {kHashB}}}, {{page, {"'sha256-style'"}}});
  // The page's own script hash B follows the global hash A, and its style hash joins style-src
  // after the configured sources.
  EXPECT_EQ(*serve_asset(f.table, kPolicy, page).content_security_policy,
            "default-src 'self'; script-src 'self' " + kHashA + " " + kHashB +
                "; style-src 'self' 'unsafe-inline' 'sha256-style'; img-src 'self' data:; object-src 'none'; "
                "frame-ancestors 'none'");
  // The entry page's own lists are empty, so its style-src stays as configured.
  EXPECT_NE(serve_asset(f.table, kPolicy, "/").content_security_policy->find("style-src 'self' 'unsafe-inline';"),
            std::string::npos);
}

// With no entry page, the fallback for "/" finds nothing, giving 404 and no policy, while an
// existing asset is still served.
TEST(AssetServer, TableWithoutEntryPageAnswers404) {
  TableFixture f({{"/assets/a.js", "x"}}, {}, {});
  const auto r = serve_asset(f.table, kPolicy, "/");
  EXPECT_EQ(r.status, 404);
  EXPECT_FALSE(r.content_security_policy);
  EXPECT_EQ(serve_asset(f.table, kPolicy, "/assets/a.js").body, "x");
}

TEST(CspForPage, DirectivesGainSourcesOnlyWhenThereAreSome) {
  struct Case {
    std::string name;
    std::vector<std::string> scripts, styles;
    std::string expected;
  };
  // Empty lists must leave the policy byte-for-byte unchanged, and each list touches only its own
  // directive.
  const std::vector<Case> cases = {
      {"none", {}, {}, kPolicy},
      {"scripts",
       {"'sha256-1'", "'sha256-2'"},
       {},
       "default-src 'self'; script-src 'self' 'sha256-1' 'sha256-2'; style-src 'self' 'unsafe-inline'; "
       "img-src 'self' data:; object-src 'none'; frame-ancestors 'none'"},
      {"styles",
       {},
       {"'sha256-s'"},
       "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline' 'sha256-s'; "
       "img-src 'self' data:; object-src 'none'; frame-ancestors 'none'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(csp_for_page(kPolicy, c.scripts, c.styles), c.expected);
  }
}

TEST(CspForPage, DoesNotInventMissingDirectives) {
  // A policy without script-src or style-src gets no new directive even though hashes are given.
  EXPECT_EQ(csp_for_page("default-src 'self'; img-src *", {"'sha256-1'"}, {"'sha256-2'"}),
            "default-src 'self'; img-src *");
  // script-src-elem is a directive of its own, not script-src.
  EXPECT_EQ(csp_for_page("script-src-elem 'self'", {"'sha256-1'"}), "script-src-elem 'self'");
}

TEST(MediaType, ByExtension) {
  // "/blob" has no known extension and takes the octet-stream default.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/index.html", "text/html"},   {"/assets/a-1.js", "text/javascript"}, {"/assets/a-1.css", "text/css"},
      {"/a.svg", "image/svg+xml"},    {"/a.png", "image/png"},               {"/f.woff2", "font/woff2"},
      {"/m.json", "application/json"}, {"/blob", "application/octet-stream"},
  };
  for (const auto& [key, type] : cases) EXPECT_EQ(media_type_for(key), type) << key;
}

}  // namespace
}  // namespace qp::config
