#pragma once
// Writes that a full or read-only disk must not lose for good: while the store
// refuses them they are tried again, every watchdog interval, until they take
// or the app closes.
#include <functional>
#include <string_view>

#include "runtime/agent_supervisor.h"
#include "support/json.h"

namespace zarn {

// Merges the patch into the stored document, on this thread; a document that
// is gone takes nothing. `what` names the write in the failure note.
void merge_until_taken(AgentSupervisor& sup, std::string_view collection, std::string_view id,
                       const json& patch, std::string_view what);

// For a write the store just refused: runs attempt again later, on a thread
// of its own, until it no longer throws. attempt answers without writing once
// the write is no longer wanted.
void retry_until_taken(const SupervisorPtr& sup, std::function<void()> attempt,
                       std::string_view what);

}  // namespace zarn
