#include "shell/web_origin.h"

#include <glib.h>

namespace zarn::shell {

namespace {
bool ascii_iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && g_ascii_strncasecmp(a.data(), b.data(), a.size()) == 0;
}
}  // namespace

bool is_app_uri(std::string_view uri) {
  std::string prefix = std::string(kAppOrigin) + "/";
  return uri.size() >= prefix.size() && ascii_iequals(uri.substr(0, prefix.size()), prefix);
}

std::optional<std::string> web_resource_path(std::string_view uri_text) {
  std::string text(uri_text);
  // Keep the path encoded so an escaped "/" or "." is seen for what it is.
  GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_ENCODED, nullptr);
  if (uri == nullptr) return std::nullopt;
  std::optional<std::string> out;
  const char* scheme = g_uri_get_scheme(uri);
  const char* host = g_uri_get_host(uri);
  bool ours = scheme != nullptr && ascii_iequals(scheme, kScheme) && host != nullptr &&
              ascii_iequals(host, "app") && g_uri_get_port(uri) == -1 &&
              g_uri_get_userinfo(uri) == nullptr;
  if (ours) {
    std::string path = g_uri_get_path(uri);
    if (path.empty() || path == "/") path = "/index.html";
    std::string resource = kWebResourceRoot;
    bool ok = path[0] == '/';
    size_t start = 1;
    while (ok && start <= path.size()) {
      size_t end = path.find('/', start);
      if (end == std::string::npos) end = path.size();
      std::string raw = path.substr(start, end - start);
      char* segment = g_uri_unescape_segment(raw.data(), raw.data() + raw.size(), "/");
      if (segment == nullptr) {
        ok = false;
        break;
      }
      std::string plain = segment;
      g_free(segment);
      if (plain.empty() || plain == "." || plain == ".." || plain.find('\\') != std::string::npos) {
        ok = false;
        break;
      }
      if (start > 1) resource.push_back('/');
      resource += plain;
      start = end + 1;
    }
    if (ok) out = resource;
  }
  g_uri_unref(uri);
  return out;
}

}  // namespace zarn::shell
