// What the program embeds of the web build: every file of app/dist, brotli-
// compressed and keyed by its path, with the content-security hash sources
// the page policy needs. Runs at build time only.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qp::embed {

// One file of the web build as read from disk.
struct DistFile {
  std::string key;    // "/" + path relative to the dist directory, "/" separated
  std::string bytes;  // the file's content
};

struct ManifestFile {
  std::string key;     // "/" + path relative to the dist directory, "/" separated
  std::string brotli;  // the whole file as one brotli stream
};

struct Manifest {
  std::string fingerprint;                                            // of the input files, see below
  std::vector<ManifestFile> files;                                    // sorted by key
  std::vector<std::string> script_hashes;                             // one per .js file, sorted
  std::map<std::string, std::vector<std::string>> page_script_hashes;  // .html key -> inline scripts
  std::map<std::string, std::vector<std::string>> page_style_hashes;   // .html key -> inline styles
};

// "'sha256-" + Base64 (standard alphabet, padded) of SHA-256(bytes) + "'".
std::string csp_hash_source(std::string_view bytes);

struct InlineHashes {
  std::vector<std::string> scripts;
  std::vector<std::string> styles;
};
// Hash sources of the inline <script> (without src) and <style> elements of a page.
InlineHashes inline_hashes(std::string_view html);

// Brotli at the highest quality; throws std::runtime_error on failure.
std::string brotli_compress(std::string_view bytes);

// Reads every file of the web build's output directory, sorted by key. Throws
// std::runtime_error with a message meant for the person running the build.
std::vector<DistFile> read_dist(const std::filesystem::path& dist);

// A hex SHA-256 over the keys and contents of the files (and the table's
// format), so an unchanged build can skip the slow compression.
std::string fingerprint(const std::vector<DistFile>& files);

// Compresses and hashes the files (compression runs in parallel).
Manifest build_manifest(const std::vector<DistFile>& files);
Manifest build_manifest(const std::filesystem::path& dist);

// The C++ source that defines qp::config::embedded_asset_table(); its first
// line names the fingerprint.
std::string render_table_source(const Manifest& manifest);

// Whether the generated source at `path` was made from input with this fingerprint.
bool is_current(const std::filesystem::path& path, const std::string& fingerprint);

// Writes only when the content differs, so an unchanged UI rebuilds nothing.
// Returns whether the file was written.
bool write_if_changed(const std::filesystem::path& path, const std::string& content);

}  // namespace qp::embed
