// The app's own origin and how its addresses map to the embedded files.
#include "shell/web_origin.h"

#include <glib.h>

#include "support/gobject_ptr.h"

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

std::optional<std::string> web_resource_path(std::string_view uri) {
  // Read by hand rather than by a URI parser: parsers resolve "." and ".."
  // segments (even escaped ones) before the check could see them.
  const std::string_view origin = kAppOrigin;
  if (uri.size() < origin.size() || !ascii_iequals(uri.substr(0, origin.size()), origin))
    return std::nullopt;
  std::string_view rest = uri.substr(origin.size());
  std::string_view path = rest.substr(0, rest.find_first_of("?#"));
  if (!path.empty() && path[0] != '/') return std::nullopt;  // another host, a port or a user
  if (path.empty() || path == "/") path = "/index.html";
  std::string resource = kWebResourceRoot;
  size_t start = 1;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view raw = path.substr(start, end - start);
    GCharPtr segment(g_uri_unescape_segment(raw.data(), raw.data() + raw.size(), "/"));
    if (segment == nullptr) return std::nullopt;  // a bad escape, an escaped "/" or NUL
    std::string plain = segment.get();
    if (plain.empty() || plain == "." || plain == ".." || plain.find('\\') != std::string::npos)
      return std::nullopt;
    if (start > 1) resource.push_back('/');
    resource += plain;
    start = end + 1;
  }
  return resource;
}

}  // namespace zarn::shell
