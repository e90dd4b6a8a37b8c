/*
 * BrowserOpener records each address before passing it to on_open; install_browser_opener makes
 * one process-wide.
 */
#include "fakes/services/platform_doubles.h"

#include <memory>

namespace zarn::testing {

// Recording first means on_open already sees the address counted by opened().
void BrowserOpener::open_uri(std::string_view uri) {
  RecordingOpener::open_uri(uri);
  if (on_open) on_open(std::string(uri));
}

BrowserOpener& install_browser_opener() {
  auto opener = std::make_unique<BrowserOpener>();
  BrowserOpener& ref = *opener;
  set_opener_for_tests(std::move(opener));
  return ref;
}

}  // namespace zarn::testing
