#pragma once
// The search path a user's own terminal would have, and the tools along it.
// A desktop session's PATH misses folders that shell start-up files add, so
// the login shell is asked once per process and its answer is kept.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.h"

namespace zarn {

// The folders every search path ends with.
std::vector<std::string> fixed_tool_folders();

// The search path from its parts, in this order: the PATH that the shell
// printed between the two "__ZDX__" markers in its output (nothing when it did
// not run or a marker is missing), the process's PATH (when valid UTF-8),
// <home>/.local/bin (".local/bin" without a home), then the fixed folders.
// Empty entries and repeats are dropped, the first occurrence kept.
std::string merge_login_path(const std::optional<std::string>& shell_stdout,
                             const std::optional<std::string>& process_path,
                             const std::optional<std::string>& home,
                             const std::vector<std::string>& fixed_folders);

// The account entry's login shell, else /bin/sh.
std::string account_login_shell();

// Runs `shell -l -i -c` printing its PATH between markers, in a new session
// with null stdin. Its standard output, or nothing when it could not be run or
// was cut off at the limit.
std::optional<std::string> run_login_shell(const std::string& shell,
                                           const std::vector<std::string>& env,
                                           std::chrono::milliseconds limit);

// The merged search path, computed on first use (callers from any thread wait
// for that one computation, at most the shell's bound) and then kept. Never fails.
std::string login_path();

// The process's environment with PATH set to login_path(): for every child
// process that runs a tool.
std::vector<std::string> login_child_env();

// The first regular file (links followed; the execute bit is not examined)
// named `name` in the folders of `search_path`, joined as folder/name.
std::optional<std::string> find_tool_in(std::string_view name, std::string_view search_path);

// Runs `path --version` with null stdin, bounded by the limit:
// {"path": path, "version": its trimmed standard output}, the version being ""
// when it could not be started or was cut off.
json probe_tool_at(const std::string& path, const std::vector<std::string>& env,
                   std::chrono::milliseconds limit);
// The probe of the tool found along search_path (also its PATH), or null.
json probe_tool_in(std::string_view name, std::string_view search_path,
                   std::chrono::milliseconds limit);
// The probe of the tool found along login_path(), or null. Never fails.
json probe_tool(std::string_view name);

}  // namespace zarn
