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

// Runs attempt now and, while it throws, again later on a thread of its own.
// attempt answers once the write took or is no longer wanted.
void attempt_until_taken(const SupervisorPtr& sup, std::function<void()> attempt,
                         std::string_view what);

}  // namespace zarn
