// A compound file (OLE2 structured storage) read from memory.
#include "documents/compound_file.h"

#include <algorithm>
#include <cstdint>

#include "documents/byte_reader.h"
#include "documents/read_failure.h"
#include "documents/utf16_text.h"
#include "support/text.h"

namespace zarn::documents {

namespace {

// Chain markers as the allocation tables hold them; any id at kMaxRegularSector or above is not a
// real sector.
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFreeSector = 0xFFFFFFFF;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;
constexpr std::uint32_t kMaxRegularSector = 0xFFFFFFFA;

const char* const kDamaged = "the file is damaged";

}  // namespace

CompoundFile::CompoundFile(std::string_view bytes) : bytes_(bytes) {
  // The header is read from the first 512 bytes even for version 4, whose header slot is a whole
  // 4096-byte sector.
  if (bytes.size() < 512) throw ReadFailure("the file is cut short");
  ByteReader header(bytes.substr(0, 512));
  header.skip(24);
  header.skip(2);  // minor version
  const std::uint16_t major = header.u16();
  if (header.u16() != 0xFFFE) throw ReadFailure(kDamaged);
  const std::uint16_t sector_shift = header.u16();
  const std::uint16_t mini_shift = header.u16();
  // Only two layouts are accepted: version 3 with 512-byte sectors, version 4 with 4096-byte
  // sectors, both with 64-byte mini sectors.
  if (!((major == 3 && sector_shift == 9) || (major == 4 && sector_shift == 12)) || mini_shift != 6)
    throw ReadFailure(kDamaged);
  sector_size_ = std::size_t{1} << sector_shift;
  mini_sector_size_ = std::size_t{1} << mini_shift;
  header.skip(6);
  header.skip(4);  // directory sector count (unused in version 3)
  const std::uint32_t fat_sectors = header.u32();
  const std::uint32_t first_dir = header.u32();
  header.skip(4);
  mini_cutoff_ = header.u32();
  const std::uint32_t first_mini_fat = header.u32();
  const std::uint32_t mini_fat_sectors = header.u32();
  std::uint32_t difat_next = header.u32();
  const std::uint32_t difat_sectors = header.u32();

  // Version 4 headers fill a whole first sector.
  if (bytes.size() < sector_size_) throw ReadFailure("the file is cut short");
  // The header takes the slot of sector -1, so sector id k starts at byte (k + 1) * sector_size_:
  // with 512-byte sectors, sector 0 is at byte 512. A trailing partial sector is not counted.
  sectors_ = bytes.size() / sector_size_ - 1;
  const std::uint64_t sectors = sectors_;
  auto sector = [&](std::uint32_t id) -> std::string_view {
    if (id >= sectors) throw ReadFailure("the file is cut short");
    return bytes.substr((static_cast<std::size_t>(id) + 1) * sector_size_, sector_size_);
  };

  // The sectors that hold the allocation table: 109 in the header, more in a chain.
  std::vector<std::uint32_t> fat_ids;
  for (int i = 0; i < 109; ++i) {
    std::uint32_t id = header.u32();
    // Free and marker entries in the header's list are dropped rather than treated as ids.
    if (id < kMaxRegularSector) fat_ids.push_back(id);
  }
  const std::size_t per_difat = sector_size_ / 4 - 1;
  // Each extension sector holds sector_size_ / 4 - 1 ids and, in its last four bytes, the id of
  // the next one; n past the sector count means the chain has come round.
  for (std::uint32_t n = 0; n < difat_sectors && difat_next < kMaxRegularSector; ++n) {
    if (n > sectors) throw ReadFailure("a sector chain loops");
    ByteReader r(sector(difat_next));
    for (std::size_t i = 0; i < per_difat; ++i) {
      std::uint32_t id = r.u32();
      if (id < kMaxRegularSector) fat_ids.push_back(id);
    }
    difat_next = r.u32();
  }
  // The header's count wins over the ids listed, and more table sectors than the file has means
  // damage.
  if (fat_ids.size() > fat_sectors) fat_ids.resize(fat_sectors);
  if (fat_ids.size() > sectors) throw ReadFailure(kDamaged);
  fat_.reserve(fat_ids.size() * (sector_size_ / 4));
  for (std::uint32_t id : fat_ids) {
    std::string_view s = sector(id);
    for (std::size_t i = 0; i < sector_size_; i += 4) fat_.push_back(load_u32(s.data() + i));
  }

  // The directory has no size of its own, so its chain is read until its end marker.
  std::string dir = chain(first_dir, UINT64_MAX);
  // Each directory entry is 128 bytes; a trailing part shorter than that is ignored.
  for (std::size_t at = 0; at + 128 <= dir.size(); at += 128) {
    ByteReader r(std::string_view(dir).substr(at, 128));
    std::string_view raw_name = r.take(64);
    std::uint16_t name_bytes = r.u16();
    Entry e;
    name_bytes = std::min<std::uint16_t>(name_bytes, 64);
    // The stored length counts a two-byte terminator, which is left off; it is capped at the 64
    // bytes of the name field.
    if (name_bytes >= 2) append_utf16le(e.name, raw_name.substr(0, name_bytes - 2));
    e.type = r.u8();
    r.skip(1);
    e.left = r.u32();
    e.right = r.u32();
    e.child = r.u32();
    r.skip(16 + 4 + 16);
    e.start = r.u32();
    e.size = r.u64();
    // In version 3 only the low 32 bits of the size field count.
    if (major == 3) e.size &= 0xFFFFFFFF;
    entries_.push_back(std::move(e));
  }
  // Entry 0 must be the root, because find and the mini stream both start from it.
  if (entries_.empty() || entries_[0].type != 5) throw ReadFailure(kDamaged);

  // The mini stream is the root entry's own chain; without a mini table both stay empty, and any
  // small stream then fails in mini_chain.
  if (mini_fat_sectors > 0 && first_mini_fat < kMaxRegularSector) {
    std::string table =
        chain(first_mini_fat, static_cast<std::uint64_t>(mini_fat_sectors) * sector_size_);
    for (std::size_t i = 0; i + 4 <= table.size(); i += 4)
      mini_fat_.push_back(load_u32(table.data() + i));
    mini_stream_ = chain(entries_[0].start, entries_[0].size);
  }
}

std::string CompoundFile::chain(std::uint32_t start, std::uint64_t size) const {
  // size UINT64_MAX: read to the end of the chain.
  std::string out;
  // The reservation is capped by the file size, so the UINT64_MAX read-to-end case does not ask
  // for an impossible buffer.
  out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(size, bytes_.size())));
  std::uint32_t id = start;
  std::uint64_t steps = 0;
  while (out.size() < size) {
    if (id == kEndOfChain || id == kFreeSector) {
      // An end marker is only a normal stop when no size was asked for; otherwise the chain ended
      // before the stream did.
      if (size == UINT64_MAX) break;
      throw ReadFailure("a stream is cut short");
    }
    // The id must be both a sector inside the file and an index into the allocation table.
    if (id >= sectors_ || id >= fat_.size()) throw ReadFailure("the file is cut short");
    // A chain longer than the file has sectors must run in a circle.
    if (++steps > sectors_) throw ReadFailure("a sector chain loops");
    auto data = bytes_.substr((static_cast<std::size_t>(id) + 1) * sector_size_, sector_size_);
    // Only the last sector is taken in part: a 700-byte stream takes 512 bytes, then 188.
    auto want = static_cast<std::size_t>(std::min<std::uint64_t>(data.size(), size - out.size()));
    out.append(data.substr(0, want));
    id = fat_[id];
  }
  return out;
}

std::string CompoundFile::mini_chain(std::uint32_t start, std::uint64_t size) const {
  std::string out;
  // Mini sector k sits at byte k * 64 of the mini stream, so its count bounds both the ids and the
  // number of steps.
  const std::uint64_t sectors = mini_stream_.size() / mini_sector_size_;
  std::uint32_t id = start;
  std::uint64_t steps = 0;
  while (out.size() < size) {
    if (id >= sectors || id >= mini_fat_.size()) throw ReadFailure("a stream is cut short");
    if (++steps > sectors) throw ReadFailure("a sector chain loops");
    std::uint64_t want = std::min<std::uint64_t>(mini_sector_size_, size - out.size());
    out.append(mini_stream_, static_cast<std::size_t>(id) * mini_sector_size_,
               static_cast<std::size_t>(want));
    id = mini_fat_[id];
  }
  return out;
}

// Only the root's direct children are searched: child links of storages below it are never
// followed, so a stream inside a sub-storage is not found. The name match is
// ASCII-case-insensitive and only stream entries (type 2) match.
const CompoundFile::Entry* CompoundFile::find(std::string_view name) const {
  // The root's children form a tree through left, right; walk it with a bound.
  std::vector<std::uint32_t> stack{entries_[0].child};
  std::size_t visits = 0;
  while (!stack.empty()) {
    std::uint32_t id = stack.back();
    stack.pop_back();
    if (id == kNoStream || id >= entries_.size()) continue;
    // Each entry may be reached at most once per entry in the directory, so a cycle in left and
    // right links ends in a ReadFailure.
    if (++visits > entries_.size()) throw ReadFailure("the directory loops");
    const Entry& e = entries_[id];
    if (e.type == 2 && ascii_iequal(e.name, name)) return &e;
    stack.push_back(e.left);
    stack.push_back(e.right);
  }
  return nullptr;
}

bool CompoundFile::has_stream(std::string_view name) const { return find(name) != nullptr; }

std::optional<std::string> CompoundFile::read_stream(std::string_view name) const {
  const Entry* e = find(name);
  if (e == nullptr) return std::nullopt;
  // Streams smaller than the cutoff (4096 by default) live in the mini stream; a stream of exactly
  // the cutoff uses regular sectors.
  if (e->size < mini_cutoff_) return mini_chain(e->start, e->size);
  return chain(e->start, e->size);
}

}  // namespace zarn::documents
