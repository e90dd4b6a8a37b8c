#pragma once
// A fast path for the plain XML that spreadsheet writers emit, in front of expat.
#include <cstdint>
#include <string_view>

#include "documents/xml_stream.h"
#include "documents/zip_archive.h"

namespace zarn::documents {

// A fast path for the plain XML that spreadsheet writers emit: elements,
// attributes, namespaces, text and the five entities, in UTF-8. It hands the
// handler exactly what expat would. Anything beyond that (comments, CDATA,
// processing instructions, a DTD, another encoding, non-ASCII names, a token
// over a megabyte) or anything not well-formed gives false, and the caller
// parses the part again with expat from a fresh handler: what the handler
// was told by then is to be thrown away. A handler's own exception passes
// through as it would from expat.
bool scan_plain_xml_entry(ZipArchive& zip, std::uint64_t index, XmlHandler& handler);

// The same over text in memory, handed over `slice` bytes at a time.
bool scan_plain_xml(std::string_view text, XmlHandler& handler, std::size_t slice = SIZE_MAX);

}  // namespace zarn::documents
