// Reading Office Open XML workbooks (.xlsx, and .xltx templates) into a
// workbook. The package is read part by part in a fixed order: theme,
// styles, shared strings, workbook properties, sheets, defined names; sheet
// data and shared strings stream from inflate through a SAX parser; formulas
// are parsed once every sheet and name exists. Broken or hostile packages
// raise ReaderError with a message saying what is wrong; the
// limits below bound what a package can make the reader allocate.
#ifndef NUMIRA_FORMATS_XLSX_XLSX_READER_H_
#define NUMIRA_FORMATS_XLSX_XLSX_READER_H_

#include <cstdint>
#include <span>

#include "formats/zip/zip_reader.h"

namespace numira {

class Workbook;

// The memory a load may take unless told otherwise: the number of megabytes
// in the environment variable NUMIRA_LOAD_MEMORY_MB when it holds one, else
// a quarter of the machine's physical memory.
uint64_t DefaultLoadMemoryBudget();

struct XLSXReaderLimits {
  ZIPReaderLimits zip;
  // What the workbook may take in memory once loaded, as the reader
  // estimates it while it reads (cells, rows, strings, formulas, projected
  // over the rest of a large sheet from what its first part held): a
  // workbook that would need more is refused, saying so, before it takes
  // it.
  uint64_t max_memory = DefaultLoadMemoryBudget();
  // Bytes of a streamed part (sheet data, shared strings) read before what
  // they made is projected over the rest of the part.
  uint64_t memory_projection_start = uint64_t{16} << 20;
  // Parts read as a whole document tree (workbook, styles, comments,
  // drawings...): uncompressed size.
  uint64_t max_tree_part_size = uint64_t{64} << 20;
  int max_xml_depth = 256;
  uint64_t max_sheets = 4096;
  // Cells of the whole workbook, shared-string items, formulas.
  uint64_t max_cells = uint64_t{64} << 20;
  uint64_t max_shared_strings = uint64_t{16} << 20;
  // Characters of one cell text (the format's own limit is 32767; longer
  // texts are cut).
  size_t max_text_length = 32767;
  // Merged areas, hyperlinks, drawing objects and comments, defined names
  // of the whole workbook.
  uint64_t max_merged_areas = 1 << 20;
  uint64_t max_hyperlinks = 1 << 20;
  uint64_t max_drawing_objects = 1 << 17;
  uint64_t max_defined_names = 1 << 14;
  // Cells a merge may have to visit (existing rows of its height times its
  // width), summed over the workbook: bounds the time merging takes.
  uint64_t max_merge_work = uint64_t{1} << 28;
};

// What the first look at some bytes tells: a package with a workbook, a
// package without one (or no package at all), or a package too damaged to
// tell (the reader then says what is wrong).
enum class XLSXContent { kWorkbook, kOther, kDamaged };
XLSXContent InspectXLSXContent(std::span<const uint8_t> data);

// Whether data is an encrypted package (a compound document holding an
// "EncryptedPackage" stream).
bool IsEncryptedXLSXPackage(std::span<const uint8_t> data);

// Reads the package in data into workbook, which is freshly reset (no
// sheets) and loading (Workbook::LoadFromStream prepares it).
void ReadXLSX(Workbook& workbook, std::span<const uint8_t> data,
              const XLSXReaderLimits& limits = XLSXReaderLimits());

}  // namespace numira

#endif  // NUMIRA_FORMATS_XLSX_XLSX_READER_H_
