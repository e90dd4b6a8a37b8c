#pragma once
// The state every command receives.
#include <memory>

#include "runtime/agent_supervisor.h"
#include "runtime/host.h"
#include "store/workspace_store.h"

namespace zarn {

// What every command receives: the store, the agent runtime and the host.
struct AppState {
  StorePtr store;
  std::shared_ptr<AgentSupervisor> supervisor;
  Host host;

  EventSink& events() const { return *host.events; }
};

}  // namespace zarn
