#pragma once
// The setup hook: the agent runtime's state, the repairs of the start and the
// background threads.
#include "runtime/app_state.h"

namespace zarn {

// Runs once on the main thread before any command is served: creates the
// agent runtime's state, repairs what an earlier process left behind and
// starts the background threads. Answers the state every command receives.
AppState& setup_app(Host host, StorePtr store);

// The silent repairs of the start, in order: interrupted runs, busy flags,
// the typing indicator, roadmap task ids. Every store failure is ignored.
void repair_after_restart(AgentSupervisor& supervisor);
void reset_busy_agents(WorkspaceStore& store);

}  // namespace zarn
