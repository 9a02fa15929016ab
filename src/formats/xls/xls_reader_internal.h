// The state of one XLS load, shared by the reader's parts: the record
// stream, the workbook globals (fonts, formats, cell formats, strings,
// sheets, names, external references), and the sheet being read. Internal
// to src/formats/xls.
#ifndef NUMIRA_FORMATS_XLS_XLS_READER_INTERNAL_H_
#define NUMIRA_FORMATS_XLS_XLS_READER_INTERNAL_H_

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/ole/le_bytes.h"
#include "formats/xls/biff_formula.h"
#include "formats/xls/xls_reader.h"
#include "model/column_width.h"
#include "model/types.h"
#include "platform/variant.h"

namespace numira {

class Cell;
class CellStyleHandle;
class Formula;
class FontHandle;
class FormatHandle;
class SharedString;
class Sheet;
class Workbook;

namespace xls {

// One record with its CONTINUE parts appended: `part_ends` holds where each
// part ends in the body (strings that run over a part's end start again
// with a flag byte). A record without CONTINUE parts is read where it lies
// in the stream; the parts of one with them are joined in `joined`.
struct Record {
  uint16_t id = 0;
  size_t offset = 0;  // of the header in the stream
  std::span<const uint8_t> body;
  std::vector<size_t> part_ends;
  std::vector<uint8_t> joined;
};

// Reads a record body field by field; reading past the end raises the
// reader's error.
class BodyReader {
 public:
  explicit BodyReader(const Record& record, size_t at = 0)
      : record_(record), at_(at) {}
  size_t position() const { return at_; }
  size_t remaining() const {
    return at_ < record_.body.size() ? record_.body.size() - at_ : 0;
  }
  void Seek(size_t at) { at_ = at; }
  void Skip(size_t n) { Take(n); }
  uint8_t U8() { return *Take(1); }
  uint16_t U16() { return le::Get16(Take(2)); }
  uint32_t U32() { return le::Get32(Take(4)); }
  double Double() { return le::GetDouble(Take(8)); }
  std::span<const uint8_t> Bytes(size_t n) { return {Take(n), n}; }
  // An XLUnicodeString: a character count of `count_bytes` (1 or 2), a flag
  // byte, the characters (continuing over part ends), rich-text runs and
  // phonetic data skipped or returned.
  std::u16string String(
      int count_bytes, uint16_t code_page,
      std::vector<std::pair<uint16_t, uint16_t>>* runs = nullptr);
  // The characters only, after their count and flag byte were read.
  std::u16string Characters(size_t count, bool wide, uint16_t code_page);

 private:
  const uint8_t* Take(size_t n) {
    if (n > remaining()) Damaged();
    const uint8_t* p = record_.body.data() + at_;
    at_ += n;
    return p;
  }
  [[noreturn]] static void Damaged();
  const Record& record_;
  size_t at_;
};

// 8-bit characters of the given code page (1200 and 1252 as Latin-1 for
// the compressed UTF-16 of BIFF8 strings, others through ICU).
std::u16string DecodeCodePage(std::span<const uint8_t> bytes,
                              uint16_t code_page);

struct FontRecord {
  uint16_t height = 200;  // twips
  uint16_t options = 0;
  uint16_t color = 0x7FFF;
  uint16_t weight = 400;
  uint8_t underline = 0;
  uint8_t family = 0;
  uint8_t charset = 0;
  std::u16string name = u"Arial";
};

struct XfRecord {
  uint16_t font = 0, format = 0, type = 0;
  uint8_t alignment = 0x20, rotation = 0, indent = 0, used = 0;
  uint32_t border_styles = 0, border_colors = 0, fill_word = 0;
  uint16_t fill_colors = 0x20C0;
};

struct SupBook {
  bool self = false;
  std::vector<std::u16string> names;  // EXTERNNAMEs
};

struct ExternSheet {
  uint16_t supbook = 0;
  int16_t first = 0, last = 0;
};

struct NameRecord {
  std::u16string text;
  bool function = false;
};

// The last formula read in a column of the sheet and its expression's
// shape: a formula of the same shape below it is that formula moved.
struct FormulaModel {
  std::unique_ptr<Formula> formula;  // of no cell: its chain alone
  std::vector<uint8_t> shape;
};

struct SharedFormula {
  CellArea area;
  std::vector<uint8_t> expression;
  std::vector<uint8_t> extra;
};

class Reader {
 public:
  Reader(Workbook& book, std::span<const uint8_t> stream,
         const XLSReaderLimits& limits);
  ~Reader();
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  void Read();

  [[noreturn]] static void Error(std::u16string_view message);

 private:
  // The record loop and the globals (xls_reader.cc).
  bool NextRecord(Record& record);
  void Dispatch(const Record& r);
  void ReadBof(const Record& r);
  void ReadBoundSheet(const Record& r);
  void ReadSst(const Record& r);
  void ReadFormat(const Record& r);
  void ReadFont(const Record& r);
  void ReadXf(const Record& r);
  void ReadPalette(const Record& r);
  void ReadSupBook(const Record& r);
  void ReadExternName(const Record& r);
  void ReadExternSheet(const Record& r);
  void ReadName(const Record& r);
  void ReadWindow1(const Record& r);
  void CompleteGlobals();
  void DefineNames();
  void SetPrintArea(Sheet* sheet, const std::u16string& text);
  BiffDecodeContext DecodeContext(int32_t row, int32_t column) const;
  std::optional<std::u16string> SheetPrefix(uint16_t index) const;

  // Styles (xls_reader_styles.cc).
  uint32_t PaletteColor(uint32_t index, uint32_t automatic) const;
  FontHandle* MakeFont(const FontRecord& f);
  FormatHandle* MakeFormat(uint16_t id);
  CellStyleHandle* MakeCellStyle(const XfRecord& xf);
  CellStyleHandle* StyleOf(uint16_t xf) const;

  // The sheet's records (xls_reader_sheet.cc).
  void DispatchSheet(const Record& r);
  Cell* CellAt(uint16_t row, uint16_t column, uint16_t xf);
  void ReadCellValue(const Record& r);
  void ReadMulRk(const Record& r);
  void ReadMulBlank(const Record& r);
  void ReadFormulaCell(const Record& r);
  void ReadString(const Record& r);
  void ReadSharedFormula(const Record& r);
  void ReadArrayFormula(const Record& r);
  void SetFormula(Cell* cell, std::span<const uint8_t> expression,
                  std::span<const uint8_t> extra);
  void SetFormulaText(Cell* cell, const std::optional<std::u16string>& text);
  void ReadRow(const Record& r);
  void ReadColInfo(const Record& r);
  void ReadMergedCells(const Record& r);
  void ReadWindow2(const Record& r);
  void ReadPane(const Record& r);
  void ReadHLink(const Record& r);
  void ReadObject(const Record& r);
  void ReadTextObject(const Record& r);
  void ReadNote(const Record& r);
  void ReadPageSetup(const Record& r);
  void ReadSetup(const Record& r);
  void ReadPageBreaks(const Record& r);
  void ReadSelection(const Record& r);

  Workbook& book_;
  std::span<const uint8_t> stream_;
  XLSReaderLimits limits_;
  size_t pos_ = 0;
  bool after_eof_ = false;
  bool globals_complete_ = false;

  uint16_t code_page_ = 1252;
  std::vector<FontRecord> fonts_;
  std::map<uint16_t, std::u16string> formats_;
  std::vector<XfRecord> xfs_;
  std::array<uint32_t, 56> palette_{};
  struct SstEntry {
    std::u16string text;
    std::vector<std::pair<uint16_t, uint16_t>> runs;
  };
  std::vector<SstEntry> sst_;
  std::vector<std::pair<uint32_t, Sheet*>> sheets_;  // substream offset
  std::vector<SupBook> supbooks_;
  std::vector<ExternSheet> extern_sheets_;
  std::vector<NameRecord> names_;
  struct PendingName {
    std::u16string caption;
    int scope;  // sheet index, or -1
    std::vector<uint8_t> expression, extra;
  };
  std::vector<PendingName> pending_names_;
  int active_sheet_ = 0;

  // Made when the globals are complete.
  std::vector<FontHandle*> font_handles_;
  std::vector<CellStyleHandle*> styles_;
  std::vector<SharedString*> strings_;
  ExcelColumnWidthHelper widths_;

  // The sheet being read.
  Sheet* sheet_ = nullptr;
  Cell* string_cell_ = nullptr;  // a formula waiting for its STRING
  std::map<std::pair<int32_t, int32_t>, SharedFormula> shared_;
  std::map<std::pair<int32_t, int32_t>, std::vector<Cell*>> waiting_;
  std::map<std::pair<int32_t, int32_t>, CellArea> arrays_;  // by first cell
  std::vector<FormulaModel> models_;                        // by column
  std::vector<uint8_t> shape_;  // of the formula being read
  bool fit_to_page_ = false;    // WSBOOL, before SETUP
  // Comments: the object the last OBJ record opened, and the texts of the
  // sheet's text objects by object id, until the NOTE records name their
  // cells.
  int32_t object_id_ = -1;
  std::map<int32_t, std::u16string> object_texts_;
  uint64_t cells_ = 0;
  uint64_t merged_ = 0;
  uint64_t shared_cells_ = 0;
};

}  // namespace xls
}  // namespace numira

#endif  // NUMIRA_FORMATS_XLS_XLS_READER_INTERNAL_H_
