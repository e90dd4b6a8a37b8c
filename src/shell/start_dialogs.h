#pragma once
// What start-up has to tell a window user, in a window rather than only on
// standard error: a failure that ends the app, or a notice beside the window.
#include <gtk/gtk.h>

#include <string>

namespace zarn::shell {

// Shows the sentence and waits until the user closes it. Needs GTK initialised.
void show_start_failure(const std::string& sentence);
// Shows the sentence over the window without waiting.
void show_start_notice(GtkWidget* window, const std::string& sentence);

}  // namespace zarn::shell
