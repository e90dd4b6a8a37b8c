// What the window allows the page to play.
#include "shell/media_policy.h"

namespace zarn::shell {

// A spoken reply starts after round trips to the model and the speech service, long after
// the key press that asked for it; the view only ever shows the app's own page.
WebKitWebsitePolicies* new_media_policies() {
  return webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
}

}  // namespace zarn::shell
