#pragma once
// Saving an export into the exports folder and opening it.
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "commands/command_args.h"
#include "commands/command_value.h"
#include "runtime/app_state.h"

namespace zarn {

// The exports folder of the data directory.
std::filesystem::path exports_dir();

// The one-line text of a system error.
std::string error_text(const std::error_code& error);

// Writes the bytes under the cleaned name in the folder (made on demand),
// opens the file in its default application and answers its full path.
// Throws UserError: a name that cannot be used, a system error, or the
// opener's text followed by where the file stays written.
std::string save_export(const std::filesystem::path& folder, std::string_view name,
                        std::string_view bytes);

}  // namespace zarn

namespace zarn::commands {

CommandValue export_file(AppState& app, const CommandArgs& args);

}  // namespace zarn::commands
