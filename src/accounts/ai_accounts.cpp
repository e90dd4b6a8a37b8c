// The AI accounts' folders, one configuration folder per account.
#include "accounts/ai_accounts.h"

#include <string>
#include <system_error>

#include "lib/paths.h"
#include "store/records.h"
#include "support/path_component.h"
#include "support/text.h"
#include "support/user_error.h"

namespace zarn {

// Absolute, so a relative data folder still gives child processes a folder that does not depend on
// their working folder.
std::filesystem::path accounts_dir() {
  // A relative ZDX_HOME still gives child processes an absolute folder.
  return std::filesystem::absolute(data_dir()) / "accounts";
}

// No folder is created here; child_path keeps the id to one path component under the accounts
// folder.
std::filesystem::path account_dir_path(std::string_view id) {
  return child_path(accounts_dir(), id);
}

// create_private_folders also makes missing parents, and its error text becomes the user's
// sentence.
std::filesystem::path account_dir(std::string_view id) {
  std::filesystem::path dir = account_dir_path(id);
  std::error_code ec = create_private_folders(dir);
  if (ec) throw UserError(ec.message());
  return dir;
}

std::filesystem::path account_dir_of(const json& account) {
  auto id = opt_text(account, "id");
  if (!id) throw UserError("account without id");
  return account_dir(*id);
}

namespace commands {

// Checks run in order: provider, then label, then email. A blank or missing email is stored as
// null, and the label is kept trimmed.
CommandValue add_ai_account(AppState& app, const CommandArgs& args) {
  const std::string& provider = args.text("provider");
  if (provider != kClaudeProvider && provider != kCodexProvider)
    throw UserError("only Claude and Codex accounts are supported for now");
  std::string label = trim_white(args.text("label"));
  if (label.empty()) throw UserError("give the account a name, like “Claude · Tolvane”");
  auto email = args.opt_text("email");
  json doc =
      ai_account_doc(provider, label, email && !is_blank(*email) ? json(*email) : json(nullptr));
  // The folder is created before the row is stored, so a folder failure throws and no account row
  // is written.
  account_dir_of(doc);
  put_doc_row(*app.store, kAiAccounts, doc);
  emit_changed(app.events());
  return doc;
}

// Refuses while any agent's accountId names this account. users lists them like "Writer, an
// agent", each by name, else by id, else as "an agent".
CommandValue remove_ai_account(AppState& app, const CommandArgs& args) {
  const std::string& id = args.text("id");
  std::string users;
  for (const auto& agent : list_docs(*app.store, kAgents)) {
    if (opt_text(agent, "accountId") != id) continue;
    if (!users.empty()) users += ", ";
    users += opt_text(agent, "name").value_or(opt_text(agent, "id").value_or("an agent"));
  }
  if (!users.empty())
    throw UserError("still used by " + users + " — move them to another account first");
  delete_doc_row(*app.store, kAiAccounts, id);
  // Only a plain folder name is removed: anything else could reach outside
  // the accounts folder (an embedded NUL ends the path early).
  if (is_plain_component(id)) {
    std::error_code ec;
    // Errors while removing the folder are swallowed: the row is already gone, so the command
    // still succeeds.
    std::filesystem::remove_all(account_dir_path(id), ec);
  }
  emit_changed(app.events());
  return nullptr;
}

}  // namespace commands

}  // namespace zarn
