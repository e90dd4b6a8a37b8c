#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "runtime/host.h"
#include "store/workspace_store.h"

namespace zarn {

struct RunningRun;  // a live run: its child process and stop reason

// The agent runtime's shared state.
class AgentSupervisor {
 public:
  AgentSupervisor(EventSink& events, StorePtr store) : events(events), store(std::move(store)) {}

  bool is_agent_running(std::string_view agent_id);

  EventSink& events;
  StorePtr store;
  std::mutex runs_mutex;  // taken before the store's mutex
  std::map<std::string, std::shared_ptr<RunningRun>, std::less<>> running_runs;
  std::mutex quenby_mutex;  // taken before the store's mutex
};

}  // namespace zarn
