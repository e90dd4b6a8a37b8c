#pragma once
// The application configuration compiled into the program (app-config/zarn.json).
#include <string>
#include <string_view>
#include <vector>

#include "support/json.h"

namespace zarn::shell {

inline constexpr const char* kMainWindow = "main";

// Reads the embedded configuration and checks what the shell relies on;
// throws UserError when something is missing.
json build_app_config();

// The same, on a thread of its own with an 8 MiB stack, as the start-up order
// asks; ends the process with one line on standard error when it fails.
json build_app_config_on_own_thread();

// The window entry with that label (the configuration always has "main").
const json& window_config(const json& config, std::string_view label);

// The content policy as one header value, the directives joined by "; ".
std::string content_policy(const json& config);

// Whether a capability grants that plugin command to that window.
bool is_granted(const json& config, std::string_view window, std::string_view command);

// Whether an address lies within the open-URL scope granted to that window.
bool url_in_scope(const json& config, std::string_view window, std::string_view url);

// The updater's section: the feed addresses and the release key, both empty
// unless the build configured them.
struct UpdaterSettings {
  std::vector<std::string> endpoints;
  std::string pubkey;
};
UpdaterSettings updater_settings(const json& config);

}  // namespace zarn::shell
