// Opens a spreadsheet of any supported kind, recognised from its content.
#include "documents/spreadsheet_reader.h"

#include "documents/ods_reader.h"
#include "documents/read_failure.h"
#include "documents/xls_reader.h"
#include "documents/xlsb_reader.h"
#include "documents/xlsx_reader.h"
#include "documents/zip_archive.h"

namespace zarn::documents {

namespace {

bool starts_with(std::string_view bytes, std::string_view magic) {
  return bytes.size() >= magic.size() && bytes.substr(0, magic.size()) == magic;
}

// These signatures are compared with the first bytes of the data to pick a reader.
constexpr std::string_view kCompoundMagic("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
constexpr std::string_view kZipMagic("PK\x03\x04", 4);
constexpr std::string_view kEmptyZipMagic("PK\x05\x06", 4);

}  // namespace

// Probes in a fixed order: compound file first, then zip. For a zip, the member names decide, and
// xl/workbook.xml wins over xl/workbook.bin and content.xml. The old BIFF start comes next, and
// empty input is reported only after every signature has failed.
std::unique_ptr<Workbook> open_spreadsheet(std::string_view bytes) {
  if (starts_with(bytes, kCompoundMagic)) return open_xls(bytes);
  if (starts_with(bytes, kZipMagic) || starts_with(bytes, kEmptyZipMagic)) {
    auto zip = std::make_unique<ZipArchive>(bytes);
    if (zip->has("xl/workbook.xml")) return open_xlsx(std::move(zip));
    if (zip->has("xl/workbook.bin")) return open_xlsb(std::move(zip));
    if (zip->has("content.xml")) return open_ods(std::move(zip));
    throw ReadFailure("it is a zip archive but not a spreadsheet");
  }
  // BIFF2 to BIFF5 workbooks saved without a compound file start with a BOF record.
  if (bytes.size() >= 4 && bytes[0] == '\x09' &&
      (bytes[1] == '\x00' || bytes[1] == '\x02' || bytes[1] == '\x04' || bytes[1] == '\x08') &&
      bytes[3] == '\x00')
    throw ReadFailure("it is in an Excel format too old to read here");
  if (bytes.empty()) throw ReadFailure("the file is empty");
  throw ReadFailure("it is not in a spreadsheet format this reader knows");
}

}  // namespace zarn::documents
