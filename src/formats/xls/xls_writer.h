// Writing a workbook as an Excel 97-2003 file: a compound document whose
// "Workbook" stream holds BIFF8 records, the globals first, then one
// substream per sheet. Formula cells carry their computed values. Content
// beyond the format's grid (65536 rows, 256 columns) is left out.
#ifndef NUMIRA_FORMATS_XLS_XLS_WRITER_H_
#define NUMIRA_FORMATS_XLS_XLS_WRITER_H_

namespace numira {

class OutputStream;
class Workbook;

void WriteXLS(Workbook& workbook, OutputStream& out);

}  // namespace numira

#endif  // NUMIRA_FORMATS_XLS_XLS_WRITER_H_
