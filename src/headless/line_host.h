#pragma once
#include <cstdio>
#include <mutex>
#include <string>

#include "runtime/host.h"

namespace zarn {

// Writes whole lines to a stream under one lock: answers and events.
class LineWriter : public EventSink {
 public:
  explicit LineWriter(FILE* out) : out_(out) {}
  void write_line(const std::string& line);
  void emit(std::string_view name, const json& payload) noexcept override;

 private:
  std::mutex mutex_;
  FILE* out_;
};

// One answer line for a call id.
std::string reply_line(const json& id, bool ok, const std::string& text);

}  // namespace zarn
