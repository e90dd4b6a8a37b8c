#pragma once
// The names of the workspace collections, in one place.
#include <array>
#include <string_view>

namespace zarn {

// The collections that get_state returns and import_snapshot replaces, in order.
inline constexpr std::array<std::string_view, 19> kWorkspaceCollections = {
    "companies", "projects",     "events",  "commitments",     "proposals",
    "messages",  "agents",       "ai_accounts", "sources",     "roadmaps",
    "program_docs", "people",    "risks",   "program_updates", "publications",
    "playbooks", "attention",    "notes",   "runs"};

// The mailbox of run requests: never returned by get_state, never imported.
inline constexpr std::string_view kRequests = "requests";

}  // namespace zarn
