#pragma once
// The AI accounts' folders, one configuration folder per account, and the
// commands that add and remove an account.
#include <filesystem>
#include <string_view>

#include "commands/command_args.h"
#include "commands/command_value.h"
#include "runtime/app_state.h"
#include "support/json.h"

namespace zarn {

// The folder that holds one configuration folder per AI account (absolute).
std::filesystem::path accounts_dir();
// The account's folder, created nowhere; "that id cannot be used as a folder
// name" when the id is not one plain path component.
std::filesystem::path account_dir_path(std::string_view id);
// The same folder, created with its parents when missing; a failure answers
// the file system's own sentence.
std::filesystem::path account_dir(std::string_view id);
// The folder of an account document ("account without id" when it has none).
std::filesystem::path account_dir_of(const json& account);

namespace commands {
CommandValue add_ai_account(AppState& app, const CommandArgs& args);
CommandValue remove_ai_account(AppState& app, const CommandArgs& args);
}  // namespace commands

}  // namespace zarn
