#pragma once
// What test builds may change; release builds answer the defaults.
#include <string>

namespace zarn::shell {

struct TestKnobs {
  bool automation = false;   // "--automation": WebDriver may drive the window
  bool console = false;      // ZDX_TEST_CONSOLE=1: page console messages on standard output
  bool trace = false;        // ZDX_TEST_TRACE=1: start-up milestones on standard error
  std::string bridge_key;    // ZDX_TEST_BRIDGE_KEY: a known key instead of a random one
  bool allow_blank = false;  // automation only: a blank page may replace the app's
  double text_zoom =
      1.0;  // ZDX_TEST_TEXT_ZOOM=1.5: the page's text drawn larger, as a reader's text size does
  // One app per user: a second start hands over to the first. Test builds run
  // side by side unless ZDX_TEST_UNIQUE=1.
  bool unique = true;
};

TestKnobs read_test_knobs(int argc, char** argv);
const TestKnobs& test_knobs();

// One "zarn-trace: ..." line on standard error when tracing is on.
void trace(const char* milestone);

}  // namespace zarn::shell
