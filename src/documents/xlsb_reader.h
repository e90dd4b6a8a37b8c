#pragma once
// An Excel binary workbook (xlsb) reader.
#include <memory>

#include "documents/workbook.h"
#include "documents/zip_archive.h"

namespace zarn::documents {

// An Excel binary workbook (xlsb) in an opened zip.
std::unique_ptr<Workbook> open_xlsb(std::unique_ptr<ZipArchive> zip);

}  // namespace zarn::documents
