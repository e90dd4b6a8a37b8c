#pragma once
// The shell's own plugin commands ("plugin:<plugin>|<command>"), each checked
// against the grant of the calling window before it runs.
#include <string_view>

#include "commands/dispatcher.h"
#include "runtime/host.h"
#include "support/json.h"

namespace zarn::shell {

struct PluginContext {
  Host host;
  json config;
};

bool is_plugin_command_name(std::string_view name);

// Answers through the token: an unknown name, a command not granted to the
// window, a refused argument or the command's own outcome.
void call_plugin_command(PluginContext& plugins, std::string_view window, std::string_view name,
                         const json& args, ReplyToken&& reply);

// Hands an address within the window's open-URL scope to the default
// application; false when it is outside the scope or nothing could open it.
bool open_url_in_scope(PluginContext& plugins, std::string_view window, std::string_view url);

}  // namespace zarn::shell
