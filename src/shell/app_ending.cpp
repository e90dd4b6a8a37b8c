// Signals and the display's loss end the app as closing its window does.
#include "shell/app_ending.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include "lib/app_end.h"
#include "shell/test_knobs.h"

namespace zarn::shell {

namespace {

// The one app of the process, for the display's loss, which comes as a
// callback without room for data.
AppState* ending_app = nullptr;

gboolean on_end_signal(gpointer) {
  trace("end signal");
  gtk_main_quit();
  return G_SOURCE_CONTINUE;
}

// Xlib ends the process when this returns, and GDK's own handler only exits:
// the orderly end runs here.
int on_display_lost(Display*) {
  trace("display lost");
  if (ending_app != nullptr) end_app(*ending_app);
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(0);
}

}  // namespace

void end_with_the_session(AppState& app) {
  ending_app = &app;
  for (int number : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(number, on_end_signal, nullptr);
  if (GDK_IS_X11_DISPLAY(gdk_display_get_default())) XSetIOErrorHandler(on_display_lost);
}

}  // namespace zarn::shell
