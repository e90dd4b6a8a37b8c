// Opens a script in a terminal window that lives on its own.
#include "accounts/terminal_launcher.h"

#include <glib.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/login_shell.h"
#include "support/user_error.h"

namespace zarn {

namespace {

struct Terminal {
  const char* name;
  const char* run_flag;  // what precedes the script on its command line
};

// Never xdg-open: it would open the script in an editor.
constexpr Terminal kTerminals[] = {
    {"x-terminal-emulator", "-e"}, {"xdg-terminal", nullptr},
    {"gnome-terminal", "--"},      {"konsole", "-e"},
    {"xfce4-terminal", "-x"},      {"xterm", "-e"},
};

void new_session(gpointer) { setsid(); }

}  // namespace

void open_in_terminal(const std::filesystem::path& script) {
  const char* path_env = std::getenv("PATH");
  std::string search = path_env != nullptr ? path_env : "";
  for (const auto& terminal : kTerminals) {
    auto program = find_tool_in(terminal.name, search);
    if (!program) continue;
    std::vector<std::string> args = {*program};
    if (terminal.run_flag != nullptr) args.emplace_back(terminal.run_flag);
    args.push_back(script.string());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    GError* error = nullptr;
    // Without DO_NOT_REAP_CHILD GLib starts it through an intermediate child,
    // so nobody here waits for the terminal; once adopted, the reaper collects it.
    auto flags = static_cast<GSpawnFlags>(G_SPAWN_STDIN_FROM_DEV_NULL | G_SPAWN_STDOUT_TO_DEV_NULL |
                                          G_SPAWN_STDERR_TO_DEV_NULL);
    if (!g_spawn_async(nullptr, argv.data(), nullptr, flags, new_session, nullptr, nullptr,
                       &error)) {
      std::string message = error != nullptr ? error->message : "the terminal did not start";
      g_clear_error(&error);
      throw UserError(message);
    }
    return;
  }
  throw UserError(
      "no terminal program was found to open the sign-in in; install one, such as xterm");
}

}  // namespace zarn
