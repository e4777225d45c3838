#!/usr/bin/env bash
# Sidecar protocol figures: rpc round trip on loopback (p50, p99 over 10,000
# calls), a 200-thread inbox list from a 100,000-thread store, auth.status
# while another connection floods, and the cost of syncing every commit.
# Usage: bench/protocol/run.sh [build dir]   (default: build)
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
# The bench is not part of the default build.
cmake --build "$build" --target protocol_bench quillpost-sidecar
dir="$(mktemp -d)"
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$dir"
}
trap cleanup EXIT

QUILLPOST_DATA_DIR="$dir" "$build/quillpost-sidecar" --generate 100000
QUILLPOST_DATA_DIR="$dir" "$build/quillpost-sidecar" --no-stdin-watch >"$dir/sidecar.out" 2>&1 &
pid=$!
"$build/bench/protocol/protocol_bench" "$dir"
