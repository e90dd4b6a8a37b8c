// The one window, "main", with its web view.
#include "shell/main_window.h"

#include <cstdlib>
#include <string>

#include "lib/app_identity.h"
#include "shell/app_config.h"
#include "shell/hardware_rendering.h"
#include "shell/media_policy.h"
#include "shell/web_scheme.h"
#include "shell/window_icon.h"
#include "support/gobject_ptr.h"

namespace zarn::shell {

namespace {

// Shared by the policy handler and the automation callbacks through raw pointers, so it must stay
// alive while those signals can fire.
struct WindowState {
  PluginContext* plugins;
  // Filled in once the view exists; automation_view answers with it.
  WebKitWebView* view = nullptr;
  // Copied from the test knobs; lets decide_policy accept about:blank navigations, which are
  // otherwise ignored.
  bool allow_blank = false;
};

// Gives the web context its own data manager, so storage sits under data_dir/webview/data and
// caches under data_dir/webview/cache.
GObjectPtr<WebKitWebContext> new_web_context(const std::filesystem::path& data_dir) {
  // Local storage and caches belong to the data directory, so ZDX_HOME isolates them.
  std::filesystem::path root = std::filesystem::absolute(data_dir / "webview");
  std::string data = (root / "data").string();
  std::string cache = (root / "cache").string();
  // The local handle drops its reference on return; the context keeps the manager it was built
  // with.
  GObjectPtr<WebKitWebsiteDataManager> manager(webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
  return GObjectPtr<WebKitWebContext>(
      webkit_web_context_new_with_website_data_manager(manager.get()));
}

// The caller hands the result to the view, which holds its own reference.
GObjectPtr<WebKitSettings> new_settings(const TestKnobs& knobs) {
  GObjectPtr<WebKitSettings> owned(webkit_settings_new());
  WebKitSettings* settings = owned.get();
#ifdef ZARN_TEST_BUILD
  // The inspector would let anyone lift the page's lock and policy: test builds only.
  webkit_settings_set_enable_developer_extras(settings, TRUE);
  // Test builds record from WebKit's mock microphone, so no sound hardware is needed.
  webkit_settings_set_enable_mock_capture_devices(settings, TRUE);
#endif
  // knobs.console decides whether the page's console messages are echoed to standard output.
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, knobs.console);
  webkit_settings_set_enable_media_stream(settings, TRUE);
  // Lets media start without a gesture, matching the autoplay policy from new_media_policies.
  webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  // Zoom applies to text only when a non-default zoom is asked for; with text_zoom 1.25, text
  // grows while images keep their size.
  if (knobs.text_zoom != 1.0) webkit_settings_set_zoom_text_only(settings, TRUE);
  // Without a graphics processor the engine composites on the processor, which costs several
  // times its plain drawing for every frame; with one, its own choice stands.
  if (!hardware_rendering_available("/dev/dri", std::getenv("LIBGL_ALWAYS_SOFTWARE")))
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  return owned;
}

// g_strcmp0 accepts null, and a null URI is never blank.
bool is_blank(const char* uri) { return g_strcmp0(uri, "about:blank") == 0; }

// Inside the app origin a navigation proceeds; a link the page may open goes
// to the default application; everything else (a dropped file's file://,
// another site) is ignored, so the page stays in place.
gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                       WebKitPolicyDecisionType type, gpointer data) {
  // data is the WindowState given when the handler was connected.
  auto& state = *static_cast<WindowState*>(data);
  // A response whose MIME type the view cannot show would become a download, so it is ignored;
  // returning FALSE for supported types leaves WebKit's default handling.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (!webkit_response_policy_decision_is_mime_type_supported(response)) {
      webkit_policy_decision_ignore(decision);  // no downloads
      return TRUE;
    }
    return FALSE;
  }
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(navigation);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // A null URI counts as foreign.
  bool ours = uri != nullptr && is_app_uri(uri);
  // Only plain navigations are used. A new-window request to an app URI falls through, and because
  // it is ours it is not opened outside either.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      (ours || (state.allow_blank && is_blank(uri)))) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  // Only a user-gesture navigation leaves the app; a script redirecting to another site without a
  // click is dropped. open_url_in_scope still checks the main window's scope and grant.
  if (uri != nullptr && !ours && webkit_navigation_action_is_user_gesture(action))
    open_url_in_scope(*state.plugins, kMainWindow, uri);
  // Every path except an allowed navigation or a supported response ends here, so the page stays
  // where it is.
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// Only the microphone, only for the app's own page.
gboolean permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
  // Decides from the view's current page URI.
  const char* uri = webkit_web_view_get_uri(view);
  bool allow = false;
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request) && uri != nullptr && is_app_uri(uri)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    // Audio only: a request for both microphone and camera is denied whole.
    allow = webkit_user_media_permission_is_for_audio_device(media) &&
            !webkit_user_media_permission_is_for_video_device(media);
  }
  // Every request is answered here and TRUE returned, so no default prompt appears.
  allow ? webkit_permission_request_allow(request) : webkit_permission_request_deny(request);
  return TRUE;
}

// Returning null refuses every new view; decide_policy already hands foreign links on.
GtkWidget* refuse_new_view(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// The page's window.close() destroys the GTK window, whose destroy handler ends the main loop.
void close_view(WebKitWebView*, gpointer window) { gtk_widget_destroy(GTK_WIDGET(window)); }

// The automation session drives the existing view instead of creating one.
WebKitWebView* automation_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<WindowState*>(data)->view;
}

// Identifies the app to the automation client by name and the fixed version 0.2.0.
void automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  GOwned<WebKitApplicationInfo, webkit_application_info_unref> info(webkit_application_info_new());
  webkit_application_info_set_name(info.get(), kAppName);
  webkit_application_info_set_version(info.get(), 0, 2, 0);
  webkit_automation_session_set_application_info(session, info.get());
  // data is the WindowState, so the session receives state->view.
  g_signal_connect(session, "create-web-view", G_CALLBACK(automation_view), data);
}

// Falls back to white when the key is missing or does not parse. Alpha is always forced to 1, so
// "rgba(0,0,0,0.5)" gives an opaque black background.
GdkRGBA parse_colour(const json& window) {
  GdkRGBA colour{1, 1, 1, 1};
  std::string text = opt_text(window, "backgroundColor").value_or("#FFFFFF");
  if (!gdk_rgba_parse(&colour, text.c_str())) colour = GdkRGBA{1, 1, 1, 1};
  colour.alpha = 1;
  return colour;
}

// Answers the fallback when the configuration is not an object, lacks the key, or whole_i64 gives
// no value.
int whole(const json& window, const char* key, int fallback) {
  const json* v = window.is_object() && window.contains(key) ? &window.at(key) : nullptr;
  if (v == nullptr) return fallback;
  auto n = whole_i64(*v);
  return n ? static_cast<int>(*n) : fallback;
}

}  // namespace

MainWindow create_main_window(PluginContext& plugins, Bridge& bridge,
                              const std::filesystem::path& data_dir, const TestKnobs& knobs) {
  const json& config = window_config(plugins.config, kMainWindow);
  // Nothing frees it; the decide-policy and automation handlers keep the raw pointer.
  auto* state = new WindowState{&plugins};  // lives as long as the window
  state->allow_blank = knobs.allow_blank;

  GObjectPtr<WebKitWebContext> owned_context = new_web_context(data_dir);
  WebKitWebContext* context = owned_context.get();
  // The scheme is registered on the context before any view loads, so the start page below can
  // resolve.
  register_app_scheme(context, content_policy(plugins.config));
  // Automation needs both this context switch and the view's is-controlled-by-automation flag set
  // below.
  if (knobs.automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(automation_started), state);
  }

  // The view holds its own references to these from here on.
  GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
  GObjectPtr<WebKitSettings> settings = new_settings(knobs);
  GObjectPtr<WebKitWebsitePolicies> policies(new_media_policies());
  auto* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                   content.get(), "settings", settings.get(), "is-controlled-by-automation",
                   knobs.automation ? TRUE : FALSE, "website-policies", policies.get(), nullptr));
  // Set before any load or automation session can ask for the view.
  state->view = view;
  // Attached before the load below starts.
  bridge.attach(content.get(), view);
  // Only a non-default zoom is applied, mirroring the text-only switch in new_settings.
  if (knobs.text_zoom != 1.0) webkit_web_view_set_zoom_level(view, knobs.text_zoom);

  GdkRGBA background = parse_colour(config);
  webkit_web_view_set_background_color(view, &background);
  g_signal_connect(view, "decide-policy", G_CALLBACK(decide_policy), state);
  // No user data: the handler decides from the view alone.
  g_signal_connect(view, "permission-request", G_CALLBACK(permission_request), nullptr);
  g_signal_connect(view, "create", G_CALLBACK(refuse_new_view), nullptr);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), opt_text(config, "title").value_or(kAppName).c_str());
  if (GObjectPtr<GdkPixbuf> icon{window_icon()})
    gtk_window_set_icon(GTK_WINDOW(window), icon.get());
  // Defaults are 1440 by 900, with a minimum of 1100 by 700 when the configuration gives none.
  gtk_window_set_default_size(GTK_WINDOW(window), whole(config, "width", 1440),
                              whole(config, "height", 900));
  GdkGeometry hints{};
  hints.min_width = whole(config, "minWidth", 1100);
  hints.min_height = whole(config, "minHeight", 700);
  // Only min_width and min_height count, since only GDK_HINT_MIN_SIZE is passed.
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(view, "close", G_CALLBACK(close_view), window);
  // Destroying the window, by its close button or by close_view, quits the GTK loop.
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  // Ctrl+Q quits, as the default application menu's Quit would.
  GObjectPtr<GtkAccelGroup> keys(gtk_accel_group_new());
  // The lambda captures nothing, so the unary + turns it into a plain function pointer for the
  // closure.
  gtk_accel_group_connect(keys.get(), GDK_KEY_q, GDK_CONTROL_MASK, GtkAccelFlags(0),
                          g_cclosure_new(G_CALLBACK(+[]() -> gboolean {
                                           gtk_main_quit();
                                           return TRUE;
                                         }),
                                         nullptr, nullptr));
  // The window holds the group, so releasing keys at return leaves the shortcut working.
  gtk_window_add_accel_group(GTK_WINDOW(window), keys.get());

  // With no "url" configured, start is kAppOrigin followed by "/index.html".
  std::string start =
      std::string(kAppOrigin) + "/" + opt_text(config, "url").value_or("index.html");
  webkit_web_view_load_uri(view, start.c_str());
  // Focus goes to the view so key presses reach the page at once.
  gtk_widget_show_all(window);
  gtk_widget_grab_focus(GTK_WIDGET(view));
  return MainWindow{window, view};
}

}  // namespace zarn::shell
