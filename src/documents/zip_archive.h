#pragma once
// A zip archive read from memory, with every entry's unpacked size capped.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "documents/read_limits.h"

struct zip;

namespace zarn::documents {

// A zip archive read from memory (the bytes must outlive it). Every failure
// is a ReadFailure with a short reason. Inflated bytes are counted: an entry
// or the whole archive that unpacks past its cap is refused, so a small
// file cannot expand into gigabytes.
class ZipArchive {
 public:
  static constexpr std::uint64_t kStreamEntryCap = 512ull << 20;
  static constexpr std::uint64_t kWholeEntryCap = 256ull << 20;
  static constexpr std::uint64_t kArchiveCap = 1ull << 30;
  // Real documents hold a few hundred parts; far more is an attack.
  static constexpr std::uint64_t kEntryLimit = 50000;

  explicit ZipArchive(std::string_view bytes);
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  // The entry with exactly this name; `any_case` also takes one spelled in
  // another case (package part names are case-insensitive).
  std::optional<std::uint64_t> find(std::string_view name, bool any_case = false) const;
  bool has(std::string_view name) const { return find(name, true).has_value(); }
  // The whole entry.
  std::string read(std::uint64_t index);
  // The entry in pieces, for parsers that stream.
  void stream(std::uint64_t index, const std::function<void(std::string_view)>& piece);
  // The elements and records the parsers of its parts count, as the
  // archive counts inflated bytes: one budget for the whole document.
  limits::ItemBudget& items() { return items_; }

 private:
  void pump(std::uint64_t index, std::uint64_t cap,
            const std::function<void(std::string_view)>& piece);

  struct zip* zip_ = nullptr;
  std::uint64_t inflated_ = 0;
  limits::ItemBudget items_;
};

}  // namespace zarn::documents
