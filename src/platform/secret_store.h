#pragma once
// The keyring items of the application (service = the application identifier).
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "support/platform_words.h"

namespace zarn {

inline constexpr const char* kFirebaseRefreshTokenItem = "firebase-refresh-token";
inline constexpr const char* kElevenLabsKeyItem = "elevenlabs-api-key";
inline constexpr const char* kGoogleClientSecretItem = "google-oauth-client-secret";

// The two sentences a keyring failure shows.
inline const std::string kKeychainUnavailableText =
    std::string(platform_words::kKeyring) + " is not available";
inline const std::string kKeychainWriteFailedText =
    "could not write to " + std::string(platform_words::kKeyring);

class SecretStore {
 public:
  virtual ~SecretStore() = default;
  // nullopt: no such item. A locked keyring or a missing service is a
  // failure (UserError with a sentence), never "missing".
  virtual std::optional<std::string> read(std::string_view item) = 0;
  virtual void write(std::string_view item, std::string_view secret) = 0;
  // Succeeds when there was no such item.
  virtual void remove(std::string_view item) = 0;
};

// The process-wide store (the Secret Service); tests may install another.
SecretStore& secret_store();
void set_secret_store_for_tests(std::unique_ptr<SecretStore> store);

// Writes an item to the process-wide store; throws UserError with the keyring's
// sentence, or kKeychainWriteFailedText for a failure that has none.
void keychain_write(std::string_view item, std::string_view text);

}  // namespace zarn
