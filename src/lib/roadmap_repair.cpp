// Repairs of roadmap task ids: missing or repeated ids get the next free one.
#include "lib/roadmap_repair.h"

#include <cstdint>
#include <cstdio>

#include "store/records.h"
#include "support/failure_note.h"

namespace zarn {

namespace {

// The number of a "T-" id, read like an unsigned 32-bit decimal.
std::optional<std::uint64_t> task_number(const std::string& id) {
  // At least one character must follow "T-".
  if (id.size() < 3 || id.compare(0, 2, "T-") != 0) return std::nullopt;
  size_t pos = 2;
  // A single "+" is allowed, so "T-+7" reads as 7, while "T-+" fails the next check.
  if (id[pos] == '+') ++pos;
  if (pos == id.size()) return std::nullopt;
  std::uint64_t value = 0;
  for (; pos < id.size(); ++pos) {
    char c = id[pos];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // The cap is checked after each digit, so the value stays far inside 64 bits; "T-4294967296"
    // is refused, and leading zeros pass, so "T-007" reads as 7.
    if (value > 4294967295ULL) return std::nullopt;
  }
  return value;
}

}  // namespace

bool has_task_id(const json& tasks, std::string_view id) {
  if (!tasks.is_array()) return false;
  for (const auto& task : tasks)
    if (auto own = opt_text(task, "id"); own && *own == id) return true;
  return false;
}

// Ids that cannot be counted are ignored: with T-03, T-+9 and X the answer is "T-10", and an empty
// list gives "T-01".
std::string next_task_id(const json& tasks) {
  std::uint64_t highest = 0;
  if (tasks.is_array())
    for (const auto& task : tasks)
      if (auto id = opt_text(task, "id"))
        if (auto n = task_number(*id); n && *n > highest) highest = *n;
  char text[32];
  std::snprintf(text, sizeof text, "T-%02llu", static_cast<unsigned long long>(highest + 1));
  return text;
}

int normalize_task_ids(json& tasks) {
  if (!tasks.is_array()) return 0;
  std::string next = next_task_id(tasks);
  json out = json::array();
  int changes = 0;
  for (auto& task : tasks) {
    if (!task.is_object() && !task.is_null()) {
      // Not a task any writer makes; keeping it as it is loses nothing.
      out.push_back(std::move(task));
      continue;
    }
    auto id = opt_text(task, "id");
    // Duplicates are checked only against tasks already kept, so the first task with an id keeps
    // it and later ones are renumbered.
    if (!id || id->empty() || has_task_id(out, *id)) {
      json old = task.is_object() && task.contains("id") ? task["id"] : json(nullptr);
      // Any kept task whose "replaces" equals the old id, or is missing when the old id is null,
      // gets "replaces" set to null.
      for (auto& earlier : out) {
        if (!earlier.is_object()) continue;
        auto it = earlier.find("replaces");
        const json& replaces = it == earlier.end() ? json(nullptr) : *it;
        if (replaces == old) earlier["replaces"] = nullptr;
      }
      if (task.is_null()) task = json::object();
      task["id"] = next;
      // The next id is one more than the one just given (T-05 gives T-06); because numbering
      // starts above the highest counted id, it does not collide with any counted id in the list.
      next = next_task_id(json::array({task}));
      ++changes;
    }
    out.push_back(std::move(task));
  }
  tasks = std::move(out);
  return changes;
}

void normalize_roadmap_task_ids(WorkspaceStore& store) {
  std::vector<json> roadmaps;
  try {
    roadmaps = list_docs(store, kRoadmaps);
  } catch (...) {
    note_failure("list the roadmaps to repair their task ids");
    return;
  }
  for (const auto& listed : roadmaps) {
    auto id = opt_text(listed, "id");
    // A listed roadmap without an id or a tasks array is skipped.
    if (!id || opt_array(listed, "tasks") == nullptr) continue;
    try {
      // Repaired on the stored copy, so a write that came after the listing is kept.
      update_doc(store, kRoadmaps, *id, [](std::optional<json> stored) -> std::optional<json> {
        if (!stored || !stored->is_object()) return std::nullopt;
        auto it = stored->find("tasks");
        if (it == stored->end() || !it->is_array()) return std::nullopt;
        // Answering nullopt here leaves the stored roadmap unwritten.
        if (normalize_task_ids(*it) == 0) return std::nullopt;
        return stored;
      });
    } catch (...) {
      note_failure("repair a roadmap's task ids");
    }
  }
}

}  // namespace zarn
