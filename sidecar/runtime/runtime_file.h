// "runtime.json": the handshake the shell reads to reach this sidecar.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "platform/result.h"

namespace qp::sidecar {

// Writes `handshake` to "<dir>/runtime.json" atomically: a temporary file in
// the same directory with mode 0600, flushed to disk, then renamed over the
// old one, so a reader sees either no file, the old one or the whole new one.
Status write_runtime_file(const std::string& dir, const nlohmann::json& handshake);

// Removes "<dir>/runtime.json"; a missing file is fine.
void remove_runtime_file(const std::string& dir);

}  // namespace qp::sidecar
