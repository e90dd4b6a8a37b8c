#pragma once
// Calls of the project's callable cloud functions in the signed-in account's name.
#include <string_view>

#include "store/workspace_store.h"
#include "support/json.h"

namespace zarn {

// The function's `result` (null when it has none); UserError with the sentence.
json call_cloud_function(WorkspaceStore& store, std::string_view name, const json& payload);

}  // namespace zarn
