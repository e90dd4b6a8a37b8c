// Prepares the agent command-line tool's process for one run or session.
#include "agents/agent_command_line.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <system_error>

#include "agents/agent_bases.h"
#include "lib/paths.h"
#include "platform/login_shell.h"
#include "support/path_component.h"
#include "support/platform_words.h"
#include "support/text.h"
#include "support/user_error.h"

namespace zarn {

namespace {

// stat follows symbolic links, so a link to a regular file also counts; a missing path or a folder
// does not.
bool names_regular_file(const std::filesystem::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Entries are "KEY=value", and the key must be followed directly by '='. So "KEYX=1" does not
// match "KEY", while "KEY=" gives an empty value. The first match wins.
std::optional<std::string> env_value(const std::vector<std::string>& env, std::string_view key) {
  for (const auto& entry : env)
    if (entry.size() > key.size() && entry.compare(0, key.size(), key) == 0 &&
        entry[key.size()] == '=')
      return entry.substr(key.size() + 1);
  return std::nullopt;
}

void create_folder(const std::filesystem::path& folder) {
  std::error_code ec = create_private_folders(folder);
  if (ec) throw UserError(ec.message());
}

// On failure the path comes back unchanged. Otherwise it is made absolute and normalized, e.g.
// "data/../zdx" under /home/u becomes "/home/u/zdx".
std::filesystem::path absolute_path(const std::filesystem::path& p) {
  std::error_code ec;
  auto abs = std::filesystem::absolute(p, ec);
  return ec ? p : abs.lexically_normal();
}

// Derived from the running executable's own path: /usr/bin/zarn gives /usr/share/zarn. Whether
// that folder exists is not checked here.
std::optional<std::filesystem::path> installed_resource_dir() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return exe.parent_path().parent_path() / "share" / "zarn";
}

// Accepts only names that begin with an ASCII capital and are letters and digits throughout, and
// that are not a whole word of kDisallowedCliTools. Padding both sides with spaces keeps a name
// from matching inside a longer one.
bool is_built_in_tool_name(const std::string& name) {
  if (name.empty() || name[0] < 'A' || name[0] > 'Z') return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return (" " + std::string(kDisallowedCliTools) + " ").find(" " + name + " ") == std::string::npos;
}

}  // namespace

// Keeps, in order, only absolute entries that are existing folders, and joins them with colons:
// "/usr/bin::bin:/missing" gives "/usr/bin". An empty input gives an empty string.
std::string agent_path(std::string_view search_path) {
  std::string path;
  while (true) {
    size_t colon = search_path.find(':');
    std::string entry(search_path.substr(0, colon));
    std::error_code ec;
    if (!entry.empty() && entry.front() == '/' && std::filesystem::is_directory(entry, ec)) {
      if (!path.empty()) path += ":";
      path += entry;
    }
    if (colon == std::string_view::npos) break;
    search_path.remove_prefix(colon + 1);
  }
  return path;
}

// Joined with commas in the order of allowTools, and non-string or rejected entries are dropped:
// ["Read", "bash", 3, "Write"] gives "Read,Write". When nothing matches, the result is an empty
// string.
std::string built_in_tools_given(const json& agent) {
  std::string tools;
  const json allowed = effective_agent_config(agent)["allowTools"];
  if (!allowed.is_array()) return tools;
  for (const auto& entry : allowed) {
    if (!entry.is_string() || !is_built_in_tool_name(entry.get<std::string>())) continue;
    if (!tools.empty()) tools += ",";
    tools += entry.get<std::string>();
  }
  return tools;
}

// Builds the folder under the context's data dir, where child_path keeps the id a single
// component. The folder is created if it is missing.
std::filesystem::path account_folder(const json& account, const AgentToolContext& ctx) {
  auto id = opt_text(account, "id");
  if (!id) throw UserError("account without id");
  auto dir = child_path(ctx.data_dir / "accounts", *id);
  create_folder(dir);
  return dir;
}

// The provider's credential variables are removed before PATH and the configuration folder are
// set, so the child can use only the account's own login. A folder that cannot be created throws
// UserError.
void account_cli_env(ChildLaunch& launch, const json& account, const AgentToolContext& ctx) {
  bool codex = opt_text(account, "provider") == "codex";
  if (codex) {
    for (auto name : kCodexCredentialVars) unset_env(launch.env, name);
  } else {
    for (auto name : kClaudeCredentialVars) unset_env(launch.env, name);
  }
  set_env(launch.env, "PATH", agent_path(ctx.search_path));
  auto dir = account_folder(account, ctx);
  set_env(launch.env, codex ? "CODEX_HOME" : "CLAUDE_CONFIG_DIR", dir.string());
}

// The prompt is built in a fixed order: base instructions, the company line, skills on (with
// descriptions from the base's skills object), skills off, then the user's improvements. The
// improvements come last and are marked as winning over the defaults. Non-boolean skill values are
// skipped.
std::string agent_system_prompt(const json& agent, const std::optional<json>& company) {
  const json effective = effective_agent_config(agent);
  std::string prompt;
  if (auto instructions = opt_text(effective, "instructions")) prompt += *instructions;

  if (company) {
    prompt += "\n\nYou work for " + opt_text(*company, "name").value_or("this company") + " (" +
              opt_text(*company, "role").value_or("") +
              "). Company id: " + opt_text(*company, "id").value_or("") + ".";
  }

  auto base = find_agent_base(opt_text(effective, "baseId").value_or("blank"));
  const json* descriptions = base ? opt_object(*base, "skills") : nullptr;
  std::string on_lines, off_titles;
  if (const json* skills = opt_object(effective, "skills")) {
    for (auto it = skills->begin(); it != skills->end(); ++it) {
      if (!it.value().is_boolean()) continue;
      if (it.value().get<bool>()) {
        if (!on_lines.empty()) on_lines += "\n";
        on_lines += "- " + it.key();
        if (descriptions != nullptr)
          if (auto d = opt_text(*descriptions, it.key())) on_lines += ": " + *d;
      } else {
        if (!off_titles.empty()) off_titles += ", ";
        off_titles += it.key();
      }
    }
  }
  if (!on_lines.empty()) prompt += "\n\nSkills switched on:\n" + on_lines;
  if (!off_titles.empty()) prompt += "\nSkills switched off (do not do these): " + off_titles + ".";

  std::string improvements = trim_white(opt_text(effective, "improvements").value_or(""));
  if (!improvements.empty())
    prompt +=
        "\n\nThe user's own instructions, which win over the defaults above:\n" + improvements;
  return prompt;
}

// Lookup order: ZDX_MCP_SERVER from the base environment when it is valid UTF-8 (its existence is
// not checked), then the installed share folder, then the development build beside the source
// tree.
std::filesystem::path mcp_server_script(const AgentToolContext& ctx) {
  if (auto named = env_value(ctx.base_env, "ZDX_MCP_SERVER"); named && is_valid_utf8(*named))
    return *named;
  if (ctx.resource_dir) {
    auto installed = *ctx.resource_dir / "mcp" / "server.mjs";
    if (names_regular_file(installed)) return installed;
  }
  if (ctx.source_dir) {
    auto development = *ctx.source_dir / ".." / "mcp" / "dist" / "server.mjs";
    if (names_regular_file(development)) return development;
  }
  throw UserError("the Zarn MCP server is not built — run `npm run build:mcp`");
}

std::vector<std::pair<std::string, std::string>> custom_mcp_servers(const json& mcps) {
  std::vector<std::pair<std::string, std::string>> servers;
  if (!mcps.is_array()) return servers;
  for (const auto& entry : mcps) {
    if (!entry.is_string()) continue;
    const auto& url = entry.get_ref<const std::string&>();
    if (url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0)
      servers.emplace_back("custom-" + std::to_string(servers.size() + 1), url);
  }
  return servers;
}

// The zarn server runs the script under node and gets the database, agent, run and company through
// its environment. Missing agent fields become empty strings.
json mcp_config(const json& agent, std::string_view run_id, const std::filesystem::path& node,
                const std::filesystem::path& script, const AgentToolContext& ctx) {
  json servers = json::object();
  servers["zarn"] = {
      {"command", node.string()},
      {"args", json::array({script.string()})},
      {"env",
       {{"ZDX_DB", ctx.database_path.string()},
        {"ZDX_AGENT_ID", opt_text(agent, "id").value_or("")},
        {"ZDX_RUN_ID", std::string(run_id)},
        {"ZDX_COMPANY_ID", opt_text(agent, "co").value_or("")}}},
  };
  for (const auto& [key, url] : custom_mcp_servers(effective_agent_config(agent)["mcps"]))
    servers[key] = {{"type", "http"}, {"url", url}};
  return {{"mcpServers", servers}};
}

ChildLaunch claude_command(const json& agent, const json& account,
                           const std::optional<json>& company, std::string_view run_id,
                           const AgentToolContext& ctx) {
  // The claude tool is looked up before anything is created, so a missing tool leaves no room
  // folder behind.
  auto claude = find_tool_in("claude", agent_path(ctx.search_path));
  if (!claude) throw UserError(not_installed_text("claude"));

  // Each agent works in its own folder under rooms, named by its id, or "agent" when it has none.
  auto room = child_path(ctx.data_dir / "rooms", opt_text(agent, "id").value_or("agent"));
  create_folder(room);

  ChildLaunch launch;
  launch.argv.push_back(*claude);
  launch.env = ctx.base_env;
  account_cli_env(launch, account, ctx);
  launch.cwd = room;
  // All three streams are piped, since stream-json messages travel both ways over stdin and
  // stdout.
  launch.pipe_stdin = launch.pipe_stdout = launch.pipe_stderr = true;
  launch.ledger_dir = agent_process_ledger(ctx.data_dir);

  for (const char* arg : {"-p", "--input-format", "stream-json", "--output-format", "stream-json",
                          "--verbose", "--permission-prompt-tool", "stdio", "--disallowedTools"})
    launch.argv.emplace_back(arg);
  launch.argv.emplace_back(kDisallowedCliTools);
  launch.argv.emplace_back("--append-system-prompt");
  launch.argv.push_back(agent_system_prompt(agent, company));
  launch.argv.emplace_back("--mcp-config");

  // node and the MCP script are resolved after the earlier arguments, but any failure still throws
  // before a launch is returned.
  auto node = find_tool_in("node", agent_path(ctx.search_path));
  if (!node) throw UserError(not_installed_text("node"));
  auto script = mcp_server_script(ctx);
  launch.argv.push_back(dump(mcp_config(agent, run_id, std::filesystem::path(*node), script, ctx)));

  // --model is passed only for a non-empty effective model; otherwise the tool's own default
  // applies.
  auto model = opt_text(effective_agent_config(agent), "model");
  if (model && !model->empty()) {
    launch.argv.emplace_back("--model");
    launch.argv.push_back(*model);
  }
  // --tools is always passed, with an empty list when allowTools names no accepted built-in tool.
  launch.argv.emplace_back("--tools");
  launch.argv.push_back(built_in_tools_given(agent));
  launch.argv.emplace_back("--settings");
  launch.argv.emplace_back(kAgentToolSettings);
  launch.argv.emplace_back("--name");
  launch.argv.push_back("Zarn · " + opt_text(agent, "name").value_or("agent"));
  return launch;
}

// Absolute, so the same folder is named whatever the current working folder is.
std::filesystem::path agent_process_ledger(const std::filesystem::path& data_dir) {
  return absolute_path(data_dir) / "processes";
}

// Takes a snapshot of the process's PATH, environment and folders at call time. source_dir is set
// only when ZARN_DEV_SOURCE_DIR is defined at build time, for mcp_server_script's development
// fallback.
AgentToolContext process_agent_tool_context() {
  AgentToolContext ctx;
  ctx.search_path = login_path();
  ctx.base_env = current_environment();
  ctx.data_dir = absolute_path(data_dir());
  ctx.database_path = absolute_path(database_path());
  ctx.resource_dir = installed_resource_dir();
#ifdef ZARN_DEV_SOURCE_DIR
  ctx.source_dir = std::filesystem::path(ZARN_DEV_SOURCE_DIR);
#endif
  return ctx;
}

}  // namespace zarn
