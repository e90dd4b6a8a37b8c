#pragma once
// The read_document command: a file's text, or one sentence.
#include "commands/command_args.h"
#include "commands/command_value.h"
#include "runtime/app_state.h"

namespace zarn::commands {

// name, data (base64) -> the file's text, or one sentence.
CommandValue read_document(AppState& app, const CommandArgs& args);

}  // namespace zarn::commands
