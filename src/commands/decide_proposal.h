#pragma once
// The decide_proposal command: applying or dropping what an agent proposed,
// and the pieces of it the tests check alone.
#include <string_view>
#include <vector>

#include "commands/command_args.h"
#include "commands/command_value.h"
#include "runtime/app_state.h"
#include "support/json.h"

namespace zarn {

// Applies (approve) or drops a roadmap's draft; `draft` becomes null either way.
void apply_roadmap_draft(json& roadmap, bool approve, std::string_view now);

// The risks an approved "risks-add" proposal files, created at `created_at`.
std::vector<json> risks_from_proposal(const json& proposal, std::string_view created_at);

// The entries of a commitment patch that a decision may set.
json filter_commitment_patch(const json& patch);

namespace commands {
// Records the user's answer to a proposal and applies its effect, once.
CommandValue decide_proposal(AppState& app, const CommandArgs& args);
}  // namespace commands

}  // namespace zarn
