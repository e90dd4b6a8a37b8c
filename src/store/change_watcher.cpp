// Emits the change event when another process committed.
#include "store/change_watcher.h"

#include <pthread.h>

#include <thread>

#include "store/database_writes.h"
#include "support/failure_note.h"

namespace zarn {

namespace {

using std::chrono::milliseconds;

// A commit is several writes: the version is read once they pause.
constexpr milliseconds kWritesPause{5};
constexpr milliseconds kWritesMost{50};
// A writer flushes its log to the disk before it publishes the commit, so a
// commit whose last write was seen may show later: looked for again after
// each of these, until the poll would look anyway.
constexpr milliseconds kLaterLooks[] = {milliseconds{10}, milliseconds{20},  milliseconds{40},
                                        milliseconds{80}, milliseconds{150}, milliseconds{300}};

// Waits until the writes pause, or for kWritesMost under a steady stream.
void let_writes_pause(DatabaseWrites& writes) {
  auto until = std::chrono::steady_clock::now() + kWritesMost;
  while (std::chrono::steady_clock::now() < until && writes.wait(kWritesPause)) {
  }
}

class VersionWatch {
 public:
  VersionWatch(EventSink& events, StorePtr store) : events_(events), store_(std::move(store)) {
    try {
      last_ = store_data_version(*store_);
    } catch (...) {
      note_failure("read the store's data version");
    }
  }

  // Emits when another connection committed since the last look; true then.
  bool look() {
    std::int64_t now;
    try {
      now = store_data_version(*store_);
    } catch (...) {
      return false;  // tried again at the next look; noting each would flood the log
    }
    if (now == last_) return false;
    last_ = now;
    emit_changed(events_);
    return true;
  }

 private:
  EventSink& events_;
  StorePtr store_;
  std::int64_t last_ = 0;
};

}  // namespace

void watch_store_changes(EventSink& events, StorePtr store, milliseconds period) {
  DatabaseWrites writes(store_file_path(*store));
  VersionWatch version(events, store);
  for (;;) {
    if (!writes.wait(period)) {
      version.look();
      continue;
    }
    let_writes_pause(writes);
    if (version.look()) continue;
    // Our own write, or another's not yet published.
    for (auto later : kLaterLooks) {
      if (writes.wait(later)) let_writes_pause(writes);
      if (version.look()) break;
    }
  }
}

void start_store_watcher(EventSink& events, StorePtr store) {
  std::thread([&events, store] {
    // Named, so a look at the process's threads tells what wakes it.
    pthread_setname_np(pthread_self(), "zarn-watcher");
    watch_store_changes(events, store);
  }).detach();
}

}  // namespace zarn
