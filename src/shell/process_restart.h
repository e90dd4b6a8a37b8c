#pragma once
// Restarting the application in place (the process plugin's restart).
#include <string>

namespace zarn::shell {

// Remembers the program file and the arguments at start-up: after an update
// has replaced the installed files, /proc/self/exe still names the old image.
// It also takes the mark a restart leaves in the environment, so that nothing
// started from here inherits it.
void remember_launch(int argc, char** argv);

// Whether this process is a restart of the app: its former image held the
// app's name on the session bus a moment ago, which this one then takes over.
bool restarted();

// The program file remembered at start-up (empty when it was not known).
std::string launched_program();

// After an update: the next restart starts this program file instead.
void set_restart_program(const std::string& program);

// Replaces this process with a fresh start of the program. Returns only by
// throwing UserError with the sentence when that fails.
void restart_process();

}  // namespace zarn::shell
