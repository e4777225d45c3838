/*
 * Makes and checks the handshake token with libsodium.
 */
#include "protocol/token.h"

#include <sodium.h>

#include <array>

namespace qp::sidecar {

std::string new_token() {
  std::array<unsigned char, 32> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  constexpr int kVariant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
  // The encoded length counts the trailing NUL: 32 bytes give 43 characters plus 1.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), kVariant), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), kVariant);
  // This cuts the string at that NUL, leaving the 43 characters.
  out.resize(out.find('\0'));
  sodium_memzero(bytes.data(), bytes.size());
  return out;
}

bool token_matches(std::string_view expected, std::string_view offered) {
  std::array<unsigned char, crypto_generichash_BYTES> a{}, b{};
  crypto_generichash(a.data(), a.size(), reinterpret_cast<const unsigned char*>(expected.data()), expected.size(),
                     nullptr, 0);
  crypto_generichash(b.data(), b.size(), reinterpret_cast<const unsigned char*>(offered.data()), offered.size(),
                     nullptr, 0);
  // Both digests are computed before the empty check, so the work done does not depend on either
  // input. An empty expected token never matches, even an empty offer.
  return !expected.empty() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace qp::sidecar
