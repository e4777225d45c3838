// What this build calls its platform when it talks to the update endpoint.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qp::update {

// The status kind of a build that installs its own updates. Named after the
// operating system, as the Windows build's kind is.
inline constexpr const char* kPlatformKind = "linux";

// The operating system and processor as update endpoints name them.
inline constexpr const char* kTarget = "linux";
const char* target_arch();

// The installer kind that packaging marks into the program; this build
// carries no such mark.
inline const std::optional<std::string> kPackagingKind = std::nullopt;

// The manifest keys this build looks for, best first: target-arch-kind (only
// with a packaging mark), then target-arch.
std::vector<std::string> platform_keys(const std::string& target, const std::string& arch,
                                       const std::optional<std::string>& packaging_kind);

}  // namespace qp::update
