#pragma once
// The app's own origin and how its addresses map to the embedded files.
#include <optional>
#include <string>
#include <string_view>

namespace zarn::shell {

inline constexpr const char* kScheme = "zarn";
inline constexpr const char* kAppOrigin = "zarn://app";
inline constexpr const char* kWebResourceRoot = "/app/zarn/web/";

// Whether an address belongs to the app's origin.
bool is_app_uri(std::string_view uri);

// The resource path that serves an address, or nothing for another host, a
// "." or ".." segment (also percent-encoded), an encoded slash or a bad escape.
// Query and fragment are ignored; the root serves index.html.
std::optional<std::string> web_resource_path(std::string_view uri);

}  // namespace zarn::shell
