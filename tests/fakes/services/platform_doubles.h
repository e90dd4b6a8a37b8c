#pragma once
// In-memory keyring and a recording opener, installed as the process-wide ones.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zarn::testing {

class MemoryKeyring {
 public:
  enum class Mode { Normal, Unavailable, ReadFails, WriteFails };
  void set_mode(Mode mode);
  void put(const std::string& item, const std::string& value);
  std::optional<std::string> get(const std::string& item) const;
  bool has(const std::string& item) const { return get(item).has_value(); }
  int writes() const;

  // Used by the installed store.
  std::optional<std::string> read(const std::string& item);
  void write(const std::string& item, const std::string& value);
  void remove(const std::string& item);

 private:
  mutable std::mutex mutex_;
  Mode mode_ = Mode::Normal;
  std::map<std::string, std::string> items_;
  int writes_ = 0;
};

// Installs a fresh, empty keyring as secret_store().
std::shared_ptr<MemoryKeyring> install_memory_keyring();

class RecordingOpener {
 public:
  std::vector<std::string> uris() const;
  bool fail = false;
  // Called with each address (after recording it), e.g. to play the browser.
  std::function<void(const std::string&)> on_open;

  void record(const std::string& uri);

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> uris_;
};

std::shared_ptr<RecordingOpener> install_recording_opener();

}  // namespace zarn::testing
