// Writing a workbook as an Office Open XML package (.xlsx, or .xltx with
// template_format). Each sheet's rows are serialised straight into deflate;
// formula cells carry their computed values, so that programs that read
// values without calculating see them.
#ifndef NUMIRA_FORMATS_XLSX_XLSX_WRITER_H_
#define NUMIRA_FORMATS_XLSX_XLSX_WRITER_H_

namespace numira {

class OutputStream;
class Workbook;

struct XLSXWriterOptions {
  bool template_format = false;
  // zlib level of the package's entries.
  int compression_level = 1;
};

void WriteXLSX(Workbook& workbook, OutputStream& out,
               const XLSXWriterOptions& options = XLSXWriterOptions());

}  // namespace numira

#endif  // NUMIRA_FORMATS_XLSX_XLSX_WRITER_H_
