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
  }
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
