// TEMPORARY: stand-ins for the keyring, opener and device-owner check until
// their implementations land on main. Delete this file after merging main.
#include <memory>
#include <mutex>

#include "lock/device_owner.h"
#include "platform/opener.h"
#include "platform/secret_store.h"
#include "support/user_error.h"

namespace zarn {

namespace {

class NoSecretStore : public SecretStore {
 public:
  std::optional<std::string> read(std::string_view) override {
    throw UserError("the Keychain is not available");
  }
  void write(std::string_view, std::string_view) override {
    throw UserError("the Keychain is not available");
  }
  void remove(std::string_view) override { throw UserError("the Keychain is not available"); }
};

class NoOpener : public Opener {
 public:
  void open_uri(std::string_view) override { throw UserError("could not open it"); }
  void open_path(const std::filesystem::path&) override { throw UserError("could not open it"); }
  void reveal(const std::filesystem::path&) override { throw UserError("could not open it"); }
};

std::mutex g_mutex;
SecretStore* g_store = nullptr;
Opener* g_opener = nullptr;

}  // namespace

SecretStore& secret_store() {
  std::lock_guard<std::mutex> guard(g_mutex);
  if (g_store == nullptr) g_store = new NoSecretStore();
  return *g_store;
}

void set_secret_store_for_tests(std::unique_ptr<SecretStore> store) {
  std::lock_guard<std::mutex> guard(g_mutex);
  g_store = store.release();  // leaked: callers may still hold the old one
}

Opener& opener() {
  std::lock_guard<std::mutex> guard(g_mutex);
  if (g_opener == nullptr) g_opener = new NoOpener();
  return *g_opener;
}

void set_opener_for_tests(std::unique_ptr<Opener> replacement) {
  std::lock_guard<std::mutex> guard(g_mutex);
  g_opener = replacement.release();
}

DeviceOwnerCheck device_owner_check_state() { return DeviceOwnerCheck::CannotEvaluate; }
bool confirm_device_owner(std::string_view) { return true; }

}  // namespace zarn
