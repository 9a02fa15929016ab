/*
 * Connects the XLS format to the BIFF8 reader and writer. Content sniffing looks for a compound
 * document with a workbook stream, Read passes the format's limits to ReadXLS, and Write hands the
 * workbook to WriteXLS.
 */
#include "formats/xls/xls_format.h"

#include "formats/xls/xls_writer.h"
#include "model/format_settings.h"

namespace numira {

bool XLSFileFormat::CanReadContent(std::span<const uint8_t> data) const {
  return IsXLSWorkbook(data);
}

void XLSFileFormat::Read(Workbook& workbook,
                         std::span<const uint8_t> data) const {
  ReadXLS(workbook, data, limits_);
}

void XLSFileFormat::Write(Workbook& workbook, OutputStream& out) const {
  WriteXLS(workbook, out);
}

// Formulas travel in the file syntax: English names, "," between
// arguments.
std::unique_ptr<FormatSettings> XLSFileFormat::CreateFormatSettings() const {
  return std::make_unique<FormatSettings>();
}

}  // namespace numira
