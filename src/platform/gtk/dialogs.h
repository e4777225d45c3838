// Native save and message dialogs. Both run a nested main loop until the user
// answers. Main thread.
#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <string>

#include "platform/platform.h"

namespace qp::platform::gtk {

// The chosen path, or nullopt when the user cancels. `parent` may be null.
Result<std::optional<std::string>> run_save_dialog(GtkWindow* parent, const SaveDialogOptions& options);
// Fails for a kind other than "info", "warning" or "error".
Status run_message_dialog(GtkWindow* parent, const MessageDialogOptions& options);

}  // namespace qp::platform::gtk
