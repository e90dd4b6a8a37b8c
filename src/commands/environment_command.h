#pragma once
// The environment command: which agent tools and Node are found, and where
// the data lives.
#include "commands/command_args.h"
#include "commands/command_value.h"
#include "runtime/app_state.h"

namespace zarn::commands {

CommandValue environment(AppState& app, const CommandArgs& args);

}  // namespace zarn::commands
