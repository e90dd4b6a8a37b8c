#pragma once
// The steps a run or the chat session records, one builder per kind. Every
// text a step stores is bounded: the agent tool may print a text block of any
// size, and each step travels in its run document and in every get_state.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.h"

namespace zarn {

inline constexpr std::size_t kStepTextLimit = 16 * 1024;  // bytes
// The most steps a run document's log, the chat's live steps and a reply hold.
inline constexpr std::size_t kRunLogLimit = 80;

// Adds the step, keeping only the last kRunLogLimit: what is not written is not kept.
void keep_step(std::vector<json>& steps, json step);

// The text when it fits; else its start, cut at a character, and a note of
// how long it was.
std::string bounded_step_text(std::string_view text);

json text_step(std::string_view text);
json tool_step(std::string_view label, std::string_view detail);  // at: now
json meta_step(std::string_view line);
json denied_step(std::string_view tool, std::string_view message);
json asked_step(std::string_view message);

}  // namespace zarn
