// Remembers stored texts found canonical, by a fingerprint of their bytes.
#include "store/checked_texts.h"

#include <cstring>

#include "store/canonical_json.h"

namespace zarn {

namespace {

constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ULL;

// Folds the high half into the low half, multiplies, and folds again, so every input bit reaches
// the low bits that known() and remember() use as the slot index.
std::uint64_t mix(std::uint64_t h) {
  h ^= h >> 32;
  h *= 0xD6E8FEB86659FD93ULL;
  h ^= h >> 32;
  return h;
}

// memcpy lets p sit at any alignment; the word takes the machine's byte order, so the same text
// fingerprints differently on machines of opposite byte order.
std::uint64_t word(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

}  // namespace

std::uint64_t text_fingerprint(std::string_view text) {
  // Four independent lanes keep the multiplier busy; a long text costs about a
  // memory read.
  const char* p = text.data();
  size_t n = text.size();
  std::uint64_t a = 0x243F6A8885A308D3ULL ^ n, b = 0x13198A2E03707344ULL, c = 0xA4093822299F31D0ULL,
                d = 0x082EFA98EC4E6C89ULL;
  while (n >= 32) {
    a = (a ^ word(p)) * kMul;
    b = (b ^ word(p + 8)) * kMul;
    c = (c ^ word(p + 16)) * kMul;
    d = (d ^ word(p + 24)) * kMul;
    a ^= a >> 29;
    b ^= b >> 29;
    c ^= c >> 29;
    d ^= d >> 29;
    p += 32;
    n -= 32;
  }
  // Whole words left after the 32-byte blocks go into lane a alone; a 45-byte text, for example,
  // takes one block, then bytes 32 to 39 here, and leaves 5 bytes for the tail.
  while (n >= 8) {
    a = mix((a ^ word(p)) * kMul);
    p += 8;
    n -= 8;
  }
  std::uint64_t tail = 0;
  // Copies the 0 to 7 leftover bytes into a zeroed word, and the shift puts that count in the top
  // bits; an empty remainder copies nothing.
  std::memcpy(&tail, p, n);
  a = mix((a ^ tail ^ (static_cast<std::uint64_t>(n) << 59)) * kMul);
  return mix(a ^ mix(b) ^ mix(c * 3) ^ mix(d * 5));
}

bool CheckedTexts::known(std::uint64_t print) const {
  // The mask works because the size stays a power of two (4096, doubling up to kMaxSlots), and the
  // probe ends because remember keeps at least half the slots free.
  size_t mask = slots_.size() - 1;
  for (size_t i = print & mask;; i = (i + 1) & mask) {
    if (slots_[i] == print) return true;
    if (slots_[i] == 0) return false;
  }
}

void CheckedTexts::remember(std::uint64_t print) {
  // Grows before the table would pass half full: with 4096 slots and used_ at 2048, 2 * 2049 >
  // 4096, so it moves to 8192 and re-inserts. At kMaxSlots it only clears, so earlier texts are
  // checked again.
  if (2 * (used_ + 1) > slots_.size()) {
    std::vector<std::uint64_t> old;
    old.swap(slots_);
    slots_.assign(old.size() < kMaxSlots ? old.size() * 2 : old.size(), 0);
    used_ = 0;
    if (old.size() < kMaxSlots)
      for (std::uint64_t p : old)
        if (p != 0) remember(p);
  }
  size_t mask = slots_.size() - 1;
  size_t i = print & mask;
  while (slots_[i] != 0 && slots_[i] != print) i = (i + 1) & mask;
  // Only a newly filled slot adds to used_; remembering a print already present leaves the count
  // as it is.
  if (slots_[i] == 0) ++used_;
  slots_[i] = print;
}

bool CheckedTexts::canonical(std::string_view text) {
  std::uint64_t print = text_fingerprint(text) | 1;  // never 0, the free mark
  if (known(print)) return true;
  // A text that fails is not remembered, so each later call checks it again.
  if (!is_canonical_json(text)) return false;
  remember(print);
  return true;
}

}  // namespace zarn
