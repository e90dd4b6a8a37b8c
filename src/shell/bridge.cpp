// The command bridge between the page and the native side, guarded by a key and the app's origin.
#include "shell/bridge.h"

#include <memory>
#include <thread>

#include "shell/app_config.h"
#include "shell/ascii_json.h"
#include "shell/bridge_key.h"
#include "shell/shell_texts.h"
#include "shell/test_knobs.h"
#include "shell/web_scheme.h"
#include "support/gobject_ptr.h"

namespace zarn::shell {

namespace {

const std::thread::id kMainThread = std::this_thread::get_id();

// Holds what a late answer needs: WebKit's reply and the context its value is made in.
struct PendingReply {
  GOwned<WebKitScriptMessageReply, webkit_script_message_reply_unref> reply;
  GObjectPtr<JSCContext> context;
  PendingReply(WebKitScriptMessageReply* r, JSCContext* c)
      : reply(webkit_script_message_reply_ref(r)), context(share_gobject(c)) {}
};

// From this size on an answer's conversions show. Made ASCII, its string is
// made straight from its bytes in one copy; jsc_value_new_string would first
// convert it into a buffer of twice its size and then copy it back.
constexpr size_t kLargeAnswerFrom = 64 * 1024;

GObjectPtr<JSCValue> large_string(JSCContext* context, std::string&& text) {
  escape_beyond_ascii(text);
  auto* owned = new std::string(std::move(text));
  GBytesPtr bytes(g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer held) { delete static_cast<std::string*>(held); },
      owned));
  return GObjectPtr<JSCValue>(jsc_value_new_string_from_bytes(context, bytes.get()));
}

// A value travels as its JSON text and a failure as a rejection with its sentence, so
// the megabytes of a large answer are not wrapped and copied once more.
void send_now(const std::shared_ptr<PendingReply>& pending, bool ok, std::string&& text) {
  if (!ok)
    return webkit_script_message_reply_return_error_message(pending->reply.get(), text.c_str());
  JSCContext* context = pending->context.get();
  GObjectPtr<JSCValue> value =
      text.size() >= kLargeAnswerFrom
          ? large_string(context, std::move(text))
          : GObjectPtr<JSCValue>(jsc_value_new_string(context, text.c_str()));
  webkit_script_message_reply_return_value(pending->reply.get(), value.get());
}

ReplyToken page_reply(WebKitScriptMessageReply* reply, JSCContext* context, Executor& main,
                      bool trace_state) {
  auto pending = std::make_shared<PendingReply>(reply, context);
  Executor* to_main = &main;
  return ReplyToken([pending, to_main, trace_state](bool ok, std::string text) {
    auto held = std::make_shared<std::string>(std::move(text));
    auto send = [pending, ok, held, trace_state] {  // runs once
      send_now(pending, ok, std::move(*held));
      if (ok && trace_state) trace("get_state answered");
    };
    // WebKit objects are touched on the main thread only.
    if (std::this_thread::get_id() == kMainThread) {
      send();
    } else {
      to_main->post(send);
    }
  });
}

}  // namespace

Bridge::Bridge(std::string key, PluginContext& plugins) : key_(std::move(key)), plugins_(plugins) {}

std::string bridge_script(const std::string& key) {
  GBytesPtr bytes(
      g_resources_lookup_data("/app/zarn/shell/bridge.js", G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr));
  std::string script;
  if (bytes != nullptr) {
    gsize size = 0;
    const char* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
    script.assign(data, size);
  }
  const std::string marker = "@ZARN_BRIDGE_KEY@";
  size_t at = script.find(marker);
  if (at != std::string::npos) script.replace(at, marker.size(), key);
  return script;
}

void Bridge::attach(WebKitUserContentManager* content, WebKitWebView* view) {
  view_ = view;
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kBridgeChannel,
                                                                         nullptr);
  g_signal_connect(content, "script-message-with-reply-received::zarn", G_CALLBACK(on_message),
                   this);
  std::string allow = std::string(kAppOrigin) + "/*";
  const char* allow_list[] = {allow.c_str(), nullptr};
  GOwned<WebKitUserScript, webkit_user_script_unref> script(
      webkit_user_script_new(bridge_script(key_).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr));
  webkit_user_content_manager_add_script(content, script.get());
}

gboolean Bridge::on_message(WebKitUserContentManager*, JSCValue* value,
                            WebKitScriptMessageReply* reply, gpointer self) {
  static_cast<Bridge*>(self)->handle(value, reply);
  return TRUE;  // every call is answered, now or later
}

void Bridge::handle(JSCValue* value, WebKitScriptMessageReply* reply) {
  Executor& main = *plugins_.host.main;
  json message;
  const char* refusal = nullptr;  // checked before anything is built from the text
  if (GCharPtr text{jsc_value_to_json(value, 0)}) {
    std::string_view call(text.get());
    if (call.size() > kCallLineMax) {
      refusal = kCallTooLongText;
    } else if (json_too_deep(call)) {
      refusal = kJsonTooDeepText;
    } else {
      message = json::parse(call, nullptr, false);
    }
  }
  std::optional<std::string> cmd = opt_text(message, "cmd");
  ReplyToken token = page_reply(reply, jsc_value_get_context(value), main, cmd == "get_state");
  if (refusal != nullptr) return token.fail(refusal);

  const char* uri = webkit_web_view_get_uri(view_);
  if (uri == nullptr || !is_app_uri(uri)) return token.fail(texts::kOtherOrigin);
  if (!message.is_object()) return token.fail(texts::kMalformedCall);
  std::optional<std::string> key = opt_text(message, "key");
  if (!key || !same_key(key_, *key)) return token.fail(texts::kWrongKey);
  if (!cmd) return token.fail(texts::kMalformedCall);
  json args = json::object();
  if (auto it = message.find("args"); it != message.end() && !it->is_null()) args = *it;
  if (app_ == nullptr) return token.fail(texts::kStillStarting);

  if (is_plugin_command_name(*cmd)) {
    call_plugin_command(plugins_, kMainWindow, *cmd, args, std::move(token));
    return;
  }
  if (*cmd == "get_state") return answer_state(message, std::move(token));
  if (!dispatch_command(*app_, *cmd, args, std::move(token)))
    token.fail(command_not_found_text(*cmd));
}

void Bridge::read_state_ahead() {
  try {
    states_.read_ahead(*app_);
  } catch (...) {
    // Only a warm-up: the page's own load meets the same failure and answers it.
  }
}

// A load of the workspace answers with what changed since the answer the page
// holds (`held`), and with the newest change announcement it covers.
void Bridge::answer_state(const json& message, ReplyToken token) {
  std::optional<std::uint64_t> held;
  if (auto it = message.find("held"); it != message.end() && it->is_number_unsigned())
    held = it->get<std::uint64_t>();
  std::uint64_t seen = events_ != nullptr ? events_->announced() : 0;
  std::optional<commands::StatePart> part;
  if (auto it = message.find("part"); it != message.end()) part = state_part_of(*it);
  trace(part ? "get_state asked for a part" : "get_state asked");
  answer_load(states_, *app_, held, seen, std::move(token), part ? &*part : nullptr);
}

}  // namespace zarn::shell
