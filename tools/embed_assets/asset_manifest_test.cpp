/*
 * Checks the build-time embedding steps against real files: hash sources of known inputs, inline
 * script and style detection over tricky markup, reading a dist tree into a sorted,
 * brotli-compressed manifest, the error for a missing build, the stability of the generated
 * source, the fingerprint's sensitivity and the write-only-when-changed rule. Each test writes its
 * inputs into its own TempDir and uses unbrotli to compare compressed output with the originals.
 * The fixture initialises libsodium once per suite, since every hash depends on it.
 */
#include "asset_manifest.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <brotli/decode.h>
#include <gtest/gtest.h>
#include <sodium.h>

namespace qp::embed {
namespace {

namespace fs = std::filesystem;

// Decodes into a 1 MiB buffer, so only outputs up to that size fit; a failed decode is reported as
// a non-fatal test failure rather than thrown.
std::string unbrotli(const std::string& in) {
  std::string out(1 << 20, '\0');
  size_t size = out.size();
  EXPECT_EQ(BrotliDecoderDecompress(in.size(), reinterpret_cast<const uint8_t*>(in.data()), &size,
                                    reinterpret_cast<uint8_t*>(out.data())),
            BROTLI_DECODER_RESULT_SUCCESS);
  out.resize(size);
  return out;
}

class TempDir {
 public:
  TempDir() {
    // The process id plus a per-process counter gives each instance its own directory, so several
    // instances or several test processes never share files.
    path_ = fs::temp_directory_path() / ("qp-embed-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    fs::create_directories(path_);
  }
  // Removes the whole tree, including anything the code under test wrote into it.
  ~TempDir() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }
  // Creates missing parent directories first, so a nested path such as assets/fonts/x.woff2 takes
  // one call; binary mode keeps embedded NUL bytes.
  void write(const std::string& rel, const std::string& content) const {
    fs::create_directories((path_ / rel).parent_path());
    std::ofstream(path_ / rel, std::ios::binary) << content;
  }

 private:
  static inline int counter_ = 0;
  fs::path path_;
};

class AssetManifest : public ::testing::Test {
 protected:
  // sodium_init returns 1 when already initialised and a negative value only on failure, hence the
  // >= 0 check.
  static void SetUpTestSuite() { ASSERT_GE(sodium_init(), 0); }
};

TEST_F(AssetManifest, HashSourcesAreBase64Sha256InQuotes) {
  // Known SHA-256 digests of "" and "abc".
  EXPECT_EQ(csp_hash_source(""), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
  EXPECT_EQ(csp_hash_source("abc"), "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
  // Eight characters of prefix, 44 of padded Base64 for the 32-byte digest and the closing quote
  // make 53 for any input.
  EXPECT_EQ(csp_hash_source("x").size(), 53u);
}

TEST_F(AssetManifest, InlineScriptsAndStylesOfAPage) {
  struct Case {
    std::string html;
    std::vector<std::string> scripts, styles;
  };
  // Covers an external script skipped for its src, uppercase tags matched on the lowered copy but
  // hashed from the original bytes, a newline before src, data-src not counting as src, <scripts>
  // not being <script>, a style attribute not being an element, and an unclosed element yielding
  // nothing.
  const std::vector<Case> cases = {
      {R"(<script type="module" crossorigin src="/assets/index-a.js"></script><link rel="stylesheet" href="/a.css">)",
       {},
       {}},
      {"<script>alert(1)</script>", {csp_hash_source("alert(1)")}, {}},
      {"<SCRIPT type=module>go()</SCRIPT>", {csp_hash_source("go()")}, {}},
      {"<script\nsrc=/x.js></script><script data-src=\"y\">z</script>", {csp_hash_source("z")}, {}},
      {"<style>a{color:red}</style><scripts>not a script</scripts>", {}, {csp_hash_source("a{color:red}")}},
      {"<div style=\"color:red\"></div>", {}, {}},
      {"<script>unterminated", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.html);
    const auto h = inline_hashes(c.html);
    EXPECT_EQ(h.scripts, c.scripts);
    EXPECT_EQ(h.styles, c.styles);
  }
}

TEST_F(AssetManifest, ReadsTheWholeBuildKeyedByPath) {
  TempDir dist;
  const std::string index =
      R"(<!doctype html><script type="module" src="/assets/index-AbCd_123.js"></script><div id="root"></div>)";
  dist.write("index.html", index);
  dist.write("assets/index-AbCd_123.js", "console.log(1)");
  dist.write("assets/Reader-zz-Z9876.js", "export const r = 2;");
  dist.write("assets/index-Q1w2E3r4.css", "body{}");
  dist.write("assets/fonts/x.woff2", std::string("\0\1\2", 3));

  const Manifest m = build_manifest(dist.path());
  std::vector<std::string> keys;
  for (const auto& f : m.files) keys.push_back(f.key);
  // Keys sort bytewise, so uppercase R precedes lowercase f and i, and /index.html follows every
  // /assets key, making back() the page and [1] the font.
  EXPECT_EQ(keys, (std::vector<std::string>{"/assets/Reader-zz-Z9876.js", "/assets/fonts/x.woff2",
                                            "/assets/index-AbCd_123.js", "/assets/index-Q1w2E3r4.css",
                                            "/index.html"}));
  EXPECT_EQ(unbrotli(m.files.back().brotli), index);
  EXPECT_EQ(unbrotli(m.files[1].brotli), std::string("\0\1\2", 3));

  std::vector<std::string> expected = {csp_hash_source("console.log(1)"), csp_hash_source("export const r = 2;")};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(m.script_hashes, expected);
  // The page's only script has a src, yet the page still gets an entry, with empty lists.
  EXPECT_EQ(m.page_script_hashes, (std::map<std::string, std::vector<std::string>>{{"/index.html", {}}}));
  EXPECT_EQ(m.page_style_hashes, (std::map<std::string, std::vector<std::string>>{{"/index.html", {}}}));
}

TEST_F(AssetManifest, MissingBuildTellsHowToMakeIt) {
  TempDir parent;
  // Covers both a missing dist directory and one that exists without index.html.
  for (const bool make_dir : {false, true}) {
    const fs::path dist = parent.path() / "dist";
    if (make_dir) fs::create_directories(dist / "assets");
    try {
      build_manifest(dist);
      ADD_FAILURE() << "no error for " << dist;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("npm --prefix app run build"), std::string::npos) << e.what();
    }
  }
}

TEST_F(AssetManifest, SourceIsStableAndNamesEveryKeyAndHash) {
  TempDir dist;
  dist.write("index.html", "<div id=\"root\"></div>");
  dist.write("assets/a-\"quoted\\.js", "1");
  const Manifest m = build_manifest(dist.path());
  const std::string source = render_table_source(m);
  // Rendering twice must match byte for byte, even though compression runs on several threads.
  EXPECT_EQ(source, render_table_source(build_manifest(dist.path())));
  EXPECT_NE(source.find("AssetTable embedded_asset_table()"), std::string::npos);
  // The quote and backslash in the file name must appear escaped in the generated literal.
  EXPECT_NE(source.find(R"("/assets/a-\"quoted\\.js")"), std::string::npos);
  EXPECT_NE(source.find(R"("/index.html")"), std::string::npos);
  EXPECT_NE(source.find(m.script_hashes.at(0)), std::string::npos);
}

TEST_F(AssetManifest, FingerprintFollowsNamesAndContents) {
  const std::vector<DistFile> base = {{"/index.html", "<p>"}, {"/assets/a-1.js", "1"}};
  const std::string fp = fingerprint(base);
  EXPECT_EQ(fp.size(), 64u);
  EXPECT_EQ(fingerprint(base), fp);
  auto renamed = base;
  renamed[1].key = "/assets/a-2.js";
  auto edited = base;
  edited[1].bytes = "2";
  // Moving a byte from one file's content to its name must not collide.
  const std::vector<DistFile> shifted = {{"/index.html<", "p>"}, {"/assets/a-1.js", "1"}};
  // fingerprint prefixes each key and content with its length, which keeps the shifted pair apart.
  for (const auto& other : {renamed, edited, shifted}) EXPECT_NE(fingerprint(other), fp);
}

TEST_F(AssetManifest, GeneratedSourceNamesItsInput) {
  TempDir dir;
  dir.write("dist/index.html", "<div id=\"root\"></div>");
  const auto files = read_dist(dir.path() / "dist");
  const fs::path out = dir.path() / "embedded_assets.cpp";
  EXPECT_FALSE(is_current(out, fingerprint(files)));
  write_if_changed(out, render_table_source(build_manifest(files)));
  EXPECT_TRUE(is_current(out, fingerprint(files)));
  dir.write("dist/index.html", "<div id=\"root\">changed</div>");
  EXPECT_FALSE(is_current(out, fingerprint(read_dist(dir.path() / "dist"))));
}

TEST_F(AssetManifest, WritesOnlyWhenTheContentChanged) {
  TempDir dir;
  const fs::path out = dir.path() / "embedded_assets.cpp";
  EXPECT_TRUE(write_if_changed(out, "one"));
  EXPECT_FALSE(write_if_changed(out, "one"));
  EXPECT_TRUE(write_if_changed(out, "two"));
  std::ifstream in(out);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "two");
  EXPECT_FALSE(fs::exists(dir.path() / "embedded_assets.cpp.tmp"));
}

}  // namespace
}  // namespace qp::embed
