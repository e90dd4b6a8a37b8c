#pragma once
// The one window, "main", with its web view.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>

#include "shell/bridge.h"
#include "shell/plugins.h"
#include "shell/test_knobs.h"

namespace zarn::shell {

struct MainWindow {
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
};

// Builds the web context (website data under data_dir/webview, the app's
// scheme), the view with the bridge, and the window from the configuration,
// then starts loading the start page. Closing the window ends the GTK loop.
MainWindow create_main_window(PluginContext& plugins, Bridge& bridge,
                              const std::filesystem::path& data_dir, const TestKnobs& knobs);

}  // namespace zarn::shell
