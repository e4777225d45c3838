// What this build calls its platform when it talks to the update endpoint.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qp::update {

// The processor as update endpoints name it.
const char* target_arch();

// The manifest keys this build looks for, best first: target-arch-kind (only
// with a packaging mark), then target-arch.
std::vector<std::string> platform_keys(const std::string& target, const std::string& arch,
                                       const std::optional<std::string>& packaging_kind);

}  // namespace qp::update
