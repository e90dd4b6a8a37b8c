#pragma once
// The command table: every command the front end and scripts can call, with
// its arguments, where it runs and its body.
#include <string_view>
#include <vector>

#include "commands/command_args.h"
#include "commands/command_value.h"
#include "runtime/app_state.h"

namespace zarn {

using CommandBody = CommandValue (*)(AppState&, const CommandArgs&);

struct CommandEntry {
  const char* name;
  std::vector<ArgRule> args;  // decoded in this order
  bool waits;                 // runs on the worker pool
  CommandBody body;           // null while its subsystem is not built
};

// The commands the front end and scripts can call, as contract/commands.json lists them.
const std::vector<CommandEntry>& command_table();
const CommandEntry* find_command(std::string_view name);

}  // namespace zarn
