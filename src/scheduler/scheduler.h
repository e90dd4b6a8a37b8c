#pragma once
// The scheduler's thread and the agent runtime as it uses it.
#include <chrono>
#include <memory>

#include "runtime/agent_supervisor.h"
#include "runtime/host.h"
#include "scheduler/scheduler_pass.h"
#include "store/workspace_store.h"

namespace zarn {

inline constexpr std::chrono::milliseconds kSchedulerInterval{10000};
inline constexpr std::int64_t kInterruptedRunAgeSeconds = 60;

// The agent runtime as the scheduler uses it: its runs, the agents'
// effective schedules and the repair of interrupted runs.
SchedulerHooks scheduler_hooks(const std::shared_ptr<AgentSupervisor>& supervisor);

// A pass at the current time, then a sleep of the interval, for ever.
[[noreturn]] void scheduler_loop(EventSink& events, StorePtr store, SchedulerHooks hooks,
                                 std::chrono::milliseconds interval);

// Starts the scheduler on a detached thread that lives as long as the
// process. Throws std::system_error when the thread cannot start. Test builds
// hold it with ZDX_TEST_HOLD_SCHEDULER=1 and may shorten the interval
// (ZDX_TEST_SCHEDULER_MS) and the repair age (ZDX_TEST_REPAIR_AGE_S).
void start_scheduler_thread(EventSink& events, StorePtr store,
                            std::shared_ptr<AgentSupervisor> supervisor);

}  // namespace zarn
