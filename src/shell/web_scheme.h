#pragma once
// The app's own origin, zarn://app/, served from the embedded front-end files.
#include <webkit2/webkit2.h>

#include <string>

#include "shell/web_origin.h"

namespace zarn::shell {

// Registers the scheme on the context as secure and CORS-enabled; every answer
// carries the content policy as a header.
void register_app_scheme(WebKitWebContext* context, std::string content_policy);

}  // namespace zarn::shell
