// Calls of the project's callable cloud functions in the signed-in account's name.
#include "publish/cloud_functions.h"

#include "lock/device_owner.h"
#include "lock/lock_commands.h"
#include "lock/owner_check.h"
#include "publish/blocking_task.h"
#include "publish/id_token.h"
#include "publish/keychain_items.h"
#include "publish/publish_commands.h"
#include "publish/publishing_config.h"
#include "support/http_client.h"
#include "support/http_endpoints.h"
#include "support/platform_words.h"
#include "support/user_error.h"

namespace zarn {

namespace {
// A reply far above any publication's answer is cut off.
constexpr std::size_t kFunctionReplyLimit = 8 << 20;
}  // namespace

json call_cloud_function(WorkspaceStore& store, std::string_view name, const json& payload) {
  json config = load_publishing_config(store);
  const std::string& region = config["region"].get_ref<const std::string&>();
  const std::string& project = config["projectId"].get_ref<const std::string&>();
  // The host receives the bearer token: it is built only from plain labels.
  if (!is_dns_label(region) || !is_dns_label(project))
    throw UserError("those publishing details are incomplete");

  TokenRefresh refresh = refresh_id_token(config);
  if (refresh.kind == TokenRefresh::Expired) {
    forget_refresh_token();
    throw UserError("That sign-in has expired. Sign in again to publish.");
  }
  if (refresh.kind == TokenRefresh::Failed)
    throw UserError("Could not reach Google: " + refresh.text);

  HttpRequest request;
  request.url = function_url(service_endpoints(), region, project, name);
  request.headers = {{"authorization", "Bearer " + refresh.text},
                     {"content-type", "application/json"}};
  request.body = dump(json{{"data", payload}});
  request.timeout = service_limits().functions;
  request.reply_limit = kFunctionReplyLimit;
  request.secrets = {refresh.text};
  HttpReply reply = http_post(request);
  if (!reply.ok()) throw UserError(reply.error);
  json body = parse_json_or_discarded(reply.body);
  if (body.is_discarded()) throw UserError("the reply was not JSON");
  if (!body.is_object()) return nullptr;
  if (auto error = body.find("error"); error != body.end()) {
    std::optional<std::string> message;
    if (error->is_object()) message = opt_text(*error, "message");
    throw UserError(message.value_or("publishing failed"));
  }
  auto result = body.find("result");
  return result == body.end() ? json(nullptr) : *result;
}

namespace commands {

CommandValue publish_document(AppState& app, const CommandArgs& args) {
  const json& document = args.value("document");
  std::string title = opt_text(document, "title").value_or("this document");
  std::string reason = "publish \u201c" + title + "\u201d for the people you named";
  std::optional<bool> confirmed;
  try {
    confirmed = wait_on_pool<bool>(*app.host.blocking, kTouchIdWait + kPoolGrace,
                                   [reason] { return confirm_device_owner(reason); });
  } catch (const OwnerUnreachable&) {
    throw;  // nobody can confirm it: a no, with its sentence
  } catch (const UserError&) {
    confirmed.reset();  // the prompt itself failed
  }
  if (!confirmed) throw UserError(kCheckDidNotFinishText);
  if (!*confirmed)
    throw UserError("Publishing needs your " + std::string(platform_words::kOwnerCheck) + ".");
  json result = call_cloud_function(*app.store, "publishProgram", document);
  emit_changed(app.events());
  return result;
}

CommandValue revoke_publication(AppState& app, const CommandArgs& args) {
  json result = call_cloud_function(*app.store, "revokePublication", json{{"id", args.text("id")}});
  emit_changed(app.events());
  return result;
}

}  // namespace commands
}  // namespace zarn
