// Thread pools that grow when every thread is busy.
#include "runtime/thread_pool.h"

#include <glib.h>

#include <chrono>
#include <exception>
#include <thread>

#include "support/failure_note.h"
#include "support/gobject_ptr.h"

namespace zarn {

void GrowingPool::post(std::function<void()> task) {
  std::unique_lock<std::mutex> lock(mutex_);
  queue_.push_back(std::move(task));
  if (idle_ > static_cast<int>(queue_.size()) - 1) {
    wake_.notify_one();
    return;
  }
  lock.unlock();
  std::thread([this] { worker(); }).detach();
}

void GrowingPool::worker() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    while (queue_.empty()) {
      ++idle_;
      bool woke = wake_.wait_for(lock, std::chrono::seconds(idle_seconds_),
                                 [this] { return !queue_.empty(); });
      --idle_;
      if (!woke) return;
    }
    auto task = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    try {
      task();
    } catch (...) {
      // A task answers its own failures; one that escapes is a fault, noted and dropped.
      note_failure("finish a background task");
    }
    lock.lock();
  }
}

namespace {
gboolean run_posted(gpointer data) {
  auto* task = static_cast<std::function<void()>*>(data);
  try {
    (*task)();
  } catch (...) {
    note_failure("finish a main-loop task");
  }
  return G_SOURCE_REMOVE;
}
void free_posted(gpointer data) { delete static_cast<std::function<void()>*>(data); }
}  // namespace

void GlibMainExecutor::post(std::function<void()> task) {
  // Always queued, never inline: a reply must not run inside its caller.
  GOwned<GSource, g_source_unref> owned(g_idle_source_new());
  GSource* source = owned.get();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, run_posted, new std::function<void()>(std::move(task)),
                        free_posted);
  g_source_attach(source, nullptr);
}

}  // namespace zarn
