// The agent commands: the built-in agent bases.
#include "agents/agent_commands.h"

#include "agents/agent_bases.h"

namespace zarn::commands {

CommandValue base_agents(AppState&, const CommandArgs&) { return load_agent_bases(); }

}  // namespace zarn::commands
