#pragma once
// The agent commands: the built-in agent bases the front end offers.
#include "commands/command_args.h"
#include "commands/command_value.h"
#include "runtime/app_state.h"

namespace zarn::commands {

// The built-in agent bases, whole: {version, bases}.
CommandValue base_agents(AppState& app, const CommandArgs& args);

}  // namespace zarn::commands
