#pragma once
// Prepares the agent command-line tool's process for one run or session:
// program, working directory (the agent room), environment, arguments, the
// tool-server configuration and the appended system prompt. Starts nothing.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/child_process.h"
#include "support/json.h"

namespace zarn {

// Removed from every agent-tool process of a Claude or a Codex account.
inline constexpr std::string_view kClaudeCredentialVars[] = {
    "ANTHROPIC_API_KEY",       "ANTHROPIC_AUTH_TOKEN",
    "ANTHROPIC_BASE_URL",      "CLAUDE_CODE_OAUTH_TOKEN",
    "CLAUDE_CODE_USE_BEDROCK", "CLAUDE_CODE_USE_VERTEX",
    "CLAUDE_CONFIG_DIR",       "CLAUDECODE",
    "CLAUDE_CODE_ENTRYPOINT"};
inline constexpr std::string_view kCodexCredentialVars[] = {"OPENAI_API_KEY", "OPENAI_BASE_URL",
                                                            "OPENAI_ORG_ID", "CODEX_HOME"};
// One argument: the tool's own tools that agents never get.
inline constexpr std::string_view kDisallowedCliTools =
    "Task Agent Bash BashOutput KillShell Read Write Edit MultiEdit NotebookEdit Glob Grep "
    "WebFetch WebSearch TodoWrite";
// The tool's own settings for every agent process: messages from its other
// sessions (the peers on the same account) are refused, never delivered.
inline constexpr std::string_view kAgentToolSettings = R"({"crossSessionInbound":"refuse"})";

// The value of `--tools`: the tool's own (built-in) tools the agent has, which
// are only those the user allowed by name; empty (none) otherwise. Naming what
// is on keeps off whatever a later version of the tool adds.
std::string built_in_tools_given(const json& agent);

// What a preparation reads from the process, gathered in one place so tests
// can give their own without touching the process environment.
struct AgentToolContext {
  std::string search_path;              // the login PATH: tools are found on it, children get it
  std::vector<std::string> base_env;    // the application's own environment, "KEY=VALUE"
  std::filesystem::path data_dir;       // absolute
  std::filesystem::path database_path;  // absolute, even when ZDX_HOME is relative
  std::optional<std::filesystem::path> resource_dir;  // the installed application's resources
  std::optional<std::filesystem::path> source_dir;    // a development build's source tree
};
// The context of this process (computes the login PATH on first use).
AgentToolContext process_agent_tool_context();

// Where the agent tool's processes are recorded while they live, so that a
// later start can end what a killed app left (ChildLaunch::ledger_dir).
std::filesystem::path agent_process_ledger(const std::filesystem::path& data_dir);

// The PATH the agent tool's processes get and find their tools on: the
// entries of the search path that are absolute and name an existing folder,
// so that nothing is looked up relative to the agent's room.
std::string agent_path(std::string_view search_path);

// Credential variables removed, PATH the login PATH, and the account's folder
// (accounts/<id> in the data directory, created when missing) as its config folder.
// The account's own folder under the context's data directory, created when missing.
std::filesystem::path account_folder(const json& account, const AgentToolContext& ctx);
void account_cli_env(ChildLaunch& launch, const json& account, const AgentToolContext& ctx);

std::string agent_system_prompt(const json& agent, const std::optional<json>& company);
// The tool server script, or UserError with the sentence that it is not built.
std::filesystem::path mcp_server_script(const AgentToolContext& ctx);
// ("custom-1", url), ... for each http(s) entry of the effective `mcps`.
std::vector<std::pair<std::string, std::string>> custom_mcp_servers(const json& mcps);
json mcp_config(const json& agent, std::string_view run_id, const std::filesystem::path& node,
                const std::filesystem::path& script, const AgentToolContext& ctx);

// The whole process description for a run (or, with the session id as run id
// and no company, the chief-of-staff session). Throws UserError.
ChildLaunch claude_command(const json& agent, const json& account,
                           const std::optional<json>& company, std::string_view run_id,
                           const AgentToolContext& ctx);

}  // namespace zarn
