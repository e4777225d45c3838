// The reminder pop-up window and its commands.
#pragma once

#include <string>

#include "platform/platform.h"

namespace qp::shell {

// Replaces any reminder window with one for `query` (the card, already
// URL-encoded) at the top right of the primary monitor's work area. Fails with
// the monitor query's or the window creation's error text, or "no display";
// the old window is gone either way. Main thread.
Status show_reminder(platform::AppHandle& app, const std::string& query, double height);
// Destroys the reminder window when there is one; never fails.
void close_reminder(platform::AppHandle& app);
// Opens a web link from the card: closes the window, then hands the link to
// the desktop. Fails with the URL parser's error text or "not a web link",
// closing nothing.
Status reminder_join(platform::AppHandle& app, const std::string& url);
// Closes the reminder window and brings the main window forward.
void reminder_open_app(platform::AppHandle& app);

}  // namespace qp::shell
