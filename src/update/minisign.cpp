// Checking minisign signatures with libsodium.
#include "update/minisign.h"

#include <sodium.h>

#include <cstring>
#include <vector>

#include "support/base64.h"
#include "support/user_error.h"
#include "update/update_texts.h"

namespace zarn::update {

namespace {

// A decoded key line holds a 2-byte algorithm tag, an 8-byte key id and a 32-byte Ed25519 public
// key, so 42 bytes.
constexpr size_t kKeyBytes = 2 + 8 + 32;
// A decoded signature line holds the tag, the 8-byte key id and a 64-byte signature, so 74 bytes.
constexpr size_t kSigBytes = 2 + 8 + 64;
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

// Splits on '\n' and strips one trailing '\r' per line. Trailing empty lines are dropped so that a
// final newline does not change the count, but inner empty lines are kept: "a\r\nb\n\n" gives
// ["a", "b"].
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

// The key line must carry the tag "Ed". Bytes 2..9 become the id and bytes 10..41 the public key.
std::optional<MinisignKey> key_from_line(std::string_view line) {
  auto raw = decode_base64_strict(line);
  if (!raw || raw->size() != kKeyBytes || raw->compare(0, 2, "Ed") != 0) return std::nullopt;
  MinisignKey key;
  std::memcpy(key.key_id.data(), raw->data() + 2, 8);
  std::memcpy(key.public_key.data(), raw->data() + 10, 32);
  return key;
}

std::optional<MinisignKey> key_from_file_text(std::string_view text) {
  auto lines = lines_of(text);
  // Exactly two lines: the "untrusted comment: " line (19 characters) and the key line.
  if (lines.size() != 2 || lines[0].substr(0, 19) != "untrusted comment: ") return std::nullopt;
  return key_from_line(lines[1]);
}

bool sodium_ready() {
  // The function-local static runs sodium_init once; a negative result is cached as false and
  // never retried.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

}  // namespace

std::optional<MinisignKey> parse_minisign_key(std::string_view text) {
  // Trailing newlines, carriage returns and spaces are trimmed first, so a configured value that
  // ends in a newline still parses.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  if (auto key = key_from_file_text(text)) return key;
  if (auto key = key_from_line(text)) return key;
  // The base64 form is decoded and then read only as a whole key file, never as a bare key line.
  if (auto file = decode_base64_strict(text)) return key_from_file_text(*file);
  return std::nullopt;
}

namespace {

struct SignatureParts {
  std::string sig;  // algorithm, key id and the signature over the file
  std::string comment;
  std::string global;  // the signature over sig and the comment
};

// The signature file read, made by the key.
SignatureParts signed_parts(std::string_view signature_text, const MinisignKey& key) {
  // A libsodium start-up failure is reported as an unreadable signature.
  if (!sodium_ready()) throw UserError(texts::kBadSignature);
  auto lines = lines_of(signature_text);
  // The four lines are the untrusted comment, the signature, the trusted comment and the global
  // signature.
  if (lines.size() != 4 || lines[0].substr(0, 19) != "untrusted comment: " ||
      lines[2].substr(0, kTrustedPrefix.size()) != kTrustedPrefix)
    throw UserError(texts::kBadSignature);
  auto sig = decode_base64_strict(lines[1]);
  auto global = decode_base64_strict(lines[3]);
  if (!sig || sig->size() != kSigBytes || !global || global->size() != crypto_sign_BYTES)
    throw UserError(texts::kBadSignature);
  // "ED" marks a signature over the file's hash and "Ed" one over the file itself; any other tag
  // is refused.
  bool prehashed = sig->compare(0, 2, "ED") == 0;
  if (!prehashed && sig->compare(0, 2, "Ed") != 0) throw UserError(texts::kBadSignature);
  // The key id is compared before any cryptography, so a package signed by another key reports
  // kOtherKey rather than a mismatch.
  if (std::memcmp(sig->data() + 2, key.key_id.data(), 8) != 0) throw UserError(texts::kOtherKey);
  return {std::move(*sig), std::string(lines[2].substr(kTrustedPrefix.size())), std::move(*global)};
}

const std::string& checked_comment(const SignatureParts& parts, const MinisignKey& key) {
  // The bound text is the 64 signature bytes (offset 10 skips the tag and the id) followed by the
  // comment. This ties the comment to this one file signature.
  std::string bound(parts.sig.data() + 10, 64);
  bound += parts.comment;
  if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(parts.global.data()),
                                  reinterpret_cast<const unsigned char*>(bound.data()),
                                  bound.size(), key.public_key.data()) != 0)
    throw UserError(texts::kCommentMismatch);
  // This returns a reference into parts; both callers copy it into their std::string result while
  // parts is still alive.
  return parts.comment;
}

}  // namespace

std::string verify_signed_comment(std::string_view signature_text, const MinisignKey& key) {
  // Only the global signature is checked here, so the comment is proven without the signed file.
  return checked_comment(signed_parts(signature_text, key), key);
}

std::string verify_minisign(std::string_view data, std::string_view signature_text,
                            const MinisignKey& key) {
  SignatureParts parts = signed_parts(signature_text, key);
  const std::string* sig = &parts.sig;
  bool prehashed = sig->compare(0, 2, "ED") == 0;
  const auto* signature = reinterpret_cast<const unsigned char*>(sig->data() + 10);
  int rc;
  if (prehashed) {
    // crypto_generichash_BYTES_MAX is 64 bytes, which gives an unkeyed BLAKE2b-512 digest for the
    // prehashed form.
    unsigned char hash[crypto_generichash_BYTES_MAX];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(data.data()),
                       data.size(), nullptr, 0);
    rc = crypto_sign_verify_detached(signature, hash, sizeof hash, key.public_key.data());
  } else {
    rc = crypto_sign_verify_detached(signature, reinterpret_cast<const unsigned char*>(data.data()),
                                     data.size(), key.public_key.data());
  }
  // The file signature is checked before the comment, so a changed file reports kSignatureMismatch
  // even when the comment is also wrong.
  if (rc != 0) throw UserError(texts::kSignatureMismatch);
  return checked_comment(parts, key);
}

}  // namespace zarn::update
