// Closes run documents left "running" by a run that no longer lives.
#include "agents/run_repair.h"

#include <string.h>

#include "store/change_counts.h"
#include "store/records.h"
#include "support/failure_note.h"
#include "support/user_error.h"
#include "support/time_text.h"

namespace zarn {

namespace {

bool is_running(const json& run) { return opt_text(run, "status") == run_status::running; }

bool old_enough(const json& run, std::int64_t now_ms, std::int64_t min_age_seconds) {
  auto started = opt_text(run, "startedAt");
  if (!started) return true;
  auto started_ms = parse_time_text_ms(*started);
  if (!started_ms) return true;
  // Whole seconds, rounded toward zero.
  return (now_ms - *started_ms) / 1000 >= min_age_seconds;
}

// A stored text whose status can read "running" holds that word as it is, or one of
// its letters written as a \u escape. Runs that ended (nearly all of them) hold
// neither outside their logs, so most are never parsed.
bool may_be_running(std::string_view text) {
  auto holds = [&](std::string_view word) {
    return memmem(text.data(), text.size(), word.data(), word.size()) != nullptr;
  };
  return holds("running") || holds("\\u");
}

// The runs that can need repair, parsed; a text that does not parse is left for
// the reader that shows it.
std::vector<json> runs_that_may_be_running(WorkspaceStore& store, RunsSeen* seen) {
  std::vector<json> runs;
  try {
    store.locked([&](Connection& c) {
      // The mark before the rows: a write in between only makes the next check read again.
      CollectionMark mark = collection_mark(c, kRuns);
      if (seen != nullptr && seen->mark == mark && !seen->any_running) return;
      if (seen != nullptr) seen->mark.reset();
      rows::each_doc_text(c, kRuns, [&](std::string_view text) {
        if (!may_be_running(text)) return;
        try {
          runs.push_back(parse_json(text));
        } catch (const UserError&) {
          // a run that does not parse is left for the reader that shows it
        }
      });
      if (seen != nullptr) *seen = RunsSeen{mark, !runs.empty()};
    });
  } catch (...) {
    note_failure("look for interrupted runs");
  }
  return runs;
}

}  // namespace

int reconcile_interrupted_runs(AgentSupervisor& supervisor, std::int64_t min_age_seconds,
                               RunsSeen* seen) {
  WorkspaceStore& store = *supervisor.store;
  std::vector<json> runs = runs_that_may_be_running(store, seen);
  std::int64_t now = now_ms_int();
  std::string now_text = local_now_text();
  int repaired = 0;
  for (const auto& run : runs) {
    if (!is_running(run)) continue;
    std::string agent_id = opt_text(run, "agentId").value_or("");
    if (supervisor.is_agent_running(agent_id)) continue;
    if (!old_enough(run, now, min_age_seconds)) continue;
    auto run_id = opt_text(run, "id");
    if (!run_id || supervisor.is_run_end_unsaved(*run_id)) continue;
    bool closed = true;
    try {
      // Only a run that is still "running" when written: one that ended
      // since the listing keeps its own result.
      closed =
          update_doc(store, kRuns, *run_id, [&](std::optional<json> stored) -> std::optional<json> {
            if (!stored || !stored->is_object() || !is_running(*stored)) return std::nullopt;
            (*stored)["status"] = run_status::error;
            (*stored)["endedAt"] = now_text;
            (*stored)["summary"] = kInterruptedRunSummary;
            return stored;
          }).has_value();
    } catch (...) {
      // A failed write is tried again at the next repair; the agent is freed anyway.
      note_failure("close an interrupted run");
    }
    if (!closed) continue;
    try {
      patch_doc_merge(store, kAgents, agent_id,
                      {{"busy", false}, {"lastError", kInterruptedAgentError}});
    } catch (...) {
      note_failure("free the agent of an interrupted run");
    }
    ++repaired;
  }
  return repaired;
}

}  // namespace zarn
