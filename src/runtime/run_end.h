#pragma once
// How runs end: the watchdog's limits, the end of a run with its retry and
// sign-in bookkeeping, and the trimming of old runs.
#include <memory>
#include <string>
#include <string_view>

#include "runtime/agent_run.h"
#include "runtime/agent_supervisor.h"

namespace zarn {

inline constexpr size_t kRunRetention = 300;
inline constexpr int kRetryDelaysMinutes[] = {5, 15, 45};

// The stop reasons written into a run's stop_reason.
std::string time_limit_reason();
std::string silence_reason();
inline constexpr const char* kStoppedByYou = "Stopped by you";

// Whether an error text means the account is no longer signed in.
bool is_auth_error(std::string_view error);

// Body of a run's watchdog thread.
void watch_run_limits(RunningRun& run, const RuntimeTimings& timings);

// The end of a run, on its run thread: reaps the process, writes the run and
// the agent, schedules a retry, trims old runs and announces the change.
void finalise_run(AgentSupervisor& supervisor, RunningRun& run, std::string_view agent_id,
                  std::string_view run_id, RunOutcome outcome);

// Deletes the oldest runs beyond the newest kRunRetention; failures are ignored.
void trim_old_runs(WorkspaceStore& store);

}  // namespace zarn
