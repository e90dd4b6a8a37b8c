// The built-in agent definitions and an agent's effective configuration.
#include "agents/agent_bases.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace zarn {

extern const char kBaseAgentsJson[];
extern const std::size_t kBaseAgentsJsonSize;

namespace {

// Parsed once: the text is fixed at build time, and the copy is never changed.
const json& base_set() {
  // The parse happens on the first call. A compiled-in text that fails to parse aborts the
  // process, since no agent could be configured without it.
  static const json* parsed = [] {
    try {
      return new json(json::parse(std::string_view(kBaseAgentsJson, kBaseAgentsJsonSize)));
    } catch (const json::exception&) {
      std::fputs("base-agents.json is valid JSON\n", stderr);
      std::abort();
    }
  }();
  return *parsed;
}

// A shared null returned by reference for missing keys, so callers never hold a reference to a
// temporary.
const json kNull;

const json& member_or_null(const json& object, std::string_view key) {
  if (!object.is_object()) return kNull;
  auto it = object.find(key);
  return it == object.end() ? kNull : *it;
}

// A base's own skills_off array replaces the defaults entirely, even when empty, and non-string
// items in it are ignored. Without that array, kDefaultSkillsOff applies.
std::vector<std::string> skills_off_list(const json& base) {
  std::vector<std::string> off;
  if (const json* list = opt_array(base, "skills_off")) {
    for (const auto& item : *list)
      if (item.is_string()) off.push_back(item.get<std::string>());
    return off;
  }
  for (auto title : kDefaultSkillsOff) off.emplace_back(title);
  return off;
}

}  // namespace

json load_agent_bases() { return base_set(); }

std::optional<json> find_agent_base(std::string_view id) {
  const json* bases = opt_array(base_set(), "bases");
  if (bases == nullptr) return std::nullopt;
  for (const auto& base : *bases)
    if (opt_text(base, "id") == id) return base;
  return std::nullopt;
}

// Example: {"a":1,"b":2} with {"b":3} gives {"a":1,"b":3}; null with {"x":1} gives {"x":1};
// {"a":1} with 5 keeps {"a":1}. Nested objects are replaced, not merged.
json merge_json(const json& first, const json& second) {
  if (first.is_object() && second.is_object()) {
    json merged = first;
    for (auto it = second.begin(); it != second.end(); ++it) merged[it.key()] = it.value();
    return merged;
  }
  if (second.is_object()) return second;
  return first;
}

json effective_agent_config(const json& agent) {
  std::optional<json> found;
  // An unknown or missing base id falls back to "blank", and a missing "blank" falls back to an
  // empty object, so the result still has all its keys.
  if (auto base_id = opt_text(agent, "base")) found = find_agent_base(*base_id);
  if (!found) found = find_agent_base("blank");
  const json base = found ? std::move(*found) : json::object();
  const json& config = member_or_null(agent, "config");

  // Every title in the base's skills starts on unless it is in the off list, then config.skills
  // overrides them one key at a time. Example: base titles "Plan" and "Draft a reply" with no
  // skills_off give {"Plan":true,"Draft a reply":false}, and config {"Draft a reply":true} turns
  // both on.
  json skills = json::object();
  if (const json* titles = opt_object(base, "skills")) {
    auto off = skills_off_list(base);
    for (auto it = titles->begin(); it != titles->end(); ++it) {
      bool is_off = false;
      for (const auto& t : off) is_off = is_off || t == it.key();
      skills[it.key()] = !is_off;
    }
  }

  // Provider precedence: the agent's own, then the base's, then "claude".
  json provider = "claude";
  if (auto p = opt_text(agent, "provider")) {
    provider = *p;
  } else if (auto bp = opt_text(base, "provider")) {
    provider = *bp;
  }

  json model = member_or_null(base, "model");
  // An empty config model keeps the base's model.
  if (auto m = opt_text(config, "model"); m && !m->empty()) model = *m;

  // config.mcps replaces the base list wholesale when it is an array. allowTools comes only from
  // config and defaults to an empty array.
  const json* config_mcps = opt_array(config, "mcps");
  const json* allow_tools = opt_array(config, "allowTools");
  auto improvements = opt_text(config, "improvements");

  return json{
      {"baseId", member_or_null(base, "id")},
      {"baseVersion", member_or_null(base, "version")},
      {"service", member_or_null(base, "service")},
      {"provider", provider},
      {"instructions", member_or_null(base, "instructions")},
      {"improvements", improvements ? *improvements : std::string()},
      {"skills", merge_json(skills, member_or_null(config, "skills"))},
      {"mcps", config_mcps ? *config_mcps : member_or_null(base, "mcps")},
      {"schedule",
       merge_json(member_or_null(base, "schedule"), member_or_null(config, "schedule"))},
      {"perms", merge_json(member_or_null(base, "perms"), member_or_null(config, "perms"))},
      {"tools", member_or_null(base, "tools")},
      {"task", member_or_null(base, "task")},
      {"model", model},
      {"allowTools", allow_tools ? *allow_tools : json::array()},
  };
}

}  // namespace zarn
