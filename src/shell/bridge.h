#pragma once
// The command bridge between the page and the native side: a script message
// handler with reply, guarded by a per-process key and the app's origin.
#include <webkit2/webkit2.h>

#include <string>

#include "commands/dispatcher.h"
#include "runtime/app_state.h"
#include "shell/page_events.h"
#include "shell/plugins.h"
#include "shell/state_replies.h"
#include "support/json.h"

namespace zarn::shell {

inline constexpr const char* kBridgeChannel = "zarn";

class Bridge {
 public:
  Bridge(std::string key, PluginContext& plugins);

  // Registers the message handler and the page-side script on the view's
  // content manager. Calls are refused until serve() gives the app state.
  void attach(WebKitUserContentManager* content, WebKitWebView* view);
  void serve(AppState& app) { app_ = &app; }
  // The events the page is sent, whose numbers the workspace loads report.
  void follow(const PageEvents& events) { events_ = &events; }
  // Reads the workspace for the page's first whole load, which then costs no
  // more than a later one (see StateReplies::read_ahead). Any thread, after serve().
  void read_state_ahead();

 private:
  static gboolean on_message(WebKitUserContentManager*, JSCValue* value,
                             WebKitScriptMessageReply* reply, gpointer self);
  void handle(JSCValue* value, WebKitScriptMessageReply* reply);
  void answer_state(const json& message, ReplyToken token);

  std::string key_;
  PluginContext& plugins_;
  WebKitWebView* view_ = nullptr;
  AppState* app_ = nullptr;
  const PageEvents* events_ = nullptr;
  StateReplies states_;
};

// The page-side script with the key written in.
std::string bridge_script(const std::string& key);

}  // namespace zarn::shell
