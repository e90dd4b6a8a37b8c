// JSON text and reading optional fields.
#include "support/json.h"

#include <cmath>

#include "support/user_error.h"

namespace zarn {

std::string dump(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

bool json_too_deep(std::string_view text) {
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;  // the escaped character cannot end the string
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kJsonMaxDepth) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

json parse_json(std::string_view text) {
  if (json_too_deep(text)) throw UserError(kJsonTooDeepText);
  try {
    return json::parse(text.begin(), text.end());
  } catch (const json::exception& e) {
    throw UserError(e.what());
  }
}

json parse_json_or_discarded(std::string_view text) {
  if (json_too_deep(text)) return json(json::value_t::discarded);
  return json::parse(text.begin(), text.end(), nullptr, false);
}

namespace {
const json* member(const json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}
}  // namespace

std::optional<std::string> opt_text(const json& object, std::string_view key) {
  const json* v = member(object, key);
  if (v == nullptr || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

const json* opt_object(const json& object, std::string_view key) {
  const json* v = member(object, key);
  return v != nullptr && v->is_object() ? v : nullptr;
}

const json* opt_array(const json& object, std::string_view key) {
  const json* v = member(object, key);
  return v != nullptr && v->is_array() ? v : nullptr;
}

bool is_exact_true(const json& object, std::string_view key) {
  const json* v = member(object, key);
  return v != nullptr && v->is_boolean() && v->get<bool>();
}

std::optional<std::int64_t> whole_i64(const json& value) {
  if (value.is_number_integer()) {
    if (value.is_number_unsigned()) {
      auto u = value.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
      return static_cast<std::int64_t>(u);
    }
    return value.get<std::int64_t>();
  }
  if (value.is_number_float()) {
    double d = value.get<double>();
    // 2^63 itself is out of range; -2^63 is the lowest i64.
    if (!std::isfinite(d) || d != std::floor(d) || d >= 9223372036854775808.0 ||
        d < -9223372036854775808.0)
      return std::nullopt;
    return static_cast<std::int64_t>(d);
  }
  return std::nullopt;
}

bool json_array_has_string(const json& array, std::string_view text) {
  if (!array.is_array()) return false;
  for (const auto& item : array)
    if (item.is_string() && item.get_ref<const std::string&>() == text) return true;
  return false;
}

}  // namespace zarn
