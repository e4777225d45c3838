// Decides every navigation of the shell's web views.
#pragma once

#include <string>

#include "platform/platform.h"

namespace qp::shell {

bool route_navigation(platform::AppHandle& app, const std::string& webview_label, const std::string& url);

}  // namespace qp::shell
