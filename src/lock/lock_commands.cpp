// The app lock's commands.
#include "lock/lock_commands.h"

#include <future>
#include <memory>

#include "lock/device_owner.h"
#include "lock/owner_check.h"
#include "support/failure_note.h"
#include "support/text.h"
#include "support/user_error.h"

namespace zarn {

namespace {
// The prompt bounds itself; this only covers a task that never runs or hangs
// past its own deadline.
constexpr std::chrono::milliseconds kUnlockGrace{10'000};
}  // namespace

// Any reason made only of white space, including an empty one, becomes the default prompt text.
std::string unlock_reason(std::string_view reason) {
  if (is_blank(reason)) return kDefaultUnlockReason;
  return std::string(reason);
}

namespace commands {

// Asking device_owner_check_state marks the lock as offered whenever it answers Available, so from
// then on a check in this process never passes without a prompt.
CommandValue lock_available(AppState&, const CommandArgs&) {
  return json(device_owner_check_state() == DeviceOwnerCheck::Available);
}

CommandValue unlock(AppState& app, const CommandArgs& args) {
  // The promise is shared with the posted task so the task can still set it after this command has
  // stopped waiting and thrown.
  auto answer = std::make_shared<std::promise<bool>>();
  std::future<bool> result = answer->get_future();
  app.host.blocking->post([answer, reason = unlock_reason(args.text("reason"))] {
    try {
      answer->set_value(confirm_device_owner(reason));
    } catch (...) {
      answer->set_exception(std::current_exception());
    }
  });
  // The wait is kTouchIdWait plus the grace, 120 s + 10 s = 130 s, even when tests installed a
  // shorter wait.
  if (result.wait_for(kTouchIdWait + kUnlockGrace) != std::future_status::ready)
    throw UserError(kCheckDidNotFinishText);
  try {
    return json(result.get());
  } catch (const OwnerUnreachable&) {
    throw;
  } catch (...) {
    note_failure("confirm the device owner");
    throw UserError(kCheckDidNotFinishText);
  }
}

}  // namespace commands

}  // namespace zarn
