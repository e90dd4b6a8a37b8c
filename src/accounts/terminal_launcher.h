#pragma once
// Opens a script in a terminal window that lives on its own: nothing waits for
// it, it is nobody's child here, and it does not share our standard streams.
#include <filesystem>

namespace zarn {

// x-terminal-emulator (Debian's choice of terminal), else the first common
// terminal on the process's PATH. Throws UserError when none is found, or
// with the system's text when it cannot be started.
void open_in_terminal(const std::filesystem::path& script);

}  // namespace zarn
