// The text of a Word document.
#include "documents/docx_reader.h"

#include <memory>
#include <vector>

#include "documents/document_sentences.h"
#include "documents/read_failure.h"
#include "documents/zip_archive.h"
#include "support/text.h"
#include "support/user_error.h"

namespace zarn::documents {

namespace {

// Builds a new string only when from occurs; pos stays 0 only when nothing matched, and s is then
// left untouched.
void replace_all(std::string& s, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t pos = 0;
  for (;;) {
    auto hit = s.find(from, pos);
    if (hit == std::string::npos) break;
    out.append(s, pos, hit - pos);
    out.append(to);
    pos = hit + from.size();
  }
  if (pos == 0) return;
  out.append(s, pos, std::string::npos);
  s = std::move(out);
}

}  // namespace

std::string decode_xml_entities(std::string_view run) {
  std::string s(run);
  replace_all(s, "&lt;", "<");
  replace_all(s, "&gt;", ">");
  replace_all(s, "&quot;", "\"");
  replace_all(s, "&apos;", "'");
  replace_all(s, "&#10;", "\n");
  replace_all(s, "&#9;", "\t");
  // Decoded last, so "&amp;lt;" becomes "&lt;" and not "<". Numeric references other than these
  // two stay as written.
  replace_all(s, "&amp;", "&");
  return s;
}

// Walks the XML tag by tag. Text between tags is kept only while inside a w:t element, and tab,
// break, cell, row and paragraph tags add their own tab or line break. A '<' or '>' with no
// partner ends the scan there, keeping what came before.
std::string scan_document_xml(std::string_view xml) {
  std::string out;
  bool in_text = false;
  std::size_t pos = 0;
  for (;;) {
    const auto lt = xml.find('<', pos);
    if (lt == std::string_view::npos) break;
    // The run before this tag is decoded only when it holds a '&'.
    if (in_text && lt > pos) {
      auto run = xml.substr(pos, lt - pos);
      if (run.find('&') != std::string_view::npos)
        out += decode_xml_entities(run);
      else
        out.append(run);
    }
    const auto gt = xml.find('>', lt + 1);
    if (gt == std::string_view::npos) break;
    const std::string_view tag = xml.substr(lt + 1, gt - lt - 1);
    const bool closes = !tag.empty() && tag.front() == '/';
    const bool self_closes = !tag.empty() && tag.back() == '/';
    // The tag's name is its first word without any leading '/', so "/w:p", "w:t
    // xml:space=\"preserve\"" and "w:br/" give "w:p", "w:t" and "w:br".
    std::string_view name = tag;
    while (!name.empty() && name.front() == '/') name.remove_prefix(1);
    auto cut = name.find_first_of(" /\t\n");
    if (cut != std::string_view::npos) name = name.substr(0, cut);

    if (name == "w:t") {
      // An opening w:t starts text; its closing tag or an empty <w:t/> ends it.
      in_text = !closes && !self_closes;
    } else if (name == "w:tab") {
      out += '\t';
    } else if (name == "w:br" || name == "w:cr") {
      out += '\n';
    } else if (name == "w:tc") {
      // Closing a cell adds a tab and closing a row a line break, so table cells come out
      // tab-separated, one row per line.
      if (closes) out += '\t';
    } else if (name == "w:tr" || name == "w:p") {
      if (closes) out += '\n';
    }
    pos = gt + 1;
  }
  return out;
}

// Splits on '\n', drops a '\r' before each break and trailing spaces and tabs, keeps a single
// blank line where several follow one another, and drops blank lines at the end. "a \r\n\n\n
// b\n\n" gives "a\n\n b".
std::string tidy_text_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    auto nl = text.find('\n', start);
    std::size_t end = nl == std::string_view::npos ? text.size() : nl;
    std::string_view line = text.substr(start, end - start);
    if (nl != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    lines.push_back(line);
    // A text ending in '\n' stops the loop with start at its size, so no empty last line is added.
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  std::vector<std::string_view> kept;
  bool previous_blank = false;
  for (auto line : lines) {
    const bool blank = is_blank(line);
    // A line counts as blank as is_blank judges it, which can take in lines that still hold
    // characters besides spaces and tabs.
    if (blank && previous_blank) continue;
    kept.push_back(line);
    previous_blank = blank;
  }
  while (!kept.empty() && is_blank(kept.back())) kept.pop_back();
  std::string out;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) out += '\n';
    out.append(kept[i]);
  }
  return out;
}

std::string docx_to_text(std::string_view bytes) {
  std::string xml;
  {
    // The archive lives only in this block, so it is released before the scan. Its ReadFailure
    // texts become the reasons in the Word sentences.
    std::unique_ptr<ZipArchive> zip;
    try {
      zip = std::make_unique<ZipArchive>(bytes);
    } catch (const ReadFailure& e) {
      throw UserError(sentences::word_not_opened(e.what()));
    }
    auto index = zip->find("word/document.xml");
    if (!index) throw UserError(std::string(sentences::kNoDocumentPart));
    try {
      xml = zip->read(*index);
    } catch (const ReadFailure& e) {
      throw UserError(sentences::word_not_read(e.what()));
    }
  }
  // The XML is checked as UTF-8 before the scan, so the text passed on is valid UTF-8.
  if (!is_valid_utf8(xml)) throw UserError(sentences::word_not_read("its text is not valid UTF-8"));
  return tidy_text_lines(scan_document_xml(xml));
}

}  // namespace zarn::documents
