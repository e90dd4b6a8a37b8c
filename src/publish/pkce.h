#pragma once
// Random texts of the sign-in (verifier, state) and the PKCE challenge.
#include <cstddef>
#include <string>
#include <string_view>

namespace zarn {

// n bytes taken from successive version-4 UUIDs, base64url without padding.
std::string random_token(std::size_t n);
// base64url (no padding) of the SHA-256 digest of the verifier's text.
std::string code_challenge(std::string_view verifier);

}  // namespace zarn
