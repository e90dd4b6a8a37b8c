// The agent runtime's shared state and the entry points that start and stop runs.
#include "runtime/agent_supervisor.h"

#include <signal.h>

#include <ctime>
#include <thread>

#include "agents/agent_bases.h"
#include "runtime/agent_run.h"
#include "runtime/run_end.h"
#include "runtime/run_process.h"
#include "store/records.h"
#include "support/child_process.h"
#include "support/failure_note.h"
#include "support/failure_sentence.h"
#include "support/ids.h"
#include "support/time_text.h"
#include "support/user_error.h"

namespace zarn {

namespace {

// Indexed by tm_wday, where 0 is Sunday, so the weekday name does not depend on the locale.
constexpr const char* kWeekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};

// "%A %Y-%m-%d %H:%M" and the zone as its UTC offset, in English whatever the locale.
std::string task_time_text() {
  time_t now = time(nullptr);
  tm t{};
  localtime_r(&now, &t);
  // tm_gmtoff is seconds east of UTC. For example, -19800 gives sign '-', then 19800 / 3600 = 5
  // and (19800 / 60) % 60 = 30, which prints as "-05:30".
  long off = t.tm_gmtoff;
  char sign = off < 0 ? '-' : '+';
  if (off < 0) off = -off;
  char buf[96];
  std::snprintf(buf, sizeof buf, "%s %04d-%02d-%02d %02d:%02d %c%02ld:%02ld", kWeekdays[t.tm_wday],
                t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, sign, off / 3600,
                (off / 60) % 60);
  return buf;
}

// A start error: recorded on the agent (when it exists) and announced.
void record_start_failure(AgentSupervisor& sup, std::string_view agent_id,
                          const std::string& sentence) {
  // Also clears busy, so a failed start never leaves the agent marked busy.
  try {
    patch_doc_merge(
        *sup.store, kAgents, agent_id,
        {{"lastError", sentence}, {"lastAttemptAt", local_now_text()}, {"busy", false}});
  } catch (const std::exception&) {
    // A missing agent document stays missing.
  }
  emit_changed(sup.events);
}

// Releases the agent's place between the running check and its entry.
class StartingGuard {
 public:
  // The check and the insert happen under one hold of runs_mutex, so when two callers start the
  // same agent only one gets past. The other throws from the constructor; no destructor runs for
  // it, and the winner's place is untouched.
  StartingGuard(AgentSupervisor& sup, std::string_view agent_id) : sup_(sup), id_(agent_id) {
    std::lock_guard<RankedMutex> guard(sup_.runs_mutex);
    if (sup_.running_runs.count(id_) != 0 || sup_.starting_runs.count(id_) != 0)
      throw UserError("that agent is already running");
    sup_.starting_runs.insert(id_);
  }
  // Without promote, for example when resolution or the spawn throws, leaving scope gives the
  // place back so the agent can be started again.
  ~StartingGuard() {
    std::lock_guard<RankedMutex> guard(sup_.runs_mutex);
    if (!promoted_) sup_.starting_runs.erase(id_);
  }
  // The run's entry takes the place over.
  void promote(std::shared_ptr<RunningRun> run) {
    std::lock_guard<RankedMutex> guard(sup_.runs_mutex);
    sup_.starting_runs.erase(id_);
    sup_.running_runs[id_] = std::move(run);
    promoted_ = true;
  }
  StartingGuard(const StartingGuard&) = delete;
  StartingGuard& operator=(const StartingGuard&) = delete;

 private:
  AgentSupervisor& sup_;
  std::string id_;
  bool promoted_ = false;
};

// Stops a process whose run could not be recorded, and drops its entry.
void abandon_started_run(AgentSupervisor& sup, std::string_view agent_id, RunningRun& run) {
  {
    std::lock_guard<RankedMutex> guard(sup.runs_mutex);
    sup.running_runs.erase(std::string(agent_id));
  }
  std::lock_guard<RankedMutex> guard(run.child_mutex);
  // Kills the group only if the child is still alive, closes its input, then waits up to ten
  // seconds for it to exit.
  if (!child_has_exited(*run.child)) run.child->kill_group(SIGKILL);
  run.child->close_stdin();
  run.child->wait_for(std::chrono::seconds(10));
}

// The thread is detached and owns its captured copies. When a thread cannot be created,
// std::system_error reaches the caller, and the callers below catch it.
void start_thread(std::function<void()> body) { std::thread(std::move(body)).detach(); }

}  // namespace

bool AgentSupervisor::is_agent_running(std::string_view agent_id) {
  std::lock_guard<RankedMutex> guard(runs_mutex);
  return running_runs.find(agent_id) != running_runs.end();
}

bool AgentSupervisor::is_run_end_unsaved(std::string_view run_id) {
  std::lock_guard<RankedMutex> guard(runs_mutex);
  return unsaved_run_ends.find(run_id) != unsaved_run_ends.end();
}

std::string new_id(std::string_view prefix) { return short_id(prefix, 10); }

// Each missing link throws a UserError that names the agent or account by its name or label. A
// company is looked up only for a non-empty co, and a company id with no document leaves company
// empty.
RunAccount resolve_run_account(AgentSupervisor& sup, std::string_view agent_id) {
  auto agent = get_doc(*sup.store, kAgents, agent_id);
  if (!agent) throw UserError("no agent " + std::string(agent_id));
  auto account_id = opt_text(*agent, "accountId");
  if (!account_id)
    throw UserError(opt_text(*agent, "name").value_or("This agent") +
                    " has no account yet — pick one in the agent builder");
  auto account = get_doc(*sup.store, kAiAccounts, *account_id);
  if (!account) throw UserError("the account for this agent was removed");
  if (opt_text(*account, "status") != "connected")
    throw UserError(opt_text(*account, "label").value_or("The account") +
                    " is not signed in — sign it in from Setup");
  std::optional<json> company;
  if (auto co = opt_text(*agent, "co"); co && !co->empty())
    company = get_doc(*sup.store, kCompanies, *co);
  return {std::move(*agent), std::move(*account), std::move(company)};
}

std::string start_run(const SupervisorPtr& supervisor, std::string_view agent_id,
                      std::string_view reason) {
  AgentSupervisor& sup = *supervisor;
  // Declared before the try, so "already running" propagates without record_start_failure and
  // leaves the live run's agent document alone.
  StartingGuard starting(sup, agent_id);  // "that agent is already running" changes nothing
  const std::string id(agent_id);
  try {
    RunAccount resolved = resolve_run_account(sup, agent_id);
    std::string run_id = new_id("run");
    std::string provider = opt_text(resolved.account, "provider").value_or("claude");
    json effective = effective_agent_config(resolved.agent);
    // For a task "Sort the inbox" and a reason "schedule", this gives the task, a blank line, then
    // "(Run " with the run id, ", started by: schedule. Today is ", the local time text and ".)".
    // With no task, the text starts with "Do your job.".
    std::string task_text = opt_text(effective, "task").value_or("Do your job.") + "\n\n(Run " +
                            run_id + ", started by: " + std::string(reason) + ". Today is " +
                            task_time_text() + ".)";
    // Codex accounts are refused before any process is spawned. The UserError handler below
    // records the refusal on the agent.
    if (provider == "codex")
      throw UserError(opt_text(resolved.account, "label").value_or("This account") +
                      " is a Codex account, and Codex cannot reach Zarn's tools without a person "
                      "approving each one. Move this agent to a Claude account.");
    ChildLaunch launch = claude_command(resolved.agent, resolved.account, resolved.company, run_id,
                                        sup.tool_context());

    // The run is shared by its running_runs entry, the stderr drain, the watchdog and the run
    // thread.
    auto run = std::make_shared<RunningRun>();
    try {
      run->child = ChildProcess::spawn(launch);
    } catch (const std::exception& e) {
      throw UserError("could not start the agent: " + spawn_reason(e.what(), launch.argv[0]));
    }
    // Seeded at spawn, so silence before the first line is measured from the start.
    run->last_output_ms.store(steady_ms());
    // Promoted only once a process exists; a failed spawn gives the place back through the guard's
    // destructor.
    starting.promote(run);

    // If the run row or the agent's busy flag cannot be written, the child is killed and its entry
    // dropped. The exception then reaches the catch-all, which records a generic start failure.
    try {
      put_doc_row(*sup.store, kRuns,
                  {{"id", run_id},
                   {"agentId", id},
                   {"agent", field_or_null(resolved.agent, "name")},
                   {"co", field_or_null(resolved.agent, "co")},
                   {"reason", std::string(reason)},
                   {"status", "running"},
                   {"startedAt", local_now_text()},
                   {"sort", now_ms()},
                   {"log", json::array()}});
      patch_doc_merge(*sup.store, kAgents, id,
                      {{"busy", true},
                       {"lastError", nullptr},
                       {"lastAttemptAt", local_now_text()},
                       {"retryAt", nullptr}});
    } catch (const std::exception&) {
      abandon_started_run(sup, id, *run);
      throw;
    }
    emit_changed(sup.events);

    // Moved into a shared_ptr so the run thread owns it; drive_claude_run reads permissions from
    // it for the whole run.
    auto agent = std::make_shared<json>(std::move(resolved.agent));
    try {
      start_thread([run] { drain_run_stderr(run); });
    } catch (const std::system_error&) {
      // Without its drain a chatty tool may stall; the watchdog still ends it.
      note_failure("drain a run's standard error");
    }
    try {
      start_thread([run, timings = sup.timings] { watch_run_limits(*run, timings); });
    } catch (const std::system_error&) {
      // Without its watchdog the run still ends with its output.
      note_failure("watch a run's limits");
    }
    // Captures the supervisor's shared pointer, so the supervisor outlives the run's drive and
    // finalise.
    auto run_body = [supervisor, run, agent, id, run_id, task_text] {
      RunOutcome outcome = drive_claude_run(*supervisor, *agent, *run, task_text, run_id);
      finalise_run(*supervisor, *run, id, run_id, std::move(outcome));
    };
    // If the run thread cannot start, a stop reason is set under stop_mutex and the run is
    // finalised on this thread with an empty outcome. The run id is still returned.
    try {
      start_thread(run_body);
    } catch (const std::system_error& e) {
      {
        std::lock_guard<RankedMutex> guard(run->stop_mutex);
        run->stop_reason = std::string("could not start the agent: ") + e.what();
      }
      finalise_run(sup, *run, id, run_id, RunOutcome{});
    }
    return run_id;
  } catch (const UserError& e) {
    record_start_failure(sup, agent_id, e.what());
    throw;
  } catch (...) {
    std::string sentence = user_sentence("start a run");
    record_start_failure(sup, agent_id, sentence);
    throw UserError(sentence);
  }
}

// Works under runs_mutex. stop_mutex is released before child_mutex is taken, so the two run locks
// are not held together here.
std::optional<std::string> stop_agent(AgentSupervisor& sup, std::string_view agent_id) {
  std::lock_guard<RankedMutex> guard(sup.runs_mutex);
  auto it = sup.running_runs.find(agent_id);
  if (it == sup.running_runs.end()) return std::nullopt;
  RunningRun& run = *it->second;
  {
    std::lock_guard<RankedMutex> stop_guard(run.stop_mutex);
    // An earlier stop reason stays, because the first writer wins.
    if (!run.stop_reason) run.stop_reason = kStoppedByYou;
  }
  std::lock_guard<RankedMutex> child_guard(run.child_mutex);
  run.child->kill_group(SIGKILL);
  return std::nullopt;
}

}  // namespace zarn
