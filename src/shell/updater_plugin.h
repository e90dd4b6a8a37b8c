#pragma once
// The updater plugin's commands. Each blocks on the network or the disk and
// runs off the main thread; the answer is the JSON text of the reply.
#include <string>

#include "support/json.h"

namespace zarn::shell {

// The newer release as {version, notes, date}, or null when there is none or
// the updater is off. Remembers the release for the download.
std::string updater_check(const json& config);
// Downloads and verifies the remembered release's package.
void updater_download(const json& config);
// Installs the downloaded package; the next restart starts the new version.
void updater_install(const json& config);

}  // namespace zarn::shell
