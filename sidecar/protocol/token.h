// The handshake token: made fresh at every start, compared in constant time.
#pragma once

#include <string>
#include <string_view>

namespace qp::sidecar {

// 32 random bytes from libsodium as unpadded base64url (43 characters).
// sodium_init() must have succeeded.
std::string new_token();

// Whether `offered` equals `expected`, in time that depends on neither's
// content (both are hashed to fixed-length digests before comparing).
bool token_matches(std::string_view expected, std::string_view offered);

}  // namespace qp::sidecar
