// The state of one XLS save: the records of the "Workbook" stream, and what
// the sheets ask of the globals (fonts, formats, cell formats, strings,
// add-in function names), collected while the sheets are written first and
// written into the globals after. Internal to src/formats/xls.
#ifndef NUMIRA_FORMATS_XLS_XLS_WRITER_INTERNAL_H_
#define NUMIRA_FORMATS_XLS_XLS_WRITER_INTERNAL_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "formats/xls/biff_formula.h"
#include "model/column_width.h"

namespace numira {

class Cell;
class CellStyleHandle;
class FontHandle;
class FormatHandle;
class Formula;
class Row;
class Sheet;
class Workbook;

namespace xls {

// Appends records to a byte stream: bodies longer than a record holds go
// on in CONTINUE records.
class RecordSink {
 public:
  explicit RecordSink(std::vector<uint8_t>& out) : out_(out) {}
  void Write(uint16_t id, const std::vector<uint8_t>& body);
  size_t size() const { return out_.size(); }

 private:
  std::vector<uint8_t>& out_;
};

// Strings as the records hold them: a count of `count_bytes` (1 or 2),
// the flag byte 1 and the characters as UTF-16.
void AppendString(std::vector<uint8_t>& body, std::u16string_view text,
                  int count_bytes);

class Writer {
 public:
  explicit Writer(Workbook& book);
  std::vector<uint8_t> Write();

 private:
  // The globals (xls_writer.cc).
  void WriteGlobals(RecordSink& sink, std::vector<size_t>& sheet_positions);
  void WriteNames(RecordSink& sink);
  void WriteSst(RecordSink& sink);
  BiffEncodeContext EncodeContext(bool cell_formula);
  int FunctionNameIndex(std::u16string_view name);

  // Cell formats (xls_writer_styles.cc).
  uint16_t XfIndex(const CellStyleHandle* handle);
  uint16_t FontIndex(const FontHandle* font);
  uint16_t FormatId(const FormatHandle* format);
  uint16_t ColorIndex(uint32_t color, uint16_t automatic);
  void WritePalette(RecordSink& sink);
  void WriteFonts(RecordSink& sink);
  void WriteFormats(RecordSink& sink);
  void WriteXfs(RecordSink& sink);
  std::vector<uint8_t> XfBody(const CellStyleHandle* handle, bool style);

  // One sheet's substream (xls_writer_sheet.cc).
  std::vector<uint8_t> SheetStream(Sheet* sheet, bool active);
  void WritePageSetup(RecordSink& sink, Sheet* sheet);
  void WriteColumns(RecordSink& sink, Sheet* sheet);
  void WriteRows(RecordSink& sink, Sheet* sheet);
  void WriteCells(RecordSink& sink, Sheet* sheet);
  void WriteCell(RecordSink& sink, Cell* cell, int32_t row, int32_t column);
  void WriteFormula(RecordSink& sink, Formula* formula, int32_t row,
                    int32_t column, uint16_t xf);
  // A cell of an array formula's area other than its first.
  void WriteArrayElement(RecordSink& sink, Formula* formula, int32_t row,
                         int32_t column, uint16_t xf);
  void WriteWindow(RecordSink& sink, Sheet* sheet, bool active);
  void WriteMergedCells(RecordSink& sink, Sheet* sheet);
  void WriteHyperlinks(RecordSink& sink, Sheet* sheet);
  // Comments (xls_writer_drawing.cc).
  void WriteComments(RecordSink& sink, Sheet* sheet);
  void WriteDrawingGroup(RecordSink& sink);
  uint32_t StringIndex(const std::u16string& text);

  Workbook& book_;
  ExcelColumnWidthHelper widths_;
  // The palette: the default one, whose entries give way, from the last
  // on, to the exact colours the workbook uses.
  std::array<uint32_t, 56> palette_{};
  std::array<bool, 56> exact_{};
  int next_free_ = 55;
  std::vector<const FontHandle*> fonts_;
  std::unordered_map<const FontHandle*, uint16_t> font_index_;
  std::vector<std::pair<uint16_t, std::u16string>> formats_;
  std::unordered_map<const FormatHandle*, uint16_t> format_id_;
  std::vector<const CellStyleHandle*> xfs_;
  std::unordered_map<const CellStyleHandle*, uint16_t> xf_index_;
  std::vector<std::u16string> strings_;
  std::unordered_map<std::u16string, uint32_t> string_index_;
  uint32_t string_uses_ = 0;
  std::vector<std::u16string> function_names_;
  // The sheets' drawings (of comments): id, shapes with the group's, and
  // the last shape id.
  struct Drawing {
    uint32_t id, shapes, last_shape;
  };
  std::vector<Drawing> drawings_;
};

}  // namespace xls
}  // namespace numira

#endif  // NUMIRA_FORMATS_XLS_XLS_WRITER_INTERNAL_H_
