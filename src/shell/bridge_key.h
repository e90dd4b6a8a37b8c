#pragma once
// The bridge's per-process key, and comparing a given key with it.
#include <string>
#include <string_view>

namespace zarn::shell {

// 128 random bits as 32 lower-case hex digits, new for every process.
std::string new_bridge_key();

// Compares without an early exit, so the time taken tells nothing about the key.
bool same_key(std::string_view expected, std::string_view given);

}  // namespace zarn::shell
