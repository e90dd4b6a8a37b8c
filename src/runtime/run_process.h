#pragma once
// The run's process as its threads see it.
#include <memory>

#include "runtime/agent_supervisor.h"

namespace zarn {

// Checks without blocking whether the tool has exited, reaping it if so. On
// exit the rest of its process group is killed as well, so nothing it left
// behind keeps the output pipes open. A failed check counts as running.
// Call with the run's child_mutex held.
bool child_has_exited(ChildProcess& child);
// The same, taking the run's child_mutex.
bool run_child_exited(RunningRun& run);

// Body of the error-output drain: reads standard error and drops it.
void drain_run_stderr(const std::shared_ptr<RunningRun>& run);

}  // namespace zarn
