#include "publish/keychain_items.h"

#include "platform/secret_store.h"
#include "support/user_error.h"

namespace zarn {

std::optional<std::string> read_refresh_token() {
  try {
    return secret_store().read(kFirebaseRefreshTokenItem);
  } catch (...) {
    return std::nullopt;
  }
}

void forget_refresh_token() noexcept {
  try {
    secret_store().remove(kFirebaseRefreshTokenItem);
  } catch (...) {
  }
}

void keychain_write(std::string_view item, std::string_view text) {
  try {
    secret_store().write(item, text);
  } catch (const UserError&) {
    throw;
  } catch (...) {
    throw UserError(kKeychainWriteFailedText);
  }
}

}  // namespace zarn
