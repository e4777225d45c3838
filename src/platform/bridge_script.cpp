#include <span>
#include <string>

#include "platform/bridge.h"

namespace qp::embedded {
std::span<const unsigned char> bridge_page_js();
}

namespace qp::platform {

const std::string& bridge_page_script() {
  static const std::string kScript = [] {
    auto bytes = embedded::bridge_page_js();
    return std::string(bytes.begin(), bytes.end());
  }();
  return kScript;
}

std::string event_dispatch_script(const std::string& event, const Json& payload) {
  Json message = {{"event", event}, {"payload", payload}};
  // dump() escapes U+2028/U+2029 only in ensure_ascii mode; use it so the text
  // is a valid script literal whatever the payload holds.
  return "window.__quillpost&&window.__quillpost.__dispatchEvent(" + message.dump(-1, ' ', true) + ");";
}

}  // namespace qp::platform
