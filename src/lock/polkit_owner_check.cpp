// The device-owner check through polkit: the application's action, asked with pkcheck.
#include "lock/polkit_owner_check.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace zarn {

namespace {

// pkcheck's exit codes.
constexpr int kAuthorized = 0;
constexpr int kNoAgent = 2;

// Runs a program with no input until it ends or the deadline, when its whole
// group is killed.
CapturedRun run_until(const std::vector<std::string>& argv,
                      std::chrono::steady_clock::time_point deadline) {
  ChildLaunch launch;
  launch.argv = argv;
  launch.env = current_environment();
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return run_captured(launch, std::max(left, std::chrono::milliseconds(0)));
}

bool is_executable(const std::filesystem::path& path) { return access(path.c_str(), X_OK) == 0; }

class PolkitOwnerCheck : public OwnerCheckBackend {
 public:
  explicit PolkitOwnerCheck(PolkitOptions options) : options_(std::move(options)) {}

  bool available() override {
    if (!options_.graphical_session || no_agent_) return false;
    auto pkaction = options_.programs / "pkaction";
    if (!is_executable(pkaction) || !is_executable(options_.programs / "pkcheck")) return false;
    // Exits 0 only when polkitd answers and knows the installed action.
    CapturedRun run = run_until({pkaction.string(), "--action-id", kOwnerCheckActionId},
                                std::chrono::steady_clock::now() + options_.probe_limit);
    return run.started && !run.timed_out && run.status == 0;
  }

  bool lost() override { return no_agent_; }

  void prompt(const std::string& reason, std::chrono::steady_clock::time_point deadline,
              OwnerReply reply) override {
    std::string subject = polkit_process_subject();
    if (subject.empty()) return reply.send(OwnerAnswer::No);
    CapturedRun run =
        run_until({(options_.programs / "pkcheck").string(), "--action-id", kOwnerCheckActionId,
                   "--process", subject, "--allow-user-interaction", "--detail", "reason", reason},
                  deadline);
    if (!run.started || run.timed_out) return reply.send(OwnerAnswer::No);
    if (run.status == kAuthorized) return reply.send(OwnerAnswer::Yes);
    // Without an authentication agent nobody can answer, now or later in
    // this session: the check is not available any more. Refused (1),
    // dismissed (3) and errors are a no.
    if (run.status == kNoAgent) {
      no_agent_ = true;
      return reply.send(OwnerAnswer::CannotEvaluate);
    }
    reply.send(OwnerAnswer::No);
  }

 private:
  PolkitOptions options_;
  std::atomic<bool> no_agent_{false};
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
#ifdef ZARN_TEST_BUILD
  // Tests put stand-ins of pkaction and pkcheck in a folder of their own.
  if (const char* programs = std::getenv("ZDX_TEST_POLKIT_PROGRAMS"); programs && *programs)
    options.programs = programs;
#endif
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
