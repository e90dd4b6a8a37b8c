// An opener for tests: remembers what it was asked to open and can fail.
#include "platform/recording_opener.h"

#include "support/user_error.h"

namespace zarn {

void RecordingOpener::record(std::string kind, std::string target) {
  std::optional<std::string> failure;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    requests_.push_back({std::move(kind), std::move(target)});
    failure = failure_;
  }
  if (failure) throw UserError(*failure);
}

void RecordingOpener::open_uri(std::string_view uri) { record("uri", std::string(uri)); }

void RecordingOpener::open_path(const std::filesystem::path& path) {
  record("path", path.string());
}

void RecordingOpener::reveal(const std::filesystem::path& path) { record("reveal", path.string()); }

void RecordingOpener::fail_with(std::optional<std::string> sentence) {
  std::lock_guard<std::mutex> guard(mutex_);
  failure_ = std::move(sentence);
}

std::vector<RecordingOpener::Request> RecordingOpener::requests() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return requests_;
}

RecordingOpener& install_recording_opener() {
  auto opener = std::make_unique<RecordingOpener>();
  RecordingOpener& ref = *opener;
  set_opener_for_tests(std::move(opener));
  return ref;
}

}  // namespace zarn
