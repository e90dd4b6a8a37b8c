// Start-up's failures and notices, shown in a window.
#include "shell/start_dialogs.h"

#include "lib/app_identity.h"
#include "shell/test_knobs.h"

namespace zarn::shell {

// Modal with no parent; gtk_dialog_run spins a nested loop until Close, so the call blocks.
void show_start_failure(const std::string& sentence) {
  // The sentence goes in as a "%s" argument, so percent signs in it are not read as formats.
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                             GTK_BUTTONS_CLOSE, "%s", sentence.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), kAppName);
  trace(("failure shown: " + sentence).c_str());
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

// Does not block: any response destroys the dialog, and DESTROY_WITH_PARENT removes it if the
// window goes first.
void show_start_notice(GtkWidget* window, const std::string& sentence) {
  GtkWidget* dialog =
      gtk_message_dialog_new(GTK_WINDOW(window), GTK_DIALOG_DESTROY_WITH_PARENT,
                             GTK_MESSAGE_WARNING, GTK_BUTTONS_OK, "%s", sentence.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), kAppName);
  g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_widget_show(dialog);
  trace(("notice shown: " + sentence).c_str());
}

}  // namespace zarn::shell
