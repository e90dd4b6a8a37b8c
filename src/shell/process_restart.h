#pragma once
// Restarting the application in place (the process plugin's restart).

namespace zarn::shell {

// Remembers the program file and the arguments at start-up: after an update
// has replaced the installed files, /proc/self/exe still names the old image.
void remember_launch(int argc, char** argv);

// Replaces this process with a fresh start of the program. Returns only by
// throwing UserError with the sentence when that fails.
void restart_process();

}  // namespace zarn::shell
