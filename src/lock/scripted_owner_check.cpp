// A device-owner check that plays a script, for tests.
#include "lock/scripted_owner_check.h"

#include <stdexcept>

namespace zarn {

// Joining waits for each LateYes thread to sleep past its deadline and send; the held replies are
// destroyed after this body, which closes their slots.
ScriptedOwnerCheck::~ScriptedOwnerCheck() {
  for (auto& t : late_) t.join();
}

void ScriptedOwnerCheck::set_available(bool available) {
  std::lock_guard<std::mutex> guard(mutex_);
  available_ = available;
}

// Every call is counted, both from device_owner_check_state and from confirm_owner_with, which
// availability_checks reports.
bool ScriptedOwnerCheck::available() {
  std::lock_guard<std::mutex> guard(mutex_);
  ++checks_;
  return available_;
}

void ScriptedOwnerCheck::prompt(const std::string& reason,
                                std::chrono::steady_clock::time_point deadline, OwnerReply reply) {
  std::lock_guard<std::mutex> guard(mutex_);
  reasons_.push_back(reason);
  switch (script_) {
    case Script::Yes:
      reply.send(OwnerAnswer::Yes);
      break;
    case Script::No:
      reply.send(OwnerAnswer::No);
      break;
    case Script::CannotEvaluate:
      reply.send(OwnerAnswer::CannotEvaluate);
      break;
    case Script::Never:
      // Keeping the reply alive leaves the slot open, so the waiting side runs out its whole wait
      // and returns false.
      held_.push_back(std::move(reply));
      break;
    case Script::LateYes:
      // The yes comes 50 ms after the deadline from its own thread; send drops it because the
      // deadline has passed, so the waiter sees no answer.
      late_.emplace_back([deadline, r = std::move(reply)]() mutable {
        std::this_thread::sleep_until(deadline + std::chrono::milliseconds(50));
        r.send(OwnerAnswer::Yes);
      });
      break;
    // The reply is destroyed unanswered when prompt returns, closing the slot, so the waiter wakes
    // at once and returns false.
    case Script::Dropped:
      break;
    case Script::Throws:
      throw std::runtime_error("the scripted prompt failed");
  }
}

std::vector<std::string> ScriptedOwnerCheck::reasons() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return reasons_;
}

int ScriptedOwnerCheck::availability_checks() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return checks_;
}

// The reference stays valid only until the next set_owner_check_for_tests deletes this check;
// installing also clears the offered flag.
ScriptedOwnerCheck& install_scripted_owner_check(ScriptedOwnerCheck::Script script, bool available,
                                                 std::chrono::milliseconds wait) {
  auto check = std::make_unique<ScriptedOwnerCheck>(script, available);
  ScriptedOwnerCheck& ref = *check;
  set_owner_check_for_tests(std::move(check), wait);
  return ref;
}

}  // namespace zarn
