#pragma once
// JSON text and reading optional fields: the one way the native side writes
// and reads JSON text.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zarn {

using json = nlohmann::json;

// Compact text with keys in byte order; invalid UTF-8 is replaced, never thrown.
std::string dump(const json& value);

// The deepest nesting of arrays and objects that any text read from outside or
// from the store may have: far beyond any record, and shallow enough that the
// recursive walks over values (writing, copying) cannot run out of stack.
inline constexpr int kJsonMaxDepth = 512;
inline constexpr const char* kJsonTooDeepText = "that JSON nests deeper than 512 levels";

// True when the text opens more than kJsonMaxDepth arrays and objects at once.
// A scan of the bytes alone: nothing is built, so any length and depth is safe.
bool json_too_deep(std::string_view text);

// Parses text; throws UserError carrying the reader's own message, or
// kJsonTooDeepText before building anything for text nested too deeply.
json parse_json(std::string_view text);
// The same for outside text whose failure needs no sentence: a discarded value.
json parse_json_or_discarded(std::string_view text);

// Readers that treat a missing or wrong-typed field as absent.
std::optional<std::string> opt_text(const json& object, std::string_view key);
const json* opt_object(const json& object, std::string_view key);
const json* opt_array(const json& object, std::string_view key);
bool is_exact_true(const json& object, std::string_view key);
// A whole number in the i64 range (3.0 counts; 3.5, 2^63 and "3" do not).
std::optional<std::int64_t> whole_i64(const json& value);
bool json_array_has_string(const json& array, std::string_view text);

}  // namespace zarn
