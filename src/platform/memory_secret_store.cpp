// A keyring held in memory, for tests: items plus scripted failures.
#include "platform/memory_secret_store.h"

#include "support/user_error.h"

namespace zarn {

std::optional<std::string> MemorySecretStore::read(std::string_view item) {
  std::lock_guard<std::mutex> guard(mutex_);
  if (failure_ == Failure::Unavailable || failure_ == Failure::Locked)
    throw UserError(kKeychainUnavailableText);
  auto it = items_.find(item);
  if (it == items_.end()) return std::nullopt;
  return it->second;
}

void MemorySecretStore::write(std::string_view item, std::string_view secret) {
  std::lock_guard<std::mutex> guard(mutex_);
  if (failure_ == Failure::Unavailable) throw UserError(kKeychainUnavailableText);
  if (failure_ != Failure::None) throw UserError(kKeychainWriteFailedText);
  items_[std::string(item)] = std::string(secret);
  ++writes_;
}

void MemorySecretStore::remove(std::string_view item) {
  std::lock_guard<std::mutex> guard(mutex_);
  if (failure_ == Failure::Unavailable) throw UserError(kKeychainUnavailableText);
  if (failure_ != Failure::None) throw UserError(kKeychainWriteFailedText);
  auto it = items_.find(item);
  if (it != items_.end()) items_.erase(it);
  ++removes_;
}

void MemorySecretStore::set_failure(Failure failure) {
  std::lock_guard<std::mutex> guard(mutex_);
  failure_ = failure;
}

std::optional<std::string> MemorySecretStore::peek(std::string_view item) const {
  std::lock_guard<std::mutex> guard(mutex_);
  auto it = items_.find(item);
  if (it == items_.end()) return std::nullopt;
  return it->second;
}

void MemorySecretStore::seed(std::string_view item, std::string_view secret) {
  std::lock_guard<std::mutex> guard(mutex_);
  items_[std::string(item)] = std::string(secret);
}

int MemorySecretStore::write_count() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return writes_;
}

int MemorySecretStore::remove_count() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return removes_;
}

}  // namespace zarn

namespace zarn {
MemorySecretStore& install_memory_secret_store() {
  auto store = std::make_unique<MemorySecretStore>();
  MemorySecretStore& ref = *store;
  set_secret_store_for_tests(std::move(store));
  return ref;
}
}  // namespace zarn
