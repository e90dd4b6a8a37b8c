// Reads a child's output pipe line by line through an 8 KiB buffer.
#include "runtime/line_reader.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "support/text.h"

namespace zarn {

namespace {
constexpr int kQuietCheckMs = 250;
}

LineReader::LineReader(int fd, int exit_fd, std::function<bool()> child_exited, size_t max_line)
    : fd_(fd), exit_fd_(exit_fd), max_line_(max_line), child_exited_(std::move(child_exited)) {}

// While the child runs and an exit fd exists, poll blocks until data or exit. Without an exit fd,
// it wakes every 250 ms to ask child_exited_. Once the child has exited, the timeout is 0, so only
// data already in the pipe is read before false is returned.
bool LineReader::fill() {
  if (fd_ < 0) return false;
  for (;;) {
    pollfd p[2] = {{fd_, POLLIN, 0}, {exit_fd_, POLLIN, 0}};
    bool watch_exit = !exited_ && exit_fd_ >= 0;
    int ready = ::poll(p, watch_exit ? 2 : 1, exited_ ? 0 : watch_exit ? -1 : kQuietCheckMs);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (p[0].revents == 0) {
      if (exited_) return false;  // the child is gone and the pipe is drained
      bool ended = child_exited_ && child_exited_();
      // A sign of exit from either the callback or the exit fd only sets exited_. The loop then
      // goes round again to drain what is left.
      if (ended || (watch_exit && p[1].revents != 0)) exited_ = true;
      continue;
    }
    ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
    if (n < 0 && errno == EINTR) continue;
    // 0 is end of file, and a read error also ends the output.
    if (n <= 0) return false;
    begin_ = 0;
    end_ = static_cast<size_t>(n);
    return true;
  }
}

void LineReader::skip_all() {
  while (fill()) begin_ = end_;
  done_ = true;
}

bool LineReader::line_waiting() const {
  return std::memchr(buffer_ + begin_, '\n', end_ - begin_) != nullptr;
}

bool LineReader::next(std::string& line) {
  line.clear();
  if (done_) return false;
  for (;;) {
    if (begin_ == end_ && !fill()) {
      done_ = true;
      // A last line without its line feed still counts.
      return !line.empty() && line.size() <= max_line_ && is_valid_utf8(line);
    }
    const char* start = buffer_ + begin_;
    const void* nl = std::memchr(start, '\n', end_ - begin_);
    size_t take = nl ? static_cast<const char*>(nl) - start : end_ - begin_;
    line.append(start, take);
    begin_ += take + (nl ? 1 : 0);
    // A line over max_line_ or with invalid UTF-8 sets done_, so the rest of the output is never
    // returned.
    if (line.size() > max_line_) {
      done_ = true;
      return false;
    }
    if (nl) {
      if (!is_valid_utf8(line)) {
        done_ = true;
        return false;
      }
      return true;
    }
  }
}

}  // namespace zarn
