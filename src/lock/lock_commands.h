#pragma once
// The app lock's commands.
#include <string>
#include <string_view>

#include "commands/command_args.h"
#include "commands/command_value.h"
#include "runtime/app_state.h"

namespace zarn {

inline constexpr const char* kDefaultUnlockReason = "unlock Zarn";
inline constexpr const char* kCheckDidNotFinishText = "the check did not finish";

// The reason as received, or the default when it holds nothing but white space.
std::string unlock_reason(std::string_view reason);

}  // namespace zarn

namespace zarn::commands {

CommandValue lock_available(AppState& app, const CommandArgs& args);
CommandValue unlock(AppState& app, const CommandArgs& args);

}  // namespace zarn::commands
