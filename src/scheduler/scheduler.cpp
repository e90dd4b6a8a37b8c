#include "scheduler/scheduler.h"

namespace zarn {

void start_scheduler_thread(EventSink&, StorePtr, std::shared_ptr<AgentSupervisor>) {
  // Nothing is scheduled yet: the scheduler's passes are still to come.
}

}  // namespace zarn
