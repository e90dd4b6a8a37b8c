#pragma once
// A child's standard input, written by a thread of its own: callers queue
// lines and never wait on the child. A child that stops reading holds up only
// the writer, which gives up once the child has taken no byte for the stall
// limit.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace zarn {

class ChildInput {
 public:
  // The most that may wait in the queue; more counts as a child that stopped reading.
  static constexpr std::size_t kMaxQueued = 64u << 20;

  // Takes over fd, the write end of the child's input pipe (closed when the
  // writer ends). on_failed runs once, on the writer thread, when a write fails
  // (the child closed its end) or stalls; what is still queued is dropped.
  static std::shared_ptr<ChildInput> open(int fd, std::chrono::milliseconds stall_limit,
                                          std::function<void()> on_failed,
                                          std::size_t max_queued = kMaxQueued);
  ~ChildInput();  // closes, as close() does
  ChildInput(const ChildInput&) = delete;
  ChildInput& operator=(const ChildInput&) = delete;

  // Queues the bytes; false once the input failed or was closed, or when the
  // queue is full.
  bool send(std::string bytes);
  // Writes what is queued, then closes the pipe; returns at once.
  void close();
  // Lines written whole so far.
  std::size_t lines_written() const;

  struct State;

 private:
  explicit ChildInput(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

}  // namespace zarn
