// The account commands: they find the provider's tool and run it under the
// account's own environment.
#include <sys/stat.h>

#include <fstream>
#include <system_error>

#include "accounts/account_sign_in.h"
#include "accounts/account_status.h"
#include "accounts/terminal_launcher.h"
#include "agents/agent_command_line.h"
#include "platform/login_shell.h"
#include "store/records.h"
#include "support/child_process.h"
#include "support/path_component.h"
#include "support/time_text.h"
#include "support/user_error.h"
#include "lib/paths.h"

namespace zarn {

namespace {

// Throws "unknown account" when the store has no row with this id, so callers can use the returned
// document without checking for one.
json read_account(WorkspaceStore& store, const std::string& id) {
  auto account = get_doc(store, kAiAccounts, id);
  if (!account) throw UserError("unknown account");
  return *account;
}

// Searches only the absolute, existing folders of the login PATH (agent_path). That is the same
// PATH the account's process and sign-in script get, so the tool found here is the one that later
// runs.
std::string find_account_tool(const json& account, const AgentToolContext& ctx) {
  std::string name = account_tool_name(account);
  auto tool = find_tool_in(name, agent_path(ctx.search_path));
  if (!tool) throw UserError(not_installed_error(name));
  return *tool;
}

// Test builds may shorten the wait through ZDX_TEST_CHECK_MS, which must be a whole positive
// decimal: "250" gives 250 ms, while "250ms", "0" or "-5" fall back to kAccountCheckLimit (30000
// ms).
std::chrono::milliseconds check_limit() {
#ifdef ZARN_TEST_BUILD
  if (const char* text = std::getenv("ZDX_TEST_CHECK_MS")) {
    char* end = nullptr;
    long long ms = std::strtoll(text, &end, 10);
    if (end != text && *end == '\0' && ms > 0) return std::chrono::milliseconds(ms);
  }
#endif
  return kAccountCheckLimit;
}

void make_dirs(const std::filesystem::path& dir) {
  std::error_code ec = create_private_folders(dir);
  if (ec) throw UserError(ec.message());
}

}  // namespace

namespace commands {

CommandValue check_account(AppState& app, const CommandArgs& args) {
  const std::string& id = args.text("id");
  json account = read_account(*app.store, id);
  AgentToolContext ctx = app.supervisor->tool_context();
  // The child starts from the base environment. account_cli_env then removes the provider's
  // credential variables and points the tool at the account's own folder, so the check reads only
  // this account's login.
  ChildLaunch launch;
  launch.argv = {find_account_tool(account, ctx)};
  launch.env = ctx.base_env;
  account_cli_env(launch, account, ctx);
  const bool codex = account_tool_name(account) == "codex";
  if (codex) {
    launch.argv.insert(launch.argv.end(), {"login", "status"});
  } else {
    launch.argv.insert(launch.argv.end(), {"auth", "status", "--json"});
  }
  CapturedRun run = run_captured(launch, check_limit());
  // A tool that could not start, or that ran past the limit, answers a sentence and leaves the
  // stored account untouched.
  if (!run.started) throw UserError(run.start_error);
  if (run.timed_out) throw UserError(kAccountCheckTooLong);
  json result =
      codex ? codex_status_result(run.status, run.out, run.err) : claude_status_result(run.out);

  // loggedIn false marks the account pending, and checkedAt is written on every completed check.
  // email joins the patch only when the tool reported a string, which the codex reading never
  // does.
  json patch = {{"status", result["loggedIn"].get<bool>() ? account_status::connected
                                                          : account_status::pending},
                {"checkedAt", local_now_text()}};
  if (result["email"].is_string()) patch["email"] = result["email"];
  patch_doc_merge(*app.store, kAiAccounts, id, patch);
  // Listeners are told only after the store write, so they read the new status.
  emit_changed(app.events());
  return result;
}

// The script is named after the stored document's id rather than the argument, and the document
// must carry one.
CommandValue sign_in_account(AppState& app, const CommandArgs& args) {
  json account = read_account(*app.store, args.text("id"));
  auto account_id = opt_text(account, "id");
  if (!account_id) throw UserError("account without id");
  AgentToolContext ctx = app.supervisor->tool_context();
  const std::filesystem::path login = ctx.data_dir / "login";
  make_dirs(login);
  // The id names the script: one plain file name, nothing that climbs out.
  std::filesystem::path script = child_path(login, *account_id + ".command");
  std::string tool = find_account_tool(account, ctx);
  std::filesystem::path dir = account_folder(account, ctx);
  // room is the working folder shared by every sign-in script under login.
  const std::filesystem::path room = login / "room";
  make_dirs(room);

  const bool codex = account_tool_name(account) == "codex";
  // Each provider has its own credential variables, and the script unsets them so the sign-in
  // cannot pick up the user's own login.
  std::span<const std::string_view> unset =
      codex ? std::span<const std::string_view>(kCodexCredentialVars)
            : std::span<const std::string_view>(kClaudeCredentialVars);
  std::string text =
      sign_in_script_text({account, tool, agent_path(ctx.search_path), dir, room, unset});
  {
    std::ofstream out(script, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) throw UserError(std::generic_category().message(errno));
  }
  // 0755 lets the terminal run the script directly. The script is truncated and rewritten on every
  // sign-in.
  if (::chmod(script.c_str(), 0755) != 0) throw UserError(std::generic_category().message(errno));
  open_in_terminal(script);
  // Nothing waits for the terminal; the next check_account shows whether the sign-in worked.
  return nullptr;
}

}  // namespace commands

}  // namespace zarn
