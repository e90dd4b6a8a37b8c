#include "runtime/agent_supervisor.h"

namespace zarn {

bool AgentSupervisor::is_agent_running(std::string_view agent_id) {
  std::lock_guard<std::mutex> guard(runs_mutex);
  return running_runs.find(agent_id) != running_runs.end();
}

}  // namespace zarn
