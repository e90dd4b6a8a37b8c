#pragma once
#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "commands/dispatcher.h"
#include "runtime/app_state.h"
#include "runtime/thread_pool.h"
#include "support/json.h"

namespace zarn::testing {

// Under AddressSanitizer, whose allocator keeps its own pages and slows every read.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

// A fresh folder under the system's temporary directory, removed afterwards.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Counts and remembers events.
class RecordingSink : public EventSink {
 public:
  void emit(std::string_view name, const json& payload) noexcept override;
  int count(std::string_view name = kChangedEvent) const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, json>> events_;
};

// An app over a real database file in a temporary folder, with inline
// executors so every command answers before the call returns.
struct TestApp {
  TestApp();
  TempDir dir;
  RecordingSink events;
  InlineExecutor inline_executor;
  AppState app;
  std::filesystem::path db_path() const { return dir.path() / "zdx.sqlite3"; }
};

struct CallResult {
  bool ok = false;
  json value;         // the answer when ok
  std::string error;  // the sentence otherwise
  bool found = true;
};

CallResult call(AppState& app, const std::string& name, const json& args = json::object());

// A file's whole content; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

// Runs a command line in a shell and answers its standard output.
std::string run_shell(const std::string& command, int* status = nullptr);

}  // namespace zarn::testing
