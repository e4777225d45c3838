// The start-up benchmark's probe (bench/startup). With QUILLPOST_BENCH_PROBE
// naming a script file, the main window reports on standard error, one line
// each, "quillpost-bench <name> <milliseconds since the epoch>": when it is
// mapped, and whatever that script posts from the page to the "bench" message
// handler (the script composes its own "<name> <time>" lines). Without the
// variable nothing is added to the window or the page.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace qp::platform::gtk {

// Reports "shell <step>" at this moment; the steps of the shell's own start
// show in the benchmark's trace beside the page's. Nothing without the variable.
void startup_mark(const char* step);

// Called once for the main window before its page starts to load. The script
// runs at document start in the window's top frame; an unreadable file is
// reported and leaves the page alone.
void attach_startup_probe(GtkWidget* window, WebKitUserContentManager* content);

}  // namespace qp::platform::gtk
