#pragma once
// Whether a stored JSON text is canonical, so it can go into an answer as it is.
#include <optional>
#include <string>
#include <string_view>

namespace zarn {

// True when the text is exactly what reading it and writing it compactly would
// give (no blanks, keys strictly ascending, the writer's escapes and number
// forms, valid UTF-8). Such text can go into an answer without being re-read.
bool is_canonical_json(std::string_view text);
// The same, also giving the text `id` of a canonical object (none otherwise).
bool is_canonical_json(std::string_view text, std::optional<std::string>& top_id);

}  // namespace zarn
