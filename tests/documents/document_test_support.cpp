/*
 * Builds byte-level inputs for the document reader tests: zip archives made through libzip or
 * written by hand, fixture files from the source tree, base64 text, BIFF records and a one-stream
 * compound file. The hand-written zip lets a test declare any CRC, uncompressed size or entry
 * count, and deflated_bomb feeds it an entry whose declared size can be gigabytes while its data
 * stays small. put16 and put32 append little-endian integers and are shared by the zip, BIFF and
 * compound-file writers. read_doc runs the real reader and turns its user-facing refusals into a
 * result.
 */
#include "documents/document_test_support.h"

#include <glib.h>
#include <zip.h>
#include <zlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "documents/document_text.h"
#include "support/test_support.h"
#include "support/user_error.h"

namespace zarn::testing {

// Writes the archive to a temporary file with libzip and returns its bytes, because libzip
// produces the archive only on disk.
std::string make_zip(const std::vector<std::pair<std::string, std::string>>& entries, bool store) {
  TempDir dir;
  auto path = (dir.path() / "a.zip").string();
  int error = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (z == nullptr) throw std::runtime_error("zip_open failed");
  for (const auto& [name, data] : entries) {
    zip_source_t* src = zip_source_buffer(z, data.data(), data.size(), 0);
    // ZIP_FL_OVERWRITE makes a repeated name replace the earlier entry instead of failing the add.
    zip_int64_t i = zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (i < 0) throw std::runtime_error("zip_file_add failed");
    // With `store`, the entry's contents appear verbatim in the archive, so a test can find and
    // change them.
    if (store) zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_STORE, 0);
  }
  // The archive file is written only here, so it can be read back only after this succeeds.
  if (zip_close(z) != 0) throw std::runtime_error("zip_close failed");
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string fixture(const std::string& name) {
  std::ifstream in(std::string(ZARN_SOURCE_DIR) + "/tests/fixtures/documents/" + name,
                   std::ios::binary);
  // A missing fixture throws instead of yielding empty bytes that would read as an empty document.
  if (!in) throw std::runtime_error("missing fixture " + name);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string base64(const std::string& bytes) {
  // glib allocates the encoded text, so it is copied into a std::string and then freed with
  // g_free.
  gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string out = text;
  g_free(text);
  return out;
}

// Only UserError becomes ok == false with its message; any other exception still propagates and
// fails the test.
ReadResult read_doc(const std::string& name, const std::string& bytes) {
  try {
    return {true, documents::document_to_text(name, bytes)};
  } catch (const UserError& e) {
    return {false, e.what()};
  }
}

namespace {

// Little-endian: put32(s, 0x12345678) appends the bytes 78 56 34 12.
void put16(std::string& s, std::uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& s, std::uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

// Raw deflate of one piece, ended by a full flush: self-contained and
// byte-aligned, so copies of it can follow one another.
std::string flushed_deflate(const std::string& data) {
  z_stream z{};
  // Negative window bits ask zlib for a raw deflate stream with no zlib header or checksum, as a
  // zip entry stores it.
  deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  std::vector<unsigned char> buffer(data.size() + 1024);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = buffer.data();
  z.avail_out = static_cast<uInt>(buffer.size());
  // A single call with a full flush; the output buffer is the input size plus 1024 bytes.
  deflate(&z, Z_FULL_FLUSH);
  std::string out(reinterpret_cast<char*>(buffer.data()), buffer.size() - z.avail_out);
  deflateEnd(&z);
  return out;
}

}  // namespace

// Writes each local header followed by its data into `out`, while the matching central header,
// carrying that local header's offset, collects in `central`; the central directory and end record
// follow all the data.
std::string raw_zip(const std::vector<RawEntry>& entries) {
  std::string out, central;
  for (const auto& e : entries) {
    const auto offset = static_cast<std::uint32_t>(out.size());
    // The local and central headers share every field; the central one adds a leading version
    // field and, after the name lengths, fields ending with the local header's offset.
    auto header = [&](std::string& s, bool is_central) {
      put32(s, is_central ? 0x02014b50 : 0x04034b50);
      if (is_central) put16(s, 20);
      put16(s, 20);
      put16(s, 0);
      put16(s, e.method);
      put16(s, 0);
      put16(s, 0x21);
      put32(s, e.crc);
      // The stored size is the real length of `data`, while the uncompressed size is whatever the
      // entry declares, so a test can make the two disagree.
      put32(s, static_cast<std::uint32_t>(e.data.size()));
      put32(s, e.size);
      put16(s, static_cast<std::uint32_t>(e.name.size()));
      put16(s, 0);
      if (is_central) {
        put16(s, 0);
        put16(s, 0);
        put16(s, 0);
        put32(s, 0);
        put32(s, offset);
      }
      s += e.name;
    };
    header(out, false);
    out += e.data;
    header(central, true);
  }
  const auto dir_offset = static_cast<std::uint32_t>(out.size());
  out += central;
  // The classic end record has 16-bit counts, so from 0xFFFF entries on a zip64 end record and its
  // locator go in front of it.
  if (entries.size() >= 0xFFFF) {
    // The zip64 end record and its locator carry the real count.
    const auto z64_at = static_cast<std::uint32_t>(out.size());
    auto put64 = [&](std::uint64_t v) {
      put32(out, static_cast<std::uint32_t>(v));
      put32(out, static_cast<std::uint32_t>(v >> 32));
    };
    put32(out, 0x06064b50);
    // 44 is the length of the record after this field: 2 + 2 + 4 + 4 + 8 + 8 + 8 + 8.
    put64(44);
    put16(out, 45);
    put16(out, 45);
    put32(out, 0);
    put32(out, 0);
    put64(entries.size());
    put64(entries.size());
    put64(central.size());
    put64(dir_offset);
    put32(out, 0x07064b50);
    put32(out, 0);
    put64(z64_at);
    put32(out, 1);
  }
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  // With 70000 entries the classic record says 0xFFFF and the zip64 record above carries 70000.
  const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(entries.size(), 0xFFFF));
  put16(out, n);
  put16(out, n);
  put32(out, static_cast<std::uint32_t>(central.size()));
  put32(out, dir_offset);
  put16(out, 0);
  return out;
}

RawEntry stored(const std::string& name, const std::string& data) {
  auto crc = static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
  // Method 0 with the true CRC and size: an honest uncompressed entry.
  return {name, data, 0, crc, static_cast<std::uint32_t>(data.size())};
}

// The head and the block are each deflated once; the data then repeats the block's compressed form
// until the declared size reaches `total`, so building gigabytes of declared text costs only
// appends.
RawEntry deflated_bomb(const std::string& name, const std::string& head, const std::string& piece,
                       std::uint64_t total) {
  std::string block;
  while (block.size() < (1 << 20)) block += piece;
  const std::string packed_block = flushed_deflate(block);
  std::string data = flushed_deflate(head);
  auto crc = static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(head.data()), static_cast<uInt>(head.size())));
  const auto block_crc =
      crc32(0, reinterpret_cast<const Bytef*>(block.data()), static_cast<uInt>(block.size()));
  std::uint64_t size = head.size();
  // Example: a 100-byte head and total 3 MiB stop after three blocks, at 3145828 declared bytes.
  while (size < total) {
    data += packed_block;
    // crc32_combine gives the CRC of the text so far plus one more block without reading the
    // decompressed bytes.
    crc = static_cast<std::uint32_t>(
        crc32_combine(crc, block_crc, static_cast<z_off_t>(block.size())));
    size += block.size();
  }
  data += std::string("\x03\x00", 2);  // an empty final block
  return {name, data, 8, crc,
          static_cast<std::uint32_t>(std::min<std::uint64_t>(size, 0xFFFFFFFF))};
}

// A BIFF record is a 16-bit type and 16-bit length, both little-endian, then the data.
std::string biff_record(std::uint16_t type, const std::string& data) {
  std::string out;
  put16(out, type);
  put16(out, static_cast<std::uint32_t>(data.size()));
  return out + data;
}

// Lays out a 512-byte header, the FAT sectors, one directory sector and the stream's sectors in
// that order, so FAT sector i is sector i, the directory follows them and the data follows the
// directory.
std::string compound_file(const std::string& stream_in) {
  constexpr std::size_t kSector = 512;
  constexpr std::uint32_t kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF, kFatMark = 0xFFFFFFFD;
  // Short streams would go to the mini stream: pad to a regular one.
  std::string stream = stream_in;
  // A 100-byte stream becomes 4096 bytes of which the tail is zeros; readers see the padded length
  // in the directory entry.
  if (stream.size() < 4096) stream.resize(4096, '\0');
  const std::size_t data_sectors = (stream.size() + kSector - 1) / kSector;
  std::size_t fat_sectors = 1;
  while (fat_sectors * (kSector / 4) < fat_sectors + 1 + data_sectors) ++fat_sectors;
  // The header has room for 109 FAT sector numbers and this writer adds no further FAT sectors.
  if (fat_sectors > 109) throw std::runtime_error("stream too long for this writer");
  const auto dir_sector = static_cast<std::uint32_t>(fat_sectors);
  const auto first_data = dir_sector + 1;

  std::string out("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  out.append(16, '\0');
  put16(out, 0x3E);
  put16(out, 3);
  put16(out, 0xFFFE);
  put16(out, 9);
  put16(out, 6);
  out.append(6, '\0');
  put32(out, 0);
  put32(out, static_cast<std::uint32_t>(fat_sectors));
  put32(out, dir_sector);
  put32(out, 0);
  put32(out, 4096);
  put32(out, kEnd);
  put32(out, 0);
  put32(out, kEnd);
  put32(out, 0);
  // The 109 header slots list FAT sectors 0 .. fat_sectors-1 and mark the rest free; with them the
  // header is exactly 512 bytes.
  for (std::size_t i = 0; i < 109; ++i)
    put32(out, i < fat_sectors ? static_cast<std::uint32_t>(i) : kFree);

  std::string fat;
  for (std::size_t i = 0; i < fat_sectors; ++i) put32(fat, kFatMark);
  put32(fat, kEnd);  // the directory
  // Data sectors chain to the next one in order, the last ending the chain.
  for (std::size_t i = 0; i < data_sectors; ++i)
    put32(fat, i + 1 == data_sectors ? kEnd : static_cast<std::uint32_t>(first_data + i + 1));
  // The rest of the last FAT sector is filled with 0xFF bytes, the same as kFree entries.
  fat.resize(fat_sectors * kSector, '\xFF');
  out += fat;

  // Names are widened by a zero byte after each character, which suits ASCII only; the stored
  // length counts the terminator in bytes, 18 for "Workbook".
  auto entry = [&](const std::string& name, int type, std::uint32_t child, std::uint32_t start,
                   std::uint64_t size) {
    std::string e;
    for (char c : name) {
      e += c;
      e += '\0';
    }
    e.resize(64, '\0');
    put16(e, static_cast<std::uint32_t>((name.size() + 1) * 2));
    e += static_cast<char>(type);
    e += '\1';
    put32(e, kFree);
    put32(e, kFree);
    put32(e, child);
    e.append(36, '\0');
    put32(e, start);
    put32(e, static_cast<std::uint32_t>(size));
    put32(e, static_cast<std::uint32_t>(size >> 32));
    return e;
  };
  std::string dir =
      entry("Root Entry", 5, 1, kEnd, 0) + entry("Workbook", 2, kFree, first_data, stream.size());
  dir.resize(kSector, '\0');
  out += dir;
  // The stream is zero-padded to whole sectors so the file ends on a sector boundary.
  stream.resize(data_sectors * kSector, '\0');
  return out + stream;
}

}  // namespace zarn::testing
