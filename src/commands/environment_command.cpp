// The environment command: which agent tools and Node are found, and where the data lives.
#include "commands/environment_command.h"

#include "lib/paths.h"
#include "platform/login_shell.h"

namespace zarn::commands {

CommandValue environment(AppState&, const CommandArgs&) {
  // One after the other: each probe occupies this worker while its tool runs.
  json report = json::object();
  report["claude"] = probe_tool("claude");
  report["codex"] = probe_tool("codex");
  report["node"] = probe_tool("node");
  report["appDir"] = data_dir().string();
  return report;
}

}  // namespace zarn::commands
