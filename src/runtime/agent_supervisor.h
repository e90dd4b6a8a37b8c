#pragma once
// The agent runtime's shared state and the entry points that start and stop
// runs. One supervisor lives for the whole process (created by the setup hook);
// the commands, the scheduler and every run thread share it.
//
// Entry points for other subsystems:
//   start_run(supervisor, agent_id, reason)  start one run; answers its id or throws UserError
//   stop_agent(supervisor, agent_id)         stop a live run ("Stopped by you")
//   supervisor.is_agent_running(agent_id)    whether a run of the agent is live
//   resolve_run_account(supervisor, agent_id) the agent, its AI account and company
//   new_id(prefix)                           "run-…", "ask-…", "quenby-…" ids
//
// Lock order: runs_mutex, then a run's child_mutex, then its stop_mutex;
// quenby_mutex and the store's own mutex come after any of them, and no
// runtime lock is held during a store call.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "agents/agent_command_line.h"
#include "runtime/host.h"
#include "runtime/runtime_timings.h"
#include "store/workspace_store.h"
#include "support/child_process.h"
#include "support/json.h"
#include "support/lock_order.h"

namespace zarn {

struct QuenbySession;  // the chief-of-staff chat session

// One live run.
struct RunningRun {
  RankedMutex child_mutex{LockRank::RunChild};  // guards exit checks, kills and the final wait
  std::shared_ptr<ChildProcess> child;
  RankedMutex stop_mutex{LockRank::RunStop};
  std::optional<std::string> stop_reason;       // first writer wins
  std::atomic<std::int64_t> last_output_ms{0};  // steady_ms() of the last line read
  // Set when the run has ended, so its watchdog stops waiting at once.
  std::mutex ended_mutex;
  std::condition_variable ended_signal;
  bool ended = false;
};

class AgentSupervisor {
 public:
  AgentSupervisor(EventSink& events, StorePtr store, RuntimeTimings timings = runtime_timings())
      : events(events), store(std::move(store)), timings(timings) {}

  bool is_agent_running(std::string_view agent_id);

  EventSink& events;
  StorePtr store;
  RuntimeTimings timings;
  // Where tools, the data directory and the base environment come from;
  // tests give their own.
  std::function<AgentToolContext()> tool_context = process_agent_tool_context;

  RankedMutex runs_mutex{LockRank::SupervisorRuns};  // taken before the store's mutex
  std::map<std::string, std::shared_ptr<RunningRun>, std::less<>> running_runs;
  // Agents between the running check and their entry, so that two callers
  // cannot both start the same agent.
  std::set<std::string, std::less<>> starting_runs;
  // Set when the app ends: runs cut off then are left for the interrupted-run
  // repair instead of being recorded as failures.
  std::atomic<bool> closing{false};
  // Runs that have ended but whose end the store has not taken yet (a full
  // disk): the interrupted-run repair leaves them alone. Under runs_mutex.
  std::set<std::string, std::less<>> unsaved_run_ends;
  bool is_run_end_unsaved(std::string_view run_id);
  // Counts writes of the chat's typing state, so that one tried again later
  // never replaces a newer one.
  std::atomic<std::uint64_t> typing_writes{0};
  RankedMutex quenby_mutex{LockRank::Quenby};     // taken before the store's mutex
  std::shared_ptr<QuenbySession> quenby_session;  // the chat's live session; under quenby_mutex
};

using SupervisorPtr = std::shared_ptr<AgentSupervisor>;

struct RunAccount {
  json agent;
  json account;
  std::optional<json> company;
};

// "run", "ask" or "quenby", a hyphen and 10 characters of a new UUID.
std::string new_id(std::string_view prefix);
// Throws UserError: no agent, no account, a removed or signed-out account.
RunAccount resolve_run_account(AgentSupervisor& supervisor, std::string_view agent_id);
// Starts one run of the agent and answers its run id; throws UserError with
// the sentence. Every failure but "already running" is recorded on the agent.
std::string start_run(const SupervisorPtr& supervisor, std::string_view agent_id,
                      std::string_view reason);
// Stops the agent's live run, if any. Answers an error text only when the
// process could not be killed.
std::optional<std::string> stop_agent(AgentSupervisor& supervisor, std::string_view agent_id);

}  // namespace zarn
