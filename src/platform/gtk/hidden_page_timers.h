// WebKit slows the timers of a page whose window is hidden. The main window
// hides to the tray, and its page is what fires event reminders: measured, the
// reminder window came over 20 s late. The main page's timers keep their pace.
#pragma once

#include <webkit2/webkit2.h>

namespace qp::platform::gtk {

// Turns off WebKit's timer throttling for hidden pages in `settings`. True when
// this WebKit has that switch (it is a named feature, not a fixed setting).
bool keep_timers_running_when_hidden(WebKitSettings* settings);

}  // namespace qp::platform::gtk
