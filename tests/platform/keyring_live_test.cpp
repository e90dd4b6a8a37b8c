// The keyring against a real gnome-keyring over D-Bus. These run from the
// ctest entries in tests/keyring.cmake (inside tests/platform/with-keyring.sh,
// or with no bus at all) and skip anywhere else, so a developer's own keyring
// is never touched.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "platform/secret_store_libsecret.h"
#include "support/error_of.h"

namespace zarn {
namespace {

bool env_is(const char* name, const char* value) {
  const char* v = std::getenv(name);
  return v != nullptr && std::string(v) == value;
}

using testing::error_of;

// Locks the default collection through the Secret Service's own Lock method.
void lock_default_collection() {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  ASSERT_NE(bus, nullptr);
  GVariant* alias = g_dbus_connection_call_sync(
      bus, "org.freedesktop.secrets", "/org/freedesktop/secrets", "org.freedesktop.Secret.Service",
      "ReadAlias", g_variant_new("(s)", "default"), G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE,
      5000, nullptr, &error);
  ASSERT_NE(alias, nullptr) << error->message;
  const gchar* path = nullptr;
  g_variant_get(alias, "(&o)", &path);
  GVariantBuilder objects;
  g_variant_builder_init(&objects, G_VARIANT_TYPE("ao"));
  g_variant_builder_add(&objects, "o", path);
  GVariant* locked = g_dbus_connection_call_sync(
      bus, "org.freedesktop.secrets", "/org/freedesktop/secrets", "org.freedesktop.Secret.Service",
      "Lock", g_variant_new("(ao)", &objects), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
      &error);
  ASSERT_NE(locked, nullptr) << error->message;
  g_variant_unref(locked);
  g_variant_unref(alias);
  g_object_unref(bus);
}

// Counts the unlock requests and prompts this process sends to the Secret
// Service over the session bus that libsecret shares.
class UnlockWatch {
 public:
  UnlockWatch() : bus_(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
    if (bus_ != nullptr)
      id_ = g_dbus_connection_add_filter(bus_, &UnlockWatch::filter, this, nullptr);
  }
  ~UnlockWatch() {
    if (bus_ == nullptr) return;
    g_dbus_connection_remove_filter(bus_, id_);
    g_object_unref(bus_);
  }
  int requests() const { return requests_; }

 private:
  static GDBusMessage* filter(GDBusConnection*, GDBusMessage* message, gboolean incoming,
                              gpointer self) {
    const char* member = g_dbus_message_get_member(message);
    if (!incoming && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL &&
        (g_strcmp0(member, "Unlock") == 0 || g_strcmp0(member, "Prompt") == 0))
      ++static_cast<UnlockWatch*>(self)->requests_;
    return message;
  }
  GDBusConnection* bus_;
  guint id_ = 0;
  std::atomic<int> requests_{0};
};

class KeyringLive : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!env_is("ZDX_TEST_KEYRING", "1")) GTEST_SKIP() << "runs inside with-keyring.sh";
    store = make_libsecret_store();
  }
  std::unique_ptr<SecretStore> store;
};

TEST_F(KeyringLive, WritesReadsReplacesAndDeletes) {
  EXPECT_EQ(store->read("zarn-test-item"), std::nullopt);
  store->write("zarn-test-item", "first \xC3\xA9 value");
  EXPECT_EQ(store->read("zarn-test-item"), "first \xC3\xA9 value");
  store->write("zarn-test-item", "second");
  EXPECT_EQ(store->read("zarn-test-item"), "second");
  // Items are kept apart by name.
  EXPECT_EQ(store->read(kElevenLabsKeyItem), std::nullopt);
  store->remove("zarn-test-item");
  EXPECT_EQ(store->read("zarn-test-item"), std::nullopt);
  // Deleting what is not there succeeds.
  EXPECT_NO_THROW(store->remove("zarn-test-item"));
}

TEST_F(KeyringLive, EmptyValueIsPresentAndEmpty) {
  store->write(kGoogleClientSecretItem, "");
  EXPECT_EQ(store->read(kGoogleClientSecretItem), std::string());
  store->remove(kGoogleClientSecretItem);
}

TEST_F(KeyringLive, ValueComesBackUnchanged) {
  const std::string value = "  padded\ttoken\nwith lines  ";
  store->write(kFirebaseRefreshTokenItem, value);
  EXPECT_EQ(store->read(kFirebaseRefreshTokenItem), value);
  // A second store (a second process, say) sees the same item.
  EXPECT_EQ(make_libsecret_store()->read(kFirebaseRefreshTokenItem), value);
  store->remove(kFirebaseRefreshTokenItem);
}

class KeyringLocked : public KeyringLive {};

TEST_F(KeyringLocked, LockedKeyringIsAFailureNeverMissing) {
  store->write(kFirebaseRefreshTokenItem, "refresh-token");
  ASSERT_EQ(store->read(kFirebaseRefreshTokenItem), "refresh-token");
  lock_default_collection();
  UnlockWatch watch;
  // A read never asks to unlock (the prompt would hold up the main thread).
  EXPECT_EQ(error_of([&] { (void)store->read(kFirebaseRefreshTokenItem); }),
            kKeychainUnavailableText);
  // An item that does not exist cannot be told apart while locked either.
  EXPECT_EQ(error_of([&] { (void)store->read(kElevenLabsKeyItem); }), kKeychainUnavailableText);
  EXPECT_EQ(watch.requests(), 0);
  EXPECT_EQ(error_of([&] { store->write(kElevenLabsKeyItem, "key"); }), kKeychainWriteFailedText);
}

TEST(KeyringNoBus, NoSecretServiceIsUnavailable) {
  if (!env_is("ZDX_TEST_KEYRING", "no-bus")) GTEST_SKIP() << "runs from its own ctest entry";
  auto store = make_libsecret_store();
  EXPECT_EQ(error_of([&] { (void)store->read(kFirebaseRefreshTokenItem); }),
            kKeychainUnavailableText);
  EXPECT_EQ(error_of([&] { store->write(kFirebaseRefreshTokenItem, "x"); }),
            kKeychainUnavailableText);
  EXPECT_EQ(error_of([&] { store->remove(kFirebaseRefreshTokenItem); }), kKeychainUnavailableText);
}

}  // namespace
}  // namespace zarn
