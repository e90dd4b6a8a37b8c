#pragma once
// The run loop: hands the tool its task, reads its messages to the end of the
// turn, answers its permission requests and records what it does.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/agent_supervisor.h"
#include "runtime/run_steps.h"
#include "support/json.h"

namespace zarn {

struct RunOutcome {
  std::optional<std::string> error;
  std::string text;  // the final text
  std::optional<double> cost;
  std::optional<std::string> model;
  std::vector<json> steps;  // oldest first; the last kRunLogLimit only
};

// The last kRunLogLimit steps as a JSON array.
json last_run_steps(const std::vector<json>& steps);

// `agent` is the agent document read at the start; every permission request
// of the run is decided on it.
RunOutcome drive_claude_run(AgentSupervisor& supervisor, const json& agent, RunningRun& run,
                            std::string_view task_text, std::string_view run_id);

}  // namespace zarn
