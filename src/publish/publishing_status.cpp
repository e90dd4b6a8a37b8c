// publishing_status, set_publishing_secret and publish_sign_out.
#include "platform/secret_store.h"
#include "publish/keychain_items.h"
#include "publish/publish_commands.h"
#include "publish/publishing_config.h"
#include "support/failure_note.h"
#include "support/failure_sentence.h"
#include "support/text.h"
#include "support/user_error.h"

namespace zarn::commands {

namespace {

std::optional<std::string> config_problem(WorkspaceStore& store) {
  try {
    load_publishing_config(store);
    return std::nullopt;
  } catch (...) {
    return user_sentence("read the publishing details");
  }
}

}  // namespace

CommandValue publishing_status(AppState& app, const CommandArgs&) {
  std::optional<std::string> missing = config_problem(*app.store);
  bool signed_in = read_refresh_token().has_value();
  json account = nullptr;
  try {
    if (auto stored = get_setting(*app.store, kPublishingAccountSetting)) account = *stored;
  } catch (const std::exception&) {
    note_failure("read the publishing account");
  }
  return json{{"configured", !missing.has_value()},
              {"signedIn", signed_in},
              {"account", account},
              {"defaults", default_publishing_config()},
              {"missing", missing ? json(*missing) : json(nullptr)}};
}

CommandValue set_publishing_secret(AppState&, const CommandArgs& args) {
  keychain_write(kGoogleClientSecretItem, trim_white(args.text("secret")));
  return nullptr;
}

CommandValue publish_sign_out(AppState& app, const CommandArgs&) {
  forget_refresh_token();
  try {
    put_setting(*app.store, kPublishingAccountSetting, nullptr);
  } catch (const std::exception&) {
    note_failure("forget the publishing account");
  }
  emit_changed(app.events());
  return nullptr;
}

}  // namespace zarn::commands
