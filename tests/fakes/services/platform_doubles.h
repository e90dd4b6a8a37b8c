#pragma once
// An opener that plays the user's browser: it records each address like the
// recording opener and then hands it to a script.
#include <functional>
#include <string>

#include "platform/recording_opener.h"

namespace zarn::testing {

class BrowserOpener : public RecordingOpener {
 public:
  // Called with each address that opened (not when the opener is set to fail).
  std::function<void(const std::string&)> on_open;
  void open_uri(std::string_view uri) override;
  size_t opened() const { return requests().size(); }
};

// Installs a fresh one as the process-wide opener; it lives until the next install.
BrowserOpener& install_browser_opener();

}  // namespace zarn::testing
