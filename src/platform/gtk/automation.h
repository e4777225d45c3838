// WebDriver automation (WebKitWebDriver): on only when the program is started
// with "--automation".
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <vector>

namespace qp::platform::gtk {

bool automation_requested(const std::vector<std::string>& args);

// Lets `context` accept automation sessions; each session drives the web view
// that `main_view` returns (created with "is-controlled-by-automation").
// Main thread.
void allow_automation(WebKitWebContext* context, std::function<WebKitWebView*()> main_view, const std::string& name,
                      guint64 major, guint64 minor, guint64 patch);

}  // namespace qp::platform::gtk
