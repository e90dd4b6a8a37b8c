#pragma once
// Signing an AI account in: a small script, opened in a terminal, that runs
// the provider's own sign-in with the account's folder and nothing of the
// user's own credentials. Nothing waits for it; the next status check shows
// the outcome.
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "commands/command_args.h"
#include "commands/command_value.h"
#include "runtime/app_state.h"
#include "support/json.h"

namespace zarn {

// 'value' for a POSIX shell: single quotes, each ' written as '\''.
std::string shell_quote(std::string_view value);

// "claude is not installed on this computer; install it, then sign in again", or the same for
// codex.
std::string not_installed_error(std::string_view provider);

// "codex" for a Codex account; "claude" for anything else, a missing value included.
std::string account_tool_name(const json& account);

struct SignInScript {
  const json& account;
  std::string tool_path;  // the tool as found on the login PATH
  std::string login_path;
  std::filesystem::path account_dir;
  std::filesystem::path room;               // working folder of the sign-in
  std::span<const std::string_view> unset;  // the provider's credential variables
};
std::string sign_in_script_text(const SignInScript& script);

namespace commands {
CommandValue sign_in_account(AppState& app, const CommandArgs& args);
}  // namespace commands

}  // namespace zarn
