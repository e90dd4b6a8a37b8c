#pragma once
// Random ids: UUIDs and prefixed short ids.
#include <string>
#include <string_view>

namespace zarn {

// Lower-case text form of a random version-4 UUID.
std::string uuid_v4();
// prefix + "-" + the first `chars` characters of a new UUID (8 for rq/ai, 10 for run/ask/quenby).
std::string short_id(std::string_view prefix, size_t chars = 8);

}  // namespace zarn
