#pragma once
// The parts of an Office Open XML package and their relationships, shared by
// the Word and Excel readers.
#include <map>
#include <string>
#include <string_view>

#include "documents/zip_archive.h"

namespace zarn::documents {

// One relationship of a package part.
struct Relationship {
  std::string type;    // the full type URI
  std::string target;  // the part's name inside the zip, resolved
};

// The relationships of `part` (from "dir/_rels/name.rels"), by id; empty
// when the part has none. External targets are left out.
std::map<std::string, Relationship> read_relationships(ZipArchive& zip, std::string_view part);

// Whether a relationship type URI ends in "/kind" (transitional and strict
// documents use different prefixes).
bool has_type(const Relationship& rel, std::string_view kind);

// A target resolved against the folder of `part` ("xl/workbook.xml" +
// "worksheets/sheet1.xml" -> "xl/worksheets/sheet1.xml"; "/x" is absolute).
std::string resolve_part(std::string_view part, std::string_view target);

}  // namespace zarn::documents
