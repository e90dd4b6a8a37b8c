#pragma once
// The end of the app, in both hosts: no agent process outlives it.
#include "runtime/agent_supervisor.h"
#include "runtime/app_state.h"

namespace zarn {

// Ends the live runs, the chat session and whatever they started, then marks
// the runs that were cut off as interrupted.
void end_agent_processes(AgentSupervisor& supervisor);

// Every orderly end of either host (the window closed, the input ended, a
// signal to end, the display gone): the agents end as above, the chat is no
// longer typing, and the store is closed, so its journal is in the file.
void end_app(AppState& app);

}  // namespace zarn
