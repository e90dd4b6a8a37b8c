#pragma once
#include <chrono>

#include "runtime/host.h"
#include "store/workspace_store.h"

namespace zarn {

inline constexpr std::chrono::milliseconds kWatchPeriod{700};

// Polls PRAGMA data_version and emits the change event when another process
// committed. Never returns.
[[noreturn]] void watch_store_changes(EventSink& events, StorePtr store,
                                      std::chrono::milliseconds period = kWatchPeriod);

// Starts the watcher on a detached thread; throws std::system_error when the
// thread cannot start.
void start_store_watcher(EventSink& events, StorePtr store);

}  // namespace zarn
