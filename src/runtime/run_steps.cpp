// The steps a run or the chat session records, one builder per kind.
#include "runtime/run_steps.h"

#include "store/records.h"
#include "support/text.h"
#include "support/time_text.h"

namespace zarn {

std::string bounded_step_text(std::string_view text) {
  // A text of at most kStepTextLimit bytes (16 KiB) is kept whole; only longer texts get a cut and
  // a note.
  if (text.size() <= kStepTextLimit) return std::string(text);
  // Step back to the start of a character; the text is valid UTF-8.
  std::size_t cut = kStepTextLimit;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  // The cut lands before a continuation byte, so no character is split: if byte 16384 is the
  // second byte of a two-byte character, cut becomes 16383. The note is appended after the cut, so
  // the result runs past the limit by the note's length.
  return std::string(text.substr(0, cut)) + "… (cut here: the whole text was " +
         std::to_string(text.size()) + " bytes)";
}

void keep_step(std::vector<json>& steps, json step) {
  // Erasing down to 79 before the push leaves exactly 80, even if the vector already held more
  // than the limit.
  if (steps.size() >= kRunLogLimit) steps.erase(steps.begin(), steps.end() - (kRunLogLimit - 1));
  steps.push_back(std::move(step));
}

json text_step(std::string_view text) {
  return {{"kind", step_kind::text}, {"text", bounded_step_text(text)}};
}

json tool_step(std::string_view label, std::string_view detail) {
  // Label and detail are bounded separately, so a tool step can carry up to twice the limit.
  return {{"kind", step_kind::tool},
          {"text", bounded_step_text(label)},
          {"detail", bounded_step_text(detail)},
          {"at", local_now_text()}};
}

json meta_step(std::string_view line) {
  return {{"kind", step_kind::meta}, {"text", bounded_step_text(line)}};
}

json denied_step(std::string_view tool, std::string_view message) {
  // Tool name and message are joined first, so the limit applies to the combined text.
  return {{"kind", step_kind::denied},
          {"text", bounded_step_text(std::string(tool) + ": " + std::string(message))}};
}

json asked_step(std::string_view message) {
  return {{"kind", step_kind::asked}, {"text", bounded_step_text(message)}};
}

}  // namespace zarn
