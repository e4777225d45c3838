#include "shell/navigation_guard.h"

namespace qp::shell {

bool route_navigation(platform::AppHandle&, const std::string& webview_label, const std::string& url) {
  if (url.rfind("about:", 0) == 0) return true;
  if (webview_label != "main") return url.rfind("quillpost://localhost", 0) == 0;
  return url == "quillpost://localhost" || url == "quillpost://localhost/" || url == "quillpost://localhost/index.html";
}

}  // namespace qp::shell
