#pragma once
// An Office Open XML workbook (xlsx, xlsm) reader.
#include <memory>

#include "documents/workbook.h"
#include "documents/zip_archive.h"

namespace zarn::documents {

// An Office Open XML workbook (xlsx, xlsm) in an opened zip.
std::unique_ptr<Workbook> open_xlsx(std::unique_ptr<ZipArchive> zip);

}  // namespace zarn::documents
