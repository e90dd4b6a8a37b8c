#pragma once
// What identifies a chief-of-staff session: the parts of its configuration
// whose change calls for a fresh process.
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/agent_supervisor.h"

namespace zarn {

// SipHash-1-3 with both keys zero.
std::uint64_t siphash13(std::string_view bytes);

// Prompt length | model | account id | tool server time | prompt hash, from
// the stored "quenby" agent. Reads the store: call it with quenby_mutex held.
std::string quenby_session_key(AgentSupervisor& supervisor);

}  // namespace zarn
