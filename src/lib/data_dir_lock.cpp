// One app on one data directory: an advisory lock held for the whole process.
#include "lib/data_dir_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace zarn {

bool hold_data_dir_lock(const std::filesystem::path& dir) {
  std::filesystem::path file =
      dir.empty() ? std::filesystem::path(kDataDirLockName) : dir / kDataDirLockName;
  // Close-on-exec: a restart's new image and the agents never inherit it.
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) return true;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    bool held_elsewhere = errno == EWOULDBLOCK;
    ::close(fd);
    return !held_elsewhere;
  }
  return true;  // the descriptor stays open, and the lock with it, until the process ends
}

}  // namespace zarn
