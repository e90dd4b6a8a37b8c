#pragma once
// Checking minisign signatures with libsodium: the key id, the Ed25519
// signature ("ED" over the BLAKE2b-512 hash of the file, legacy "Ed" over the
// file itself) and the global signature that binds the trusted comment.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace zarn::update {

struct MinisignKey {
  std::array<unsigned char, 8> key_id{};
  std::array<unsigned char, 32> public_key{};
};

// The key as configured: the base64 text of the whole public key file, or the
// file's text itself, or its one base64 key line. Nothing when none of these.
std::optional<MinisignKey> parse_minisign_key(std::string_view text);

// Verifies the signature file's text over data with the key and answers the
// trusted comment; throws UserError with one sentence when anything is wrong.
// Checks only the signature file's trusted comment (it needs no file) and answers it.
std::string verify_signed_comment(std::string_view signature_text, const MinisignKey& key);

std::string verify_minisign(std::string_view data, std::string_view signature_text,
                            const MinisignKey& key);

}  // namespace zarn::update
