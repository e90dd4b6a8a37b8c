// The keyring items of the application (service = the application identifier).
#include "platform/secret_store.h"

#include <mutex>

#include "platform/secret_store_libsecret.h"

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

}  // namespace zarn
