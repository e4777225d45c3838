// Start at login: the commands' bodies and the renewal at every start.
#pragma once

#include "platform/platform.h"

namespace qp::shell {

Result<bool> set_login_item(platform::AppHandle& app, bool on);
Result<bool> login_item_enabled(platform::AppHandle& app);
// Renews the entry when start at login is on; ignores every failure.
void refresh_login_item(platform::AppHandle& app);

}  // namespace qp::shell
