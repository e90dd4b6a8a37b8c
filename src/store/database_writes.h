#pragma once
// Wakes on writes to a database file or its write-ahead log.
#include <chrono>
#include <filesystem>
#include <string>

namespace zarn {

// Wakes on writes to a database file or its write-ahead log, through inotify on
// their folder (the log comes and goes with the last connection). Where the
// folder cannot be watched it only waits.
class DatabaseWrites {
 public:
  explicit DatabaseWrites(const std::filesystem::path& database);
  ~DatabaseWrites();
  DatabaseWrites(const DatabaseWrites&) = delete;
  DatabaseWrites& operator=(const DatabaseWrites&) = delete;

  // Waits up to `timeout` for a write to either file; true when one came. Every
  // notice pending by then is taken, so earlier writes count once.
  bool wait(std::chrono::milliseconds timeout);
  bool watching() const { return fd_ >= 0; }

 private:
  // Takes the pending notices; true when one is about either file.
  bool take_notices();

  int fd_ = -1;
  std::string file_, log_;
};

}  // namespace zarn
