// The reminder pop-up window and its commands.
#pragma once

#include <string>

#include "platform/platform.h"

namespace qp::shell {

Status show_reminder(platform::AppHandle& app, const std::string& query, double height);
void close_reminder(platform::AppHandle& app);
Status reminder_join(platform::AppHandle& app, const std::string& url);
void reminder_open_app(platform::AppHandle& app);

}  // namespace qp::shell
