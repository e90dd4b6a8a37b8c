#pragma once
// What a host gives the core: where events go and where tasks run.
#include <functional>
#include <string_view>

#include "support/json.h"

namespace zarn {

// Where events for the front end go. Thread-safe; never blocks for long.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void emit(std::string_view name, const json& payload) noexcept = 0;
};

// Runs tasks somewhere: the main thread, the worker pool or the blocking pool.
class Executor {
 public:
  virtual ~Executor() = default;
  virtual void post(std::function<void()> task) = 0;
};

// What the host process gives the core library.
struct Host {
  EventSink* events = nullptr;
  Executor* main = nullptr;      // the main thread (the GLib default context)
  Executor* workers = nullptr;   // the commands that wait
  Executor* blocking = nullptr;  // prompts and listeners that block a thread
};

inline constexpr const char* kChangedEvent = "zdx:changed";

// Tells the front end that stored data changed. A failed emit is dropped.
inline void emit_changed(EventSink& events) { events.emit(kChangedEvent, nullptr); }

}  // namespace zarn
