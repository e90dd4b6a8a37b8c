#pragma once
// Whether an agent may use a tool, decided from its effective configuration
// alone when the agent tool asks.
#include <optional>
#include <string>
#include <string_view>

#include "support/json.h"

namespace zarn {

struct ToolDecision {
  enum Kind { Allow, Deny, Ask } kind = Allow;
  std::string message;  // why, for Deny and Ask
};

ToolDecision decide_tool_permission(const json& agent, std::string_view tool_name);
// Any text element of the list, compiled afresh, found anywhere in the name.
bool tool_matches_patterns(const json& patterns, std::string_view tool_name);
// "Google Calendar" for mcp__claude_ai_Google_Calendar__list_events.
std::optional<std::string> connector_service_name(std::string_view tool_name);

}  // namespace zarn
