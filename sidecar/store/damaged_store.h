// Setting a damaged mail store aside: its files are renamed, never deleted,
// so whatever can still be read from them is kept for the user.
#pragma once

#include <cstdint>
#include <string>

#include "platform/result.h"

namespace qp::sidecar {

// Renames "<dir>/<stem>.db" with its "-wal" and "-shm" companions to
// "<dir>/<stem>.damaged-<yyyymmdd-hhmmss, UTC, of now_ms>.db" (a "-2", "-3", …
// before ".db" when that name is taken), so SQLite still finds them together.
// Returns the new file name without the directory; fails with the system's
// message when the store itself cannot be renamed.
Result<std::string> set_damaged_store_aside(const std::string& dir, const std::string& stem, int64_t now_ms);

}  // namespace qp::sidecar
