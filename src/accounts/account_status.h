#pragma once
// Asks the provider's tool whether an account is signed in, under the
// account's own environment, and records the answer on the account.
#include <chrono>
#include <string_view>

#include "commands/command_args.h"
#include "commands/command_value.h"
#include "runtime/app_state.h"
#include "support/json.h"

namespace zarn {

// A status command that never ends must not hold its worker for ever.
inline constexpr std::chrono::milliseconds kAccountCheckLimit{30000};
inline constexpr const char* kAccountCheckTooLong = "the account check took too long";

// {loggedIn, email, detail} from `claude auth status --json`'s standard output.
json claude_status_result(std::string_view out);
// The same from `codex login status`: its exit status and both outputs.
json codex_status_result(int status, std::string_view out, std::string_view err);

namespace commands {
CommandValue check_account(AppState& app, const CommandArgs& args);
}  // namespace commands

}  // namespace zarn
