// The run commands: start and stop an agent's runs.
#include "runtime/run_commands.h"

#include "support/user_error.h"

namespace zarn::commands {

CommandValue run_agent(AppState& app, const CommandArgs& args) {
  auto reason = args.opt_text("reason");
  return json(start_run(app.supervisor, args.text("id"), reason ? *reason : "you, from the app"));
}

CommandValue stop_agent(AppState& app, const CommandArgs& args) {
  if (auto error = zarn::stop_agent(*app.supervisor, args.text("id"))) throw UserError(*error);
  return nullptr;
}

}  // namespace zarn::commands
