#pragma once
// A compound file (OLE2 structured storage) read from memory: the container
// of old Excel workbooks.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarn::documents {

// A compound file (OLE2 structured storage) read from memory. Every sector
// chain is followed with a bound, so a looping or damaged file is a
// ReadFailure rather than a hang.
class CompoundFile {
 public:
  explicit CompoundFile(std::string_view bytes);
  // A stream directly under the root storage, by name (ASCII case ignored).
  std::optional<std::string> read_stream(std::string_view name) const;
  bool has_stream(std::string_view name) const;

 private:
  struct Entry {
    std::string name;
    int type = 0;  // 1 storage, 2 stream, 5 root
    std::uint32_t left = 0, right = 0, child = 0;
    std::uint32_t start = 0;
    std::uint64_t size = 0;
  };
  std::string chain(std::uint32_t start, std::uint64_t size) const;
  std::string mini_chain(std::uint32_t start, std::uint64_t size) const;
  const Entry* find(std::string_view name) const;

  std::string_view bytes_;
  std::size_t sector_size_ = 512;
  std::uint64_t sectors_ = 0;  // whole sectors after the header
  std::size_t mini_sector_size_ = 64;
  std::uint32_t mini_cutoff_ = 4096;
  std::vector<std::uint32_t> fat_;
  std::vector<std::uint32_t> mini_fat_;
  std::vector<Entry> entries_;
  std::string mini_stream_;
};

}  // namespace zarn::documents
