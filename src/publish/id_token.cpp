// Short-lived ID tokens from the stored refresh token.
#include "publish/id_token.h"

#include "publish/keychain_items.h"
#include "support/http_client.h"
#include "support/http_encoding.h"
#include "support/http_endpoints.h"
#include "support/platform_words.h"

namespace zarn {

const std::vector<std::string_view> kSignInTokenErrors = {
    "TOKEN_EXPIRED",         "USER_DISABLED",         "USER_NOT_FOUND",
    "INVALID_REFRESH_TOKEN", "MISSING_REFRESH_TOKEN", "INVALID_GRANT",
};

json reply_json_or_null(const std::string& body) {
  json parsed = parse_json_or_discarded(body);
  return parsed.is_discarded() ? json(nullptr) : parsed;
}

namespace {

std::optional<std::string> provider_message(const json& reply) {
  if (const json* error = opt_object(reply, "error"))
    if (auto message = opt_text(*error, "message")) return message;
  if (auto error = opt_text(reply, "error")) return error;
  return opt_text(reply, "error_description");
}

std::string ascii_upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

}  // namespace

TokenRefresh refresh_id_token(const json& config) {
  std::optional<std::string> token = read_refresh_token();
  if (!token)
    return {TokenRefresh::Failed, "no refresh token in " + std::string(platform_words::kKeyring)};

  const std::string& api_key = config["apiKey"].get_ref<const std::string&>();
  HttpRequest request;
  request.url = service_endpoints().secure_token + "/v1/token?key=" + percent_encode(api_key);
  request.headers = {{"content-type", "application/x-www-form-urlencoded"}};
  request.body = form_encode({{"grant_type", "refresh_token"}, {"refresh_token", *token}});
  request.timeout = service_limits().identity;
  request.secrets = {*token};
  HttpReply reply = http_post(request);
  if (!reply.ok()) return {TokenRefresh::Failed, reply.error};

  json body = reply_json_or_null(reply.body);
  if (auto id_token = opt_text(body, "id_token"); id_token && !id_token->empty())
    return {TokenRefresh::Ok, *id_token};

  std::optional<std::string> message = provider_message(body);
  if ((reply.status == 400 || reply.status == 401) && message) {
    std::string upper = ascii_upper(*message);
    for (auto code : kSignInTokenErrors)
      if (upper.find(code) != std::string::npos) return {TokenRefresh::Expired, ""};
  }
  if (message) return {TokenRefresh::Failed, *message};
  return {TokenRefresh::Failed, "Google answered " + std::to_string(reply.status)};
}

}  // namespace zarn
