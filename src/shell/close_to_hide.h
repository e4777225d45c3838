// Closing a window hides it; a second start brings the main window forward.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace qp::shell {

void hide_on_close(platform::Window& window, platform::WindowEvent& event);
void on_second_instance(platform::AppHandle& app, std::vector<std::string> args, std::string cwd);

}  // namespace qp::shell
