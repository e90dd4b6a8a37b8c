#pragma once
#include <memory>

#include "runtime/agent_supervisor.h"
#include "runtime/host.h"
#include "store/workspace_store.h"

namespace zarn {

// Starts the scheduler on a detached thread that lives as long as the
// process. Throws std::system_error when the thread cannot start.
void start_scheduler_thread(EventSink& events, StorePtr store,
                            std::shared_ptr<AgentSupervisor> supervisor);

}  // namespace zarn
