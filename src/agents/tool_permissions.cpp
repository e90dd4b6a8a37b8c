// Whether an agent may use a tool, decided from its effective configuration alone.
#include "agents/tool_permissions.h"

#include <regex>

#include "agents/agent_bases.h"
#include "support/text.h"

namespace zarn {

namespace {

constexpr std::string_view kConnectorPrefix = "mcp__claude_ai_";
constexpr std::string_view kReadOnlyVerbs[] = {"list",  "get",   "search", "read",
                                               "fetch", "query", "find"};

// A missing tools object or key yields a reference to a static null, which tool_matches_patterns
// treats as no patterns; the static keeps the returned reference valid after the call.
const json& list_in(const json& tools, std::string_view key) {
  static const json none;
  if (!tools.is_object()) return none;
  auto it = tools.find(key);
  return it == tools.end() ? none : *it;
}

// Any permission whose key contains "busy" in any letter case and whose value is exactly "Never"
// switches the writes off.
bool busy_writes_switched_off(const json& perms) {
  if (!perms.is_object()) return false;
  for (auto it = perms.begin(); it != perms.end(); ++it)
    if (ascii_lower(it.key()).find("busy") != std::string::npos && it.value() == "Never")
      return true;
  return false;
}

}  // namespace

bool tool_matches_patterns(const json& patterns, std::string_view tool_name) {
  if (!patterns.is_array()) return false;
  for (const auto& pattern : patterns) {
    if (!pattern.is_string()) continue;
    try {
      // Each pattern is compiled afresh on every call. regex_search matches anywhere in the name,
      // so a pattern must use ^ and $ to pin the whole name.
      std::regex re(pattern.get<std::string>(), std::regex::ECMAScript);
      if (std::regex_search(tool_name.begin(), tool_name.end(), re)) return true;
    } catch (const std::regex_error&) {
      // A pattern that does not compile matches nothing.
    }
  }
  return false;
}

std::optional<std::string> connector_service_name(std::string_view tool_name) {
  if (tool_name.substr(0, kConnectorPrefix.size()) != kConnectorPrefix) return std::nullopt;
  std::string service(tool_name.substr(kConnectorPrefix.size()));
  service = service.substr(0, service.find("__"));
  for (auto& c : service)
    if (c == '_') c = ' ';
  return service;
}

ToolDecision decide_tool_permission(const json& agent, std::string_view tool_name) {
  const json effective = effective_agent_config(agent);
  const json& tools = effective["tools"];
  const std::string name(tool_name);

  // The checks run in a fixed order and the first that applies wins. Deny patterns beat
  // everything. A connector outside the agent's servers is refused even when an allow pattern
  // matches. Then come allow patterns and allowTools, then write patterns.
  if (tool_matches_patterns(list_in(tools, "deny"), tool_name))
    return {ToolDecision::Deny, name + " is never allowed for this agent"};

  auto service = connector_service_name(tool_name);
  if (service && !json_array_has_string(effective["mcps"], *service))
    return {ToolDecision::Deny,
            *service + " is not one of this agent's servers — add it in the agent builder"};

  if (tool_matches_patterns(list_in(tools, "allow"), tool_name)) return {ToolDecision::Allow, ""};
  if (json_array_has_string(effective["allowTools"], tool_name)) return {ToolDecision::Allow, ""};

  if (tool_matches_patterns(list_in(tools, "write"), tool_name)) {
    if (busy_writes_switched_off(effective["perms"]))
      return {ToolDecision::Deny, "writing Busy blocks is switched off for this agent"};
    return {ToolDecision::Allow, ""};
  }

  // Only connector tools reach the verb check below; any other tool not allowed above is denied.
  if (!service) return {ToolDecision::Deny, name + " is outside what Zarn agents may use"};

  // The verb is whatever follows the last "__". In mcp__claude_ai_Google_Calendar__list_events it
  // is "list_events", which starts with "list" and is allowed; "create_event" falls through to
  // Ask.
  size_t cut = tool_name.rfind("__");
  std::string_view verb = cut == std::string_view::npos ? tool_name : tool_name.substr(cut + 2);
  for (auto prefix : kReadOnlyVerbs)
    if (verb.substr(0, prefix.size()) == prefix) return {ToolDecision::Allow, ""};

  std::string who = opt_text(agent, "name").value_or("An agent");
  return {ToolDecision::Ask, who + " wants to use " + name};
}

}  // namespace zarn
