// The desktop application: start-up in its fixed order, then the GTK loop.
#include <gtk/gtk.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "lib/app_end.h"
#include "lib/app_identity.h"
#include "lib/paths.h"
#include "lib/setup_app.h"
#include "lib/startup.h"
#include "runtime/thread_pool.h"
#include "shell/app_config.h"
#include "shell/app_ending.h"
#include "shell/bridge.h"
#include "shell/bridge_key.h"
#include "shell/main_window.h"
#include "shell/page_events.h"
#include "shell/plugins.h"
#include "shell/process_restart.h"
#include "shell/start_dialogs.h"
#include "shell/test_knobs.h"
#include "shell/test_owner_check.h"

namespace {

[[noreturn]] void fail_display() {
  const char* name = gdk_get_display_arg_name();
  if (name == nullptr) name = std::getenv("WAYLAND_DISPLAY");
  if (name == nullptr) name = std::getenv("DISPLAY");
  std::string why =
      name != nullptr && *name != '\0'
          ? std::string("cannot open display ") + name
          : std::string("no display is available (neither DISPLAY nor WAYLAND_DISPLAY is set)");
  std::fprintf(stderr, "error while running Zarn: %s\n", why.c_str());
  std::fflush(stderr);
  _exit(1);
}

// A second start of the app by the same user hands over to the running one,
// which brings its window to the front: one app, one window, one scheduler.
GtkApplication* claim_the_app(const zarn::shell::TestKnobs& knobs) {
  // A restart takes the name over from its former image, which the bus may not have let go of yet.
  int flags = knobs.unique ? G_APPLICATION_ALLOW_REPLACEMENT : G_APPLICATION_NON_UNIQUE;
  if (knobs.unique && zarn::shell::restarted()) flags |= G_APPLICATION_REPLACE;
  GtkApplication* app = gtk_application_new(zarn::kAppIdentifier, GApplicationFlags(flags));
  GError* error = nullptr;
  if (!g_application_register(G_APPLICATION(app), nullptr, &error)) {
    // Without the session bus there is no one to hand over to; the data folder's lock still holds.
    g_clear_error(&error);
    return app;
  }
  if (g_application_get_is_remote(G_APPLICATION(app))) {
    g_application_activate(G_APPLICATION(app));
    if (GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(app)))
      g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    zarn::shell::trace("handed over to the running app");
    std::fflush(stderr);
    _exit(0);
  }
  return app;
}

void present_window(GtkApplication*, gpointer window) {
  gtk_window_present(GTK_WINDOW(window));
  zarn::shell::trace("window presented");
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  zarn::shell::remember_launch(argc, argv);
  const zarn::shell::TestKnobs& knobs = zarn::shell::read_test_knobs(argc, argv);
  zarn::shell::trace(("started pid=" + std::to_string(getpid())).c_str());
  zarn::shell::install_test_owner_check();

  // The display is only looked at here: a store failure is still told before a missing display.
  bool display = gtk_init_check(&argc, &argv);
  GtkApplication* gtk_app = display ? claim_the_app(knobs) : nullptr;

  // Migration and the store come first. A window user sees a failure in a window too.
  zarn::StartReports reports;
  if (display)
    reports.failed = [](const std::string& sentence) { zarn::shell::show_start_failure(sentence); };
  zarn::StartedWorkspace started = zarn::start_workspace(reports);
  zarn::StorePtr store = started.store;

  // Shell assembly. Leaked on purpose: detached threads use these until the end.
  auto* main_thread = new zarn::GlibMainExecutor();
  auto* workers = new zarn::GrowingPool();
  auto* blocking = new zarn::GrowingPool();
  std::string key = knobs.bridge_key.empty() ? zarn::shell::new_bridge_key() : knobs.bridge_key;
  auto* plugins =
      new zarn::shell::PluginContext{zarn::Host{nullptr, main_thread, workers, blocking}, {}};
  auto* bridge = new zarn::shell::Bridge(key, *plugins);

  plugins->config = zarn::shell::build_app_config_on_own_thread();

  if (!display) fail_display();

  zarn::shell::MainWindow window =
      zarn::shell::create_main_window(*plugins, *bridge, zarn::data_dir(), knobs);
  g_signal_connect(gtk_app, "activate", G_CALLBACK(present_window), window.window);
  auto* events = new zarn::shell::PageEvents(window.view, *main_thread);
  plugins->host.events = events;
  bridge->follow(*events);
  // No message is handled before the loop runs, so the hook returns before any call.
  zarn::AppState& app = zarn::setup_app(plugins->host, store);
  bridge->serve(app);
  zarn::shell::end_with_the_session(app);
  // While the page's scripts load, its first load is read ahead on a worker.
  workers->post([bridge] { bridge->read_state_ahead(); });
  zarn::shell::trace("window shown");
  if (started.notice) zarn::shell::show_start_notice(window.window, *started.notice);

  gtk_main();
  zarn::end_app(app);
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(0);
}
