// The yardstick for the window's start-up: a bare GTK window with a WebKitGTK
// view loading one static page from a custom scheme. Its page posts one
// message; the answer to it marks "page answered" on standard error. The page
// keeps the time of its first painted frame (ms since the epoch) as
// window.__painted, marked as the window benchmarks mark the app's screens.
// With --answer FILE every message is answered with the file's text, the floor
// for carrying a large answer through WebKit's script-message reply.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char kPage[] =
    "<!doctype html><html><head><title>bare</title>"
    "<script type=\"module\" src=\"page.js\"></script></head><body><h1>bare</h1></body></html>";
const char kScript[] =
    "window.webkit.messageHandlers.bare.postMessage({cmd: 'ping'}).then(() => {});"
    "requestAnimationFrame(() => setTimeout(() => {"
    " window.__painted = performance.timeOrigin + performance.now(); }, 0));";

void serve(WebKitURISchemeRequest* request, gpointer) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  bool script = path != nullptr && std::strcmp(path, "/page.js") == 0;
  const char* body = script ? kScript : kPage;
  GInputStream* stream = g_memory_input_stream_new_from_data(body, -1, nullptr);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(std::strlen(body)),
                                   script ? "text/javascript" : "text/html");
  g_object_unref(stream);
}

std::string g_answer = "{\"ok\":true}";

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer) {
  JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), g_answer.c_str());
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  std::fprintf(stderr, "zarn-trace: page answered\n");
  std::fflush(stderr);
  return TRUE;
}

WebKitWebView* g_view = nullptr;

WebKitWebView* automation_view(WebKitAutomationSession*, gpointer) { return g_view; }
void automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
  g_signal_connect(session, "create-web-view", G_CALLBACK(automation_view), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  bool automation = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--automation") == 0) {
      automation = true;
    } else if (std::strcmp(argv[i], "--answer") == 0 && i + 1 < argc) {
      gchar* text = nullptr;
      if (!g_file_get_contents(argv[++i], &text, nullptr, nullptr)) {
        std::fprintf(stderr, "cannot read %s\n", argv[i]);
        return 1;
      }
      g_answer = text;
      g_free(text);
    }
  }
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "cannot open a display\n");
    return 1;
  }
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  webkit_web_context_register_uri_scheme(context, "bare", serve, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "bare");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "bare");
  if (automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(automation_started), nullptr);
  }
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "bare", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::bare", G_CALLBACK(on_message),
                   nullptr);
  g_view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                   "is-controlled-by-automation", automation ? TRUE : FALSE, nullptr));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1440, 900);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(g_view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(g_view, "bare://page/index.html");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
