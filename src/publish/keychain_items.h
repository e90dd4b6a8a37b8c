#pragma once
// The publishing items of the keyring, with the failures their callers expect.
#include <optional>
#include <string>

namespace zarn {

// The stored refresh token; none when absent and also when the keyring fails.
std::optional<std::string> read_refresh_token();
// Deletes the refresh token; every failure is ignored.
void forget_refresh_token() noexcept;

}  // namespace zarn
