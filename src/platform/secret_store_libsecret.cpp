// The keyring items in the Secret Service (gnome-keyring, KeePassXC, ...).
#include "platform/secret_store_libsecret.h"

#include <libsecret/secret.h>

#include "lib/app_identity.h"
#include "platform/gerror_slot.h"
#include "support/user_error.h"
#include "support/gobject_ptr.h"

namespace zarn {

namespace {

const SecretSchema* item_schema() {
  static const SecretSchema schema = {kAppIdentifier,
                                      SECRET_SCHEMA_NONE,
                                      {
                                          {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                      },
                                      0,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr};
  return &schema;
}

using SecretValuePtr = GOwned<SecretValue, secret_value_unref>;

struct Attributes {
  GHashTable* table;
  explicit Attributes(const std::string& account)
      : table(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free)) {
    g_hash_table_insert(table, g_strdup("service"), g_strdup(kAppIdentifier));
    g_hash_table_insert(table, g_strdup("account"), g_strdup(account.c_str()));
  }
  ~Attributes() { g_hash_table_unref(table); }
  Attributes(const Attributes&) = delete;
  Attributes& operator=(const Attributes&) = delete;
};

struct ItemList {
  GList* items = nullptr;
  ~ItemList() { g_list_free_full(items, g_object_unref); }
};

// libsecret keeps the proxy once it connected; a failure is retried on the
// next call, so a service that starts later is found.
GObjectPtr<SecretService> open_service() {
  ErrorSlot err;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, err.out());
  if (service == nullptr) throw UserError(kKeychainUnavailableText);
  return GObjectPtr<SecretService>(service);
}

// A locked default collection hides whether an item is there.
bool default_collection_locked(SecretService* service) {
  ErrorSlot err;
  SecretCollection* collection = secret_collection_for_alias_sync(
      service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, err.out());
  if (err.error != nullptr) return true;
  if (collection == nullptr) return false;
  GObjectPtr<SecretCollection> owner(collection);
  return secret_collection_get_locked(collection) != FALSE;
}

class LibsecretStore : public SecretStore {
 public:
  std::optional<std::string> read(std::string_view item) override {
    auto service = open_service();
    Attributes attributes{std::string(item)};
    ErrorSlot err;
    // The search tells a locked item apart from a missing one; the simple
    // lookup answers "nothing" for both. A read never unlocks: the prompt
    // would hold up the caller (often the main thread) until it is answered,
    // so a locked keyring is a failure.
    ItemList found;
    found.items = secret_service_search_sync(service.get(), item_schema(), attributes.table,
                                             SECRET_SEARCH_LOAD_SECRETS, nullptr, err.out());
    if (err.error != nullptr) throw UserError(kKeychainUnavailableText);
    if (found.items == nullptr) {
      if (default_collection_locked(service.get())) throw UserError(kKeychainUnavailableText);
      return std::nullopt;
    }
    for (GList* l = found.items; l != nullptr; l = l->next) {
      auto* secret_item = static_cast<SecretItem*>(l->data);
      if (secret_item_get_locked(secret_item)) continue;
      SecretValuePtr value(secret_item_get_secret(secret_item));
      if (value == nullptr) continue;
      gsize length = 0;
      const gchar* bytes = secret_value_get(value.get(), &length);
      return std::string(bytes != nullptr ? bytes : "", bytes != nullptr ? length : 0);
    }
    throw UserError(kKeychainUnavailableText);
  }

  void write(std::string_view item, std::string_view secret) override {
    auto service = open_service();
    std::string account(item);
    Attributes attributes{account};
    std::string label = std::string(kAppName) + ": " + account;
    SecretValuePtr value(
        secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
    ErrorSlot err;
    gboolean stored = secret_service_store_sync(service.get(), item_schema(), attributes.table,
                                                SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                value.get(), nullptr, err.out());
    if (!stored || err.error != nullptr) throw UserError(kKeychainWriteFailedText);
  }

  void remove(std::string_view item) override {
    auto service = open_service();
    Attributes attributes{std::string(item)};
    ErrorSlot err;
    // FALSE without an error: there was nothing to delete.
    secret_service_clear_sync(service.get(), item_schema(), attributes.table, nullptr, err.out());
    if (err.error != nullptr) throw UserError(kKeychainWriteFailedText);
  }
};

}  // namespace

std::unique_ptr<SecretStore> make_libsecret_store() { return std::make_unique<LibsecretStore>(); }

}  // namespace zarn
