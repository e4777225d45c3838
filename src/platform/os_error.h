// The one text for an operating system error code: "<message> (os error N)".
#pragma once

#include <cstring>
#include <string>

namespace qp::platform {

inline std::string os_error(int code) {
  return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")";
}

}  // namespace qp::platform
