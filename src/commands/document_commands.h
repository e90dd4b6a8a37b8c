#pragma once
#include "commands/command_args.h"
#include "commands/command_value.h"
#include "runtime/app_state.h"

namespace zarn::commands {

CommandValue get_state(AppState& app, const CommandArgs& args);
CommandValue put_doc(AppState& app, const CommandArgs& args);
CommandValue patch_doc(AppState& app, const CommandArgs& args);
CommandValue delete_doc(AppState& app, const CommandArgs& args);
CommandValue set_setting(AppState& app, const CommandArgs& args);
CommandValue import_snapshot(AppState& app, const CommandArgs& args);
CommandValue wipe_workspace(AppState& app, const CommandArgs& args);

}  // namespace zarn::commands
