// A sheet substream: cells, formulas (single, shared and array), rows,
// columns, merged cells, hyperlinks and the window's state.
#include <algorithm>
#include <cmath>

#include "formats/ole/le_bytes.h"
#include "formats/xls/xls_reader_internal.h"
#include "formats/xls/xls_records.h"
#include "formats/xlsx/xlsx_common.h"
#include "formula/formula.h"
#include "formula/parser.h"
#include "model/cell.h"
#include "model/cell_style.h"
#include "model/containers.h"
#include "model/formula_link.h"
#include "model/handles.h"
#include "model/hyperlinks.h"
#include "model/merged_cells.h"
#include "model/print_options.h"
#include "model/sheet.h"
#include "model/table_items.h"
#include "model/workbook.h"
#include "platform/text.h"

namespace numira::xls {
namespace {

// The class id of a URL moniker, as its bytes.
constexpr uint8_t kUrlMoniker[16] = {0xE0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA,
                                     0xCE, 0x11, 0x8C, 0x82, 0x00, 0xAA,
                                     0x00, 0x4B, 0xA9, 0x0B};

}  // namespace

// Routes each record of a sheet substream to the method that reads it. Record ids not listed here
// are ignored without reading their bodies.
void Reader::DispatchSheet(const Record& r) {
  switch (r.id) {
    case kNumber:
    case kRk:
    case kLabel:
    case kRString:
    case kLabelSst:
    case kBoolErr:
    case kBlank:
      return ReadCellValue(r);
    case kMulRk:
      return ReadMulRk(r);
    case kMulBlank:
      return ReadMulBlank(r);
    case kFormula:
      return ReadFormulaCell(r);
    case kString:
      return ReadString(r);
    case kSharedFormula:
      return ReadSharedFormula(r);
    case kArray:
      return ReadArrayFormula(r);
    case kRow:
      return ReadRow(r);
    case kColInfo:
      return ReadColInfo(r);
    case kMergedCells:
      return ReadMergedCells(r);
    case kWindow2:
      return ReadWindow2(r);
    case kPane:
      return ReadPane(r);
    case kHLink:
      return ReadHLink(r);
    case kSelection:
      return ReadSelection(r);
    case kScl: {
      BodyReader body(r);
      // SCL holds the zoom as a fraction. Integer division gives the percentage: 3/4 gives 300/4 =
      // 75, which is then clamped to 10..400. A zero denominator leaves the zoom as it was.
      uint16_t num = body.U16(), den = body.U16();
      if (den != 0) {
        sheet_->options().zoom_factor = std::clamp(100 * num / den, 10, 400);
      }
      return;
    }
    case kProtect:
      // Only the value 1 protects the sheet; any other value unprotects it.
      sheet_->SetProtected(BodyReader(r).U16() == 1);
      return;
    case kWsBool:
      // Only bit 0x0100 is kept. ReadSetup reads this flag to choose fit-to-page counts over a
      // scale.
      fit_to_page_ = BodyReader(r).U16() & 0x0100;
      return;
    case kHeader:
    case kFooter:
    case kLeftMargin:
    case kRightMargin:
    case kTopMargin:
    case kBottomMargin:
    case kPrintHeaders:
    case kPrintGridLines:
    case kHCenter:
    case kVCenter:
      return ReadPageSetup(r);
    case kSetup:
      return ReadSetup(r);
    case kObj:
      return ReadObject(r);
    case kTxo:
      return ReadTextObject(r);
    case kNote:
      return ReadNote(r);
    case kHorizontalPageBreaks:
    case kVerticalPageBreaks:
      return ReadPageBreaks(r);
    case kDefaultRowHeight: {
      BodyReader body(r);
      // The first word is skipped; the height in twips follows it.
      body.U16();
      sheet_->options().default_row_height =
          RowPointsToPixels(std::clamp(body.U16() / 20.0, 0.0, 409.5));
      return;
    }
    case kStandardWidth:
      // The width is in 1/256 of a character, so 2560 is a width of 10.
      sheet_->options().default_column_width =
          widths_.WidthToPixels(BodyReader(r).U16() / 256.0);
      return;
    case kDefColWidth:
      // Characters without padding; a later STANDARDWIDTH says it exactly.
      sheet_->options().default_column_width =
          widths_.CharsToPixels(std::min<uint16_t>(BodyReader(r).U16(), 255));
      return;
    default:
      return;
  }
}

// Each call counts one more cell against max_cells, so a cell written by two records is counted
// twice. A column beyond kMaxColumn fails the whole load. The style is set only when it differs
// from the cell's current one.
Cell* Reader::CellAt(uint16_t row, uint16_t column, uint16_t xf) {
  if (column > kMaxColumn) Error(u"The workbook stream is damaged");
  if (++cells_ > limits_.max_cells)
    Error(u"The workbook holds more cells than can be loaded");
  Cell* cell = sheet_->CreateCell(row, column);
  CellStyleHandle* style = StyleOf(xf);
  if (style->id() != cell->style_id()) CellStyle(cell).SetHandle(style);
  return cell;
}

void Reader::ReadCellValue(const Record& r) {
  BodyReader body(r);
  // Every cell record starts with the row, column and cell format index; only the value after them
  // differs by record type.
  uint16_t row = body.U16(), column = body.U16(), xf = body.U16();
  Cell* cell = CellAt(row, column, xf);
  switch (r.id) {
    case kNumber:
      cell->SetFloat(body.Double());
      return;
    case kRk:
      cell->SetFloat(DecodeRk(body.U32()));
      return;
    case kLabel:
    case kRString:
      cell->SetString(body.String(2, code_page_));
      return;
    case kLabelSst: {
      uint32_t index = body.U32();
      // The index must fall inside the strings made from the SST; otherwise the load fails.
      if (index >= strings_.size())
        Error(FormatText(u"The \"%d\" shared string index is invalid", index));
      cell->SetSharedString(strings_[index]);
      return;
    }
    case kBoolErr: {
      uint8_t value = body.U8();
      // The second byte tells a boolean (0) from an error code. An error byte that ErrorOfBiffByte
      // does not know leaves the cell with its style alone.
      if (body.U8() == 0) {
        cell->SetBoolean(value != 0);
      } else if (std::optional<ErrorCode> e = ErrorOfBiffByte(value)) {
        cell->SetErrorCode(*e);
      }
      return;
    }
    default:
      return;  // BLANK: the style alone
  }
}

void Reader::ReadMulRk(const Record& r) {
  BodyReader body(r);
  uint16_t row = body.U16(), column = body.U16();
  // Each entry is 6 bytes (format index, RK value), but the record ends with a 2-byte last column.
  // Requiring 8 bytes keeps that field from being read as a cell. With two entries, 14 bytes
  // follow the row and column; two entries are read and 2 bytes are left.
  while (body.remaining() >= 8) {
    uint16_t xf = body.U16();
    double value = DecodeRk(body.U32());
    CellAt(row, column++, xf)->SetFloat(value);
  }
}

void Reader::ReadMulBlank(const Record& r) {
  BodyReader body(r);
  uint16_t row = body.U16(), column = body.U16();
  while (body.remaining() >= 4) CellAt(row, column++, body.U16());
}

// A formula from its bytes. Columns filled down write one formula moved
// row after row: a formula of the shape of the last one read in its column
// shares that one's chain, neither decoded nor parsed again.
void Reader::SetFormula(Cell* cell, std::span<const uint8_t> expression,
                        std::span<const uint8_t> extra) {
  // The formula is shaped and decoded relative to its own cell, so a shared formula's bytes give
  // each cell its own references.
  int32_t row = cell->RowIndex(), column = cell->ColumnIndex();
  FormulaModel* model = nullptr;
  if (limits_.reuse_moved_formulas &&
      BiffFormulaShape(expression, extra, row, column, &shape_)) {
    if (models_.size() <= static_cast<size_t>(column))
      models_.resize(column + 1);
    model = &models_[column];
    // A model with the same shape means this formula is the column's last formula moved. Its
    // tokens are cloned for the cell instead of decoding and parsing them again.
    if (model->formula && model->shape == shape_) {
      cell->SetFormula(CloneFormulaFor(model->formula.get(), cell, false));
      return;
    }
  }
  SetFormulaText(
      cell, DecodeBiffFormula(expression, extra, DecodeContext(row, column)));
  // The model is set only when a shape was computed. A different shape replaces the column's
  // previous model with this formula.
  if (model) {
    // A copy of no cell: the cell's formula may yet be replaced.
    auto copy = std::make_unique<Formula>(&book_, nullptr);
    // The copy takes the tokens SetFormulaText just gave the cell. These may be the #VALUE!
    // fallback.
    copy->CopyTokensFrom(*cell->GetFormula());
    model->formula = std::move(copy);
    // The swap moves the shape into the model without copying. shape_ keeps the old buffer for the
    // next formula.
    model->shape.swap(shape_);
  }
}

// A formula's text becomes its cell's formula; one the bytes could not give
// shows #VALUE!.
void Reader::SetFormulaText(Cell* cell,
                            const std::optional<std::u16string>& text) {
  auto formula = std::make_unique<Formula>(&book_, cell);
  // Bytes that could not be decoded become the formula #VALUE!.
  std::u16string source = text ? u"=" + *text : u"=#VALUE!";
  ParseFormulaText(source, formula.get(), book_.format_settings());
  // Text that fails to parse is also replaced with #VALUE!, in a fresh Formula, so the cell never
  // keeps a formula with a syntax error.
  if (formula->HasSyntaxError()) {
    formula = std::make_unique<Formula>(&book_, cell);
    ParseFormulaText(u"=#VALUE!", formula.get(), book_.format_settings());
  }
  // release() stops the unique_ptr from owning the formula once it is handed to the cell.
  cell->SetFormula(formula.release());
}

void Reader::ReadFormulaCell(const Record& r) {
  BodyReader body(r);
  uint16_t row = body.U16(), column = body.U16(), xf = body.U16();
  // The 8 cached result bytes come first, then an options word and 4 skipped bytes. The expression
  // length, the expression and any extra bytes follow.
  std::span<const uint8_t> cached = body.Bytes(8);
  body.U16();  // options
  body.U32();
  size_t size = body.U16();
  std::span<const uint8_t> expression = body.Bytes(size);
  std::span<const uint8_t> extra = body.Bytes(body.remaining());
  // A reference expression starting with byte 0x01 is followed by the row and column of the
  // formula's first cell, which takes 5 bytes in all.
  if (IsBiffFormulaReference(expression) && expression[0] == 0x01 &&
      expression.size() >= 5) {
    auto array =
        arrays_.find({le::Get16(&expression[1]), le::Get16(&expression[3])});
    // A cell inside a known array's area gets no formula of its own.
    if (array != arrays_.end() && array->second.Contains(row, column)) {
      // Another cell of an array formula's area: the array gives its
      // value; only a format of its own needs a cell.
      if ((xf & 0x0FFF) != kDefaultCellXf || sheet_->cell(row, column)) {
        CellAt(row, column, xf)->ClearValue();
      }
      return;
    }
  }
  Cell* cell = CellAt(row, column, xf);
  // The value the file cached stands until the formula is computed, and
  // for a data table (whose formula the model cannot hold) for good.
  if (cached[6] == 0xFF && cached[7] == 0xFF) {
    if (cached[0] == 1) cell->SetBoolean(cached[2] != 0);
    if (cached[0] == 2) {
      if (std::optional<ErrorCode> e = ErrorOfBiffByte(cached[2]))
        cell->SetErrorCode(*e);
    }
  } else {
    cell->SetFloat(le::GetDouble(cached.data()));
  }
  // Any other formula clears the waiting cell, so a STRING is taken only by the formula just
  // before it.
  string_cell_ =
      cached[6] == 0xFF && cached[7] == 0xFF && cached[0] == 0 ? cell : nullptr;
  if (IsBiffFormulaReference(expression)) {
    // A reference too short to name a first cell leaves the cached value without a formula.
    if (expression[0] != 0x01 || expression.size() < 5) return;
    std::pair<int32_t, int32_t> key(le::Get16(&expression[1]),
                                    le::Get16(&expression[3]));
    // The array's first cell matches, but the earlier check found this cell outside its area.
    if (arrays_.count(key)) return;  // a cell beyond the array's area
    auto it = shared_.find(key);
    if (it != shared_.end()) {
      SetFormula(cell, it->second.expression, it->second.extra);
    } else {
      // The SHRFMLA comes later. The cell waits under its first cell's key until ReadSharedFormula
      // applies the formula.
      waiting_[key].push_back(cell);
    }
    return;
  }
  SetFormula(cell, expression, extra);
}

// The text a formula computed, after its FORMULA record.
void Reader::ReadString(const Record& r) {
  // A STRING that follows no string-typed formula is ignored.
  if (string_cell_ == nullptr) return;
  BodyReader body(r);
  std::u16string text = body.String(2, code_page_);
  Cell* cell = string_cell_;
  // Cleared first, so a second STRING cannot overwrite the text.
  string_cell_ = nullptr;
  // Only while the formula waits: a computed formula gives its own value.
  if (cell->GetFormula() == nullptr) cell->SetString(text);
}

void Reader::ReadSharedFormula(const Record& r) {
  // Rows are 16-bit and columns 8-bit in SHRFMLA, unlike the cell records.
  BodyReader body(r);
  SharedFormula f;
  f.area.top = body.U16();
  f.area.bottom = body.U16();
  f.area.left = body.U8();
  f.area.right = body.U8();
  body.U16();  // reserved and use count
  size_t size = body.U16();
  std::span<const uint8_t> expression = body.Bytes(size);
  std::span<const uint8_t> extra = body.Bytes(body.remaining());
  // The bytes are copied because the stored formula is used after this record's body is gone.
  f.expression.assign(expression.begin(), expression.end());
  f.extra.assign(extra.begin(), extra.end());
  std::pair<int32_t, int32_t> key(f.area.top, f.area.left);
  auto waiting = waiting_.find(key);
  // Each queued cell counts against max_shared_formula_cells before it gets the formula.
  if (waiting != waiting_.end()) {
    for (Cell* cell : waiting->second) {
      if (++shared_cells_ > limits_.max_shared_formula_cells)
        Error(u"The workbook holds more formulas than can be loaded");
      SetFormula(cell, f.expression, f.extra);
    }
    waiting_.erase(waiting);
  }
  // Stored so that later FORMULA records referring to this first cell get the formula at once. A
  // second SHRFMLA with the same first cell replaces the first one.
  shared_[key] = std::move(f);
}

void Reader::ReadArrayFormula(const Record& r) {
  BodyReader body(r);
  CellArea area;
  area.top = body.U16();
  area.bottom = body.U16();
  area.left = body.U8();
  area.right = body.U8();
  body.U16();  // options
  body.U32();
  size_t size = body.U16();
  std::span<const uint8_t> expression = body.Bytes(size);
  std::span<const uint8_t> extra = body.Bytes(body.remaining());
  // An area with reversed bounds is skipped whole.
  if (area.bottom < area.top || area.right < area.left) return;
  std::pair<int32_t, int32_t> key(area.top, area.left);
  // Cells queued under this first cell are dropped from the queue, because the key belongs to the
  // array now.
  waiting_.erase(key);
  // Registered so that later FORMULA records in the area are recognised as members of the array.
  arrays_[key] = area;
  Cell* cell = sheet_->cell(area.top, area.left);
  // The first cell is made with the default format if no FORMULA record made it.
  if (cell == nullptr) cell = CellAt(area.top, area.left, kDefaultCellXf);
  SetFormulaText(cell, DecodeBiffFormula(expression, extra,
                                         DecodeContext(area.top, area.left)));
  Formula* formula = cell->GetFormula();
  // Width and height are passed in that order, e.g. rows 2..4 by columns 1..2 gives 2 and 3.
  formula->SetArrayArea(area.Width(), area.Height());
  // The other cells of the area show the array's values.
  sheet_->ForEachCellFast(area, [&](Cell* other) {
    if (other != cell && other->GetFormula() == nullptr) other->ClearValue();
  });
}

void Reader::ReadRow(const Record& r) {
  BodyReader body(r);
  uint16_t row = body.U16();
  body.U16();  // first and last column
  body.U16();
  uint16_t height = body.U16();
  body.U32();
  uint16_t options = body.U16();
  // Only the low 12 bits of the last word are the format index.
  uint16_t xf = body.U16() & 0x0FFF;
  bool hidden = options & 0x20;
  bool custom = options & 0x40;
  bool styled = options & 0x80;
  // A row that is not hidden, sized or styled keeps the defaults, and no row item is made for it.
  if (!hidden && !custom && !styled) return;
  SheetItem* item = sheet_->rows().GetOrCreateItem(row);
  if (custom || hidden) {
    // The low 15 bits are twips, e.g. 300 gives 15 points. A hidden row without a custom height
    // gets 0 pixels, but its file points are still kept.
    double points = (height & 0x7FFF) / 20.0;
    item->Restore(custom ? RowPointsToPixels(points) : 0, !custom, custom,
                  !hidden);
    item->SetFilePoints(static_cast<float>(points));
  }
  if (styled) {
    CellStyleHandle* style = StyleOf(xf);
    if (style != item->StyleHandle()) CellStyle(item).SetHandle(style);
  }
}

void Reader::ReadColInfo(const Record& r) {
  BodyReader body(r);
  uint16_t first = body.U16(), last = body.U16();
  uint16_t width = body.U16(), xf = body.U16(), options = body.U16();
  // A range starting beyond the last column is ignored; one ending beyond it is clamped.
  if (first > kMaxColumn) return;
  last = std::min<uint16_t>(last, kMaxColumn);
  bool hidden = options & 1;
  CellStyleHandle* style = StyleOf(xf);
  // A default style leaves the columns' styles untouched.
  bool plain =
      style == book_.cell_styles().default_handle() || style->is_default();
  // Width in 1/256 characters, converted once for the whole range.
  int32_t pixels = widths_.WidthToPixels(width / 256.0);
  SheetItems& columns = sheet_->columns();
  for (int32_t c = first; c <= last; ++c) {
    SheetItem* item = columns.GetOrCreateItem(c);
    if (!plain && style != item->StyleHandle())
      CellStyle(item).SetHandle(style);
    item->Restore(pixels, false, true, !hidden);
  }
}

void Reader::ReadMergedCells(const Record& r) {
  BodyReader body(r);
  size_t count = body.U16();
  // The loop stops at the stated count or when fewer than 8 bytes remain, whichever comes first.
  for (size_t i = 0; i < count && body.remaining() >= 8; ++i) {
    CellArea area;
    area.top = body.U16();
    area.bottom = body.U16();
    area.left = body.U16();
    area.right = body.U16();
    // Reversed, out-of-range and single-cell areas are skipped. They do not count against
    // max_merged_areas.
    if (area.bottom < area.top || area.right < area.left ||
        area.right > kMaxColumn || area.IsSingleCell()) {
      continue;
    }
    if (++merged_ > limits_.max_merged_areas)
      Error(u"The workbook holds more merged cells than can be loaded");
    sheet_->merged_areas().Add(area);
  }
}

void Reader::ReadWindow2(const Record& r) {
  BodyReader body(r);
  // Only the first flags word is read. Bits 0x01, 0x02, 0x04 and 0x10 set formulas, grid lines,
  // headers and zero values, each explicitly true or false.
  uint16_t flags = body.U16();
  auto tri = [](bool on) { return on ? TriState::kTrue : TriState::kFalse; };
  SheetOptions& options = sheet_->options();
  options.show_formulas = tri(flags & 0x01);
  options.grid_lines = tri(flags & 0x02);
  options.headers = tri(flags & 0x04);
  options.zero_values = tri(flags & 0x10);
}

void Reader::ReadPane(const Record& r) {
  BodyReader body(r);
  uint16_t x = body.U16(), y = body.U16();
  // Only frozen panes: the pane's split is in cells then.
  if (x == 0 && y == 0) return;
  // The split is passed less one. With x = 0 and y = 1, FreezePanes gets row 0 and column -1.
  if (x <= kMaxColumn + 1 && y <= kMaxRow + 1)
    sheet_->FreezePanes(static_cast<int32_t>(y) - 1,
                        static_cast<int32_t>(x) - 1);
}

void Reader::ReadSelection(const Record& r) {
  BodyReader body(r);
  // After the pane byte come the active cell's row and column. The rest of the record is not read,
  // so the active cell becomes the whole selection.
  body.U8();  // pane
  uint16_t row = body.U16(), column = body.U16();
  if (column <= kMaxColumn) {
    sheet_->selection().focused_row = row;
    sheet_->selection().focused_column = column;
    sheet_->selection().areas = {CellArea::Cell(row, column)};
  }
}

// The hyperlink object: the web address of a URL moniker and the place
// inside the document.
void Reader::ReadHLink(const Record& r) {
  BodyReader body(r);
  CellArea area;
  area.top = body.U16();
  area.bottom = body.U16();
  area.left = body.U16();
  area.right = body.U16();
  // An area that is reversed or beyond the last column drops the link.
  if (area.bottom < area.top || area.right < area.left ||
      area.right > kMaxColumn) {
    return;
  }
  body.Skip(16 + 4);  // class id, version
  uint32_t flags = body.U32();
  // A 4-byte character count followed by UTF-16 characters; a trailing NUL is dropped.
  auto counted = [&] {
    size_t count = body.U32();
    std::u16string text = body.Characters(count, true, code_page_);
    if (!text.empty() && text.back() == 0) text.pop_back();
    return text;
  };
  std::u16string display, address, location;
  if (flags & 0x10) display = counted();
  if (flags & 0x80) counted();  // target frame
  // Flag 0x01 without 0x100 means a moniker follows. Only a URL moniker is read, and any other
  // drops the whole link, location included.
  if ((flags & 0x01) && !(flags & 0x100)) {
    std::span<const uint8_t> id = body.Bytes(16);
    if (!std::equal(id.begin(), id.end(), kUrlMoniker)) return;
    size_t bytes = body.U32();
    // The moniker's length is in bytes, halved to characters; all trailing NULs are trimmed.
    address = body.Characters(bytes / 2, true, code_page_);
    while (!address.empty() && address.back() == 0) address.pop_back();
  }
  if (flags & 0x08) location = counted();
  // A link needs an address or a location; the display text alone is not enough.
  if (address.empty() && location.empty()) return;
  Hyperlink* link = sheet_->hyperlinks().Add(area);
  link->SetAddress(address, location);
  if (!display.empty()) link->SetDisplayText(display);
}

// OBJ: the common object data comes first (sub-record 0x15): the object's
// type and id.
void Reader::ReadObject(const Record& r) {
  BodyReader body(r);
  object_id_ = -1;
  // Fewer than 8 bytes, or a first sub-record other than 0x15, leaves no open object, so a
  // following TXO is ignored.
  if (body.remaining() < 8 || body.U16() != 0x15) return;
  body.U16();  // size
  body.U16();  // type
  object_id_ = body.U16();
}

// TXO: the text of the object just opened, in the CONTINUE part after the
// record's own 18 bytes (formatting runs follow and are not read).
void Reader::ReadTextObject(const Record& r) {
  // The text is in the CONTINUE part after the record's own, so at least two parts are needed.
  if (object_id_ < 0 || r.part_ends.size() < 2) return;
  BodyReader body(r);
  // The text length is the word at byte 10.
  body.Skip(10);
  size_t length = body.U16();
  body.Seek(r.part_ends[0]);
  // The text part starts with a flag byte whose low bit means 16-bit characters.
  bool wide = body.U8() & 1;
  object_texts_[object_id_] = body.Characters(length, wide, code_page_);
}

// NOTE: a comment on a cell, with the text its object holds.
void Reader::ReadNote(const Record& r) {
  BodyReader body(r);
  uint16_t row = body.U16(), column = body.U16(), flags = body.U16();
  int32_t id = body.U16();
  // At least 3 bytes (2-byte count plus flag) are needed for an author string.
  std::u16string author =
      body.remaining() >= 3 ? body.String(2, code_page_) : std::u16string();
  auto text = object_texts_.find(id);
  // A NOTE whose object had no text, or whose column is out of range, is skipped.
  if (text == object_texts_.end() || column > kMaxColumn) return;
  // A cell has one comment: a second NOTE for it is left out.
  if (sheet_->drawing_objects().CommentOf(row, column)) return;
  // Counted like any cell, since the comment creates its cell.
  if (++cells_ > limits_.max_cells)
    Error(u"The workbook holds more cells than can be loaded");
  Cell* cell = sheet_->CreateCell(row, column);
  DrawingObject* box = sheet_->drawing_objects().AddComment(cell);
  box->SetText(text->second);
  box->author = author;
  // Bit 0x02 shows the comment at all times.
  box->visible = flags & 0x02;
}

// The page set-up's single records: header and footer texts, margins,
// printing flags.
void Reader::ReadPageSetup(const Record& r) {
  BodyReader body(r);
  PrintOptions& print = sheet_->print_options();
  // Any nonzero word turns a printing flag on.
  auto flag = [&] { return body.U16() ? TriState::kTrue : TriState::kFalse; };
  switch (r.id) {
    case kHeader:
    case kFooter: {
      // A header or footer record too short for a string means none.
      if (body.remaining() < 3) return;  // none
      PrintHeaderFooterText text =
          xlsx::SplitHeaderFooter(body.String(2, code_page_));
      (r.id == kHeader ? print.header_footer.common_header
                       : print.header_footer.common_footer) = text;
      return;
    }
    case kLeftMargin:
    case kRightMargin:
    case kTopMargin:
    case kBottomMargin: {
      double inches = body.Double();
      // Margins are inches. Non-finite, negative or over-100 values are ignored.
      if (!std::isfinite(inches) || inches < 0 || inches > 100) return;
      PrintMargins::Index index = r.id == kLeftMargin    ? PrintMargins::kLeft
                                  : r.id == kRightMargin ? PrintMargins::kRight
                                  : r.id == kTopMargin   ? PrintMargins::kTop
                                                       : PrintMargins::kBottom;
      print.page.margins.Set(index, inches);
      return;
    }
    case kPrintHeaders:
      print.source.headers = flag();
      return;
    case kPrintGridLines:
      print.source.grid_lines = flag();
      return;
    case kHCenter:
      print.printing.horizontal_centered = flag();
      return;
    default:
      // Only VCENTER reaches here from DispatchSheet.
      print.printing.vertical_centered = flag();
      return;
  }
}

void Reader::ReadSetup(const Record& r) {
  BodyReader body(r);
  uint16_t paper = body.U16(), scale = body.U16(), first = body.U16();
  uint16_t fit_width = body.U16(), fit_height = body.U16();
  uint16_t options = body.U16();
  body.U32();  // resolutions
  double header = body.Double(), footer = body.Double();
  uint16_t copies = body.U16();
  PrintOptions& print = sheet_->print_options();
  PrintPage& page = print.page;
  // Bit 0x04 marks the paper, scale, orientation, fit counts and copies as not set, so all of them
  // are skipped.
  if (!(options & 0x04)) {  // paper, scale and orientation are given
    if (paper > 0) page.paper.SetSizeId(paper);
    // Bit 0x40 leaves the orientation unset; otherwise bit 0x02 picks portrait.
    if (!(options & 0x40)) {
      page.orientation = (options & 0x02) ? PageOrientation::kPortrait
                                          : PageOrientation::kLandscape;
    }
    // The WSBOOL flag read earlier chooses the fit counts; otherwise a scale other than 100 or 0
    // is applied.
    if (fit_to_page_) {
      page.SetFitToWidth(fit_width);
      page.SetFitToHeight(fit_height);
    } else if (scale != 100 && scale > 0) {
      page.SetScale(scale);
    }
    if (copies > 1) print.printing.copies = copies;
  }
  // The first page number applies only with bit 0x80.
  if (options & 0x80) page.first_page_number = first;
  if (options & 0x01) print.printing.page_order = PageOrder::kOverThenDown;
  if (options & 0x08) print.printing.black_and_white = TriState::kTrue;
  if (options & 0x10) print.printing.draft = TriState::kTrue;
  // Header and footer margins must lie strictly between 0 and 100 inches.
  if (std::isfinite(header) && header > 0 && header < 100)
    page.margins.Set(PrintMargins::kHeader, header);
  if (std::isfinite(footer) && footer > 0 && footer < 100)
    page.margins.Set(PrintMargins::kFooter, footer);
}

void Reader::ReadPageBreaks(const Record& r) {
  BodyReader body(r);
  size_t count = body.U16();
  PrintPagination& breaks = sheet_->print_options().pagination;
  std::vector<uint32_t>& list =
      r.id == kHorizontalPageBreaks ? breaks.row_breaks : breaks.column_breaks;
  // Each break is 6 bytes: the row or column index, then a 4-byte range that is skipped. The count
  // is cut short when the body runs out.
  for (size_t i = 0; i < count && body.remaining() >= 6; ++i) {
    list.push_back(body.U16());
    body.Skip(4);
  }
}

}  // namespace numira::xls
