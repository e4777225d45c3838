// GTK 3 behaviours that need working around, each on its own so it can go
// when GTK no longer does it.
#pragma once

#include <gtk/gtk.h>

namespace qp::platform::gtk {

// A GtkMenu drops its accelerator group while it is being destroyed, before
// its items are: the items' accelerator labels then disconnect from a group
// that is already finalized, and GLib prints a CRITICAL and a WARNING at every
// exit. The menu holds a reference of its own on `group` until it is
// finalized itself, after its items.
void keep_accel_group_until_finalized(GtkWidget* menu, GtkAccelGroup* group);

}  // namespace qp::platform::gtk
