// embed_assets <dist dir> <output .cpp>: turns the web build into the asset
// table compiled into quillpost.
#include <cstdio>
#include <exception>

#include <sodium.h>

#include "asset_manifest.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: embed_assets <app/dist> <output.cpp>\n");
    return 2;
  }
  // fingerprint and build_manifest hash with libsodium, so it must be ready before the try block;
  // this failure exits 1 like other errors, while bad usage exits 2.
  if (sodium_init() < 0) {
    std::fprintf(stderr, "embed_assets: libsodium failed to initialise\n");
    return 1;
  }
  try {
    const auto files = qp::embed::read_dist(argv[1]);
    // A first line naming the same fingerprint means the output already matches this input, so the
    // slow compression is skipped.
    if (qp::embed::is_current(argv[2], qp::embed::fingerprint(files))) {
      std::printf("embed_assets: %zu files (unchanged)\n", files.size());
      return 0;
    }
    const auto manifest = qp::embed::build_manifest(files);
    qp::embed::write_if_changed(argv[2], qp::embed::render_table_source(manifest));
    std::printf("embed_assets: %zu files, %zu script hashes\n", manifest.files.size(), manifest.script_hashes.size());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "embed_assets: %s\n", e.what());
    return 1;
  }
  return 0;
}
