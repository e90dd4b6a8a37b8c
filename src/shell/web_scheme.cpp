// The app's own origin, zarn://app/, served from the embedded front-end files.
#include "shell/web_scheme.h"

#include <glib.h>
#include <libsoup/soup.h>

#include <cstring>

#include "support/gobject_ptr.h"

namespace zarn::shell {

namespace {

// Picks the type by the path's ending, compared case-sensitively against each suffix in turn:
// "/app/zarn/web/main.js" gives "text/javascript". A path with no listed ending gets the generic
// binary type, and the nosniff header keeps the browser from guessing another.
const char* mime_type_for(std::string_view path) {
  struct Entry {
    const char* suffix;
    const char* type;
  };
  static const Entry table[] = {
      {".html", "text/html"},  {".js", "text/javascript"},    {".mjs", "text/javascript"},
      {".css", "text/css"},    {".json", "application/json"}, {".svg", "image/svg+xml"},
      {".png", "image/png"},   {".ico", "image/x-icon"},      {".woff2", "font/woff2"},
      {".woff", "font/woff"},  {".txt", "text/plain"},        {".map", "application/json"},
      {".webp", "image/webp"}, {".jpg", "image/jpeg"},        {".wav", "audio/wav"},
      {".mp3", "audio/mpeg"},
  };
  for (const auto& e : table) {
    size_t n = std::strlen(e.suffix);
    if (path.size() >= n && path.substr(path.size() - n) == e.suffix) return e.type;
  }
  return "application/octet-stream";
}

struct SchemeState {
  std::string content_policy;
};

// Builds one complete answer from an in-memory body, with the stream reading the bytes and the
// declared length set to their size. The 200 and the 404 paths both come here, so every answer
// carries the content policy and nosniff.
void answer(WebKitURISchemeRequest* request, const SchemeState& state, GBytes* body, int status,
            const char* reason, const char* type) {
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(body));
  GObjectPtr<WebKitURISchemeResponse> owned(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(body))));
  WebKitURISchemeResponse* response = owned.get();
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), reason);
  webkit_uri_scheme_response_set_content_type(response, type);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy", state.content_policy.c_str());
  // With headers given, WebKit reads the type from them, not from set_content_type.
  soup_message_headers_replace(headers, "Content-Type", type);
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
}

// Runs for each zarn: request. A missing URI, an address web_resource_path refuses, and a path
// absent from the compiled-in resources all end in the same 404.
void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto& state = *static_cast<SchemeState*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  std::optional<std::string> path = web_resource_path(uri != nullptr ? uri : "");
  GBytesPtr body;
  if (path)
    body.reset(g_resources_lookup_data(path->c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr));
  if (body == nullptr) {
    static const char kNotFound[] = "not found\n";
    // Static text needs no copy, and the length leaves out the array's terminating NUL, so the
    // body is exactly the 10 bytes of "not found\n".
    GBytesPtr text(g_bytes_new_static(kNotFound, sizeof kNotFound - 1));
    return answer(request, state, text.get(), 404, "Not Found", "text/plain");
  }
  answer(request, state, body.get(), 200, "OK", mime_type_for(*path));
}

}  // namespace

void register_app_scheme(WebKitWebContext* context, std::string content_policy) {
  // WebKit gets the state with no destroy function, so serve can read the policy for every request
  // the context makes.
  auto* state = new SchemeState{std::move(content_policy)};  // lives as long as the context
  webkit_web_context_register_uri_scheme(context, kScheme, serve, state, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
}

}  // namespace zarn::shell
