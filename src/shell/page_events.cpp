// Delivers the core's events to the page of the main window.
#include "shell/page_events.h"

#include "shell/web_scheme.h"

namespace zarn::shell {

std::string event_script(std::string_view name, const json& payload, std::uint64_t number) {
  return "window.__ZARN_INTERNALS__&&window.__ZARN_INTERNALS__.dispatch(" + dump(json(name)) + "," +
         dump(payload) + "," + std::to_string(number) + ")";
}

void PageEvents::emit(std::string_view name, const json& payload) noexcept {
  try {
    // Numbered after the change it announces, so a load that began later covers it.
    std::string script = event_script(name, payload, ++announced_);
    WebKitWebView* view = view_;
    main_.post([view, script] {
      const char* uri = webkit_web_view_get_uri(view);
      if (uri == nullptr || !is_app_uri(uri)) return;
      webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()),
                                          nullptr, nullptr, nullptr, nullptr, nullptr);
    });
  } catch (...) {
    // A lost event is made good by the page's next load.
  }
}

}  // namespace zarn::shell
