#include "store/change_watcher.h"

#include <thread>

#include "support/failure_note.h"

namespace zarn {

void watch_store_changes(EventSink& events, StorePtr store, std::chrono::milliseconds period) {
  std::int64_t last = 0;
  try {
    last = store_data_version(*store);
  } catch (...) {
    note_failure("read the store's data version");
  }
  for (;;) {
    std::this_thread::sleep_for(period);
    std::int64_t now;
    try {
      now = store_data_version(*store);
    } catch (...) {
      continue;  // tried again next tick; noting each would flood the log
    }
    if (now != last) {
      emit_changed(events);
      last = now;
    }
  }
}

void start_store_watcher(EventSink& events, StorePtr store) {
  std::thread([&events, store] { watch_store_changes(events, store); }).detach();
}

}  // namespace zarn
