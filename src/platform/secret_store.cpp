// The keyring items of the application (service = the application identifier).
#include "platform/secret_store.h"

#include <mutex>

#include "platform/secret_store_libsecret.h"
#include "support/failure_note.h"
#include "support/user_error.h"

namespace zarn {

namespace {
std::mutex store_mutex;
// Leaked on purpose: it may be in use on another thread while the process ends.
SecretStore* current_store = nullptr;
}  // namespace

SecretStore& secret_store() {
  std::lock_guard<std::mutex> guard(store_mutex);
  if (current_store == nullptr) current_store = make_libsecret_store().release();
  return *current_store;
}

void set_secret_store_for_tests(std::unique_ptr<SecretStore> store) {
  std::lock_guard<std::mutex> guard(store_mutex);
  delete current_store;
  current_store = store.release();
}

void keychain_write(std::string_view item, std::string_view text) {
  try {
    secret_store().write(item, text);
  } catch (const UserError&) {
    throw;
  } catch (...) {
    note_failure("write " + std::string(item) + " to the keyring");
    throw UserError(kKeychainWriteFailedText);
  }
}

}  // namespace zarn
