// The setup hook: the agent runtime's state, repairs and background threads.
#include "lib/setup_app.h"

#include <unistd.h>

#include <cstdio>
#include <system_error>

#include "agents/agent_command_line.h"
#include "agents/run_repair.h"
#include "lib/paths.h"
#include "lib/roadmap_repair.h"
#include "scheduler/scheduler.h"
#include "store/change_watcher.h"
#include "store/records.h"
#include "support/failure_note.h"
#include "support/child_leftovers.h"
#include "support/child_process.h"

namespace zarn {

namespace {

[[noreturn]] void fail_thread(const char* which, const std::system_error& e) {
  std::fprintf(stderr, "start the %s thread: %s\n", which, e.what());
  std::fflush(stderr);
  _exit(1);
}

}  // namespace

void reset_busy_agents(WorkspaceStore& store) {
  std::vector<json> agents;
  try {
    agents = list_docs(store, kAgents);
  } catch (...) {
    note_failure("list the agents to clear their busy flags");
    return;
  }
  for (const auto& agent : agents) {
    auto id = opt_text(agent, "id");
    if (!id || !is_exact_true(agent, "busy")) continue;
    try {
      patch_doc_merge(store, kAgents, *id, {{"busy", false}});
    } catch (...) {
      note_failure("clear an agent's busy flag");
    }
  }
}

void repair_after_restart(AgentSupervisor& supervisor) {
  // No run of this process is alive yet, so every "running" run is over.
  reconcile_interrupted_runs(supervisor, 0);
  reset_busy_agents(*supervisor.store);
  try {
    put_setting(*supervisor.store, setting_key::quenby, quenby_state_idle());
  } catch (...) {
    note_failure("mark Quenby idle");
  }
  normalize_roadmap_task_ids(*supervisor.store);
}

AppState& setup_app(Host host, StorePtr store) {
  // Before anything runs: what a killed earlier process left must not run
  // beside this one's runs, and what this one's runs leave comes back here.
  end_left_children(agent_process_ledger(data_dir()));
  become_child_subreaper();
  auto supervisor = std::make_shared<AgentSupervisor>(*host.events, store);
  // Silent: the page reads the whole workspace when it starts.
  repair_after_restart(*supervisor);
  // Lives for the whole process; never destroyed under the detached threads.
  auto* app = new AppState{store, supervisor, host};
  try {
    start_store_watcher(*host.events, store);
  } catch (const std::system_error& e) {
    fail_thread("watcher", e);
  }
  try {
    start_scheduler_thread(*host.events, store, supervisor);
  } catch (const std::system_error& e) {
    fail_thread("scheduler", e);
  }
  return *app;
}

}  // namespace zarn
