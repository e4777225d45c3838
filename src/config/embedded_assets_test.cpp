// The table this build compiled in, checked against its own contents.
#include <algorithm>
#include <regex>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <sodium.h>

#include "config/asset_server.h"
#include "config/asset_table.h"

namespace qp::config {
namespace {

// Builds a content-security hash source: SHA-256 of the bytes in padded standard base64, wrapped
// as 'sha256-…'. The 32 digest bytes give 44 characters, or 53 with the wrapping.
std::string sha256_source(const std::string& bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(b64) + "'";
}

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Fails when the build compiled in no entry page, as the empty stub table does.
TEST(EmbeddedAssets, HoldTheEntryPageAndEveryFileItNames) {
  const AssetTable table = embedded_asset_table();
  const auto index = table.get("/index.html");
  ASSERT_TRUE(index) << "no /index.html in the embedded table";
  EXPECT_NE(index->find("<div id=\"root\"></div>"), std::string::npos);

  // Captures each /assets/ path in a src or href attribute. The entry page must name exactly two,
  // and each must be present in the table.
  const std::regex ref(R"re((?:src|href)="(/assets/[^"]+)")re");
  int named = 0;
  for (std::sregex_iterator it(index->begin(), index->end(), ref), end; it != end; ++it, ++named)
    EXPECT_TRUE(table.contains((*it)[1].str())) << (*it)[1].str();
  EXPECT_EQ(named, 2) << "one module script and one stylesheet";
}

TEST(EmbeddedAssets, ScriptHashesAreThoseOfTheScriptModules) {
  // libsodium must be initialised before any hashing.
  ASSERT_GE(sodium_init(), 0);
  const AssetTable table = embedded_asset_table();
  std::set<std::string> expected;
  for (const auto& e : table.entries()) {
    // Every key must start with '/', and every entry must decompress.
    ASSERT_EQ(e.key.substr(0, 1), "/");
    const auto bytes = table.get(e.key);
    ASSERT_TRUE(bytes) << e.key << " does not decompress";
    if (ends_with(e.key, ".js")) expected.insert(sha256_source(*bytes));
  }
  ASSERT_FALSE(expected.empty());
  const auto& hashes = table.script_hashes();
  EXPECT_TRUE(std::is_sorted(hashes.begin(), hashes.end()));
  // Set equality plus the size check means the stored list holds one hash per script file, with no
  // repeats.
  EXPECT_EQ(std::set<std::string>(hashes.begin(), hashes.end()), expected);
  EXPECT_EQ(hashes.size(), expected.size());
  for (const auto& h : hashes) EXPECT_EQ(h.size(), 53u) << h;
  // The entry page has no inline script or style, so it adds nothing of its own.
  EXPECT_EQ(table.page_hashes("/index.html"), hashes);
  EXPECT_TRUE(table.page_style_hashes("/index.html").empty());
}

TEST(EmbeddedAssets, EntryPageIsServedWithTheHashesInItsPolicy) {
  const AssetTable table = embedded_asset_table();
  // The test expects the entry page, requested as "/", to have its script-src extended by every
  // script hash, while style-src passes through unchanged.
  const auto r = serve_asset(table, "script-src 'self'; style-src 'self' 'unsafe-inline'", "/");
  ASSERT_TRUE(r.content_security_policy);
  std::string script_src = "script-src 'self'";
  for (const auto& h : table.script_hashes()) script_src += " " + h;
  EXPECT_EQ(*r.content_security_policy, script_src + "; style-src 'self' 'unsafe-inline'");
}

}  // namespace
}  // namespace qp::config
