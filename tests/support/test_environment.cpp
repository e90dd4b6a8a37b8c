// Run by hand, the test binary holds what ctest gives every case: times in UTC and
// the scheduler held in each host a test starts. A value set outside stands, so the
// zone runs and the suites that let the scheduler run keep their own.
#include <cstdlib>
#include <ctime>

namespace {

[[maybe_unused]] const bool kDefaults = [] {
  setenv("TZ", "UTC", 0);
  setenv("ZDX_TEST_HOLD_SCHEDULER", "1", 0);
  tzset();
  return true;
}();

}  // namespace
