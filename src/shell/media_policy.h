#pragma once
// What the window allows the page to play.
#include <webkit2/webkit2.h>

namespace zarn::shell {

// A new reference: sound may start without a fresh user gesture.
WebKitWebsitePolicies* new_media_policies();

}  // namespace zarn::shell
