// One pass of the scheduler: run requests, repairs, daily slots, retries and next-run labels.
#include "scheduler/scheduler_pass.h"

#include <algorithm>
#include <map>

#include "store/change_counts.h"
#include "store/collections.h"
#include "store/records.h"
#include "support/failure_note.h"
#include "support/text.h"
#include "support/time_text.h"

namespace zarn {

namespace {

constexpr std::string_view kAlreadyRunning = "that agent is already running";

std::vector<json> list_or_empty(WorkspaceStore& store, std::string_view collection) {
  try {
    return list_docs(store, collection);
  } catch (...) {
    note_failure("list the " + std::string(collection));
    return {};
  }
}

bool is_paused(const json& agent) { return opt_text(agent, "status") == agent_status::paused; }

std::optional<std::int64_t> time_field(const json& agent, std::string_view key) {
  if (!agent.is_object()) return std::nullopt;
  auto it = agent.find(key);
  return it == agent.end() ? std::nullopt : parse_local_time(*it);
}

// When the agent last ran or tried to: the later of its run and attempt
// times, else its creation.
std::optional<std::int64_t> last_served(const json& agent) {
  auto ran = time_field(agent, "lastRunAt");
  auto tried = time_field(agent, "lastAttemptAt");
  if (ran && tried) return std::max(*ran, *tried);
  if (ran) return ran;
  if (tried) return tried;
  return time_field(agent, "createdAt");
}

std::string retry_reason(const json& agent) {
  std::int64_t retries = 0;
  if (agent.contains("retries"))
    if (auto n = whole_i64(agent["retries"]); n && *n >= 0) retries = *n;
  return "the last check failed; trying again (" + std::to_string(retries) + " of " +
         std::to_string(kRetriesShown) + ")";
}

bool handle_requests(WorkspaceStore& store, const SchedulerHooks& hooks) {
  std::vector<DocRow> requests;
  try {
    requests = list_doc_rows(store, kRequests);
  } catch (...) {
    note_failure("list the run requests");
    return false;
  }
  if (requests.empty()) return false;
  std::vector<json> agents = list_or_empty(store, kAgents);
  for (const auto& row : requests) {
    const json& request = row.doc;
    std::vector<std::string> targets;
    if (auto agent_id = opt_text(request, "agentId")) {
      targets.push_back(*agent_id);
    } else if (opt_text(request, "service")) {
      targets = agents_for_service(agents, request);
    }
    std::string reason = request_reason(request, agents);
    for (const auto& target : targets)
      if (!hooks.is_running(target)) hooks.start(target, reason);
    try {
      // By the row's key: a row written without a text `id` is consumed too.
      delete_doc_row(store, kRequests, row.id);
    } catch (...) {
      note_failure("remove a run request that was handled");
    }
  }
  return true;
}

// The due and next slot instants of one pass: the same for every agent with
// the same slots, so each list of slots is placed on the calendar once.
class PassSlots {
 public:
  explicit PassSlots(std::int64_t now_ms) : now_ms_(now_ms) {}
  struct Placed {
    std::optional<std::int64_t> due, next;
  };
  const Placed& of(const std::vector<TimeOfDay>& slots) {
    std::vector<int> key;
    key.reserve(slots.size());
    for (const auto& slot : slots) key.push_back(slot.hour * 60 + slot.minute);
    auto it = placed_.find(key);
    if (it == placed_.end())
      it = placed_
               .emplace(std::move(key),
                        Placed{latest_due_slot(now_ms_, slots), next_slot_after(now_ms_, slots)})
               .first;
    return it->second;
  }

 private:
  std::int64_t now_ms_;
  std::map<std::vector<int>, Placed> placed_;
};

std::string label_for(const json& agent, const json& schedule, std::optional<std::int64_t> next,
                      std::int64_t now_ms) {
  if (is_paused(agent)) return "Paused";
  if (next) return slot_label(*next, now_ms);
  return is_exact_true(schedule, "On change") ? "On change" : "Not scheduled";
}

// Slot start, retry, stale mark and label for one agent; answers the patch.
json plan_agent(const KnownAgents::Agent& known, const SchedulerHooks& hooks, PassSlots& slots,
                std::int64_t now_ms) {
  const json& agent = known.doc;
  const std::string& id = known.id;
  json patch = json::object();
  const bool paused = is_paused(agent);
  const bool has_account = opt_text(agent, "accountId").has_value();
  const auto& placed = slots.of(known.slots);
  const auto& due = placed.due;

  // A clock that went back leaves these times ahead of now, and no slot would
  // count as due before the clock caught up with them, whatever the label
  // promised: they count as now, so the next slot runs as the label says.
  // (Ahead of the clock itself too: a pass may be handed an earlier now.)
  const std::int64_t ahead_of = std::max(now_ms, now_ms_int());
  bool ahead = false;
  for (const char* key : {"lastRunAt", "lastAttemptAt", "createdAt"}) {
    if (auto at = time_field(agent, key); at && *at > ahead_of) {
      patch[key] =
          local_time_text(timespec{static_cast<time_t>(now_ms / 1000), (now_ms % 1000) * 1000000});
      ahead = true;
    }
  }

  bool started_by_slot = false;
  if (!paused && has_account && due && !ahead) {
    auto last = last_served(agent);
    if (last && *due > *last && !hooks.is_running(id)) {
      hooks.start(id, "the schedule");
      started_by_slot = true;
    }
  }
  if (!started_by_slot && !paused && has_account && !is_exact_true(agent, "busy")) {
    auto retry_at = time_field(agent, "retryAt");
    if (retry_at && *retry_at <= now_ms && !hooks.is_running(id)) {
      auto error = hooks.start(id, retry_reason(agent));
      // A retry that cannot start would otherwise fire again on every pass.
      if (error && *error != kAlreadyRunning) patch["retryAt"] = nullptr;
    }
  }

  if (opt_text(agent, "service") == "Calendar" && !paused && due &&
      now_ms - *due >= kStaleSlotAgeMs && !is_exact_true(agent, "busy") &&
      opt_text(agent, "status") != agent_status::stale) {
    auto reference = time_field(agent, "lastSuccessAt");
    if (!reference) reference = time_field(agent, "createdAt");
    if (reference && *reference < *due) patch["status"] = agent_status::stale;
  }

  std::string label = label_for(agent, known.schedule, placed.next, now_ms);
  if (opt_text(agent, "next") != label) patch["next"] = label;
  return patch;
}

}  // namespace

std::vector<std::string> agents_for_service(const std::vector<json>& agents, const json& request) {
  std::vector<std::string> ids;
  auto service = opt_text(request, "service");
  if (!service) return ids;
  auto co = opt_text(request, "co");
  // An agent's request never starts that agent again.
  auto requester = opt_text(request, "requester");
  for (const auto& agent : agents) {
    auto agent_service = opt_text(agent, "service");
    if (!agent_service || !ascii_iequal(*agent_service, *service)) continue;
    if (is_paused(agent)) continue;
    if (co && opt_text(agent, "co") != *co) continue;
    if (auto id = opt_text(agent, "id"); id && id != requester) ids.push_back(*id);
  }
  return ids;
}

std::vector<std::shared_ptr<const KnownAgents::Agent>> KnownAgents::read(
    WorkspaceStore& store, const SchedulerHooks& hooks) {
  // The texts are copied under the store's mutex; parsing and configuring happen after it.
  std::vector<std::string> texts;
  std::optional<CollectionMark> mark;
  bool unchanged = false;
  try {
    store.locked([&](Connection& c) {
      // The mark before the rows: a write in between only makes the next pass read again.
      mark = collection_mark(c, kAgents);
      if (mark == mark_) {
        unchanged = true;
        return;
      }
      rows::each_doc_text(c, kAgents, [&](std::string_view text) { texts.emplace_back(text); });
    });
  } catch (...) {
    note_failure("read the agents for the schedule");
    mark_.reset();
    return {};
  }
  if (unchanged) return last_;
  mark_.reset();
  std::unordered_map<std::string, std::shared_ptr<const Agent>> seen;
  std::vector<std::shared_ptr<const Agent>> agents;
  try {
    for (auto& text : texts) {
      std::shared_ptr<const Agent> agent;
      if (auto it = by_text_.find(text); it != by_text_.end()) {
        agent = it->second;
      } else {
        json doc = parse_json(text);
        auto id = opt_text(doc, "id");
        if (!id) continue;  // skipped, and read again next time
        json schedule = hooks.schedule_of(doc);
        auto slots = schedule_slots(schedule);
        agent = std::make_shared<const Agent>(
            Agent{std::move(doc), *id, std::move(schedule), std::move(slots)});
      }
      agents.push_back(agent);
      seen.emplace(std::move(text), std::move(agent));
    }
  } catch (...) {
    // One record that does not parse fails the listing, as list_docs does.
    note_failure("read the agents for the schedule");
    return {};
  }
  by_text_ = std::move(seen);
  mark_ = mark;
  last_ = agents;
  return agents;
}

bool scheduler_pass(WorkspaceStore& store, EventSink& events, const SchedulerHooks& hooks,
                    std::int64_t now_ms, KnownAgents& known) {
  bool changed = handle_requests(store, hooks);
  if (hooks.repair(hooks.repair_age_seconds) > 0) changed = true;
  PassSlots slots(now_ms);
  for (const auto& agent : known.read(store, hooks)) {
    json patch = plan_agent(*agent, hooks, slots, now_ms);
    if (patch.empty()) continue;
    try {
      patch_doc_merge(store, kAgents, agent->id, patch);
    } catch (...) {
      note_failure("save an agent's schedule state");
    }
    changed = true;
  }
  if (changed) emit_changed(events);
  return changed;
}

bool scheduler_pass(WorkspaceStore& store, EventSink& events, const SchedulerHooks& hooks,
                    std::int64_t now_ms) {
  KnownAgents known;
  return scheduler_pass(store, events, hooks, now_ms, known);
}

}  // namespace zarn
