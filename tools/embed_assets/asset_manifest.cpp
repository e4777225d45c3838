#include "asset_manifest.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

#include <brotli/encode.h>
#include <sodium.h>

namespace qp::embed {

namespace fs = std::filesystem;

std::string csp_hash_source(std::string_view bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(b64) + "'";
}

namespace {

const std::string kFingerprintPrefix = "// embed_assets input ";

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Whether the attribute text of a start tag names the attribute `name`.
bool has_attribute(std::string_view attrs, std::string_view name) {
  for (size_t i = 0; i + name.size() <= attrs.size(); ++i) {
    if (attrs.compare(i, name.size(), name) != 0) continue;
    bool starts = i == 0 || is_space(attrs[i - 1]);
    size_t j = i + name.size();
    bool ends = j == attrs.size() || attrs[j] == '=' || is_space(attrs[j]) || attrs[j] == '/' || attrs[j] == '>';
    if (starts && ends) return true;
  }
  return false;
}

// Appends the hash of the text of every <tag …>…</tag> element of the page;
// with skip_with_src, elements that load their content from a src are left out.
void hash_elements(std::string_view html, const std::string& low, std::string_view tag, bool skip_with_src,
                   std::vector<std::string>& out) {
  const std::string open = "<" + std::string(tag);
  const std::string close = "</" + std::string(tag);
  size_t pos = 0;
  while ((pos = low.find(open, pos)) != std::string::npos) {
    size_t after = pos + open.size();
    if (after >= low.size() || !(is_space(low[after]) || low[after] == '>' || low[after] == '/')) {
      pos = after;
      continue;
    }
    size_t tag_end = low.find('>', after);
    if (tag_end == std::string::npos) return;
    std::string_view attrs(low.data() + after, tag_end - after);
    size_t body_end = low.find(close, tag_end + 1);
    if (body_end == std::string::npos) return;
    if (!(skip_with_src && has_attribute(attrs, "src")))
      out.push_back(csp_hash_source(html.substr(tag_end + 1, body_end - tag_end - 1)));
    pos = body_end + close.size();
  }
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw std::runtime_error("cannot read " + path.string());
  return bytes;
}

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A C++ string literal; octal escapes keep any byte safe and unambiguous.
std::string literal(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7f && c != '?') {
      out += static_cast<char>(c);
    } else {
      char buf[5];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    }
  }
  return out + "\"";
}

void render_map(std::ostringstream& o, const std::map<std::string, std::vector<std::string>>& map) {
  o << "      {\n";
  for (const auto& [key, list] : map) {
    o << "          {" << literal(key) << ", {";
    for (size_t i = 0; i < list.size(); ++i) o << (i ? ", " : "") << literal(list[i]);
    o << "}},\n";
  }
  o << "      }";
}

}  // namespace

InlineHashes inline_hashes(std::string_view html) {
  InlineHashes h;
  const std::string low = lower(html);
  hash_elements(html, low, "script", true, h.scripts);
  hash_elements(html, low, "style", false, h.styles);
  return h;
}

std::string brotli_compress(std::string_view bytes) {
  const size_t bound = BrotliEncoderMaxCompressedSize(bytes.size());
  if (bound == 0) throw std::runtime_error("file too large to compress");
  std::string out(bound, '\0');
  size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                             reinterpret_cast<const uint8_t*>(bytes.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data())))
    throw std::runtime_error("brotli compression failed");
  out.resize(size);
  return out;
}

std::vector<DistFile> read_dist(const fs::path& dist) {
  std::error_code ec;
  if (!fs::is_directory(dist, ec))
    throw std::runtime_error(dist.string() + " does not exist: run `npm --prefix app run build` first (scripts/build does)");
  if (!fs::is_regular_file(dist / "index.html", ec))
    throw std::runtime_error(dist.string() + " has no index.html: run `npm --prefix app run build` first (scripts/build does)");
  std::vector<DistFile> files;
  for (auto it = fs::recursive_directory_iterator(dist); it != fs::recursive_directory_iterator(); ++it) {
    if (!it->is_regular_file()) continue;
    files.push_back({"/" + fs::relative(it->path(), dist).generic_string(), read_file(it->path())});
  }
  std::sort(files.begin(), files.end(), [](const DistFile& a, const DistFile& b) { return a.key < b.key; });
  return files;
}

std::string fingerprint(const std::vector<DistFile>& files) {
  // Bump when the generated source changes shape, so old output is replaced.
  static constexpr std::string_view kFormat = "qp-asset-table-1";
  crypto_hash_sha256_state st;
  crypto_hash_sha256_init(&st);
  auto feed = [&st](std::string_view part) {
    const uint64_t size = part.size();
    crypto_hash_sha256_update(&st, reinterpret_cast<const unsigned char*>(&size), sizeof size);
    crypto_hash_sha256_update(&st, reinterpret_cast<const unsigned char*>(part.data()), part.size());
  };
  feed(kFormat);
  for (const auto& f : files) {
    feed(f.key);
    feed(f.bytes);
  }
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&st, digest);
  char hex[crypto_hash_sha256_BYTES * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

Manifest build_manifest(const std::vector<DistFile>& files) {
  Manifest m;
  m.fingerprint = fingerprint(files);
  // Quality 11 is slow; one worker per core keeps a rebuilt UI quick to embed.
  std::vector<std::string> compressed(files.size());
  std::atomic<size_t> next{0};
  std::exception_ptr failure;
  std::mutex failure_lock;
  auto work = [&] {
    for (size_t i; (i = next++) < files.size();) {
      try {
        compressed[i] = brotli_compress(files[i].bytes);
      } catch (...) {
        std::lock_guard lock(failure_lock);
        failure = std::current_exception();
      }
    }
  };
  {
    const size_t n = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, std::max<size_t>(files.size(), 1));
    std::vector<std::jthread> workers;
    for (size_t w = 0; w < n; ++w) workers.emplace_back(work);
  }
  if (failure) std::rethrow_exception(failure);
  for (size_t i = 0; i < files.size(); ++i) {
    const DistFile& f = files[i];
    if (ends_with(f.key, ".js")) m.script_hashes.push_back(csp_hash_source(f.bytes));
    if (ends_with(f.key, ".html")) {
      InlineHashes h = inline_hashes(f.bytes);
      m.page_script_hashes[f.key] = std::move(h.scripts);
      m.page_style_hashes[f.key] = std::move(h.styles);
    }
    m.files.push_back({f.key, std::move(compressed[i])});
  }
  std::sort(m.files.begin(), m.files.end(), [](const ManifestFile& a, const ManifestFile& b) { return a.key < b.key; });
  std::sort(m.script_hashes.begin(), m.script_hashes.end());
  return m;
}

Manifest build_manifest(const fs::path& dist) { return build_manifest(read_dist(dist)); }

bool is_current(const fs::path& path, const std::string& fp) {
  std::ifstream in(path);
  std::string first;
  return in && std::getline(in, first) && first == kFingerprintPrefix + fp;
}

std::string render_table_source(const Manifest& m) {
  std::ostringstream o;
  o << kFingerprintPrefix << m.fingerprint << "\n"
    << "// Generated at build time by embed_assets from the web build. Do not edit.\n"
       "#include \"config/asset_table.h\"\n\n"
       "namespace qp::config {\n\nnamespace {\n";
  for (size_t i = 0; i < m.files.size(); ++i) {
    const std::string& b = m.files[i].brotli;
    o << "// " << m.files[i].key << "\n";
    o << "const unsigned char asset_" << i << "[" << b.size() << "] = {";
    for (size_t j = 0; j < b.size(); ++j) {
      if (j % 24 == 0) o << "\n    ";
      o << static_cast<unsigned>(static_cast<unsigned char>(b[j])) << ',';
    }
    o << "\n};\n";
  }
  o << "}  // namespace\n\n"
       "AssetTable embedded_asset_table() {\n"
       "  return AssetTable(\n"
       "      {\n";
  for (size_t i = 0; i < m.files.size(); ++i)
    o << "          {" << literal(m.files[i].key) << ", {asset_" << i << ", sizeof asset_" << i << "}},\n";
  o << "      },\n      {\n";
  for (const auto& h : m.script_hashes) o << "          " << literal(h) << ",\n";
  o << "      },\n";
  render_map(o, m.page_script_hashes);
  o << ",\n";
  render_map(o, m.page_style_hashes);
  o << ");\n}\n\n}  // namespace qp::config\n";
  return o.str();
}

bool write_if_changed(const fs::path& path, const std::string& content) {
  std::error_code ec;
  if (fs::is_regular_file(path, ec)) {
    try {
      if (read_file(path) == content) return false;
    } catch (const std::runtime_error&) {
      // unreadable: rewrite it
    }
  }
  fs::path tmp = path;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out.flush()) throw std::runtime_error("cannot write " + tmp.string());
  }
  fs::rename(tmp, path);
  return true;
}

}  // namespace qp::embed
