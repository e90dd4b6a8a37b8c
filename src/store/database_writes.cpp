// Wakes on writes to a database file or its write-ahead log.
#include "store/database_writes.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace zarn {

// Watches the folder rather than the file because the log is created and removed; a bare filename
// watches ".". When inotify cannot be set up, fd_ stays -1 and wait() only sleeps.
DatabaseWrites::DatabaseWrites(const std::filesystem::path& database)
    : file_(database.filename().string()), log_(file_ + "-wal") {
  if (database.empty()) return;
  fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) return;
  auto folder = database.parent_path();
  if (folder.empty()) folder = ".";
  if (inotify_add_watch(fd_, folder.c_str(), IN_MODIFY | IN_CREATE | IN_MOVED_TO) < 0) {
    close(fd_);
    fd_ = -1;
  }
}

DatabaseWrites::~DatabaseWrites() {
  if (fd_ >= 0) close(fd_);
}

bool DatabaseWrites::take_notices() {
  // The alignment lets the records be read in place through inotify_event pointers.
  alignas(inotify_event) char buffer[4096];
  bool ours = false;
  for (;;) {
    ssize_t n = read(fd_, buffer, sizeof buffer);
    // The descriptor is non-blocking, so once the queue is drained read fails and the gathered
    // answer is returned.
    if (n <= 0) return ours;
    for (ssize_t at = 0; at < n;) {
      const auto* notice = reinterpret_cast<const inotify_event*>(buffer + at);
      // A full queue has lost notices, ours among them perhaps.
      if (notice->mask & IN_Q_OVERFLOW) ours = true;
      if (notice->len > 0) {
        const char* name = notice->name;
        if (file_ == name || log_ == name) ours = true;
      }
      // Each record is the fixed header plus len bytes of padded name.
      at += static_cast<ssize_t>(sizeof(inotify_event) + notice->len);
    }
  }
}

bool DatabaseWrites::wait(std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  if (fd_ < 0) {
    std::this_thread::sleep_for(timeout);
    return false;
  }
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    // Rounding the remaining time up keeps poll from waking just short of the deadline; after
    // EINTR the loop polls again with what is left.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd ready{fd_, POLLIN, 0};
    int n = poll(&ready, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
    if (n < 0 && errno != EINTR) {
      // The watch broke; the caller still polls.
      close(fd_);
      fd_ = -1;
      return false;
    }
    // Notices about other files in the folder are taken and dropped, and the wait goes on until
    // the deadline.
    if (n > 0 && take_notices()) return true;
    if (Clock::now() >= deadline) return false;
  }
}

}  // namespace zarn
