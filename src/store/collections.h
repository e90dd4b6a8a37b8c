#pragma once
// The names of the workspace collections, in one place.
#include <string_view>

#include "contract_lists.h"

namespace zarn {

// The collections that get_state returns and import_snapshot replaces, in order
// (contract/collections.json).
inline constexpr const auto& kWorkspaceCollections = contract::kCollections;

// The mailbox of run requests: never returned by get_state, never imported.
inline constexpr std::string_view kRequests = "requests";

}  // namespace zarn
