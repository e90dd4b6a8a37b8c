// The desktop application: start-up in its fixed order, then the GTK loop.
#include <gtk/gtk.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "commands/document_commands.h"
#include "lib/paths.h"
#include "lib/app_end.h"
#include "lib/setup_app.h"
#include "lib/startup.h"
#include "runtime/thread_pool.h"
#include "shell/app_config.h"
#include "shell/bridge.h"
#include "shell/bridge_key.h"
#include "shell/main_window.h"
#include "shell/page_events.h"
#include "shell/plugins.h"
#include "shell/process_restart.h"
#include "shell/test_knobs.h"
#include "shell/test_owner_check.h"

namespace {

[[noreturn]] void fail_display() {
  const char* name = gdk_get_display_arg_name();
  if (name == nullptr) name = std::getenv("WAYLAND_DISPLAY");
  if (name == nullptr) name = std::getenv("DISPLAY");
  std::string why = name != nullptr && *name != '\0'
                        ? std::string("cannot open display ") + name
                        : std::string("no display is available (neither DISPLAY nor WAYLAND_DISPLAY is set)");
  std::fprintf(stderr, "error while running Zarn: %s\n", why.c_str());
  std::fflush(stderr);
  _exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  zarn::shell::remember_launch(argc, argv);
  const zarn::shell::TestKnobs& knobs = zarn::shell::read_test_knobs(argc, argv);
  zarn::shell::trace(("started pid=" + std::to_string(getpid())).c_str());
  zarn::shell::install_test_owner_check();

  // Migration and the store come first, so a store failure is told before a
  // missing display.
  zarn::StorePtr store = zarn::start_workspace();

  // Shell assembly. Leaked on purpose: detached threads use these until the end.
  auto* main_thread = new zarn::GlibMainExecutor();
  auto* workers = new zarn::GrowingPool();
  auto* blocking = new zarn::GrowingPool();
  std::string key = knobs.bridge_key.empty() ? zarn::shell::new_bridge_key() : knobs.bridge_key;
  auto* plugins = new zarn::shell::PluginContext{zarn::Host{nullptr, main_thread, workers, blocking}, {}};
  auto* bridge = new zarn::shell::Bridge(key, *plugins);

  plugins->config = zarn::shell::build_app_config_on_own_thread();

  if (!gtk_init_check(&argc, &argv)) fail_display();

  zarn::shell::MainWindow window =
      zarn::shell::create_main_window(*plugins, *bridge, zarn::data_dir(), knobs);
  auto* events = new zarn::shell::PageEvents(window.view, *main_thread);
  plugins->host.events = events;
  bridge->follow(*events);
  // No message is handled before the loop runs, so the hook returns before any call.
  zarn::AppState& app = zarn::setup_app(plugins->host, store);
  bridge->serve(app);
  // While the page's scripts load, its first load is read ahead on a worker.
  workers->post([&app] { zarn::commands::read_state_ahead(app); });
  zarn::shell::trace("window shown");

  gtk_main();
  zarn::end_agent_processes(*app.supervisor);
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(0);
}
