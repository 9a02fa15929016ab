/*
 * Registers the XLSX and XLS file formats, each twice with its constructor flag false and true;
 * std::call_once makes repeated or concurrent calls register them only once.
 */
#include "formats/formats.h"

#include <memory>
#include <mutex>

#include "formats/xls/xls_format.h"
#include "formats/xlsx/xlsx_format.h"
#include "model/file_format.h"

namespace numira {

void RegisterStandardFileFormats() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterFileFormat(std::make_unique<XLSXFileFormat>(false));
    RegisterFileFormat(std::make_unique<XLSXFileFormat>(true));
    RegisterFileFormat(std::make_unique<XLSFileFormat>(false));
    RegisterFileFormat(std::make_unique<XLSFileFormat>(true));
  });
}

}  // namespace numira
