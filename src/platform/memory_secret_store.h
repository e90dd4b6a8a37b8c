#pragma once
// A keyring held in memory, for tests: items plus scripted failures.
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/secret_store.h"

namespace zarn {

class MemorySecretStore : public SecretStore {
 public:
  enum class Failure {
    None,
    Unavailable,  // no Secret Service: every call fails with "not available"
    Locked,       // reads fail with "not available", writes and deletes with "could not write"
    WriteFails,   // reads work; writes and deletes fail with "could not write"
  };

  std::optional<std::string> read(std::string_view item) override;
  void write(std::string_view item, std::string_view secret) override;
  void remove(std::string_view item) override;

  void set_failure(Failure failure);
  // What is stored, whatever the scripted failure.
  std::optional<std::string> peek(std::string_view item) const;
  void seed(std::string_view item, std::string_view secret);
  int write_count() const;   // successful writes
  int remove_count() const;  // successful deletes, of present and absent items

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::string, std::less<>> items_;
  Failure failure_ = Failure::None;
  int writes_ = 0;
  int removes_ = 0;
};

}  // namespace zarn

namespace zarn {
// Installs a fresh in-memory store as the process-wide one and answers it.
MemorySecretStore& install_memory_secret_store();
}  // namespace zarn
