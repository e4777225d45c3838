#include "update/update_target.h"

#include "update/update.h"

namespace qp::update {

UpdatePlatform this_platform() {
  // A .deb is installed by the package manager; the program cannot replace
  // itself, so it carries no packaging mark and offers a link instead.
  return UpdatePlatform{"package", "linux", target_arch(), std::nullopt};
}

const char* target_arch() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "aarch64";
#elif defined(__i386__)
  return "i686";
#elif defined(__arm__)
  return "armv7";
#elif defined(__riscv) && __riscv_xlen == 64
  return "riscv64";
#else
  return "unknown";
#endif
}

std::vector<std::string> platform_keys(const std::string& target, const std::string& arch,
                                       const std::optional<std::string>& packaging_kind) {
  std::vector<std::string> keys;
  if (packaging_kind) keys.push_back(target + "-" + arch + "-" + *packaging_kind);
  keys.push_back(target + "-" + arch);
  return keys;
}

}  // namespace qp::update
