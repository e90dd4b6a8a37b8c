#pragma once
// The end of the app, in both hosts: no agent process outlives it.
#include "runtime/agent_supervisor.h"

namespace zarn {

// Ends the live runs, the chat session and whatever they started, then marks
// the runs that were cut off as interrupted.
void end_agent_processes(AgentSupervisor& supervisor);

}  // namespace zarn
