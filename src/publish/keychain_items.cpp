// The publishing items of the keyring, with the failures their callers expect.
#include "publish/keychain_items.h"

#include "platform/secret_store.h"
#include "support/failure_note.h"

namespace zarn {

std::optional<std::string> read_refresh_token() {
  try {
    return secret_store().read(kFirebaseRefreshTokenItem);
  } catch (...) {
    note_failure("read the publishing sign-in from the keyring");
    return std::nullopt;
  }
}

void forget_refresh_token() noexcept {
  try {
    secret_store().remove(kFirebaseRefreshTokenItem);
  } catch (...) {
    note_failure("remove the publishing sign-in from the keyring");
  }
}

}  // namespace zarn
