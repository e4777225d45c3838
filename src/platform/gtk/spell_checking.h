// Spell checking in the pages' editable fields (the composer's body).
#pragma once

#include <webkit2/webkit2.h>

namespace qp::platform::gtk {

// Turns on the context's spell checking with the dictionaries of the user's
// languages (GLib's language list: LANGUAGE, LC_ALL, LC_MESSAGES, LANG).
// Languages without an installed dictionary are skipped by WebKit. Main
// thread; the context stays the caller's.
void enable_spell_checking(WebKitWebContext* context);

// How long after the application is made the dictionaries are loaded: once
// the start screen has played out (it leaves at most 9.5 s after it is shown,
// then fades for 0.7 s). Loading them blocks the main thread for 80 to 150 ms,
// a visible stall in the start screen's flight, whose every frame the main
// thread draws when the web views are not composited; and the en_US
// dictionary alone takes about 6 MiB that nothing needs before the composer.
inline constexpr guint kSpellCheckingDelayMs = 12000;

// The same, `delay_ms` after now (start-up being over). Holds its own
// reference to the context until then. Main thread.
void enable_spell_checking_after_startup(WebKitWebContext* context, guint delay_ms = kSpellCheckingDelayMs);

}  // namespace qp::platform::gtk
