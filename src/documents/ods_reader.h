#pragma once
// An OpenDocument spreadsheet (ods) reader.
#include <memory>

#include "documents/workbook.h"
#include "documents/zip_archive.h"

namespace zarn::documents {

// An OpenDocument spreadsheet (ods) in an opened zip.
std::unique_ptr<Workbook> open_ods(std::unique_ptr<ZipArchive> zip);

}  // namespace zarn::documents
