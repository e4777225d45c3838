// How soon the web process's JavaScript engine compiles a page's functions.
// WebKit's engine runs a function in its interpreter until it has been called
// (or its loops have turned) a few hundred times, then has its compiler
// threads make machine code of it, and better code again a thousand or so
// turns later. Most of what the page runs while it starts runs a handful of
// times: the modules' own set-up and the mailbox's first render. At the
// engine's thresholds much of that was compiled for nothing, a third of a
// second of processor time in the first two seconds on a machine without a
// GPU. With the thresholds raised it stays interpreted, and code the page
// keeps running (a list's scrolling, an editor's typing) is still compiled,
// after some thousands of turns rather than hundreds.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace qp::platform::gtk {

// The engine's settings this program changes, as environment variables the
// engine reads when a web process starts: name and value.
const std::vector<std::pair<std::string, std::string>>& script_engine_settings();

// Puts the settings in this process's environment, which the web processes
// inherit, leaving any the environment already names as they are (a user's
// own tuning, or a developer's while tracking down a problem). Call before
// any thread starts and before the first web context is made.
void tune_script_engine();

}  // namespace qp::platform::gtk
