#pragma once
// Delivers the core's events to the page of the main window.
#include <webkit2/webkit2.h>

#include "runtime/host.h"

namespace zarn::shell {

class PageEvents : public EventSink {
 public:
  PageEvents(WebKitWebView* view, Executor& main) : view_(view), main_(main) {}
  // Any thread; the script runs on the main thread, and only in the app's page.
  void emit(std::string_view name, const json& payload) noexcept override;

 private:
  WebKitWebView* view_;
  Executor& main_;
};

// The script that hands one event to the page-side dispatcher.
std::string event_script(std::string_view name, const json& payload);

}  // namespace zarn::shell
