// The start-up benchmark's probe: with QUILLPOST_BENCH=1 in the environment the
// program reports when the start page is first on screen.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace qp::platform::gtk {

// Called when the main web view finished loading. Once per process, prints
// "quillpost-bench first-paint <seconds>" (CLOCK_MONOTONIC) to standard error at
// the first frame the window draws after the page has rendered two animation
// frames of its own. Nothing without the variable or while the window is hidden.
void probe_first_paint(GtkWidget* window, WebKitWebView* view);

}  // namespace qp::platform::gtk
