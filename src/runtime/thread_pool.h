#pragma once
// Thread pools that grow when every thread is busy.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "runtime/host.h"

namespace zarn {

// A pool that grows when every thread is busy, so a slow task never starves
// the next one; idle threads linger a while, then end.
class GrowingPool : public Executor {
 public:
  explicit GrowingPool(int idle_seconds = 30) : idle_seconds_(idle_seconds) {}
  void post(std::function<void()> task) override;

 private:
  void worker();
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  int idle_ = 0;
  int idle_seconds_;
};

// Runs tasks on the GLib default main context (the main thread).
class GlibMainExecutor : public Executor {
 public:
  void post(std::function<void()> task) override;
};

// Runs tasks inline on the caller's thread (tests).
class InlineExecutor : public Executor {
 public:
  void post(std::function<void()> task) override { task(); }
};

}  // namespace zarn
