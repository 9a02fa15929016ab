#include "formats/xls/xls_writer.h"

#include "platform/errors.h"

namespace numira {

void WriteXLS(Workbook&, OutputStream&) {
  throw FormatError(u"Saving as an Excel 97-2003 workbook is not available");
}

}  // namespace numira
