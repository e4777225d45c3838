/*
 * Runs modal GTK dialogs synchronously: each is built, run with gtk_dialog_run, and destroyed
 * before the function returns, and nothing is kept between calls.
 */
#include "platform/gtk/dialogs.h"

#include <filesystem>

namespace qp::platform::gtk {

Result<std::optional<std::string>> run_save_dialog(GtkWindow* parent, const SaveDialogOptions& options) {
  GtkWidget* dialog = gtk_file_chooser_dialog_new(options.title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_SAVE,
                                                  "_Cancel", GTK_RESPONSE_CANCEL, "_Save", GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  // GTK asks before replacing an existing file, so an accepted path is either new or confirmed by
  // the user.
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  if (!options.default_path.empty()) {
    std::filesystem::path path(options.default_path);
    // A default path is split into its folder and its name: "/home/u/Mail/note.eml" opens in
    // /home/u/Mail with "note.eml" filled in, while a bare "note.eml" keeps the chooser's own
    // folder.
    if (path.has_parent_path()) gtk_file_chooser_set_current_folder(chooser, path.parent_path().c_str());
    gtk_file_chooser_set_current_name(chooser, path.filename().c_str());
  }
  std::optional<std::string> chosen;
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    // The filename can be null for a choice without a local path; the result then stays nullopt,
    // the same as a cancel.
    if (char* file = gtk_file_chooser_get_filename(chooser)) {
      chosen = file;
      g_free(file);
    }
  }
  gtk_widget_destroy(dialog);
  return chosen;
}

Status run_message_dialog(GtkWindow* parent, const MessageDialogOptions& options) {
  GtkMessageType type;
  if (options.kind == "info") {
    type = GTK_MESSAGE_INFO;
  } else if (options.kind == "warning") {
    type = GTK_MESSAGE_WARNING;
  } else if (options.kind == "error") {
    type = GTK_MESSAGE_ERROR;
  } else {
    // An unknown kind fails before any dialog is shown.
    return fail("unknown message kind: " + options.kind);
  }
  // The message is plain text: "%s" keeps it from being read as a format.
  GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, type, GTK_BUTTONS_OK, "%s", options.message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), options.title.c_str());
  // The response is ignored, because OK is the only button.
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  return {};
}

}  // namespace qp::platform::gtk
