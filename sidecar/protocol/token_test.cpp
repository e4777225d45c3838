/*
 * Checks the token's shape and alphabet, and that matching needs identical text rather than a
 * prefix or an extension.
 */
#include "protocol/token.h"

#include <sodium.h>

#include <gtest/gtest.h>

namespace qp::sidecar {
namespace {

TEST(SidecarToken, IsUrlSafeBase64OfThirtyTwoRandomBytes) {
  ASSERT_GE(sodium_init(), 0);
  std::string a = new_token(), b = new_token();
  // 32 bytes at 6 bits per base64 character round up to 43 with no padding.
  EXPECT_EQ(a.size(), 43u);
  EXPECT_EQ(a.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
            std::string::npos);
  EXPECT_NE(a, b);
}

TEST(SidecarToken, MatchesOnlyTheSameText) {
  ASSERT_GE(sodium_init(), 0);
  EXPECT_TRUE(token_matches("secret-token", "secret-token"));
  EXPECT_FALSE(token_matches("secret-token", "secret-tokeN"));
  EXPECT_FALSE(token_matches("secret-token", "secret-token-and-more"));
  EXPECT_FALSE(token_matches("secret-token", "secret"));
  EXPECT_FALSE(token_matches("secret-token", ""));
  // An empty expected token refuses everything, including an equally empty offer.
  EXPECT_FALSE(token_matches("", ""));
}

}  // namespace
}  // namespace qp::sidecar
