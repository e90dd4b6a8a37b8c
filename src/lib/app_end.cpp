// The end of the app, in both hosts: no agent process outlives it.
#include "lib/app_end.h"

#include <chrono>
#include <thread>

#include "agents/run_repair.h"
#include "store/records.h"
#include "support/failure_note.h"
#include "support/child_process.h"

namespace zarn {

namespace {

// The run threads see their killed tools end at once; a stuck one is left to
// the repair at the next start.
constexpr std::chrono::seconds kRunEndWait{5};

// A run whose thread is still between its entry and its end is live too: the
// repair skips it, and once closing that thread leaves its end to the repair.
bool no_live_runs(AgentSupervisor& sup) {
  std::lock_guard<RankedMutex> guard(sup.runs_mutex);
  return sup.running_runs.empty() && sup.unsaved_run_ends.empty();
}

}  // namespace

void end_agent_processes(AgentSupervisor& supervisor) {
  supervisor.closing.store(true);
  end_spawned_children();
  auto deadline = std::chrono::steady_clock::now() + kRunEndWait;
  while (!no_live_runs(supervisor) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  reconcile_interrupted_runs(supervisor, 0);
}

void end_app(AppState& app) {
  end_agent_processes(*app.supervisor);
  try {
    put_setting(*app.store, setting_key::quenby, quenby_state_idle());
  } catch (...) {
    note_failure("mark Quenby idle");
  }
  app.store->close();
}

}  // namespace zarn
