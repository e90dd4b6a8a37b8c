// An OpenDocument spreadsheet (ods) reader.
#include "documents/ods_reader.h"

#include <charconv>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "documents/read_failure.h"
#include "documents/read_limits.h"
#include "documents/xml_stream.h"

namespace zarn::documents {

namespace {

// Namespace names end in these; prefixes in the file may be anything.
constexpr std::string_view kOfficeNs = ":office:1.0";
constexpr std::string_view kTableNs = ":table:1.0";
constexpr std::string_view kTextNs = ":text:1.0";
constexpr std::string_view kCalcExtNs = ":calcext:1.0";

bool in_ns(const XmlName& name, std::string_view suffix) {
  return name.ns.size() >= suffix.size() &&
         name.ns.substr(name.ns.size() - suffix.size()) == suffix;
}

std::uint64_t repeat_count(const XmlAttributes& a, std::string_view attribute) {
  auto v = a.get(kTableNs, attribute);
  if (!v) return 1;
  std::uint64_t n = 0;
  auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
  if (ec != std::errc() || end != v->data() + v->size() || n == 0) return 1;
  return std::min<std::uint64_t>(n, SheetGrid::kMaxRows);
}

std::optional<double> parse_number(std::string_view s) {
  double v = 0;
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// One cell of the row being read, kept until the row's repeat is known.
struct PendingCell {
  std::uint64_t col;
  std::uint64_t cols;
  CellKind kind;
  double number;
  bool boolean;
  std::string text;
};

struct Table {
  std::string name;
  SheetGrid grid;
  bool past_cut = false;   // everything it holds lands past the answer's cut
  std::size_t weight = 0;  // what it kept, once finished
};

// The text budget is the document's, not each table's: the sheets are shown
// by name (by place for equal names), so a table's rows count only while the
// tables listed before it leave room. The finished tables that keep rows are
// held in listing order with their total; when one finishes, those at the end
// of that order pushed past the budget let their rows go, and a later table
// listed after one let go keeps nothing. Each table is held and let go at
// most once, so many tables cost n log n rather than n squared.
class TableBudget {
 public:
  explicit TableBudget(std::vector<Table>& tables) : tables_(tables), held_(ListedBefore{tables}) {}

  // For the table just started (the last one): past the cut, or free to keep.
  void start() {
    limits::check_sheets(tables_.size());
    Table& t = tables_.back();
    if (cut_from_ && !(t.name < tables_[*cut_from_].name)) t.past_cut = true;
    // Listed after every held table, which fill the budget already.
    if (!held_.empty() && total_ > kKeepBudget && !(t.name < tables_[*held_.rbegin()].name))
      t.past_cut = true;
  }

  void finish() {
    const std::size_t last = tables_.size() - 1;
    Table& t = tables_[last];
    t.weight = t.past_cut ? 0 : t.grid.kept_weight();
    if (t.weight == 0) return;
    held_.insert(last);
    total_ += t.weight;
    while (!held_.empty()) {
      const auto end = std::prev(held_.end());
      Table& tail = tables_[*end];
      if (total_ - tail.weight <= kKeepBudget) break;
      total_ -= tail.weight;
      tail.past_cut = true;
      tail.grid = SheetGrid();
      cut_from_ = *end;
      held_.erase(end);
    }
  }

 private:
  // By name, then by place; names are looked up each time, as the tables move.
  struct ListedBefore {
    const std::vector<Table>& tables;
    bool operator()(std::size_t a, std::size_t b) const {
      const std::string& x = tables[a].name;
      const std::string& y = tables[b].name;
      return x < y || (x == y && a < b);
    }
  };
  std::vector<Table>& tables_;
  std::set<std::size_t, ListedBefore> held_;
  std::size_t total_ = 0;                // what the held tables keep
  std::optional<std::size_t> cut_from_;  // the first table in listing order let go
};

class ContentHandler : public XmlHandler {
 public:
  explicit ContentHandler(std::vector<Table>& tables) : tables_(tables), budget_(tables) {}

  void start(const XmlName& name, const XmlAttributes& a) override {
    if (nested_ > 0) {
      if (in_ns(name, kTableNs) && name.local == "table") ++nested_;
      return;
    }
    if (in_ns(name, kTableNs)) {
      if (name.local == "table") {
        if (in_table_) {
          nested_ = 1;  // a table inside a cell: not part of the sheet
          return;
        }
        in_table_ = true;
        tables_.push_back({std::string(a.get(kTableNs, "name").value_or("")), {}});
        budget_.start();
        row_ = 0;
        return;
      }
      if (!in_table_) return;
      if (name.local == "table-row") {
        rows_ = repeat_count(a, "number-rows-repeated");
        col_ = 0;
        pending_.clear();
        return;
      }
      if (name.local == "table-cell" || name.local == "covered-table-cell") {
        start_cell(a);
        return;
      }
    }
    if (!in_cell_) return;
    if (in_ns(name, kOfficeNs) && name.local == "annotation") {
      ++annotation_;
      return;
    }
    if (annotation_ > 0 || !in_ns(name, kTextNs)) return;
    if (name.local == "p" || name.local == "h") {
      if (paragraphs_++ > 0) text_ += '\n';
    } else if (name.local == "s") {
      auto c = a.get(kTextNs, "c");
      std::uint64_t n = 1;
      if (c) std::from_chars(c->data(), c->data() + c->size(), n);
      text_.append(std::min<std::uint64_t>(n, 1024), ' ');
    } else if (name.local == "tab") {
      text_ += '\t';
    } else if (name.local == "line-break") {
      text_ += '\n';
    }
  }

  void end(const XmlName& name) override {
    if (nested_ > 0) {
      if (in_ns(name, kTableNs) && name.local == "table") --nested_;
      return;
    }
    if (in_ns(name, kOfficeNs) && name.local == "annotation" && annotation_ > 0) {
      --annotation_;
      return;
    }
    if (!in_ns(name, kTableNs) || !in_table_) return;
    if (name.local == "table-cell" || name.local == "covered-table-cell") {
      finish_cell();
    } else if (name.local == "table-row") {
      finish_row();
    } else if (name.local == "table") {
      in_table_ = false;
      budget_.finish();
    }
  }

  void text(std::string_view chars) override {
    if (in_cell_ && annotation_ == 0 && paragraphs_ > 0 && nested_ == 0) text_.append(chars);
  }

 private:
  void start_cell(const XmlAttributes& a) {
    in_cell_ = true;
    annotation_ = 0;
    paragraphs_ = 0;
    text_.clear();
    cols_ = repeat_count(a, "number-columns-repeated");
    kind_ = CellKind::Empty;
    value_text_.reset();
    auto type = a.get(kOfficeNs, "value-type");
    auto ext_type = a.get(kCalcExtNs, "value-type");
    if (ext_type && *ext_type == "error") {
      kind_ = CellKind::Error;
      return;
    }
    if (!type) {
      kind_ = CellKind::Text;  // only when it has a paragraph (see finish_cell)
      untyped_ = true;
      return;
    }
    untyped_ = false;
    if (*type == "float" || *type == "percentage" || *type == "currency") {
      auto v = a.get(kOfficeNs, "value");
      auto n = v ? parse_number(*v) : std::nullopt;
      if (n) {
        kind_ = CellKind::Float;
        number_ = *n;
      } else {
        kind_ = CellKind::Text;
      }
    } else if (*type == "date") {
      kind_ = CellKind::IsoDate;
      if (auto v = a.get(kOfficeNs, "date-value")) value_text_ = std::string(*v);
    } else if (*type == "time") {
      kind_ = CellKind::IsoDuration;
      if (auto v = a.get(kOfficeNs, "time-value")) value_text_ = std::string(*v);
    } else if (*type == "boolean") {
      auto v = a.get(kOfficeNs, "boolean-value");
      kind_ = CellKind::Boolean;
      boolean_ = v && (*v == "true" || *v == "1");
    } else {
      kind_ = CellKind::Text;
      if (auto v = a.get(kOfficeNs, "string-value")) {
        if (!v->empty()) value_text_ = std::string(*v);
      }
    }
  }

  void finish_cell() {
    in_cell_ = false;
    const std::uint64_t col = col_;
    col_ += cols_;
    if (kind_ == CellKind::Empty) return;
    if (untyped_ && (paragraphs_ == 0 || text_.empty())) return;  // no value stored
    if (col >= SheetGrid::kMaxCols) return;
    PendingCell cell{col, cols_, kind_, number_, boolean_, {}};
    if (kind_ == CellKind::Text || kind_ == CellKind::Error || kind_ == CellKind::IsoDate ||
        kind_ == CellKind::IsoDuration)
      cell.text = value_text_ ? *value_text_ : text_;
    pending_.push_back(std::move(cell));
  }

  void finish_row() {
    Table& table = tables_.back();
    if (table.past_cut) pending_.clear();
    for (const auto& p : pending_) {
      Cell cell;
      cell.kind = p.kind;
      cell.number = p.number;
      cell.boolean = p.boolean;
      cell.text = p.text;
      table.grid.add_block(row_, rows_, p.col, p.cols, cell);
    }
    pending_.clear();
    row_ += rows_;
  }

  std::vector<Table>& tables_;
  TableBudget budget_;
  bool in_table_ = false;
  int nested_ = 0;
  std::uint64_t row_ = 0, rows_ = 1, col_ = 0, cols_ = 1;
  std::vector<PendingCell> pending_;

  bool in_cell_ = false, untyped_ = false, boolean_ = false;
  int annotation_ = 0, paragraphs_ = 0;
  CellKind kind_ = CellKind::Empty;
  double number_ = 0;
  std::string text_;
  std::optional<std::string> value_text_;
};

class OdsWorkbook : public Workbook {
 public:
  explicit OdsWorkbook(std::unique_ptr<ZipArchive> zip) {
    if (auto mime = zip->find("mimetype")) {
      std::string type = zip->read(*mime);
      if (type.rfind("application/vnd.oasis.opendocument.spreadsheet", 0) != 0)
        throw ReadFailure("it is an OpenDocument file but not a spreadsheet");
    }
    if (auto manifest = zip->find("META-INF/manifest.xml")) {
      if (zip->read(*manifest).find("encryption-data") != std::string::npos)
        throw ReadFailure("it is password-protected");
    }
    auto content = zip->find("content.xml");
    if (!content) throw ReadFailure("it has no content part");
    // Every sheet lives in the one content part: read them all at once.
    ContentHandler handler(tables_);
    parse_xml_entry(*zip, *content, handler);
  }

  std::vector<std::string> sheet_names() const override {
    std::vector<std::string> names;
    for (const auto& t : tables_) names.push_back(t.name);
    return names;
  }

  void read_sheet(std::size_t index, SheetGrid& grid) override {
    grid = std::move(tables_.at(index).grid);
  }

  SheetOrder order() const override { return SheetOrder::ByName; }

 private:
  std::vector<Table> tables_;
};

}  // namespace

std::unique_ptr<Workbook> open_ods(std::unique_ptr<ZipArchive> zip) {
  return std::make_unique<OdsWorkbook>(std::move(zip));
}

}  // namespace zarn::documents
