// An Excel binary workbook (xlsb) reader.
#include "documents/xlsb_reader.h"

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "documents/byte_reader.h"
#include "documents/number_formats.h"
#include "documents/ooxml_parts.h"
#include "documents/read_failure.h"
#include "documents/read_limits.h"
#include "documents/shared_strings.h"
#include "documents/utf16_text.h"

namespace zarn::documents {

namespace {

// The workbook part's path, used both to stream its records and to look up its relationships
// through read_relationships.
constexpr std::string_view kBinaryWorkbookPart = "xl/workbook.bin";

// BIFF12 record types.
enum : std::uint32_t {
  // read_sheet relies on these ranges. Every type up to kFmlaError is a full cell, and
  // kShortBlank..kShortIsst map onto kCellBlank..kCellIsst by subtracting 11. For example,
  // kShortReal 16 - 12 + 1 = 5 = kCellReal.
  kRowHdr = 0,
  kCellBlank = 1,
  kCellRk = 2,
  kCellError = 3,
  kCellBool = 4,
  kCellReal = 5,
  kCellSt = 6,
  kCellIsst = 7,
  kFmlaString = 8,
  kFmlaNum = 9,
  kFmlaBool = 10,
  kFmlaError = 11,
  kShortBlank = 12,
  kShortRk = 13,
  kShortError = 14,
  kShortBool = 15,
  kShortReal = 16,
  kShortSt = 17,
  kShortIsst = 18,
  kSstItem = 19,
  kFrtBegin = 35,
  kFrtEnd = 36,
  kFmt = 44,
  kXfEntry = 47,
  kCellRString = 62,
  kBeginSheetData = 145,
  kEndSheetData = 146,
  kWbProp = 153,
  kBundleSh = 156,
  kBeginCellXfs = 617,
  kEndCellXfs = 618,
};

// 16 << 20 is 16 MiB. The four-byte size field can hold up to 2^28 - 1, so this cap is the tighter
// bound.
constexpr std::uint32_t kRecordCap = 16u << 20;

using RecordFn = std::function<void(std::uint32_t type, std::string_view data)>;

// Splits a stream of BIFF12 records arriving in pieces: a type of one or
// two 7-bit groups and a size of up to four.
class RecordSplitter {
 public:
  explicit RecordSplitter(RecordFn fn) : fn_(std::move(fn)) {}
  // Appends each piece and hands every complete record to fn_, keeping any partial tail for the
  // next call. The view passed to fn_ points into buffer_ and is only valid during that call.
  void feed(std::string_view piece) {
    buffer_.append(piece);
    std::size_t pos = 0;
    for (;;) {
      std::size_t at = pos;
      std::uint32_t type = 0, size = 0;
      // The header is read through a scratch position. A header cut off by the piece's end leaves
      // pos unchanged, so the same bytes are parsed again once more arrive.
      if (!varint(at, 2, &type) || !varint(at, 4, &size)) break;
      // No real record comes near this; a bigger one is damage, not data.
      if (size > kRecordCap) throw ReadFailure("a record is too large");
      // varint only advances `at` within the buffer, so this subtraction cannot underflow.
      if (buffer_.size() - at < size) break;
      fn_(type, std::string_view(buffer_).substr(at, size));
      pos = at + size;
    }
    // Consumed bytes are dropped once, after the loop, so the buffer is not modified while record
    // views are in use.
    buffer_.erase(0, pos);
  }
  // An empty stream passes. Leftover bytes mean the data ended inside a header or a body.
  void finish() const {
    if (!buffer_.empty()) throw ReadFailure("a record is cut short");
  }

 private:
  // False when the buffer ends inside the number.
  bool varint(std::size_t& at, int max_bytes, std::uint32_t* out) const {
    std::uint32_t v = 0;
    for (int i = 0; i < max_bytes; ++i) {
      if (at >= buffer_.size()) return false;
      auto b = static_cast<unsigned char>(buffer_[at++]);
      v |= static_cast<std::uint32_t>(b & 0x7F) << (7 * i);
      if (!(b & 0x80)) {
        *out = v;
        return true;
      }
    }
    throw ReadFailure("a record header is damaged");
  }

  RecordFn fn_;
  std::string buffer_;
};

// Each complete record takes one unit from the archive's item budget before fn sees it. finish
// runs after the whole entry has streamed, so a truncated final record throws.
void read_records(ZipArchive& zip, std::uint64_t index, const RecordFn& fn) {
  limits::ItemBudget& items = zip.items();
  RecordSplitter splitter([&](std::uint32_t type, std::string_view data) {
    items.take();
    fn(type, data);
  });
  zip.stream(index, [&](std::string_view piece) { splitter.feed(piece); });
  splitter.finish();
}

// XLWideString: a 32-bit count of UTF-16 units, then the units.
std::string wide_string(ByteReader& r) {
  std::uint32_t count = r.u32();
  if (count > r.left() / 2) throw ReadFailure("a record is cut short");
  std::string out;
  append_utf16le(out, r.take(static_cast<std::size_t>(count) * 2));
  return out;
}

struct BinarySheetEntry {
  std::string name;
  std::string part;
};

// The constructor reads the workbook, shared strings and styles up front. read_sheet later streams
// one sheet at a time against those tables.
class XlsbWorkbook : public Workbook {
 public:
  explicit XlsbWorkbook(std::unique_ptr<ZipArchive> zip) : zip_(std::move(zip)) {
    auto workbook = zip_->find(kBinaryWorkbookPart, true);
    if (!workbook) throw ReadFailure("it has no workbook part");
    auto rels = read_relationships(*zip_, kBinaryWorkbookPart);
    std::set<std::uint64_t> parts;
    read_records(*zip_, *workbook, [&](std::uint32_t type, std::string_view data) {
      ByteReader r(data);
      if (type == kWbProp) {
        // Only the low bit of the first field is used, and it selects the 1904 date system for
        // number_cell.
        date1904_ = (r.u32() & 1) != 0;
      } else if (type == kBundleSh) {
        // The first 8 bytes are skipped. Next comes the relationship id as a UTF-16 count plus
        // units, where a count of 0xFFFFFFFF means no id, and then the sheet name.
        r.skip(8);
        std::uint32_t id_count = r.u32();
        std::string rel_id;
        if (id_count != 0xFFFFFFFF) {
          if (id_count > r.left() / 2) throw ReadFailure("a record is cut short");
          append_utf16le(rel_id, r.take(static_cast<std::size_t>(id_count) * 2));
        }
        std::string name = wide_string(r);
        auto rel = rels.find(rel_id);
        if (rel != rels.end() && has_type(rel->second, "worksheet")) {
          // A part is one sheet's: entries sharing it would each read it again.
          auto part = zip_->find(rel->second.target, true);
          if (part && parts.insert(*part).second)
            sheets_.push_back({std::move(name), rel->second.target});
        }
        // This runs for every sheet record, including skipped ones, but it counts only the sheets
        // kept.
        limits::check_sheets(sheets_.size());
      }
    });

    // These defaults apply when no relationship of that type exists. When several match, the last
    // one in map order wins.
    std::string strings_part = "xl/sharedStrings.bin", styles_part = "xl/styles.bin";
    for (const auto& [id, rel] : rels) {
      if (has_type(rel, "sharedStrings")) strings_part = rel.target;
      if (has_type(rel, "styles")) styles_part = rel.target;
    }
    if (auto index = zip_->find(strings_part, true)) {
      read_records(*zip_, *index, [&](std::uint32_t type, std::string_view data) {
        if (type != kSstItem) return;
        ByteReader r(data);
        r.skip(1);  // rich-text and phonetic flags; the runs follow the text
        // Strings are added in record order, so a kCellIsst index i names the i-th kSstItem.
        strings_.add(wide_string(r));
      });
    }
    if (auto index = zip_->find(styles_part, true)) {
      bool in_cell_xfs = false;
      // Only kXfEntry records between kBeginCellXfs and kEndCellXfs count. A cell's style number
      // is its position in that list.
      read_records(*zip_, *index, [&](std::uint32_t type, std::string_view data) {
        ByteReader r(data);
        if (type == kFmt) {
          std::uint16_t id = r.u16();
          styles_.add_format(id, wide_string(r));
        } else if (type == kBeginCellXfs) {
          in_cell_xfs = true;
        } else if (type == kEndCellXfs) {
          in_cell_xfs = false;
        } else if (type == kXfEntry && in_cell_xfs) {
          // Two bytes are skipped, and the next u16 is taken as the entry's number-format id.
          r.skip(2);
          styles_.add_style(r.u16());
        }
      });
    }
  }

  std::vector<std::string> sheet_names() const override {
    std::vector<std::string> names;
    for (const auto& s : sheets_) names.push_back(s.name);
    return names;
  }

  void read_sheet(std::size_t index, SheetGrid& grid) override {
    auto entry = zip_->find(sheets_.at(index).part, true);
    if (!entry) throw ReadFailure("a sheet part is missing");
    bool in_data = false;
    // Frt blocks are counted before the sheet-data check, so nesting is tracked even outside sheet
    // data. While any block is open, no record is read as a cell.
    int future = 0;  // future-record blocks reuse record numbers
    std::int64_t row = -1, col = -1;
    read_records(*zip_, *entry, [&](std::uint32_t type, std::string_view data) {
      if (type == kFrtBegin) ++future;
      if (type == kFrtEnd && future > 0) --future;
      if (type == kBeginSheetData) in_data = true;
      if (type == kEndSheetData) in_data = false;
      if (!in_data || future > 0) return;
      ByteReader r(data);
      if (type == kRowHdr) {
        row = r.u32();
        // Resetting to -1 gives the first short cell of the row column 0.
        col = -1;
        return;
      }
      const bool is_short = type >= kShortBlank && type <= kShortIsst;
      if (!(type <= kFmlaError || is_short || type == kCellRString)) return;
      if (row < 0) throw ReadFailure("a cell comes before its row");
      // Short cells carry no column, so they take the previous column + 1. For example, after a
      // full cell at column 5, a short cell lands at 6.
      col = is_short ? col + 1 : static_cast<std::int64_t>(r.u32());
      // Only the low 24 bits form the style index; the top byte is ignored.
      const std::uint32_t style = r.u32() & 0xFFFFFF;
      const auto at_row = static_cast<std::uint64_t>(row), at_col = static_cast<std::uint64_t>(col);
      switch (is_short ? type - kShortBlank + kCellBlank : type) {
        case kCellRk: {
          std::uint32_t rk = r.u32();
          double v;
          // If bit 1 is set, the upper 30 bits are a signed integer, and shifting the signed value
          // keeps its sign. Otherwise they are the top 30 bits of a double. Bit 0 divides by 100.
          // Examples: 30 = 7 << 2 | 2 gives 7 with whole true; 403 = 100 << 2 | 3 gives 1.0 with
          // whole false; 0x3FF00000 gives the double 1.0.
          if (rk & 2) {
            v = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
          } else {
            std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFC) << 32;
            std::memcpy(&v, &bits, sizeof v);
          }
          if (rk & 1) v /= 100;
          add_number(grid, at_row, at_col, style, v, (rk & 2) && !(rk & 1));
          break;
        }
        case kCellReal:
        case kFmlaNum:
          add_number(grid, at_row, at_col, style, r.f64(), false);
          break;
        case kCellError:
        case kFmlaError:
          grid.add(at_row, at_col, Cell::of_text(CellKind::Error, binary_error_text(r.u8())));
          break;
        case kCellBool:
        case kFmlaBool: {
          Cell cell;
          cell.kind = CellKind::Boolean;
          // Any nonzero byte is true.
          cell.boolean = r.u8() != 0;
          grid.add(at_row, at_col, cell);
          break;
        }
        case kCellSt:
        case kFmlaString: {
          std::string text = wide_string(r);
          grid.add(at_row, at_col, Cell::of_text(CellKind::Text, text));
          break;
        }
        case kCellIsst: {
          std::uint32_t i = r.u32();
          if (i >= strings_.size())
            throw ReadFailure("a cell points at a shared text that is not there");
          grid.add(at_row, at_col, Cell::of_text(CellKind::Text, strings_[i]));
          break;
        }
        case kCellRString: {
          // One flag byte precedes the text; the formatting runs after it are not read.
          r.skip(1);
          std::string text = wide_string(r);
          grid.add(at_row, at_col, Cell::of_text(CellKind::Text, text));
          break;
        }
        default:
          // Blank and short-blank cells land here. Their style is read, but no cell is added.
          break;  // blank: a style only
      }
    });
  }

  SheetOrder order() const override { return SheetOrder::Workbook; }

 private:
  void add_number(SheetGrid& grid, std::uint64_t row, std::uint64_t col, std::uint32_t style,
                  double value, bool whole) {
    // Whether the number becomes a date depends only on the style's number format, through
    // styles_.is_date.
    grid.add(row, col, number_cell(value, whole, styles_.is_date(style), date1904_));
  }

  std::unique_ptr<ZipArchive> zip_;
  bool date1904_ = false;
  std::vector<BinarySheetEntry> sheets_;
  SharedStrings strings_;
  DateStyles styles_;
};

}  // namespace

// All workbook, string and style parsing happens in the constructor, so a damaged part throws
// ReadFailure from this call.
std::unique_ptr<Workbook> open_xlsb(std::unique_ptr<ZipArchive> zip) {
  return std::make_unique<XlsbWorkbook>(std::move(zip));
}

}  // namespace zarn::documents
