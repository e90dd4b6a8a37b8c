#pragma once
// The run commands: start and stop an agent's runs.
#include "commands/command_args.h"
#include "commands/command_value.h"
#include "runtime/app_state.h"

namespace zarn::commands {

// {id, reason?}: starts a run and answers its id.
CommandValue run_agent(AppState& app, const CommandArgs& args);
// {id}: stops the agent's live run; null.
CommandValue stop_agent(AppState& app, const CommandArgs& args);

}  // namespace zarn::commands
