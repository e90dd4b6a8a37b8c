#pragma once
// One pass of the scheduler: run requests, the repair of interrupted runs,
// daily slots, retries, stale calendar agents and next-run labels. Everything
// it needs from the agent runtime comes through SchedulerHooks, so a pass can
// be driven with any clock and any way of starting runs.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/host.h"
#include "scheduler/schedule_slots.h"
#include "store/connection.h"
#include "store/workspace_store.h"
#include "support/json.h"

namespace zarn {

inline constexpr std::int64_t kStaleSlotAgeMs = 1800 * 1000;
inline constexpr int kRetriesShown = 3;

struct SchedulerHooks {
  std::function<bool(const std::string& agent_id)> is_running;
  // Starts a run; answers the error sentence when it did not start.
  std::function<std::optional<std::string>(const std::string& agent_id, const std::string& reason)>
      start;
  // The agent's effective schedule object.
  std::function<json(const json& agent)> schedule_of;
  // Closes interrupted runs of at least that age; answers how many.
  std::function<int(std::int64_t min_age_seconds)> repair;
  std::int64_t repair_age_seconds = 60;
};

// The agents as the last pass read them, by stored text, each with its
// effective schedule: an agent whose record did not change since is neither
// parsed nor configured again, and while no writer touched the collection its
// rows are not read at all.
class KnownAgents {
 public:
  struct Agent {
    json doc;
    std::string id;
    json schedule;
    std::vector<TimeOfDay> slots;
  };
  // The agents with a text id, in store order; none when the listing cannot be read.
  std::vector<std::shared_ptr<const Agent>> read(WorkspaceStore& store,
                                                 const SchedulerHooks& hooks);

 private:
  std::unordered_map<std::string, std::shared_ptr<const Agent>> by_text_;
  std::optional<CollectionMark> mark_;  // of the rows `last_` was read from
  std::vector<std::shared_ptr<const Agent>> last_;
};

// The ids of the agents a service request starts, in list order; never the
// agent that wrote the request (its `requester`).
std::vector<std::string> agents_for_service(const std::vector<json>& agents, const json& request);

// One pass at the given instant. Answers whether it changed anything, and
// then has sent one change event. `known` carries the agents from pass to pass.
bool scheduler_pass(WorkspaceStore& store, EventSink& events, const SchedulerHooks& hooks,
                    std::int64_t now_ms, KnownAgents& known);
// The same with nothing known beforehand.
bool scheduler_pass(WorkspaceStore& store, EventSink& events, const SchedulerHooks& hooks,
                    std::int64_t now_ms);

}  // namespace zarn
