// The one way an operating-system error becomes text: the system's own
// message followed by " (os error N)", as every failure text of the program
// that comes from the operating system reads.
#pragma once

#include <string>
#include <system_error>

namespace qp::platform {

// `code` is an errno value.
inline std::string os_error_text(int code) {
  return std::system_category().message(code) + " (os error " + std::to_string(code) + ")";
}

inline std::string os_error_text(const std::error_code& ec) {
  return ec.message() + " (os error " + std::to_string(ec.value()) + ")";
}

}  // namespace qp::platform
