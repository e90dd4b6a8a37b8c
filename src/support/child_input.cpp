// A child's standard input, written by a thread of its own so callers never wait on the child.
#include "support/child_input.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>

namespace zarn {

using Clock = std::chrono::steady_clock;

// Shared between the handle and the writer thread through a shared_ptr, so the thread keeps
// working on it after the ChildInput is destroyed, while it drains the queue.
struct ChildInput::State {
  int fd = -1;
  std::chrono::milliseconds stall_limit{0};
  std::size_t max_queued = ChildInput::kMaxQueued;
  std::function<void()> on_failed;
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::string> queue;  // guarded by mutex, as are the fields below
  std::size_t queued = 0;
  // Counts queued strings written in full, not bytes.
  std::size_t written = 0;
  bool closed = false;
  bool failed = false;
};

namespace {

// Writes all bytes to the non-blocking fd; false when the child closed its
// end or took nothing for the stall limit.
bool write_all(int fd, std::string_view bytes, std::chrono::milliseconds stall_limit) {
  // The deadline restarts after every write that takes bytes, so the stall limit measures time
  // without progress, not total time.
  auto deadline = Clock::now() + stall_limit;
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      deadline = Clock::now() + stall_limit;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;  // EPIPE: gone
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLOUT, 0};
    // Waits at most the time left; after an interrupted poll the loop tries the write again and
    // checks the deadline.
    if (::poll(&p, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) return false;
  }
  return true;
}

// Leaves only once the queue is empty, so a close() with bytes still queued drains them first. On
// failure it drops the queue, and sets failed so send refuses. It then closes the fd and calls
// on_failed with no lock held.
void write_until_closed(const std::shared_ptr<ChildInput::State>& state) {
  bool failed = false;
  for (;;) {
    std::string bytes;
    {
      std::unique_lock<std::mutex> lock(state->mutex);
      state->wake.wait(lock, [&] { return !state->queue.empty() || state->closed; });
      if (state->queue.empty()) break;
      bytes = std::move(state->queue.front());
      state->queue.pop_front();
    }
    bool ok = write_all(state->fd, bytes, state->stall_limit);
    std::lock_guard<std::mutex> guard(state->mutex);
    // queued drops only after the write, so the limit in send also counts the bytes being written
    // right now.
    state->queued -= bytes.size();
    if (!ok) {
      failed = state->failed = true;
      state->queue.clear();
      state->queued = 0;
      break;
    }
    ++state->written;
  }
  ::close(state->fd);
  if (failed && state->on_failed) state->on_failed();
}

}  // namespace

// A negative fd or a thread that fails to start gives an input that is failed from the start;
// on_failed never runs in either case.
std::shared_ptr<ChildInput> ChildInput::open(int fd, std::chrono::milliseconds stall_limit,
                                             std::function<void()> on_failed,
                                             std::size_t max_queued) {
  auto state = std::make_shared<State>();
  state->max_queued = max_queued;
  state->fd = fd;
  state->stall_limit = stall_limit;
  state->on_failed = std::move(on_failed);
  if (fd < 0) {
    state->failed = true;
    return std::shared_ptr<ChildInput>(new ChildInput(state));
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  try {
    std::thread([state] { write_until_closed(state); }).detach();
  } catch (const std::system_error&) {
    // Without its writer the input takes nothing: the child counts as gone.
    ::close(fd);
    state->failed = true;
  }
  return std::shared_ptr<ChildInput>(new ChildInput(state));
}

ChildInput::~ChildInput() { close(); }

bool ChildInput::send(std::string bytes) {
  std::lock_guard<std::mutex> guard(state_->mutex);
  if (state_->failed || state_->closed) return false;
  // Example: with a 64 MiB limit and 60 MiB waiting, a 5 MiB send is refused whole and nothing of
  // it is queued.
  if (state_->queued + bytes.size() > state_->max_queued) return false;
  state_->queued += bytes.size();
  state_->queue.push_back(std::move(bytes));
  state_->wake.notify_one();
  return true;
}

// Does not wait: the writer sees closed, drains what is queued, then closes the fd.
void ChildInput::close() {
  std::lock_guard<std::mutex> guard(state_->mutex);
  state_->closed = true;
  state_->wake.notify_one();
}

std::size_t ChildInput::lines_written() const {
  std::lock_guard<std::mutex> guard(state_->mutex);
  return state_->written;
}

}  // namespace zarn
