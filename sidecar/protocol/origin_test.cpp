/*
 * A table test of origin_allowed. Each case is one Origin value, or none, with the expected
 * verdict, and a failure prints the value.
 */
#include "protocol/origin.h"

#include <gtest/gtest.h>

namespace qp::sidecar {
namespace {

TEST(SidecarOrigin, AllowsOnlyTheShellAndLocalDevServers) {
  struct Case {
    std::optional<std::string_view> origin;
    bool allowed;
  };
  // The refused cases sit next to the accepted ones. They include port 0, port 65536, an empty
  // port, text continuing after the host or the port, another scheme, a different letter case, a
  // neighbouring loopback address, the literal "null" and the empty string.
  const Case cases[] = {
      {std::nullopt, true},
      {"quillpost://localhost", true},
      {"http://127.0.0.1:5173", true},
      {"http://localhost:4173", true},
      {"http://localhost", true},
      {"http://127.0.0.1:65535", true},
      {"null", false},
      {"", false},
      {"https://localhost:5173", false},
      {"http://localhost.evil.example", false},
      {"http://localhost:5173.evil.example", false},
      {"http://127.0.0.1:0", false},
      {"http://127.0.0.1:65536", false},
      {"http://127.0.0.1:", false},
      {"http://127.0.0.2:5173", false},
      {"quillpost://localhost.evil", false},
      {"QUILLPOST://LOCALHOST", false},
      {"https://example.com", false},
      {"file://", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(origin_allowed(c.origin), c.allowed) << (c.origin ? std::string(*c.origin) : "(none)");
  }
}

}  // namespace
}  // namespace qp::sidecar
