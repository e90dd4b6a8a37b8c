// A zip archive read from memory, with every entry's unpacked size capped.
#include "documents/zip_archive.h"

#include <zip.h>

#include <memory>
#include <vector>

#include "documents/read_failure.h"

namespace zarn::documents {

namespace {

// Maps libzip's error codes to the reader's phrases; any code not listed reads as a damaged
// archive.
std::string reason_for(int code) {
  switch (code) {
    case ZIP_ER_NOZIP:
      return "it is not a zip archive";
    case ZIP_ER_CRC:
      return "a checksum does not match";
    case ZIP_ER_COMPNOTSUPP:
      return "it uses a compression method this reader does not support";
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
      return "it is encrypted";
    case ZIP_ER_MULTIDISK:
      return "it is split over several files";
    case ZIP_ER_EOF:
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
      return "the archive is cut short";
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA:
      return "its packed data is damaged";
    case ZIP_ER_MEMORY:
      return "there was not enough memory";
    default:
      return "the archive is damaged";
  }
}

// The shift rounds down to whole MiB: a cap of 3 MiB, 3145728 bytes, gives "3 MiB".
std::string cap_reason(std::uint64_t cap) {
  return "a part of it unpacks to more than " + std::to_string(cap >> 20) + " MiB";
}

// An `n`-byte little-endian number at `at`: the bytes 50 4B 05 06 give 0x06054b50.
std::uint64_t le(std::string_view b, std::size_t at, int n) {
  std::uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i)
    v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
  return v;
}

// The entry count the end-of-directory record declares (zip64 too), or
// nothing when there is no such record; libzip then says why.
std::optional<std::uint64_t> declared_entries(std::string_view b) {
  // 22 bytes is the smallest end-of-directory record, and its trailing comment can add up to
  // 65535, which bounds how far back the search goes.
  if (b.size() < 22) return std::nullopt;
  const std::size_t lowest = b.size() > 22 + 65535 ? b.size() - 22 - 65535 : 0;
  // Walks back from the last place a record could start, b.size() - 22, down to `lowest`
  // inclusive, so the record nearest the end wins.
  for (std::size_t at = b.size() - 22 + 1; at-- > lowest;) {
    if (le(b, at, 4) != 0x06054b50) continue;
    // Offset 10 of the record holds the total number of entries.
    std::uint64_t count = le(b, at + 10, 2);
    // 0xFFFF marks the count as kept in the zip64 record, whose locator sits 20 bytes before this
    // one and holds that record's offset at its own offset 8.
    if (count == 0xFFFF && at >= 20 && le(b, at - 20, 4) == 0x07064b50) {
      std::uint64_t z64 = le(b, at - 20 + 8, 8);
      // The zip64 count at offset 32 is used only when the record lies inside the buffer and
      // carries its signature; otherwise the 0xFFFF stands.
      if (z64 + 40 <= b.size() && le(b, static_cast<std::size_t>(z64), 4) == 0x06064b50)
        count = le(b, static_cast<std::size_t>(z64) + 32, 8);
    }
    return count;
  }
  return std::nullopt;
}

}  // namespace

ZipArchive::ZipArchive(std::string_view bytes) {
  // Reading a huge directory is slow in itself: refuse it before libzip does.
  if (auto count = declared_entries(bytes); count && *count > kEntryLimit)
    throw LimitFailure("it holds more than " + std::to_string(kEntryLimit) + " parts");
  zip_error_t error;
  zip_error_init(&error);
  // Flag 0 tells libzip not to free the bytes, and the buffer is not copied, so `bytes` must
  // outlive this archive.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (source == nullptr) {
    int code = zip_error_code_zip(&error);
    zip_error_fini(&error);
    throw ReadFailure(reason_for(code));
  }
  zip_ = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (zip_ == nullptr) {
    // A source that failed to open still belongs to the caller, so it is freed here; once opened,
    // the archive owns it.
    zip_source_free(source);
    int code = zip_error_code_zip(&error);
    zip_error_fini(&error);
    throw ReadFailure(reason_for(code));
  }
  zip_error_fini(&error);
}

ZipArchive::~ZipArchive() {
  // Discarding closes the read-only archive without writing anything back.
  if (zip_ != nullptr) zip_discard(zip_);
}

std::optional<std::uint64_t> ZipArchive::find(std::string_view name, bool any_case) const {
  // A name holding a NUL cannot pass as a C string, so it matches nothing.
  if (name.find('\0') != std::string_view::npos) return std::nullopt;
  std::string n(name);
  // Raw encoding compares the stored name bytes as they are; the case-blind lookup runs only after
  // an exact miss.
  zip_int64_t i = zip_name_locate(zip_, n.c_str(), ZIP_FL_ENC_RAW);
  if (i < 0 && any_case) i = zip_name_locate(zip_, n.c_str(), ZIP_FL_ENC_RAW | ZIP_FL_NOCASE);
  if (i < 0) return std::nullopt;
  return static_cast<std::uint64_t>(i);
}

void ZipArchive::pump(std::uint64_t index, std::uint64_t cap,
                      const std::function<void(std::string_view)>& piece) {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(zip_, index, 0, &st) != 0) throw ReadFailure("the archive is damaged");
  // The declared size settles an honest bomb before any inflating.
  if ((st.valid & ZIP_STAT_SIZE) && st.size > cap) throw LimitFailure(cap_reason(cap));
  // `inflated_` sums every entry this archive has unpacked, so many parts each under their own cap
  // still stop at kArchiveCap.
  if ((st.valid & ZIP_STAT_SIZE) && inflated_ + st.size > kArchiveCap)
    throw LimitFailure(cap_reason(kArchiveCap));
  std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zip_fopen_index(zip_, index, 0),
                                                         zip_fclose);
  if (!file) throw ReadFailure(reason_for(zip_error_code_zip(zip_get_error(zip_))));
  std::vector<char> buffer(256 * 1024);
  std::uint64_t total = 0;
  for (;;) {
    zip_int64_t n = zip_fread(file.get(), buffer.data(), buffer.size());
    if (n < 0) throw ReadFailure(reason_for(zip_error_code_zip(zip_file_get_error(file.get()))));
    // A read of zero bytes is the end of the entry.
    if (n == 0) break;
    total += static_cast<std::uint64_t>(n);
    inflated_ += static_cast<std::uint64_t>(n);
    // Counted as well: the sizes in the archive may lie, and an entry that
    // unpacks to more than it declares is damaged anyway.
    if ((st.valid & ZIP_STAT_SIZE) && total > st.size) throw ReadFailure("the archive is damaged");
    if (total > cap) throw LimitFailure(cap_reason(cap));
    if (inflated_ > kArchiveCap) throw LimitFailure(cap_reason(kArchiveCap));
    // The checks come first, so the callback never sees bytes past a cap; each piece views the
    // reused buffer and is gone once the call returns.
    piece(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
  }
}

// Gathers a whole entry under kWholeEntryCap, while stream() hands it on piece by piece under
// kStreamEntryCap; both count toward the archive's total.
std::string ZipArchive::read(std::uint64_t index) {
  std::string out;
  pump(index, kWholeEntryCap, [&](std::string_view p) { out.append(p); });
  return out;
}

void ZipArchive::stream(std::uint64_t index, const std::function<void(std::string_view)>& piece) {
  pump(index, kStreamEntryCap, piece);
}

}  // namespace zarn::documents
