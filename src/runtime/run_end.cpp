// How runs end: the watchdog's limits, retry and sign-in bookkeeping, the trimming of old runs.
#include "runtime/run_end.h"

#include <signal.h>

#include <cmath>
#include <ctime>
#include <thread>

#include "runtime/lasting_writes.h"
#include "runtime/quenby_reply.h"
#include "runtime/run_process.h"
#include "runtime/run_steps.h"
#include "store/records.h"
#include "support/failure_note.h"
#include "support/text.h"
#include "support/time_text.h"

namespace zarn {

namespace {

// is_auth_error matches these markers as substrings of the lower-cased error, so they must stay
// lowercase.
constexpr std::string_view kAuthErrorMarkers[] = {"not logged in", "please run /login",
                                                  "invalid api key", "authentication_error",
                                                  "oauth token has expired"};

// A bound on the wait for a killed process; SIGKILL ends it long before.
constexpr std::chrono::seconds kKilledWait{10};

// Local wall-clock "HH:MM", e.g. 9:05 gives "09:05"; five characters and the NUL fit in eight
// bytes.
std::string local_hours_minutes() {
  time_t now = time(nullptr);
  tm parts{};
  localtime_r(&now, &parts);
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d:%02d", parts.tm_hour, parts.tm_min);
  return buf;
}

// The real-time clock now plus the given minutes, formatted by local_time_text; used for an
// agent's retryAt.
std::string local_text_in_minutes(int minutes) {
  timespec when{};
  clock_gettime(CLOCK_REALTIME, &when);
  when.tv_sec += static_cast<time_t>(minutes) * 60;
  return local_time_text(when);
}

void patch_ignoring_failure(WorkspaceStore& store, std::string_view collection, std::string_view id,
                            const json& patch) {
  try {
    patch_doc_merge(store, collection, id, patch);
  } catch (const std::exception&) {
    // The end of the run goes on; the change event still goes out.
    note_failure("save the end of a run");
  }
}

// A missing record and a failed read both give nullopt, so callers cannot tell them apart.
std::optional<json> read_ignoring_failure(WorkspaceStore& store, std::string_view collection,
                                          std::string_view id) {
  try {
    return get_doc(store, collection, id);
  } catch (const std::exception&) {
    note_failure("read a record at the end of a run");
    return std::nullopt;
  }
}

// Polls for exit exit_wait_checks times, exit_wait_step apart, then kills the group if it is still
// alive. Under child_mutex it closes stdin and reaps the process for at most kKilledWait.
void wait_for_exit(RunningRun& run, const RuntimeTimings& timings) {
  for (int i = 0; i < timings.exit_wait_checks; ++i) {
    if (run_child_exited(run)) break;
    std::this_thread::sleep_for(timings.exit_wait_step);
  }
  std::lock_guard<RankedMutex> guard(run.child_mutex);
  if (!child_has_exited(*run.child)) run.child->kill_group(SIGKILL);
  run.child->close_stdin();
  run.child->wait_for(kKilledWait);
}

// Reads retries from the stored agent; a negative, absent or non-integer value counts as 0. With
// retries above 2 or an auth error, retryAt is cleared and retries left alone. Otherwise a stored
// 1 becomes 2, with retryAt in kRetryDelaysMinutes[1] minutes. The index is never above 2 here.
void update_agent_after_failure(AgentSupervisor& sup, std::string_view agent_id, json patch,
                                const std::string& error) {
  patch["lastError"] = bounded_step_text(error);
  std::int64_t retries = 0;
  if (auto agent = read_ignoring_failure(*sup.store, kAgents, agent_id))
    if (auto n = whole_i64(agent->value("retries", json()))) retries = *n >= 0 ? *n : 0;
  bool auth = is_auth_error(error);
  if (retries > 2 || auth) {
    patch["retryAt"] = nullptr;
  } else {
    patch["retries"] = retries + 1;
    patch["retryAt"] = local_text_in_minutes(kRetryDelaysMinutes[retries]);
  }
  if (auth) {
    // The agent is read again for its accountId; if that read fails, the account is not marked
    // pending.
    auto agent = read_ignoring_failure(*sup.store, kAgents, agent_id);
    if (auto account_id = agent ? opt_text(*agent, "accountId") : std::nullopt)
      patch_ignoring_failure(*sup.store, kAiAccounts, *account_id,
                             {{"status", "pending"}, {"checkedAt", local_now_text()}});
  }
  merge_until_taken(sup, kAgents, agent_id, patch, "save the end of a run");
}

}  // namespace

std::string time_limit_reason() {
  return "Stopped after " + std::to_string(15) + " minutes, the most a run may take";
}

std::string silence_reason() {
  return "Stopped: no progress for " + std::to_string(6) + " minutes";
}

bool is_auth_error(std::string_view error) {
  std::string lower = ascii_lower(std::string(error));
  for (auto marker : kAuthErrorMarkers)
    if (lower.find(marker) != std::string::npos) return true;
  return false;
}

// Wakes every watchdog_interval, or as soon as finalise_run sets ended. It returns once the run
// has ended or the child has exited. Otherwise the time limit (measured from the watcher's own
// start) is checked before silence, and the first one exceeded kills the process group.
void watch_run_limits(RunningRun& run, const RuntimeTimings& timings) {
  const auto started = std::chrono::steady_clock::now();
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(run.ended_mutex);
      if (run.ended_signal.wait_for(lock, timings.watchdog_interval, [&] { return run.ended; }))
        return;
    }
    // Holding child_mutex keeps the exit check and the kill from interleaving with wait_for_exit's
    // kill and reap, which take the same mutex.
    std::lock_guard<RankedMutex> child_guard(run.child_mutex);
    if (child_has_exited(*run.child)) return;
    std::string reason;
    if (std::chrono::steady_clock::now() - started > timings.time_limit) {
      reason = time_limit_reason();
    } else if (steady_ms() - run.last_output_ms.load() > timings.silence_limit_ms) {
      reason = silence_reason();
    } else {
      continue;
    }
    {
      std::lock_guard<RankedMutex> stop_guard(run.stop_mutex);
      // An earlier reason, such as one set by a stop already asked for, is kept.
      if (!run.stop_reason) run.stop_reason = reason;
    }
    run.child->kill_group(SIGKILL);
    return;
  }
}

// Deletes the first runs.size() - kRunRetention records in list_docs order. With a retention of
// 100 and 103 records, the first 3 go. A record without an id is skipped but still counts toward
// the excess.
void trim_old_runs(WorkspaceStore& store) {
  try {
    auto runs = list_docs(store, kRuns);
    if (runs.size() <= kRunRetention) return;
    size_t excess = runs.size() - kRunRetention;
    for (size_t i = 0; i < excess; ++i)
      if (auto id = opt_text(runs[i], "id")) delete_doc_row(store, kRuns, *id);
  } catch (const std::exception&) {
    // The next run end tries again.
    note_failure("trim the old runs");
  }
}

void finalise_run(AgentSupervisor& sup, RunningRun& run, std::string_view agent_id,
                  std::string_view run_id, RunOutcome outcome) {
  // The stop reason is read once the process is gone, so a stop that comes
  // while the run is still live, even after its result, always counts.
  wait_for_exit(run, sup.timings);
  std::optional<std::string> error;
  {
    std::lock_guard<RankedMutex> guard(run.stop_mutex);
    // A stop reason outranks the outcome's own error, so a killed run is an error even if it
    // produced a result.
    error = run.stop_reason ? run.stop_reason : outcome.error;
  }
  {
    // Until its end is written, the run is no interrupted one to the repair.
    std::lock_guard<RankedMutex> guard(sup.runs_mutex);
    // The run moves from the live map to the unsaved set under one lock, so at no moment is it
    // absent from both.
    sup.unsaved_run_ends.insert(std::string(run_id));
    sup.running_runs.erase(std::string(agent_id));
  }
  {
    // Setting ended and notifying wakes watch_run_limits at once instead of after its interval.
    std::lock_guard<std::mutex> guard(run.ended_mutex);
    run.ended = true;
  }
  run.ended_signal.notify_all();
  auto saved = [&] {
    std::lock_guard<RankedMutex> guard(sup.runs_mutex);
    sup.unsaved_run_ends.erase(std::string(run_id));
  };
  // While closing, nothing is written, but the run is still taken out of the unsaved set.
  if (sup.closing.load()) return saved();

  json cost = nullptr;
  // NaN and infinite costs are stored as null, since JSON holds neither.
  if (outcome.cost && std::isfinite(*outcome.cost)) cost = *outcome.cost;
  // A full disk must not turn the run into one the app lost: its end is
  // written once the store takes it.
  merge_until_taken(sup, kRuns, run_id,
                    {{"status", error ? "error" : "ok"},
                     {"endedAt", local_now_text()},
                     {"summary", bounded_step_text(error ? *error : outcome.text)},
                     {"cost", cost},
                     {"model", outcome.model ? json(*outcome.model) : json(nullptr)},
                     {"log", last_run_steps(outcome.steps)}},
                    "save the end of a run");
  // Reached only after merge_until_taken has written the run's end.
  saved();

  std::string now = local_now_text();
  json patch = {{"busy", false}, {"lastRunAt", now}, {"last", local_hours_minutes()}};
  if (!error) {
    patch.update({{"status", "running"},
                  {"lastError", nullptr},
                  {"lastSuccessAt", now},
                  {"retries", 0},
                  {"retryAt", nullptr}});
    merge_until_taken(sup, kAgents, agent_id, patch, "save the end of a run");
    // A successful run of the "quenby" agent posts its non-empty text into the chat, with no
    // steps.
    if (agent_id == "quenby" && !outcome.text.empty())
      post_quenby_reply(sup, outcome.text, json::array());
  } else {
    update_agent_after_failure(sup, agent_id, patch, *error);
  }
  // Old runs are trimmed after every run end, and one change event follows the agent's update.
  trim_old_runs(*sup.store);
  emit_changed(sup.events);
}

}  // namespace zarn
