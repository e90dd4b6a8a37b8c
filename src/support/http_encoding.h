#pragma once
// Encodings of the texts that travel in requests: URL escapes, form bodies
// and base64.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zarn {

// Letters, digits and "-._~" pass; every other byte becomes "%XX" (upper case).
std::string percent_encode(std::string_view text);
// key=value pairs, each side percent-encoded, joined with "&" in the given order.
std::string form_encode(const std::vector<std::pair<std::string, std::string>>& pairs);

// Standard alphabet with "=" padding.
std::string base64_encode(std::string_view bytes);
// URL-safe alphabet ("-", "_"), no padding.
std::string base64url_encode(std::string_view bytes);
// The strict reader is decode_base64_strict in support/base64.h.

}  // namespace zarn
