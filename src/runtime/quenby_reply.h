#pragma once
// Posts a reply of the chief of staff into the chat.
#include <string_view>

#include "runtime/agent_supervisor.h"

namespace zarn {

// Stores a "quenby" message with the given tool steps and sends zdx:changed;
// a store failure is dropped.
void post_quenby_reply(AgentSupervisor& supervisor, std::string_view text, const json& steps);

}  // namespace zarn
