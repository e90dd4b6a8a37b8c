// account_check: where the publishing account stands. Never fails and never
// sends the change event (the front end checks after every reload).
#include "platform/secret_store.h"
#include "publish/id_token.h"
#include "publish/keychain_items.h"
#include "publish/publish_commands.h"
#include "publish/publishing_config.h"
#include "support/failure_note.h"
#include "support/time_text.h"

namespace zarn::commands {

namespace {

std::optional<json> read_setting_or_none(WorkspaceStore& store, const char* key) {
  try {
    return get_setting(store, key);
  } catch (const std::exception&) {
    note_failure("read a publishing setting");
    return std::nullopt;
  }
}

std::optional<json> config_or_none(WorkspaceStore& store) {
  try {
    return load_publishing_config(store);
  } catch (const std::exception&) {
    return std::nullopt;  // not configured: publishing_status says what is missing
  }
}

// The account's standing, and the account with a new verification time when
// Google vouched for it just now.
std::string check_state(WorkspaceStore& store, json& account) {
  try {
    if (!secret_store().read(kFirebaseRefreshTokenItem)) return "signed-out";
  } catch (...) {
    note_failure("read the publishing sign-in from the keyring");
    return "offline";  // a locked or missing keyring is not a sign-out
  }
  std::optional<json> config = config_or_none(store);
  if (!config) return "ok";
  TokenRefresh refresh = refresh_id_token(*config);
  switch (refresh.kind) {
    case TokenRefresh::Ok:
      account["verifiedAt"] = local_now_text();
      try {
        put_setting(store, kPublishingAccountSetting, account);
      } catch (const std::exception&) {
        note_failure("save when the publishing account was verified");
      }
      return "ok";
    case TokenRefresh::Expired:
      forget_refresh_token();
      return "signed-out";
    case TokenRefresh::Failed:
      break;
  }
  return "offline";
}

}  // namespace

CommandValue account_check(AppState& app, const CommandArgs&) {
  WorkspaceStore& store = *app.store;
  std::optional<json> stored = read_setting_or_none(store, kPublishingAccountSetting);
  json account = nullptr;
  std::string state = "none";
  if (stored && stored->is_object()) {
    account = *stored;
    state = check_state(store, account);
  }
  bool ever = state == "ok";
  if (!ever) {
    std::optional<json> flag = read_setting_or_none(store, kAccountEverSetting);
    ever = flag && flag->is_boolean() && flag->get<bool>();
  }
  bool configured = config_or_none(store).has_value();
  return json{
      {"state", state}, {"account", account}, {"everSignedIn", ever}, {"configured", configured}};
}

}  // namespace zarn::commands
