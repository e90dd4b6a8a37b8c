#include "commands/environment_command.h"

#include "lib/paths.h"

namespace zarn::commands {

CommandValue environment(AppState&, const CommandArgs&) {
  return json{{"claude", nullptr}, {"codex", nullptr}, {"node", nullptr},
              {"appDir", data_dir().string()}};
}

}  // namespace zarn::commands
