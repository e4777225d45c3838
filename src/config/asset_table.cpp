/*
 * Keeps compressed files sorted by key, so a lookup is a binary search, and returns their
 * Brotli-decompressed bytes on request. Alongside the files it keeps a sorted list of shared
 * script hash sources and per-page script and style hash lists. A page's script list comes back as
 * the shared list followed by the page's own entries.
 */
#include "config/asset_table.h"

#include <algorithm>

#include <brotli/decode.h>

namespace qp::config {

AssetTable::AssetTable(std::vector<AssetEntry> entries, std::vector<std::string> script_hashes,
                       std::map<std::string, std::vector<std::string>> page_hashes,
                       std::map<std::string, std::vector<std::string>> page_style_hashes)
    : entries_(std::move(entries)),
      script_hashes_(std::move(script_hashes)),
      page_hashes_(std::move(page_hashes)),
      page_style_hashes_(std::move(page_style_hashes)) {
  // find and get rely on this ordering. With duplicate keys, only the first of the equal run is
  // ever returned.
  std::sort(entries_.begin(), entries_.end(), [](const AssetEntry& a, const AssetEntry& b) { return a.key < b.key; });
  std::sort(script_hashes_.begin(), script_hashes_.end());
}

namespace {
const AssetEntry* find(const std::vector<AssetEntry>& entries, std::string_view key) {
  // Finds the first entry not less than key. A miss shows up as the end or as an entry with a
  // different key.
  auto it = std::lower_bound(entries.begin(), entries.end(), key,
                             [](const AssetEntry& e, std::string_view k) { return e.key < k; });
  if (it == entries.end() || it->key != key) return nullptr;
  return &*it;
}
}  // namespace

bool AssetTable::contains(std::string_view key) const { return find(entries_, key) != nullptr; }

std::optional<std::string> AssetTable::get(std::string_view key) const {
  const AssetEntry* e = find(entries_, key);
  if (!e) return std::nullopt;
  BrotliDecoderState* s = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!s) return std::nullopt;
  std::string out;
  size_t avail_in = e->brotli.size();
  const uint8_t* next_in = e->brotli.data();
  BrotliDecoderResult r;
  // Decodes in 64 KiB chunks and appends what each round produced. The loop repeats only while the
  // decoder asks for more output room. A truncated or corrupt stream ends it with another result,
  // so the call yields nullopt after the decoder is freed.
  do {
    char buf[65536];
    size_t avail_out = sizeof buf;
    auto* next_out = reinterpret_cast<uint8_t*>(buf);
    r = BrotliDecoderDecompressStream(s, &avail_in, &next_in, &avail_out, &next_out, nullptr);
    out.append(buf, sizeof buf - avail_out);
  } while (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
  BrotliDecoderDestroyInstance(s);
  if (r != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
  return out;
}

std::vector<std::string> AssetTable::page_hashes(std::string_view key) const {
  std::vector<std::string> out = script_hashes_;
  // The map is keyed by std::string, so the view is copied for the lookup. An unknown page gets
  // only the shared script list.
  if (auto it = page_hashes_.find(std::string(key)); it != page_hashes_.end())
    out.insert(out.end(), it->second.begin(), it->second.end());
  return out;
}

std::vector<std::string> AssetTable::page_style_hashes(std::string_view key) const {
  if (auto it = page_style_hashes_.find(std::string(key)); it != page_style_hashes_.end()) return it->second;
  return {};
}

}  // namespace qp::config
