// An Excel 97-2003 workbook (BIFF8 in a compound file) reader.
#include "documents/xls_reader.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "documents/byte_reader.h"
#include "documents/compound_file.h"
#include "documents/number_formats.h"
#include "documents/read_failure.h"
#include "documents/read_limits.h"
#include "documents/shared_strings.h"
#include "documents/utf16_text.h"

namespace zarn::documents {

namespace {

// BIFF8 record types.
enum : std::uint16_t {
  kFormula = 0x0006,
  kEof = 0x000A,
  kFilePass = 0x002F,
  kDateMode = 0x0022,
  kContinue = 0x003C,
  kBoundSheet = 0x0085,
  kMulRk = 0x00BD,
  kRString = 0x00D6,
  kXf = 0x00E0,
  kSst = 0x00FC,
  kLabelSst = 0x00FD,
  kNumber = 0x0203,
  kLabel = 0x0204,
  kBoolErr = 0x0205,
  kString = 0x0207,
  kRk = 0x027E,
  kFormat = 0x041E,
  kBof = 0x0809,
};

struct Record {
  std::uint16_t type;
  std::string_view data;
};

// Walks the records of a stream from an offset; a record running past the
// end of the stream is a failure.
class RecordWalker {
 public:
  RecordWalker(std::string_view stream, std::size_t offset) : stream_(stream), pos_(offset) {}
  // A record is a 16-bit type, a 16-bit size and that many data bytes, so its data is at most
  // 65535 bytes. Fewer than four bytes left ends the walk quietly, while a size running past the
  // end throws.
  std::optional<Record> next() {
    if (pos_ + 4 > stream_.size()) return std::nullopt;
    const std::uint16_t type = load_u16(stream_.data() + pos_);
    const std::uint16_t size = load_u16(stream_.data() + pos_ + 2);
    if (pos_ + 4 + size > stream_.size()) throw ReadFailure("a record is cut short");
    Record r{type, stream_.substr(pos_ + 4, size)};
    pos_ += 4 + size;
    return r;
  }
  // The data of the CONTINUE records that follow, if any.
  std::vector<std::string_view> continues() {
    std::vector<std::string_view> out;
    while (pos_ + 4 <= stream_.size() && load_u16(stream_.data() + pos_) == kContinue) {
      out.push_back(next()->data);
    }
    return out;
  }

 private:
  std::string_view stream_;
  std::size_t pos_;
};

// Reads across a record and its CONTINUE records. Characters of a string
// that crosses into the next record start again with a flag byte there.
class SegmentReader {
 public:
  explicit SegmentReader(std::vector<std::string_view> segments) : segments_(std::move(segments)) {}

  // Moves past exhausted or empty segments, so after a false return index_ and pos_ name a
  // readable byte.
  bool at_end() {
    while (index_ < segments_.size() && pos_ >= segments_[index_].size()) next_segment();
    return index_ >= segments_.size();
  }
  void skip(std::size_t n) {
    while (n > 0) {
      if (at_end()) throw ReadFailure("a record is cut short");
      std::size_t k = std::min(n, segments_[index_].size() - pos_);
      pos_ += k;
      n -= k;
    }
  }
  std::uint8_t u8() {
    if (at_end()) throw ReadFailure("a record is cut short");
    return static_cast<std::uint8_t>(segments_[index_][pos_++]);
  }
  std::uint16_t u16() {
    // The low byte is read into its own variable first so the two reads happen in order; the value
    // is little-endian.
    std::uint16_t lo = u8();
    return static_cast<std::uint16_t>(lo | u8() << 8);
  }
  std::uint32_t u32() {
    std::uint32_t lo = u16();
    return lo | static_cast<std::uint32_t>(u16()) << 16;
  }
  // count is in characters, not bytes. When a segment runs out, the next one begins with a flag
  // byte whose bit 0 sets the width afresh. A wide character split across segments is refused:
  // with 5 wide characters and 7 bytes left, 3 fit, and the 1 remaining byte fits none.
  void chars(std::size_t count, bool wide, std::string& out) {
    while (count > 0) {
      if (index_ >= segments_.size()) throw ReadFailure("a record is cut short");
      if (pos_ >= segments_[index_].size()) {
        next_segment();
        if (index_ >= segments_.size()) throw ReadFailure("a record is cut short");
        wide = (u8() & 1) != 0;
        continue;
      }
      const std::size_t unit = wide ? 2 : 1;
      std::size_t fit = std::min(count, (segments_[index_].size() - pos_) / unit);
      if (fit == 0) throw ReadFailure("a text is split in the middle of a character");
      auto piece = segments_[index_].substr(pos_, fit * unit);
      if (wide)
        append_utf16le(out, piece);
      else
        append_latin1(out, piece);
      pos_ += fit * unit;
      count -= fit;
    }
  }

 private:
  void next_segment() {
    ++index_;
    pos_ = 0;
  }
  std::vector<std::string_view> segments_;
  std::size_t index_ = 0, pos_ = 0;
};

// XLUnicodeRichExtendedString, as the shared strings hold them.
std::string rich_string(SegmentReader& r) {
  const std::uint16_t count = r.u16();
  const std::uint8_t flags = r.u8();
  std::uint16_t runs = 0;
  std::uint32_t ext = 0;
  if (flags & 0x08) runs = r.u16();
  if (flags & 0x04) ext = r.u32();
  std::string out;
  r.chars(count, (flags & 1) != 0, out);
  r.skip(static_cast<std::size_t>(runs) * 4);
  r.skip(ext);
  return out;
}

// XLUnicodeString: a 16-bit count, a flag byte, the characters.
std::string unicode_string(SegmentReader& r) {
  const std::uint16_t count = r.u16();
  const std::uint8_t flags = r.u8();
  std::string out;
  r.chars(count, (flags & 1) != 0, out);
  return out;
}

// With bit 1 set, the upper 30 bits are a signed integer. With bit 1 clear, they become the top 30
// bits of a double whose other bits are zero. Bit 0 divides the value by 100. Only an integer that
// was not divided counts as whole: 0x0E gives 3 and is whole, while 0x0F gives 0.03.
double rk_number(std::uint32_t rk, bool* whole) {
  double v;
  if (rk & 2) {
    v = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
  } else {
    std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFC) << 32;
    std::memcpy(&v, &bits, sizeof v);
  }
  *whole = (rk & 2) && !(rk & 1);
  if (rk & 1) v /= 100;
  return v;
}

struct SheetInfo {
  std::string name;
  std::uint32_t offset;
  std::size_t end = 0;  // where the next sheet's records begin
  bool shared = false;  // an earlier sheet starts at the same place
};

class XlsWorkbook : public Workbook {
 public:
  // The encryption check runs before the stream is read. Globals must be read before bound_sheets,
  // which needs every sheet's start.
  explicit XlsWorkbook(std::string_view bytes) {
    CompoundFile file(bytes);
    if (file.has_stream("EncryptionInfo")) throw ReadFailure("it is encrypted");
    auto stream = file.read_stream("Workbook");
    if (!stream) {
      if (file.has_stream("Book"))
        throw ReadFailure("it is in an Excel format too old to read here");
      throw ReadFailure("it holds no workbook");
    }
    stream_ = std::move(*stream);
    read_globals();
    bound_sheets();
  }

  std::vector<std::string> sheet_names() const override {
    std::vector<std::string> names;
    for (const auto& s : sheets_) names.push_back(s.name);
    return names;
  }

  // Records are walked in a view of the stream cut at sheet.end, so they cannot run into the next
  // sheet. The opening BOF must carry 0x0010 in its second field. Reaching the sheet's own EOF
  // returns; running out of records first throws.
  void read_sheet(std::size_t index, SheetGrid& grid) override {
    const SheetInfo& sheet = sheets_.at(index);
    if (sheet.shared) throw ReadFailure("a sheet shares its records with another");
    RecordWalker walker(std::string_view(stream_).substr(0, sheet.end), sheet.offset);
    auto bof = walker.next();
    if (!bof || bof->type != kBof) throw ReadFailure("a sheet does not start where it should");
    ByteReader b(bof->data);
    b.skip(2);
    if (b.u16() != 0x0010) throw ReadFailure("a sheet is not a worksheet");
    // BOF raises and EOF lowers the nesting; only records at depth 1 are cells of this sheet.
    int depth = 1;
    // A formula whose text result comes in the next STRING record.
    bool pending_text = false;
    std::uint16_t pending_row = 0, pending_col = 0;
    while (auto rec = walker.next()) {
      if (rec->type == kBof) {
        ++depth;  // an embedded chart: not cells of this sheet
        continue;
      }
      if (rec->type == kEof) {
        if (--depth == 0) return;
        continue;
      }
      if (depth > 1) continue;
      ByteReader r(rec->data);
      switch (rec->type) {
        // A NUMBER's 8-byte double is never taken as whole, so it becomes a Float unless its style
        // shows a date; float_text still prints 42.0 as 42.
        case kNumber: {
          auto row = r.u16(), col = r.u16(), xf = r.u16();
          add_number(grid, row, col, xf, r.f64(), false);
          break;
        }
        case kRk: {
          auto row = r.u16(), col = r.u16(), xf = r.u16();
          bool whole;
          double v = rk_number(r.u32(), &whole);
          add_number(grid, row, col, xf, v, whole);
          break;
        }
        case kMulRk: {
          auto row = r.u16(), col = r.u16();
          // (xf, rk) pairs, then the last column.
          std::size_t n = r.left() >= 2 ? (r.left() - 2) / 6 : 0;
          for (std::size_t i = 0; i < n; ++i) {
            auto xf = r.u16();
            bool whole;
            double v = rk_number(r.u32(), &whole);
            add_number(grid, row, static_cast<std::uint32_t>(col + i), xf, v, whole);
          }
          break;
        }
        case kLabelSst: {
          auto row = r.u16(), col = r.u16();
          r.skip(2);
          std::uint32_t sst = r.u32();
          // The index must name a string read from the SST. strings_ holds that text for the
          // workbook's whole life.
          if (sst >= strings_.size())
            throw ReadFailure("a cell points at a shared text that is not there");
          grid.add(row, col, Cell::of_text(CellKind::Text, strings_[sst]));
          break;
        }
        case kLabel:
        case kRString: {
          auto row = r.u16(), col = r.u16();
          r.skip(2);
          // The string starts after row, column and xf, at byte 6, and may continue into CONTINUE
          // records. For RSTRING, the formatting runs after the string are not read. text lives to
          // the end of this case, which covers the grid.add call.
          std::vector<std::string_view> segs{rec->data.substr(6)};
          for (auto s : walker.continues()) segs.push_back(s);
          SegmentReader sr(std::move(segs));
          std::string text = unicode_string(sr);
          grid.add(row, col, Cell::of_text(CellKind::Text, text));
          break;
        }
        case kBoolErr: {
          auto row = r.u16(), col = r.u16();
          r.skip(2);
          std::uint8_t value = r.u8();
          // The second byte tells an error from a boolean: when it is nonzero, the first byte is
          // the error code.
          if (r.u8() != 0) {
            grid.add(row, col, Cell::of_text(CellKind::Error, binary_error_text(value)));
          } else {
            Cell cell;
            cell.kind = CellKind::Boolean;
            cell.boolean = value != 0;
            grid.add(row, col, cell);
          }
          break;
        }
        case kFormula: {
          auto row = r.u16(), col = r.u16(), xf = r.u16();
          std::string_view value = r.take(8);
          // Any FORMULA cancels an earlier text result still waiting for its STRING record.
          pending_text = false;
          auto byte = [&](int i) {
            return static_cast<std::uint8_t>(value[static_cast<std::size_t>(i)]);
          };
          // Bytes 6 and 7 both 0xFF mark a non-numeric result, and byte 0 picks the kind. 0 means
          // text in the following STRING record, 1 a boolean in byte 2, 2 an error code in byte 2,
          // and 3 an empty text, which widens the range but is not kept. Other byte 0 values add
          // nothing. Otherwise the 8 bytes are the double result.
          if (byte(6) == 0xFF && byte(7) == 0xFF) {
            switch (byte(0)) {
              case 0:
                pending_text = true;
                pending_row = row;
                pending_col = col;
                break;
              case 1: {
                Cell cell;
                cell.kind = CellKind::Boolean;
                cell.boolean = byte(2) != 0;
                grid.add(row, col, cell);
                break;
              }
              case 2:
                grid.add(row, col, Cell::of_text(CellKind::Error, binary_error_text(byte(2))));
                break;
              case 3:
                grid.add(row, col, Cell::of_text(CellKind::Text, ""));
                break;
              default:
                break;
            }
          } else {
            ByteReader v(value);
            add_number(grid, row, col, xf, v.f64(), false);
          }
          break;
        }
        case kString: {
          // A STRING record with no formula waiting for it is ignored.
          if (!pending_text) break;
          std::vector<std::string_view> segs{rec->data};
          for (auto s : walker.continues()) segs.push_back(s);
          SegmentReader sr(std::move(segs));
          std::string text = unicode_string(sr);
          grid.add(pending_row, pending_col, Cell::of_text(CellKind::Text, text));
          pending_text = false;
          break;
        }
        default:
          break;
      }
    }
    throw ReadFailure("a sheet is cut short");
  }

  SheetOrder order() const override { return SheetOrder::ByName; }

 private:
  // A number is a serial date when styles_.is_date reports its xf index as one, and the workbook's
  // 1904 flag goes with it.
  void add_number(SheetGrid& grid, std::uint32_t row, std::uint32_t col, std::uint16_t xf,
                  double value, bool whole) {
    grid.add(row, col, number_cell(value, whole, styles_.is_date(xf), date1904_));
  }

  // Reads the globals up to their EOF. The BOF must declare version 0x0600, and any FILEPASS
  // refuses the file. The records fill in the 1904 flag, the sheet list, formats, styles and
  // shared strings.
  void read_globals() {
    RecordWalker walker(stream_, 0);
    auto bof = walker.next();
    if (!bof || bof->type != kBof) throw ReadFailure("the workbook stream is damaged");
    ByteReader b(bof->data);
    const std::uint16_t version = b.u16();
    if (version != 0x0600) throw ReadFailure("it is in an Excel format too old to read here");
    while (auto rec = walker.next()) {
      ByteReader r(rec->data);
      switch (rec->type) {
        case kEof:
          return;
        case kFilePass:
          throw ReadFailure("it is password-protected");
        case kDateMode:
          date1904_ = r.u16() == 1;
          break;
        case kBoundSheet: {
          // Every sheet's offset joins starts_ and counts toward the sheet cap, but only
          // worksheets (kind 0) become readable sheets. The name is a short string with an 8-bit
          // count at byte 6, read from this record alone.
          std::uint32_t offset = r.u32();
          r.skip(1);  // visibility: hidden sheets are still read
          std::uint8_t kind = r.u8();
          std::vector<std::string_view> segs{rec->data.substr(6)};
          SegmentReader sr(std::move(segs));
          const std::uint8_t count = sr.u8();
          const std::uint8_t flags = sr.u8();
          std::string name;
          sr.chars(count, (flags & 1) != 0, name);
          if (kind == 0) sheets_.push_back({std::move(name), offset});  // worksheets only
          starts_.push_back(offset);
          limits::check_sheets(starts_.size());
          break;
        }
        case kFormat: {
          std::uint16_t id = r.u16();
          std::vector<std::string_view> segs{rec->data.substr(2)};
          for (auto s : walker.continues()) segs.push_back(s);
          SegmentReader sr(std::move(segs));
          styles_.add_format(id, unicode_string(sr));
          break;
        }
        case kXf: {
          r.skip(2);
          // The format id is the XF record's second field, and add_style is called once per XF in
          // record order.
          styles_.add_style(r.u16());
          break;
        }
        case kSst: {
          std::vector<std::string_view> segs{rec->data};
          for (auto s : walker.continues()) segs.push_back(s);
          SegmentReader sr(std::move(segs));
          // The first count is skipped and the unique count bounds the loop. Reading stops early
          // if the data ends, so a table smaller than declared is accepted.
          sr.skip(4);
          const std::uint32_t unique = sr.u32();
          for (std::uint32_t i = 0; i < unique && !sr.at_end(); ++i) strings_.add(rich_string(sr));
          break;
        }
        default:
          break;
      }
    }
    throw ReadFailure("the workbook stream is cut short");
  }

  // Each sheet's records run up to where the next sheet (of any kind) starts,
  // and a place is read for one sheet only: sheets pointing into one another
  // would otherwise walk the same records once each.
  void bound_sheets() {
    // With starts_ sorted, upper_bound finds the first start strictly above this sheet's, so equal
    // starts never end a sheet at itself; an end past the stream is clamped. The first sheet at an
    // offset owns it and any later one is marked shared, so of two worksheets at the same offset
    // the second is unreadable.
    std::sort(starts_.begin(), starts_.end());
    std::set<std::uint32_t> taken;
    for (auto& sheet : sheets_) {
      auto next = std::upper_bound(starts_.begin(), starts_.end(), sheet.offset);
      sheet.end =
          next == starts_.end() ? stream_.size() : std::min<std::size_t>(*next, stream_.size());
      sheet.shared = !taken.insert(sheet.offset).second;
    }
  }

  // The workbook stream owned by this object; record views and sheet walks point into it.
  std::string stream_;
  std::vector<std::uint32_t> starts_;  // every sheet's first record
  bool date1904_ = false;
  std::vector<SheetInfo> sheets_;
  SharedStrings strings_;
  DateStyles styles_;
};

}  // namespace

// All globals are read here, so a damaged, encrypted or old file fails when opened rather than on
// its first sheet.
std::unique_ptr<Workbook> open_xls(std::string_view bytes) {
  return std::make_unique<XlsWorkbook>(bytes);
}

}  // namespace zarn::documents
