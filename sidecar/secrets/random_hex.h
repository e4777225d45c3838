// Unguessable values (states, tickets, tokens, ids) as lower-case hex.
#pragma once

#include <sodium.h>

#include <string>
#include <vector>

namespace qp::sidecar {

// `bytes` random bytes from the system's generator, as 2 × `bytes` hex digits.
inline std::string random_hex(size_t bytes) {
  std::vector<unsigned char> raw(bytes);
  randombytes_buf(raw.data(), raw.size());
  std::string hex(bytes * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), raw.data(), raw.size());
  sodium_memzero(raw.data(), raw.size());
  hex.pop_back();
  return hex;
}

}  // namespace qp::sidecar
