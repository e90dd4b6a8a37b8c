// The bridge's per-process key.
#include "shell/bridge_key.h"

#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace zarn::shell {

std::string new_bridge_key() {
  unsigned char bytes[16];
  size_t filled = 0;
  while (filled < sizeof bytes) {
    ssize_t n = getrandom(bytes + filled, sizeof bytes - filled, 0);
    // An interrupted call is retried; any other failure, or a call that returns zero bytes, ends
    // the process with status 1.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Without randomness there is no key worth having.
      std::fprintf(stderr, "error while running Zarn: no random bytes for the window's key\n");
      _exit(1);
    }
    // Adds whatever getrandom returned, which may be fewer bytes than asked for, so the loop runs
    // until all 16 are filled.
    filled += static_cast<size_t>(n);
  }
  static const char* hex = "0123456789abcdef";
  std::string key;
  // Each byte becomes two digits, high half first: 0x3a gives "3a", so 16 bytes give 32
  // characters.
  for (unsigned char b : bytes) {
    key.push_back(hex[b >> 4]);
    key.push_back(hex[b & 15]);
  }
  return key;
}

bool same_key(std::string_view expected, std::string_view given) {
  // A length mismatch or an empty expected key is refused at once; only the length can show in the
  // time taken.
  if (expected.size() != given.size() || expected.empty()) return false;
  unsigned char diff = 0;
  // The OR of all byte XORs is zero only when every byte matches.
  for (size_t i = 0; i < expected.size(); ++i)
    diff |= static_cast<unsigned char>(expected[i] ^ given[i]);
  return diff == 0;
}

}  // namespace zarn::shell
