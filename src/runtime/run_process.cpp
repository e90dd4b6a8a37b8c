// The run's process as its threads see it.
#include "runtime/run_process.h"

#include <signal.h>
#include <sys/wait.h>

#include "runtime/line_reader.h"

namespace zarn {

bool child_has_exited(ChildProcess& child) {
  siginfo_t info{};
  // Look without reaping first: while the exited leader is not reaped its
  // process group id cannot be reused, so the group kill hits only its own.
  if (::waitid(P_PID, child.pid(), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
    return child.try_wait().has_value();  // already reaped
  if (info.si_pid == 0) return false;
  ::kill(-child.pid(), SIGKILL);
  return child.try_wait().has_value();
}

bool run_child_exited(RunningRun& run) {
  std::lock_guard<RankedMutex> guard(run.child_mutex);
  return child_has_exited(*run.child);
}

void drain_run_stderr(const std::shared_ptr<RunningRun>& run) {
  LineReader reader(run->child->stderr_fd(), run->child->exit_fd(),
                    [run] { return run_child_exited(*run); });
  reader.skip_all();
}

}  // namespace zarn
