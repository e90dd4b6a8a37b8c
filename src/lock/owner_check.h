#pragma once
// The layer under the device-owner check: a backend that can show the
// system's prompt, and the bounded wait for its answer.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace zarn {

inline constexpr std::chrono::milliseconds kTouchIdWait{120'000};

enum class OwnerAnswer {
  Yes,
  No,              // refused, dismissed, or the prompt failed
  CannotEvaluate,  // nobody can answer here (no authentication agent)
};

namespace detail {
struct OwnerSlot {
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<OwnerAnswer> answer;
  bool closed = false;
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
};
}  // namespace detail

// The sending end of one prompt's answer. Only the first answer counts; an
// answer after the wait ended is ignored; dropping it unanswered closes the
// channel, which reads as "no".
class OwnerReply {
 public:
  explicit OwnerReply(std::shared_ptr<detail::OwnerSlot> slot) : slot_(std::move(slot)) {}
  OwnerReply(OwnerReply&& other) noexcept = default;
  OwnerReply& operator=(OwnerReply&& other) noexcept;
  OwnerReply(const OwnerReply&) = delete;
  OwnerReply& operator=(const OwnerReply&) = delete;
  ~OwnerReply();
  void send(OwnerAnswer answer);

 private:
  void close();
  std::shared_ptr<detail::OwnerSlot> slot_;
};

class OwnerCheckBackend {
 public:
  virtual ~OwnerCheckBackend() = default;
  // Whether a prompt can be shown here at all. Quick; may run on the main thread.
  virtual bool available() = 0;
  // Whether a prompt of this process already found nobody to answer it: the
  // check could be evaluated and no longer can.
  virtual bool lost() { return false; }
  // Shows the prompt with the reason and answers through reply, now or later
  // from any thread. Should give up at the deadline; the caller stops waiting then anyway.
  virtual void prompt(const std::string& reason, std::chrono::steady_clock::time_point deadline,
                      OwnerReply reply) = 0;
};

// Asks through the backend and waits up to `wait` from the moment the
// prompt is requested. True for a yes in time, and without any prompt when
// the backend cannot evaluate and the lock was never `offered`. A prompt that
// finds nobody to ask, or a check that was offered or asked and cannot be
// evaluated any more, throws OwnerUnreachable. A throwing backend throws.
bool confirm_owner_with(OwnerCheckBackend& backend, std::string_view reason,
                        std::chrono::milliseconds wait = kTouchIdWait, bool offered = false);

// The process-wide backend (polkit) and its wait; tests install another.
OwnerCheckBackend& owner_check_backend();
void set_owner_check_for_tests(std::unique_ptr<OwnerCheckBackend> backend,
                               std::chrono::milliseconds wait = kTouchIdWait);

}  // namespace zarn
