// An Office Open XML workbook (xlsx, xlsm) reader.
#include "documents/xlsx_reader.h"

#include <charconv>
#include <set>
#include <string>
#include <vector>

#include "documents/number_formats.h"
#include "documents/ooxml_parts.h"
#include "documents/ooxml_text.h"
#include "documents/read_failure.h"
#include "documents/read_limits.h"
#include "documents/shared_strings.h"
#include "documents/xml_scan.h"
#include "documents/xml_stream.h"

namespace zarn::documents {

namespace {

// The workbook part's path, parsed for sheets and the date system and also used as the source of
// relationships.
constexpr std::string_view kXmlWorkbookPart = "xl/workbook.xml";

// The whole string must be unsigned decimal digits. Empty input, signs, spaces, trailing text such
// as "12a", and overflow all give nullopt.
std::optional<std::uint64_t> parse_index(std::string_view s) {
  std::uint64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// Leading spaces and '+' signs, which from_chars rejects, are stripped along with trailing spaces,
// so " +1.5 " gives 1.5. Anything left that is not exactly one number gives nullopt.
std::optional<double> parse_number(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '+')) s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

// Only "1" and "true", matched exactly, count as true.
bool is_true(std::string_view s) { return s == "1" || s == "true"; }

// Text of <t> elements inside <si> or <is>, leaving out phonetic runs.
class RichTextCollector {
 public:
  // phonetic_ counts nesting depth, so <t> text anywhere inside an rPh run is left out.
  void start(std::string_view local) {
    if (local == "rPh") ++phonetic_;
    if (local == "t" && phonetic_ == 0) in_t_ = true;
  }
  void end(std::string_view local) {
    if (local == "rPh" && phonetic_ > 0) --phonetic_;
    if (local == "t") in_t_ = false;
  }
  void text(std::string_view chars) {
    if (in_t_) text_.append(chars);
  }
  void reset() {
    text_.clear();
    in_t_ = false;
    phonetic_ = 0;
  }
  // Escapes are decoded once on the full text, and the state is reset so the next item starts
  // empty.
  std::string take() {
    decode_ooxml_escapes(text_);
    std::string out = std::move(text_);
    text_.clear();
    in_t_ = false;
    phonetic_ = 0;
    return out;
  }

 private:
  std::string text_;
  bool in_t_ = false;
  int phonetic_ = 0;
};

class SharedStringsHandler : public XmlHandler {
 public:
  explicit SharedStringsHandler(SharedStrings& out) : out_(out) {}
  void start(const XmlName& name, const XmlAttributes&) override {
    if (name.local == "si") {
      in_si_ = true;
    } else if (in_si_) {
      rich_.start(name.local);
    }
  }
  // Every </si> adds one string, even an empty one, so positions stay aligned with the si order
  // that cells index by.
  void end(const XmlName& name) override {
    if (name.local == "si") {
      out_.add(rich_.take());
      in_si_ = false;
    } else if (in_si_) {
      rich_.end(name.local);
    }
  }
  void text(std::string_view chars) override {
    if (in_si_) rich_.text(chars);
  }

 private:
  SharedStrings& out_;
  RichTextCollector rich_;
  bool in_si_ = false;
};

class StylesHandler : public XmlHandler {
 public:
  explicit StylesHandler(DateStyles& out) : out_(out) {}
  void start(const XmlName& name, const XmlAttributes& a) override {
    if (name.local == "numFmt") {
      auto id = a.get("numFmtId");
      auto code = a.get("formatCode");
      auto n = id ? parse_index(*id) : std::nullopt;
      if (n && code) out_.add_format(static_cast<std::uint32_t>(*n), *code);
    } else if (name.local == "cellXfs") {
      in_cell_xfs_ = true;
    } else if (name.local == "xf" && in_cell_xfs_) {
      auto id = a.get("numFmtId");
      auto n = id ? parse_index(*id) : std::nullopt;
      out_.add_style(static_cast<std::uint32_t>(n.value_or(0)));
    }
  }
  void end(const XmlName& name) override {
    if (name.local == "cellXfs") in_cell_xfs_ = false;
  }
  void text(std::string_view) override {}

 private:
  DateStyles& out_;
  bool in_cell_xfs_ = false;
};

struct XmlSheetEntry {
  std::string name;
  std::string rel_id;
};

class WorkbookHandler : public XmlHandler {
 public:
  std::vector<XmlSheetEntry> sheets;
  bool date1904 = false;
  void start(const XmlName& name, const XmlAttributes& a) override {
    if (name.local == "sheet") {
      auto sheet_name = a.get("name");
      auto id = a.get("id");
      // Sheets lacking a name or id are dropped. The limit is checked on every sheet element.
      if (sheet_name && id) sheets.push_back({std::string(*sheet_name), std::string(*id)});
      limits::check_sheets(sheets.size());
    } else if (name.local == "workbookPr") {
      auto v = a.get("date1904");
      // The last workbookPr seen decides the value, and a missing attribute means false.
      date1904 = v && is_true(*v);
    }
  }
  void end(const XmlName&) override {}
  void text(std::string_view) override {}
};

class SheetHandler : public XmlHandler {
 public:
  SheetHandler(const SharedStrings& strings, const DateStyles& styles, bool date1904,
               SheetGrid& grid)
      : strings_(strings), styles_(styles), date1904_(date1904), grid_(grid) {}

  void start(const XmlName& name, const XmlAttributes& a) override {
    const auto& local = name.local;
    // Inside a cell, only <v>, <is> and rich text under <is> matter. Other children, such as a
    // formula, are ignored, and text() drops their characters.
    if (in_cell_) {
      if (local == "v") {
        in_v_ = true;
        has_v_ = true;
      } else if (local == "is") {
        in_is_ = true;
        has_is_ = true;
      } else if (in_is_) {
        rich_.start(local);
      }
      return;
    }
    // Per-cell state is reset here. A missing or unreadable r places the cell one column after the
    // previous one, on row 0 if no row has started.
    if (local == "c") {
      in_cell_ = true;
      has_v_ = has_is_ = false;
      value_.clear();
      rich_.reset();
      auto ref = a.get("r");
      auto parsed = ref ? parse_cell_ref(*ref) : std::nullopt;
      if (parsed) {
        row_ = parsed->row;
        col_ = parsed->col;
      } else {
        // For example, col_ -1 right after a row start gives 0, and col_ 3 gives 4.
        col_ = col_ < 0 ? 0 : col_ + 1;
        if (row_ < 0) row_ = 0;
      }
      auto t = a.get("t");
      type_ = t ? type_of(*t) : Type::Number;
      auto s = a.get("s");
      auto style = s ? parse_index(*s) : std::nullopt;
      style_ = style.value_or(0);
    } else if (local == "row") {
      auto r = a.get("r");
      auto n = r ? parse_index(*r) : std::nullopt;
      // r is 1-based, so r="5" gives row 4. A missing, zero or bad r continues from the previous
      // row, and the first row becomes 0.
      row_ = n && *n >= 1 ? static_cast<std::int64_t>(*n - 1) : row_ + 1;
      col_ = -1;
    }
  }

  void end(const XmlName& name) override {
    if (!in_cell_) return;
    const auto& local = name.local;
    if (local == "v") {
      in_v_ = false;
    } else if (local == "is") {
      in_is_ = false;
    } else if (local == "c") {
      in_cell_ = false;
      finish_cell();
    } else if (in_is_) {
      rich_.end(local);
    }
  }

  void text(std::string_view chars) override {
    if (in_v_) {
      value_.append(chars);
    } else if (in_is_) {
      rich_.text(chars);
    }
  }

 private:
  // The cell types by their `t` attribute; any other is read as a number.
  enum class Type { Number, Shared, Formula, Inline, Boolean, Error, Date };
  static Type type_of(std::string_view t) {
    if (same_name(t, "s")) return Type::Shared;
    if (same_name(t, "str")) return Type::Formula;
    if (same_name(t, "inlineStr")) return Type::Inline;
    if (same_name(t, "b")) return Type::Boolean;
    if (same_name(t, "e")) return Type::Error;
    if (same_name(t, "d")) return Type::Date;
    return Type::Number;
  }

  void finish_cell() {
    if (row_ < 0 || col_ < 0) return;
    const auto row = static_cast<std::uint64_t>(row_), col = static_cast<std::uint64_t>(col_);
    if (type_ == Type::Inline) {
      if (!has_is_) return;
      // A position outside what the grid shows gets an empty cell, which still widens the range
      // without decoding the text.
      if (!grid_.shows(row, col)) return grid_.add(row, col, Cell{});
      std::string text = rich_.take();
      grid_.add(row, col, Cell::of_text(CellKind::Text, text));
      return;
    }
    if (!has_v_) return;  // a cell with only a style holds no value
    // Shared cells are checked and added before the shows test, so a bad index fails even outside
    // the shown area.
    if (type_ == Type::Shared) {
      auto index = parse_index(value_);
      if (!index || *index >= strings_.size())
        throw ReadFailure("a cell points at a shared text that is not there");
      grid_.add(row, col, Cell::of_text(CellKind::Text, strings_[*index]));
      return;
    }
    // A cell past what the text shows still widens the sheet's range.
    if (!grid_.shows(row, col)) return grid_.add(row, col, Cell{});
    if (type_ == Type::Formula) {
      decode_ooxml_escapes(value_);
      grid_.add(row, col, Cell::of_text(CellKind::Text, value_));
    } else if (type_ == Type::Boolean) {
      Cell cell;
      cell.kind = CellKind::Boolean;
      cell.boolean = is_true(value_);
      // Only the four exact spellings stay boolean; anything else, such as "yes", is kept as text.
      if (value_ != "0" && value_ != "1" && value_ != "true" && value_ != "false")
        cell = Cell::of_text(CellKind::Text, value_);
      grid_.add(row, col, cell);
    } else if (type_ == Type::Error) {
      grid_.add(row, col, Cell::of_text(CellKind::Error, value_));
    } else if (type_ == Type::Date) {
      // The date text is stored unchanged, with kind IsoDate.
      grid_.add(row, col, Cell::of_text(CellKind::IsoDate, value_));
    } else {
      auto number = parse_number(value_);
      // A value that does not parse as a number is kept as its raw text.
      if (!number) {
        grid_.add(row, col, Cell::of_text(CellKind::Text, value_));
        return;
      }
      grid_.add(row, col, number_cell(*number, false, styles_.is_date(style_), date1904_));
    }
  }

  const SharedStrings& strings_;
  const DateStyles& styles_;
  bool date1904_;
  SheetGrid& grid_;

  // Both start at -1, meaning no row or cell yet. They persist across cells so that unnumbered
  // rows and cells continue from the last position.
  std::int64_t row_ = -1, col_ = -1;
  bool in_cell_ = false, in_v_ = false, in_is_ = false, has_v_ = false, has_is_ = false;
  Type type_ = Type::Number;
  std::uint64_t style_ = 0;
  std::string value_;
  RichTextCollector rich_;
};

class XlsxWorkbook : public Workbook {
 public:
  explicit XlsxWorkbook(std::unique_ptr<ZipArchive> zip) : zip_(std::move(zip)) {
    auto workbook = zip_->find(kXmlWorkbookPart, true);
    if (!workbook) throw ReadFailure("it has no workbook part");
    WorkbookHandler wb;
    parse_xml_entry(*zip_, *workbook, wb);
    date1904_ = wb.date1904;

    auto rels = read_relationships(*zip_, kXmlWorkbookPart);
    std::set<std::uint64_t> parts;
    // Sheets stay in workbook order. Those whose relationship is missing, not a worksheet, or
    // pointing at a part already taken are skipped.
    for (const auto& sheet : wb.sheets) {
      auto rel = rels.find(sheet.rel_id);
      // Chart, dialog and macro sheets have other relationship types.
      if (rel == rels.end() || !has_type(rel->second, "worksheet")) continue;
      auto part = zip_->find(rel->second.target, true);
      // A part is one sheet's: entries sharing it would each read it again.
      if (!part || !parts.insert(*part).second) continue;
      sheets_.push_back({sheet.name, rel->second.target});
    }

    std::string strings_part = "xl/sharedStrings.xml", styles_part = "xl/styles.xml";
    for (const auto& [id, rel] : rels) {
      if (has_type(rel, "sharedStrings")) strings_part = rel.target;
      if (has_type(rel, "styles")) styles_part = rel.target;
    }
    if (auto index = zip_->find(strings_part, true)) {
      SharedStringsHandler fast(strings_);
      // A scan that gives up may have added some strings, so strings_ is cleared before the full
      // parse to keep indices aligned.
      if (!scan_plain_xml_entry(*zip_, *index, fast)) {
        strings_.clear();
        SharedStringsHandler handler(strings_);
        parse_xml_entry(*zip_, *index, handler);
      }
    }
    if (auto index = zip_->find(styles_part, true)) {
      StylesHandler handler(styles_);
      parse_xml_entry(*zip_, *index, handler);
    }
  }

  std::vector<std::string> sheet_names() const override {
    std::vector<std::string> names;
    for (const auto& s : sheets_) names.push_back(s.name);
    return names;
  }

  void read_sheet(std::size_t index, SheetGrid& grid) override {
    // Here rel_id holds the sheet's part path, as set in the constructor.
    auto entry = zip_->find(sheets_.at(index).rel_id, true);
    if (!entry) throw ReadFailure("a sheet part is missing");
    // Most sheets take the fast path; the rest are read again from the grid as given.
    SheetGrid scanned = grid;
    SheetHandler fast(strings_, styles_, date1904_, scanned);
    if (scan_plain_xml_entry(*zip_, *entry, fast)) {
      grid = std::move(scanned);
      return;
    }
    SheetHandler handler(strings_, styles_, date1904_, grid);
    parse_xml_entry(*zip_, *entry, handler);
  }

  SheetOrder order() const override { return SheetOrder::Workbook; }

 private:
  std::unique_ptr<ZipArchive> zip_;
  bool date1904_ = false;
  std::vector<XmlSheetEntry> sheets_;  // name and part
  SharedStrings strings_;
  DateStyles styles_;
};

}  // namespace

// The constructor reads the workbook, relationships, shared strings and styles before this
// returns, and a damaged part throws ReadFailure.
std::unique_ptr<Workbook> open_xlsx(std::unique_ptr<ZipArchive> zip) {
  return std::make_unique<XlsxWorkbook>(std::move(zip));
}

}  // namespace zarn::documents
