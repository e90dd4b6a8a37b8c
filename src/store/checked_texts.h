#pragma once
// Remembers stored texts found canonical, so a reload checks only new ones.
#include <cstdint>
#include <string_view>
#include <vector>

namespace zarn {

// Remembers stored texts that were found canonical, by a fingerprint of their
// bytes, so that a reload checks only the texts written since the last one.
// Content-addressed: any text with a known fingerprint passed the same check.
// Not thread-safe; the owner guards it.
class CheckedTexts {
 public:
  // True when the text is canonical JSON (see is_canonical_json).
  bool canonical(std::string_view text);

 private:
  // An open-addressing table of fingerprints (0 marks a free slot), kept at
  // most half full; past its largest size it starts over.
  static constexpr size_t kMaxSlots = size_t{1} << 20;
  bool known(std::uint64_t print) const;
  void remember(std::uint64_t print);
  std::vector<std::uint64_t> slots_ = std::vector<std::uint64_t>(size_t{1} << 12);
  size_t used_ = 0;
};

// A 64-bit fingerprint of the bytes (not cryptographic; length included).
std::uint64_t text_fingerprint(std::string_view text);

}  // namespace zarn
