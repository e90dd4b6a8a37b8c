// The headless host: one JSON call a line in, answers and events out.
#include "headless/line_host.h"

namespace zarn {

void LineWriter::write_line(const std::string& line) {
  std::lock_guard<std::mutex> guard(mutex_);
  std::fwrite(line.data(), 1, line.size(), out_);
  std::fputc('\n', out_);
  std::fflush(out_);
}

void LineWriter::emit(std::string_view name, const json& payload) noexcept {
  try {
    json line = {{"event", name}};
    if (!payload.is_null()) line["payload"] = payload;
    write_line(dump(line));
  } catch (...) {
    // Best effort, as every event sink is: the next change announced covers a lost one.
  }
}

void CallLineReader::feed(std::string_view bytes, const OnLine& line, const OnOverlong& overlong) {
  while (!bytes.empty()) {
    std::size_t end = bytes.find('\n');
    std::string_view piece = bytes.substr(0, end);
    if (!skipping_ && pending_.size() + piece.size() > limit_) {
      skipping_ = true;
      pending_.clear();
      pending_.shrink_to_fit();
    }
    if (!skipping_) pending_.append(piece);
    if (end == std::string_view::npos) return;
    bytes.remove_prefix(end + 1);
    if (skipping_) {
      skipping_ = false;
      overlong();
    } else {
      line(pending_);
      pending_.clear();
    }
  }
}

void CallLineReader::finish(const OnLine& line, const OnOverlong& overlong) {
  if (skipping_) {
    skipping_ = false;
    overlong();
  } else if (!pending_.empty()) {
    line(pending_);
  }
  pending_.clear();
}

std::string reply_line(const json& id, bool ok, const std::string& text) {
  // The value is already JSON text; splice it rather than re-reading it.
  std::string out = "{\"id\":" + dump(id) + ",\"ok\":" + (ok ? "true" : "false");
  if (ok) {
    out += ",\"value\":" + text + "}";
  } else {
    out += ",\"error\":" + dump(json(text)) + "}";
  }
  return out;
}

}  // namespace zarn
