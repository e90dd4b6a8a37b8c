#pragma once
// Every way the desktop app is ended is the orderly end of a closed window:
// a signal to end (SIGTERM, SIGINT, SIGHUP) and the display going away.
#include "runtime/app_state.h"

namespace zarn::shell {

// From here a signal to end quits the GTK loop, after which the caller ends
// the app; the display's loss ends it at once, since nothing more can be drawn.
void end_with_the_session(AppState& app);

}  // namespace zarn::shell
