/*
 * ByteReader walks a view of a record's bytes forward from offset zero, and every read passes
 * through need first, so a short record ends in a ReadFailure instead of a read past the view.
 * Multi-byte integers are built least significant byte first by le, and f64 reuses u64's eight
 * bytes as a double. The free load_u32 and load_u16 read at a raw pointer with no bound, for
 * callers that have already checked the length.
 */
#pragma once
// Bounded little-endian reads for the binary spreadsheet readers.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "documents/read_failure.h"

namespace zarn::documents {

// Little-endian reads over a record's bytes; running past the end is a
// ReadFailure, never a read outside the buffer.
class ByteReader {
 public:
  explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}

  // Cannot wrap: pos_ only grows after need has checked n against what is left.
  std::size_t left() const { return bytes_.size() - pos_; }
  std::size_t pos() const { return pos_; }
  void skip(std::size_t n) {
    need(n);
    pos_ += n;
  }
  // The view points into the reader's buffer, so it is valid only while that buffer lives.
  std::string_view take(std::size_t n) {
    need(n);
    auto v = bytes_.substr(pos_, n);
    pos_ += n;
    return v;
  }
  std::uint8_t u8() { return static_cast<std::uint8_t>(take(1)[0]); }
  std::uint16_t u16() { return static_cast<std::uint16_t>(le(2)); }
  std::uint32_t u32() { return static_cast<std::uint32_t>(le(4)); }
  std::uint64_t u64() { return le(8); }
  double f64() {
    std::uint64_t bits = u64();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
  }

 private:
  void need(std::size_t n) const {
    if (n > left()) throw ReadFailure("a record is cut short");
  }
  std::uint64_t le(int n) {
    auto v = take(static_cast<std::size_t>(n));
    std::uint64_t out = 0;
    // Walks from the last byte down, so the bytes 01 02 give 0x0201.
    for (int i = n - 1; i >= 0; --i)
      out = (out << 8) | static_cast<unsigned char>(v[static_cast<std::size_t>(i)]);
    return out;
  }

  std::string_view bytes_;
  std::size_t pos_ = 0;
};

inline std::uint32_t load_u32(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
         static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}
inline std::uint16_t load_u16(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}

}  // namespace zarn::documents
