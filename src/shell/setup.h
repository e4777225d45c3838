// The set-up step: runs once when the event loop starts.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace qp::shell {

// True when any argument, argument 0 included, is exactly "--hidden".
bool launched_hidden(const std::vector<std::string>& args);

// The main window, or null.
std::shared_ptr<platform::Window> main_window(platform::AppHandle& app);

Status setup_app(platform::AppHandle& app);

}  // namespace qp::shell
