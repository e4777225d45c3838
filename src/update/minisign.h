// The package signature check: minisign's key and signature files, carried as
// Base64 of their text, with libsodium's Ed25519 (over the package bytes, or
// over their BLAKE2b-512 hash in the prehashed form "ED").
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/result.h"

namespace qp::update {

// Accepts `package` when the signature verifies with `public_key`, its global
// signature covers the trusted comment, and a "version:" field of that comment
// (when there is one) names `announced_version`. Reads and changes no state.
Status verify_package_signature(std::span<const uint8_t> package, const std::string& signature_base64,
                                const std::string& announced_version, const std::string& public_key_base64);

}  // namespace qp::update
