// Signing an AI account in: a script, opened in a terminal, that runs the provider's own sign-in.
#include "accounts/account_sign_in.h"

#include "store/records.h"
#include "support/platform_words.h"

namespace zarn {

std::string shell_quote(std::string_view value) {
  std::string out = "'";
  for (char c : value) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  out += "'";
  return out;
}

// The tool by its own name, without the marks of code a toast would show as they are, and what to
// do.
std::string not_installed_error(std::string_view provider) {
  return not_installed_text(provider == kCodexProvider ? "codex" : "claude") +
         "; install it, then sign in again";
}

std::string account_tool_name(const json& account) {
  return opt_text(account, "provider") == kCodexProvider ? "codex" : "claude";
}

std::string sign_in_script_text(const SignInScript& s) {
  const bool codex = account_tool_name(s.account) == "codex";
  std::string text = "#!/bin/bash\nclear\n";
  for (auto name : s.unset) text += "unset " + std::string(name) + "\n";
  text += "export PATH=" + shell_quote(s.login_path) + "\n";
  text += std::string("export ") + (codex ? "CODEX_HOME" : "CLAUDE_CONFIG_DIR") + "=" +
          shell_quote(s.account_dir.string()) + "\n";
  text += "cd " + shell_quote(s.room.string()) + "\n";
  text +=
      "echo " +
      shell_quote("Zarn · signing in " + opt_text(s.account, "label").value_or("this account")) +
      "\n";
  text +=
      "echo " +
      shell_quote("This sign-in is scoped to this account only. Your own CLI login is untouched.") +
      "\n";
  text += "echo\n";
  std::string tool = shell_quote(s.tool_path);
  auto email = opt_text(s.account, "email");
  if (codex) {
    text += tool + " login\n";
  } else if (email && !email->empty()) {
    text += tool + " auth login --claudeai --email " + shell_quote(*email) + "\n";
  } else {
    text += tool + " auth login --claudeai\n";
  }
  text += "echo\n";
  text += "echo 'Done. Go back to Zarn; the account checks itself.'\n";
  return text;
}

}  // namespace zarn
