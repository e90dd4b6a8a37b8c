#pragma once
// Emits the change event when another process committed to the workspace file.
#include <chrono>

#include "runtime/host.h"
#include "store/workspace_store.h"

namespace zarn {

inline constexpr std::chrono::milliseconds kWatchPeriod{700};

// Emits the change event when another process committed: PRAGMA data_version
// is read as soon as the database file or its write-ahead log is written, and
// at least every `period` besides, for a writer the file watch does not see.
// Commits that land together give one event. Never returns.
[[noreturn]] void watch_store_changes(EventSink& events, StorePtr store,
                                      std::chrono::milliseconds period = kWatchPeriod);

// Starts the watcher on a detached thread; throws std::system_error when the
// thread cannot start.
void start_store_watcher(EventSink& events, StorePtr store);

}  // namespace zarn
