// publish_sign_in: Google's installed-application sign-in (loopback redirect,
// PKCE, state), then Firebase's sign-in with the Google identity.
#include "platform/opener.h"
#include "platform/secret_store.h"
#include "publish/blocking_task.h"
#include "publish/id_token.h"
#include "publish/keychain_items.h"
#include "publish/pkce.h"
#include "publish/publish_commands.h"
#include "publish/publishing_config.h"
#include "publish/redirect_listener.h"
#include "support/failure_note.h"
#include "support/http_client.h"
#include "support/http_encoding.h"
#include "support/http_endpoints.h"
#include "support/text.h"
#include "support/time_text.h"

namespace zarn {

namespace {

constexpr const char* kGoogleProviderId = "google.com";
constexpr const char* kNoGoogleClient = "This build has no Google client configured.";

std::string read_client_secret() {
  std::optional<std::string> stored;
  try {
    stored = secret_store().read(kGoogleClientSecretItem);
  } catch (...) {
    note_failure("read the Google client secret from the keyring");
    throw UserError(kKeychainUnavailableText);
  }
  std::string secret = stored ? trim_white(*stored) : std::string();
  if (secret.empty()) throw UserError(kNoGoogleClient);
  return secret;
}

std::string google_identity_error(const json& reply) {
  return "Google did not return an identity: " +
         opt_text(reply, "error_description").value_or("unknown error");
}

std::string firebase_sign_in_error(const json& reply) {
  std::optional<std::string> message;
  if (const json* error = opt_object(reply, "error")) message = opt_text(*error, "message");
  return "Firebase refused the sign-in: " + message.value_or("unknown error");
}

// A reply that must be JSON; anything else is a failure of the client.
json post_for_json(HttpRequest& request) {
  HttpReply reply = http_post(request);
  if (!reply.ok()) throw UserError(reply.error);
  json parsed = parse_json_or_discarded(reply.body);
  if (parsed.is_discarded()) throw UserError("the reply was not JSON");
  return parsed;
}

json member_or_null(const json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? json(nullptr) : *it;
}

// Gives the profile the account's name when it has none yet (or the placeholder).
void adopt_display_name(WorkspaceStore& store, const json& reply) {
  std::optional<std::string> display = opt_text(reply, "displayName");
  if (!display || is_blank(*display)) return;
  std::string name = trim_white(*display);
  update_setting(store, "profile", [&](std::optional<json> stored) -> std::optional<json> {
    json profile = stored && !stored->is_null() ? *stored : json::object();
    if (!profile.is_object()) return std::nullopt;  // not ours to reshape
    std::optional<std::string> current = opt_text(profile, "name");
    if (current && !current->empty() && *current != "You") return std::nullopt;
    profile["name"] = name;
    return profile;
  });
}

}  // namespace

namespace commands {

CommandValue publish_sign_in(AppState& app, const CommandArgs&) {
  json config = load_publishing_config(*app.store);
  const std::string client_secret = read_client_secret();
  const std::string& client_id = config["clientId"].get_ref<const std::string&>();
  const std::string& api_key = config["apiKey"].get_ref<const std::string&>();

  std::shared_ptr<RedirectListener> listener = RedirectListener::open();
  const std::string redirect_uri = "http://127.0.0.1:" + std::to_string(listener->port());
  const std::string verifier = random_token(64);
  const std::string challenge = code_challenge(verifier);
  const std::string state = random_token(16);
  const ServiceEndpoints endpoints = service_endpoints();
  const ServiceLimits limits = service_limits();

  std::string url =
      endpoints.google_auth + "/o/oauth2/v2/auth?client_id=" + percent_encode(client_id) +
      "&redirect_uri=" + percent_encode(redirect_uri) +
      "&response_type=code&scope=openid%20email%20profile&code_challenge=" +
      percent_encode(challenge) + "&code_challenge_method=S256&state=" + percent_encode(state) +
      "&prompt=select_account";
  const StartPage start{"/" + random_token(16), url};
  try {
    opener().open_uri(redirect_uri + start.path);
  } catch (...) {
    note_failure("open the browser for the sign-in");
    throw UserError("could not open your browser");
  }

  std::optional<std::string> code = wait_on_pool<std::string>(
      *app.host.blocking, limits.sign_in_wait + kPoolGrace, [listener, state, start, limits]() {
        return wait_for_sign_in_redirect(*listener, state, start, limits.sign_in_wait,
                                         limits.sign_in_idle);
      });
  // The waiting task closes the listener itself; one that never ran lets it go here.
  listener.reset();
  if (!code) throw UserError("the sign-in did not finish");

  HttpRequest exchange;
  exchange.url = endpoints.google_token + "/token";
  exchange.headers = {{"content-type", "application/x-www-form-urlencoded"}};
  exchange.body = form_encode({{"client_id", client_id},
                               {"client_secret", client_secret},
                               {"code", *code},
                               {"code_verifier", verifier},
                               {"grant_type", "authorization_code"},
                               {"redirect_uri", redirect_uri}});
  exchange.timeout = limits.identity;
  exchange.secrets = {client_secret, *code, verifier};
  json token_reply = post_for_json(exchange);
  std::optional<std::string> id_token = opt_text(token_reply, "id_token");
  if (!id_token) throw UserError(google_identity_error(token_reply));

  HttpRequest firebase;
  firebase.url =
      endpoints.identity_toolkit + "/v1/accounts:signInWithIdp?key=" + percent_encode(api_key);
  firebase.headers = {{"content-type", "application/json"}};
  // The token is escaped so that no reply of the token endpoint can add
  // fields of its own; a real ID token has nothing to escape.
  firebase.body = dump(json{
      {"postBody", "id_token=" + percent_encode(*id_token) + "&providerId=" + kGoogleProviderId},
      {"requestUri", redirect_uri},
      {"returnSecureToken", true},
      {"returnIdpCredential", true}});
  firebase.timeout = limits.identity;
  firebase.secrets = {*id_token};
  json identity = post_for_json(firebase);
  std::optional<std::string> refresh_token = opt_text(identity, "refreshToken");
  if (!refresh_token) throw UserError(firebase_sign_in_error(identity));

  keychain_write(kFirebaseRefreshTokenItem, *refresh_token);

  std::string now = local_now_text();
  json account{{"email", member_or_null(identity, "email")},
               {"uid", member_or_null(identity, "localId")},
               {"name", member_or_null(identity, "displayName")},
               {"photo", member_or_null(identity, "photoUrl")},
               {"signedInAt", now},
               {"verifiedAt", now}};
  put_setting(*app.store, kPublishingAccountSetting, account);
  adopt_display_name(*app.store, identity);
  put_setting(*app.store, kAccountEverSetting, true);
  emit_changed(app.events());
  return account;
}

}  // namespace commands
}  // namespace zarn
