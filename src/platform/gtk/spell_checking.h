// Spell checking in the pages' editable fields (the composer's body).
#pragma once

#include <webkit2/webkit2.h>

namespace qp::platform::gtk {

// Turns on the context's spell checking with the dictionaries of the user's
// languages (GLib's language list: LANGUAGE, LC_ALL, LC_MESSAGES, LANG).
// Languages without an installed dictionary are skipped by WebKit. Main
// thread; the context stays the caller's.
void enable_spell_checking(WebKitWebContext* context);

// The same, once start-up is over: loading the dictionaries blocks the main
// thread for a few hundred milliseconds, which the first window should not
// wait for. Holds its own reference to the context until then. Main thread.
void enable_spell_checking_after_startup(WebKitWebContext* context);

}  // namespace qp::platform::gtk
