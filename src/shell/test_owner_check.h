#pragma once
// Test builds: ZDX_TEST_OWNER_CHECK="no,yes" answers the device-owner prompts in
// that order (the last answer repeats); "unavailable" has no check at all.
namespace zarn::shell {

void install_test_owner_check();

}  // namespace zarn::shell
