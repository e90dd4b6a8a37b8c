#pragma once
// Start-up steps shared by every host: the former directory's move, the data
// directory's lock and opening the store.
#include <functional>
#include <optional>
#include <string>

#include "store/workspace_store.h"

namespace zarn {

// What a host shows of start-up besides standard error: the window puts a
// failure or a notice in front of the user. Each gets one sentence.
struct StartReports {
  std::function<void(const std::string& sentence)> failed;  // then the process ends
};

struct StartedWorkspace {
  StorePtr store;
  // Said once the app runs: the workspace file was there but empty, or gone
  // while its journal was left, or a newer Zarn stored its data.
  std::optional<std::string> notice;
};

// Start-up steps shared by every host: the former directory's move (only when
// ZDX_HOME is not set as text), the data directory's lock (a second process
// on it is refused with a sentence), opening the store and running its
// migrations (schema_migrations.h). A store that
// cannot be opened ends the process with "open the workspace store: ...".
StartedWorkspace open_workspace_store(const StartReports& reports = {});
StartedWorkspace start_workspace(const StartReports& reports = {});

}  // namespace zarn
