#pragma once
// An opener for tests: remembers what it was asked to open and can fail.
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/opener.h"

namespace zarn {

class RecordingOpener : public Opener {
 public:
  struct Request {
    std::string kind;    // "uri", "path" or "reveal"
    std::string target;  // the address or the path as given
  };

  void open_uri(std::string_view uri) override;
  void open_path(const std::filesystem::path& path) override;
  void reveal(const std::filesystem::path& path) override;

  // From now on every request is recorded and then fails with this sentence.
  void fail_with(std::optional<std::string> sentence);
  std::vector<Request> requests() const;

 private:
  void record(std::string kind, std::string target);
  mutable std::mutex mutex_;
  std::vector<Request> requests_;
  std::optional<std::string> failure_;
};

// Installs a fresh recording opener as the process-wide one and answers it.
RecordingOpener& install_recording_opener();

}  // namespace zarn
