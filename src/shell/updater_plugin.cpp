// The updater plugin's commands.
#include "shell/updater_plugin.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>

#include "lib/paths.h"
#include "shell/app_config.h"
#include "shell/process_restart.h"
#include "support/http_endpoints.h"
#include "support/user_error.h"
#include "update/update_texts.h"
#include "update/updater.h"

namespace zarn::shell {

namespace {

namespace up = zarn::update;

// The process-wide updater: the release of the last check and its package.
struct UpdaterState {
  std::once_flag made;
  // None means updates are off: a check answers "null", and download and install throw kOff.
  std::optional<up::Updater> updater;
  std::mutex mutex;
  // Set by BusyGuard while a network or install step runs.
  bool busy = false;
  std::optional<up::Release> release;
  // The package downloaded for release. It is shared so install can use it after leaving the
  // mutex.
  std::shared_ptr<const std::string> package;
};

UpdaterState& state(const json& config) {
  // Allocated once and never freed, so it stays valid until the process exits.
  static auto* s = new UpdaterState();
  // The updater is built from the config of the first call only; later calls' configs are ignored.
  std::call_once(s->made, [&] {
    UpdaterSettings settings = updater_settings(config);
#ifdef ZARN_TEST_BUILD
    // Test builds only: a loopback feed and a key the test made.
    const char* feed = std::getenv("ZDX_TEST_UPDATE_FEED");
    const char* key = std::getenv("ZDX_TEST_UPDATE_PUBKEY");
    // Both variables must be set and the feed must be loopback; otherwise the configured settings
    // stay.
    if (feed != nullptr && key != nullptr && is_loopback_base(feed)) settings = {{feed}, key};
#endif
    s->updater = up::make_updater(up::UpdaterSetup{settings.endpoints, settings.pubkey,
                                                   opt_text(config, "version").value_or(""),
                                                   data_dir(), launched_program()});
  });
  return *s;
}

// One network or install step at a time; the flag clears on every way out.
class BusyGuard {
 public:
  explicit BusyGuard(UpdaterState& s) : s_(s) {
    std::lock_guard<std::mutex> lock(s_.mutex);
    // A second step while one runs fails at once with kBusy instead of waiting.
    if (s_.busy) throw UserError(up::texts::kBusy);
    s_.busy = true;
  }
  // Runs on every way out, including a throw from the step, so a failed step does not leave the
  // updater busy.
  ~BusyGuard() {
    std::lock_guard<std::mutex> lock(s_.mutex);
    s_.busy = false;
  }
  BusyGuard(const BusyGuard&) = delete;
  BusyGuard& operator=(const BusyGuard&) = delete;

 private:
  UpdaterState& s_;
};

const up::Updater& require_updater(UpdaterState& s) {
  if (!s.updater) throw UserError(up::texts::kOff);
  return *s.updater;
}

up::Release remembered_release(UpdaterState& s) {
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.release) throw UserError(up::texts::kNoRelease);
  return *s.release;
}

}  // namespace

std::string updater_check(const json& config) {
  UpdaterState& s = state(config);
  // Checked before taking the guard, so an off updater answers "null" rather than kBusy.
  if (!s.updater) return "null";
  BusyGuard busy(s);
  std::optional<up::Release> release = up::check_for_release(*s.updater);
  std::lock_guard<std::mutex> lock(s.mutex);
  // The package is dropped when no release is found now or the version differs. For the same
  // version it is kept, so a finished download survives a re-check.
  if (!release || (s.release && s.release->version != release->version)) s.package.reset();
  s.release = release;
  if (!release) return "null";
  return json{{"version", release->version}, {"notes", release->notes}, {"date", release->date}}
      .dump();
}

void updater_download(const json& config) {
  UpdaterState& s = state(config);
  const up::Updater& updater = require_updater(s);
  BusyGuard busy(s);
  up::Release release = remembered_release(s);
  // The download runs outside the mutex, and the package is stored only if it completes without
  // throwing.
  auto package = std::make_shared<const std::string>(up::download_release(updater, release));
  std::lock_guard<std::mutex> lock(s.mutex);
  s.package = std::move(package);
}

void updater_install(const json& config) {
  UpdaterState& s = state(config);
  const up::Updater& updater = require_updater(s);
  BusyGuard busy(s);
  up::Release release = remembered_release(s);
  std::shared_ptr<const std::string> package;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    package = s.package;
  }
  if (!package) throw UserError(up::texts::kNothingDownloaded);
  // The next restart launches the program that the install returned.
  set_restart_program(up::install_release(updater, release, *package).string());
  std::lock_guard<std::mutex> lock(s.mutex);
  s.package.reset();
}

}  // namespace zarn::shell
