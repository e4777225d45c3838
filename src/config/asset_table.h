// The user interface's files, compiled into the program: brotli-compressed
// bytes keyed by path, with the content-security hash sources of the scripts.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qp::config {

struct AssetEntry {
  std::string_view key;                      // "/index.html", "/assets/index-XXXXXXXX.js", …
  std::span<const unsigned char> brotli;     // compressed content
};

class AssetTable {
 public:
  AssetTable() = default;
  AssetTable(std::vector<AssetEntry> entries, std::vector<std::string> script_hashes,
             std::map<std::string, std::vector<std::string>> page_hashes,
             std::map<std::string, std::vector<std::string>> page_style_hashes = {});

  // The decompressed bytes of the entry with exactly that key, or nullopt.
  // Any thread.
  std::optional<std::string> get(std::string_view key) const;
  bool contains(std::string_view key) const;
  // The script hash list together with the page's own list.
  std::vector<std::string> page_hashes(std::string_view key) const;
  // The hash sources of the page's own inline styles (for style-src).
  std::vector<std::string> page_style_hashes(std::string_view key) const;

  const std::vector<AssetEntry>& entries() const { return entries_; }
  const std::vector<std::string>& script_hashes() const { return script_hashes_; }

 private:
  std::vector<AssetEntry> entries_;                               // sorted by key
  std::vector<std::string> script_hashes_;                        // sorted, "'sha256-…'"
  std::map<std::string, std::vector<std::string>> page_hashes_;  // page key -> inline hash sources
  std::map<std::string, std::vector<std::string>> page_style_hashes_;  // page key -> inline style hash sources
};

// The table generated from app/dist at build time (embedded_assets.cpp).
AssetTable embedded_asset_table();

}  // namespace qp::config
