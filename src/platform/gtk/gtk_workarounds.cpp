#include "platform/gtk/gtk_workarounds.h"

namespace qp::platform::gtk {

void keep_accel_group_until_finalized(GtkWidget* menu, GtkAccelGroup* group) {
  // Object data goes at finalization, unlike the menu's own reference.
  g_object_set_data_full(G_OBJECT(menu), "quillpost-accel-group", group, g_object_unref);
}

}  // namespace qp::platform::gtk
