#pragma once
// Closes run documents left "running" by a run that no longer lives, at
// start-up and on the scheduler's checks.
#include <cstdint>
#include <optional>

#include "runtime/agent_supervisor.h"
#include "store/connection.h"

namespace zarn {

inline constexpr const char* kInterruptedRunSummary =
    "Interrupted: the app closed or restarted during this run. It runs again at its next "
    "check, or press Run now.";
inline constexpr const char* kInterruptedAgentError =
    "The last run was interrupted when the app closed";

// Closes run documents still "running" whose agent has no live run here and
// that started at least min_age_seconds ago (or at an unreadable time).
// Answers how many runs it closed. Sends no change event; store failures are
// ignored.
// With `seen`, a check that finds the runs as the last one left them (no writer
// touched the collection) and that then held no run marked running reads nothing.
struct RunsSeen {
  std::optional<CollectionMark> mark;
  bool any_running = false;
};
int reconcile_interrupted_runs(AgentSupervisor& supervisor, std::int64_t min_age_seconds,
                               RunsSeen* seen = nullptr);

}  // namespace zarn
