// Reading Excel 97-2003 workbooks (.xls, .xlt): the "Workbook" stream of a
// compound document holds BIFF8 records, the workbook globals first, then
// one substream per sheet. Broken or hostile files raise ReaderError with a
// message saying what is wrong; the limits bound what a file can make the
// reader allocate.
#ifndef NUMIRA_FORMATS_XLS_XLS_READER_H_
#define NUMIRA_FORMATS_XLS_XLS_READER_H_

#include <cstdint>
#include <span>

namespace numira {

class Workbook;

struct XLSReaderLimits {
  // Bytes of the "Workbook" stream.
  uint64_t max_stream_size = uint64_t{1} << 30;
  uint64_t max_sheets = 4096;
  // Cells of the whole workbook.
  uint64_t max_cells = uint64_t{64} << 20;
  // Strings of the shared-string table.
  uint64_t max_shared_strings = uint64_t{16} << 20;
  uint64_t max_defined_names = 1 << 14;
  // Merged areas of the whole workbook.
  uint64_t max_merged_areas = 1 << 20;
  // Cells the shared formulas of the workbook may fill.
  uint64_t max_shared_formula_cells = uint64_t{16} << 20;
  // A formula whose bytes are those of the last one in its column moved to
  // its cell shares that formula's chain; off, every formula is decoded to
  // text and parsed (the tests compare the two).
  bool reuse_moved_formulas = true;
};

// Whether data is a compound document whose workbook stream the reader
// would read (no other compound document, such as an encrypted package).
bool IsXLSWorkbook(std::span<const uint8_t> data);

// Reads the workbook in data into workbook, which is freshly reset (no
// sheets) and loading (Workbook::LoadFromStream prepares it).
void ReadXLS(Workbook& workbook, std::span<const uint8_t> data,
             const XLSReaderLimits& limits = XLSReaderLimits());

}  // namespace numira

#endif  // NUMIRA_FORMATS_XLS_XLS_READER_H_
