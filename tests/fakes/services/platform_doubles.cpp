#include "fakes/services/platform_doubles.h"

#include "platform/opener.h"
#include "platform/secret_store.h"
#include "support/user_error.h"

namespace zarn::testing {

void MemoryKeyring::set_mode(Mode mode) {
  std::lock_guard<std::mutex> guard(mutex_);
  mode_ = mode;
}

void MemoryKeyring::put(const std::string& item, const std::string& value) {
  std::lock_guard<std::mutex> guard(mutex_);
  items_[item] = value;
}

std::optional<std::string> MemoryKeyring::get(const std::string& item) const {
  std::lock_guard<std::mutex> guard(mutex_);
  auto it = items_.find(item);
  if (it == items_.end()) return std::nullopt;
  return it->second;
}

int MemoryKeyring::writes() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return writes_;
}

std::optional<std::string> MemoryKeyring::read(const std::string& item) {
  std::lock_guard<std::mutex> guard(mutex_);
  if (mode_ == Mode::Unavailable) throw UserError("the Keychain is not available");
  if (mode_ == Mode::ReadFails) throw UserError("the Keychain refused access");
  auto it = items_.find(item);
  if (it == items_.end()) return std::nullopt;
  return it->second;
}

void MemoryKeyring::write(const std::string& item, const std::string& value) {
  std::lock_guard<std::mutex> guard(mutex_);
  if (mode_ == Mode::Unavailable) throw UserError("the Keychain is not available");
  if (mode_ == Mode::WriteFails) throw UserError("could not write to the Keychain");
  items_[item] = value;
  ++writes_;
}

void MemoryKeyring::remove(const std::string& item) {
  std::lock_guard<std::mutex> guard(mutex_);
  if (mode_ == Mode::Unavailable) throw UserError("the Keychain is not available");
  items_.erase(item);
}

namespace {

class ForwardingStore : public SecretStore {
 public:
  explicit ForwardingStore(std::shared_ptr<MemoryKeyring> k) : keyring_(std::move(k)) {}
  std::optional<std::string> read(std::string_view item) override {
    return keyring_->read(std::string(item));
  }
  void write(std::string_view item, std::string_view secret) override {
    keyring_->write(std::string(item), std::string(secret));
  }
  void remove(std::string_view item) override { keyring_->remove(std::string(item)); }

 private:
  std::shared_ptr<MemoryKeyring> keyring_;
};

class ForwardingOpener : public Opener {
 public:
  explicit ForwardingOpener(std::shared_ptr<RecordingOpener> o) : opener_(std::move(o)) {}
  void open_uri(std::string_view uri) override { opener_->record(std::string(uri)); }
  void open_path(const std::filesystem::path& path) override { opener_->record(path.string()); }
  void reveal(const std::filesystem::path& path) override { opener_->record(path.string()); }

 private:
  std::shared_ptr<RecordingOpener> opener_;
};

}  // namespace

std::shared_ptr<MemoryKeyring> install_memory_keyring() {
  auto keyring = std::make_shared<MemoryKeyring>();
  set_secret_store_for_tests(std::make_unique<ForwardingStore>(keyring));
  return keyring;
}

std::vector<std::string> RecordingOpener::uris() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return uris_;
}

void RecordingOpener::record(const std::string& uri) {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    uris_.push_back(uri);
  }
  if (fail) throw UserError("no application can open that");
  if (on_open) on_open(uri);
}

std::shared_ptr<RecordingOpener> install_recording_opener() {
  auto opener = std::make_shared<RecordingOpener>();
  set_opener_for_tests(std::make_unique<ForwardingOpener>(opener));
  return opener;
}

}  // namespace zarn::testing
