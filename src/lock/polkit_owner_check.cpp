#include "lock/polkit_owner_check.h"

#include <gio/gio.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace zarn {

namespace {

// pkcheck's exit codes.
constexpr int kAuthorized = 0;
constexpr int kNoAgent = 2;

struct RunResult {
  bool started = false;
  bool timed_out = false;
  int status = -1;
};

void child_setup(gpointer) {
  // Its own session: a kill reaches the whole group, and no terminal is there to ask on.
  setsid();
}

struct WaitState {
  bool done = false;
  bool timed_out = false;
};

void on_exited(GObject*, GAsyncResult*, gpointer data) { static_cast<WaitState*>(data)->done = true; }

gboolean on_deadline(gpointer data) {
  static_cast<WaitState*>(data)->timed_out = true;
  return G_SOURCE_REMOVE;
}

// Runs a program with no input and its output thrown away, until it ends or
// the deadline; then its group is killed and reaped.
RunResult run_until(const std::vector<std::string>& argv,
                    std::chrono::steady_clock::time_point deadline) {
  RunResult result;
  std::vector<const gchar*> args;
  for (const auto& a : argv) args.push_back(a.c_str());
  args.push_back(nullptr);

  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  GSubprocessLauncher* launcher = g_subprocess_launcher_new(static_cast<GSubprocessFlags>(
      G_SUBPROCESS_FLAGS_STDOUT_SILENCE | G_SUBPROCESS_FLAGS_STDERR_SILENCE));
  g_subprocess_launcher_set_stdin_file_path(launcher, "/dev/null");
  g_subprocess_launcher_set_child_setup(launcher, child_setup, nullptr, nullptr);
  GError* error = nullptr;
  GSubprocess* process = g_subprocess_launcher_spawnv(launcher, args.data(), &error);
  g_object_unref(launcher);
  if (process == nullptr) {
    g_clear_error(&error);
  } else {
    result.started = true;
    WaitState state;
    g_subprocess_wait_async(process, nullptr, on_exited, &state);
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    GSource* timer = g_timeout_source_new(static_cast<guint>(std::max<long long>(0, left.count())));
    g_source_set_callback(timer, on_deadline, &state, nullptr);
    g_source_attach(timer, context);
    while (!state.done && !state.timed_out) g_main_context_iteration(context, TRUE);
    g_source_destroy(timer);
    g_source_unref(timer);
    if (!state.done) {
      result.timed_out = true;
      const gchar* id = g_subprocess_get_identifier(process);
      if (id != nullptr) kill(-static_cast<pid_t>(std::atoi(id)), SIGKILL);
      g_subprocess_force_exit(process);
      // The pending wait finishes once the child is reaped.
      while (!state.done) g_main_context_iteration(context, TRUE);
    }
    if (!result.timed_out && g_subprocess_get_if_exited(process))
      result.status = g_subprocess_get_exit_status(process);
    g_object_unref(process);
  }
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  return result;
}

bool is_executable(const std::filesystem::path& path) { return access(path.c_str(), X_OK) == 0; }

class PolkitOwnerCheck : public OwnerCheckBackend {
 public:
  explicit PolkitOwnerCheck(PolkitOptions options) : options_(std::move(options)) {}

  bool available() override {
    if (!options_.graphical_session) return false;
    auto pkaction = options_.programs / "pkaction";
    if (!is_executable(pkaction) || !is_executable(options_.programs / "pkcheck")) return false;
    // Exits 0 only when polkitd answers and knows the installed action.
    RunResult run = run_until({pkaction.string(), "--action-id", kOwnerCheckActionId},
                              std::chrono::steady_clock::now() + options_.probe_limit);
    return run.started && !run.timed_out && run.status == 0;
  }

  void prompt(const std::string& reason, std::chrono::steady_clock::time_point deadline,
              OwnerReply reply) override {
    std::string subject = polkit_process_subject();
    if (subject.empty()) return reply.send(OwnerAnswer::No);
    RunResult run = run_until({(options_.programs / "pkcheck").string(), "--action-id",
                               kOwnerCheckActionId, "--process", subject,
                               "--allow-user-interaction", "--detail", "reason", reason},
                              deadline);
    if (!run.started || run.timed_out) return reply.send(OwnerAnswer::No);
    if (run.status == kAuthorized) return reply.send(OwnerAnswer::Yes);
    // Without an authentication agent nobody can answer: as on a machine
    // without the check. Refused (1), dismissed (3) and errors are a no.
    if (run.status == kNoAgent) return reply.send(OwnerAnswer::CannotEvaluate);
    reply.send(OwnerAnswer::No);
  }

 private:
  PolkitOptions options_;
};

bool env_set(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0';
}

}  // namespace

std::string polkit_process_subject() {
  std::ifstream in("/proc/self/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Fields after the command name, which may itself hold spaces and parentheses.
  auto close = stat.rfind(')');
  if (close == std::string::npos) return "";
  std::istringstream fields(stat.substr(close + 1));
  std::string field;
  // Field 3 (state) is the first after the name; the start time is field 22.
  for (int i = 3; i <= 22; ++i)
    if (!(fields >> field)) return "";
  if (field.empty() || field.find_first_not_of("0123456789") != std::string::npos) return "";
  return std::to_string(getpid()) + "," + field + "," + std::to_string(getuid());
}

PolkitOptions polkit_options_for_process() {
  PolkitOptions options;
  options.graphical_session = env_set("DISPLAY") || env_set("WAYLAND_DISPLAY");
  return options;
}

std::unique_ptr<OwnerCheckBackend> make_polkit_owner_check(PolkitOptions options) {
  return std::make_unique<PolkitOwnerCheck>(std::move(options));
}

std::unique_ptr<OwnerCheckBackend> make_polkit_owner_check() {
  return make_polkit_owner_check(polkit_options_for_process());
}

}  // namespace zarn
