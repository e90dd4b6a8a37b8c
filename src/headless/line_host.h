#pragma once
// The headless host: one JSON call a line in, answers and events out.
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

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

// Splits standard input into call lines of at most `limit` bytes. A longer
// line is never held: its bytes are dropped up to its end and it counts as
// one overlong line.
class CallLineReader {
 public:
  using OnLine = std::function<void(std::string_view line)>;
  using OnOverlong = std::function<void()>;
  explicit CallLineReader(std::size_t limit) : limit_(limit) {}
  void feed(std::string_view bytes, const OnLine& line, const OnOverlong& overlong);
  // The end of input: a last line without its line feed.
  void finish(const OnLine& line, const OnOverlong& overlong);

 private:
  std::string pending_;
  bool skipping_ = false;
  std::size_t limit_;
};

// One answer line for a call id.
std::string reply_line(const json& id, bool ok, const std::string& text);

}  // namespace zarn
