#pragma once
// The publishing commands: configuration, Google sign-in, account check,
// publishing and withdrawing documents.
#include "commands/command_args.h"
#include "commands/command_value.h"
#include "runtime/app_state.h"

namespace zarn::commands {

CommandValue publishing_status(AppState& app, const CommandArgs& args);
CommandValue set_publishing_secret(AppState& app, const CommandArgs& args);
CommandValue publish_sign_out(AppState& app, const CommandArgs& args);
CommandValue publish_sign_in(AppState& app, const CommandArgs& args);
CommandValue account_check(AppState& app, const CommandArgs& args);
CommandValue publish_document(AppState& app, const CommandArgs& args);
CommandValue revoke_publication(AppState& app, const CommandArgs& args);

}  // namespace zarn::commands
