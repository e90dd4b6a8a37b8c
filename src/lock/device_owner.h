#pragma once
// The device-owner check (the system's own authentication prompt).
#include <string_view>

namespace zarn {

enum class DeviceOwnerCheck {
  Available,       // the check can be evaluated here
  CannotEvaluate,  // no way to ask on this machine: callers pass without a prompt
};

DeviceOwnerCheck device_owner_check_state();

// Asks the device owner to confirm, with the reason shown in the prompt.
// Blocks (up to 120 s): call it from the blocking pool. True when confirmed,
// and also when the check cannot be evaluated here.
bool confirm_device_owner(std::string_view reason);

}  // namespace zarn
