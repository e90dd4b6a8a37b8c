#pragma once
// Delivers the core's events to the page of the main window.
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdint>

#include "runtime/host.h"

namespace zarn::shell {

class PageEvents : public EventSink {
 public:
  PageEvents(WebKitWebView* view, Executor& main) : view_(view), main_(main) {}
  // Any thread; the script runs on the main thread, and only in the app's page.
  void emit(std::string_view name, const json& payload) noexcept override;
  // The number of events announced so far; each event carries its number to the page.
  std::uint64_t announced() const { return announced_.load(); }

 private:
  WebKitWebView* view_;
  Executor& main_;
  std::atomic<std::uint64_t> announced_{0};
};

// The script that hands one event to the page-side dispatcher.
std::string event_script(std::string_view name, const json& payload, std::uint64_t number);

}  // namespace zarn::shell
