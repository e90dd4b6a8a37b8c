#pragma once
// Repairs of roadmap task ids at start-up: missing or repeated ids get the
// next free one.
#include <string>
#include <string_view>

#include "store/workspace_store.h"
#include "support/json.h"

namespace zarn {

// "T-" and one more than the highest task number (at least two digits).
// Counted ids are "T-", an optional "+" and decimal digits up to 4294967295.
std::string next_task_id(const json& tasks);

// Whether a task of the list has exactly this text id.
bool has_task_id(const json& tasks, std::string_view id);

// Gives every task a non-empty id that no earlier task has. Answers how many
// tasks changed; the list is changed in place. An entry that is neither an
// object nor null is kept as it is.
int normalize_task_ids(json& tasks);

// The start-up repair over every roadmap. Roadmaps without a change are not
// written; every failure is ignored.
void normalize_roadmap_task_ids(WorkspaceStore& store);

}  // namespace zarn
