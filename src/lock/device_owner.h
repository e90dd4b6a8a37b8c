#pragma once
// The device-owner check (the system's own authentication prompt).
#include <string_view>

#include "support/user_error.h"

namespace zarn {

// Once the lock was offered, a check that no one can answer (no
// authentication agent) is a no with this sentence, never a pass.
inline constexpr const char* kNoOwnerAgentText =
    "No authentication agent is running to confirm it is you.";
class OwnerUnreachable : public UserError {
 public:
  OwnerUnreachable() : UserError(kNoOwnerAgentText) {}
};

enum class DeviceOwnerCheck {
  Available,       // the check can be evaluated here
  CannotEvaluate,  // no way to ask on this machine: callers pass without a prompt
};

// Available also means offered: from then on this process never lets a check pass unasked.
DeviceOwnerCheck device_owner_check_state();

// Asks the device owner to confirm, with the reason shown in the prompt.
// Blocks (up to 120 s): call it from the blocking pool. True when confirmed,
// and also when the check cannot be evaluated here and was never offered.
// Throws OwnerUnreachable when no one can answer a check that was offered.
bool confirm_device_owner(std::string_view reason);

}  // namespace zarn
