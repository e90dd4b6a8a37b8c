#pragma once
// The publishing items of the keyring, with the failures their callers expect.
#include <optional>
#include <string>
#include <string_view>

namespace zarn {

// The stored refresh token; none when absent and also when the keyring fails.
std::optional<std::string> read_refresh_token();
// Deletes the refresh token; every failure is ignored.
void forget_refresh_token() noexcept;
// Writes an item; throws UserError with the keyring's sentence.
void keychain_write(std::string_view item, std::string_view text);

}  // namespace zarn
