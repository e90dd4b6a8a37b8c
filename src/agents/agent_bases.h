#pragma once
// The ten built-in agent definitions (base-agents.json, compiled in) and the
// effective configuration of an agent: its base merged with its `config`.
#include <optional>
#include <string_view>

#include "support/json.h"

namespace zarn {

// Skills that are off unless the agent's config switches them on, for bases
// without their own `skills_off`.
inline constexpr std::string_view kDefaultSkillsOff[] = {"Draft decline notes", "Draft a reply"};

// The whole document: {"version": 1, "bases": [...]}.
json load_agent_bases();
// A copy of the first base whose `id` equals the given id.
std::optional<json> find_agent_base(std::string_view id);
// One-level merge: the second's keys over the first when both are objects.
json merge_json(const json& first, const json& second);
// The fourteen keys every part of the runtime reads an agent through. Never fails.
json effective_agent_config(const json& agent);

}  // namespace zarn
