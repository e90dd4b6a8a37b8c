#pragma once
// The text of a Word document, and the scan of its XML the tests drive alone.
#include <string>
#include <string_view>

namespace zarn::documents {

// The text of a Word document's main part, or a UserError sentence.
std::string docx_to_text(std::string_view bytes);

// The scan of the document part's XML: text inside w:t, tabs, breaks,
// paragraph and table ends; no XML parser. Exposed for tests.
std::string scan_document_xml(std::string_view xml);
std::string decode_xml_entities(std::string_view run);
// Trailing blanks off each line, runs of blank lines squeezed to one, no
// blank lines at the end.
std::string tidy_text_lines(std::string_view text);

}  // namespace zarn::documents
