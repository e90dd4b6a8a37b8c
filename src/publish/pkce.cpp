// Random texts of the sign-in (verifier, state) and the PKCE challenge.
#include "publish/pkce.h"

#include <glib.h>
#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>

#include "support/http_encoding.h"
#include "support/user_error.h"

namespace zarn {

namespace {

// The bytes of one random UUID (version 4, RFC 4122 variant), from the kernel's
// generator: these texts guard the sign-in, so no weaker source will do.
std::array<std::uint8_t, 16> uuid_v4_bytes() {
  std::array<std::uint8_t, 16> bytes{};
  size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = getrandom(bytes.data() + got, bytes.size() - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw UserError("could not make a random sign-in code");
    }
    got += static_cast<size_t>(n);
  }
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  return bytes;
}

}  // namespace

std::string random_token(std::size_t n) {
  std::string bytes;
  while (bytes.size() < n) {
    auto uuid = uuid_v4_bytes();
    bytes.append(reinterpret_cast<const char*>(uuid.data()), uuid.size());
  }
  bytes.resize(n);
  return base64url_encode(bytes);
}

std::string code_challenge(std::string_view verifier) {
  GChecksum* sum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(sum, reinterpret_cast<const guchar*>(verifier.data()),
                    static_cast<gssize>(verifier.size()));
  std::array<guint8, 32> digest{};
  gsize length = digest.size();
  g_checksum_get_digest(sum, digest.data(), &length);
  g_checksum_free(sum);
  return base64url_encode(std::string_view(reinterpret_cast<const char*>(digest.data()), length));
}

}  // namespace zarn
