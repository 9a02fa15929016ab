// One sheet's substream: dimensions, columns, rows, cells with formulas and
// their computed values, the window, merged cells.
#include <algorithm>
#include <cmath>

#include "formats/ole/le_bytes.h"
#include "formats/xls/xls_records.h"
#include "formats/xls/xls_writer_internal.h"
#include "formula/controller.h"
#include "formula/formula.h"
#include "model/cell.h"
#include "model/formula_link.h"
#include "model/handles.h"
#include "model/hyperlinks.h"
#include "model/merged_cells.h"
#include "model/print_options.h"
#include "model/shared_strings.h"
#include "model/sheet.h"
#include "model/table_items.h"
#include "model/workbook.h"

namespace numira::xls {
namespace {

// The last zero-based row and column the grid holds; rows, columns, areas and breaks past them are
// dropped or clamped to them throughout the file.
constexpr int32_t kLastRow = 65535;
constexpr int32_t kLastColumn = 255;

// Builds the six bytes every cell record starts with: row, column and XF index, each as 16 bits.
// The rows and columns that reach it through WriteCells are already within kLastRow and
// kLastColumn, so the casts keep their values.
std::vector<uint8_t> CellHeader(int32_t row, int32_t column, uint16_t xf) {
  std::vector<uint8_t> b;
  le::Append16(b, static_cast<uint16_t>(row));
  le::Append16(b, static_cast<uint16_t>(column));
  le::Append16(b, xf);
  return b;
}

}  // namespace

// Builds one sheet's records in a buffer of its own and returns them. Rows, columns, cells and
// comments register fonts, XFs, strings and drawings in the Writer as they are written, so all
// sheets must go through here before the globals are written from that state.
std::vector<uint8_t> Writer::SheetStream(Sheet* sheet, bool active) {
  std::vector<uint8_t> stream;
  RecordSink sink(stream);
  std::vector<uint8_t> b = {0x00, 0x06, 0x10, 0x00, 0x67, 0x32, 0xC9, 0x80,
                            0x01, 0x00, 0x00, 0x00, 0x06, 0x06, 0x00, 0x00};
  sink.Write(kBof, b);
  b.clear();
  le::Append16(b, 0);
  // DEFAULTROWHEIGHT stores twentieths of a point. For example, a default that converts to 15
  // points is written as 300.
  int32_t default_height = sheet->rows().DefaultSize();
  le::Append16(b, static_cast<uint16_t>(
                      std::lround(RowPixelsToPoints(default_height) * 20)));
  sink.Write(kDefaultRowHeight, b);
  WritePageSetup(sink, sheet);
  b.clear();
  // STANDARDWIDTH is in 1/256 of a character width. For example, a width of 8.43 gives
  // lround(2158.08) = 2158. The clamp keeps a huge or negative value from wrapping in 16 bits.
  int32_t default_width = sheet->columns().DefaultSize();
  le::Append16(b, static_cast<uint16_t>(std::clamp<long>(
                      std::lround(widths_.PixelsToWidth(default_width) * 256),
                      0, 0xFFFF)));
  sink.Write(kStandardWidth, b);
  WriteColumns(sink, sheet);
  CellArea used = sheet->UsedArea();
  b.clear();
  // UsedArea reports an empty sheet with an end before its start. All four DIMENSIONS fields are
  // then 0.
  bool empty = used.right < used.left || used.bottom < used.top;
  le::Append32(b,
               empty ? 0 : static_cast<uint32_t>(std::min(used.top, kLastRow)));
  // The end fields are one past the last used row and column, with caps that keep them within
  // their fields. For example, rows 0..9 and columns 0..3 give 0, 10, 0, 4.
  le::Append32(b, empty ? 0
                        : static_cast<uint32_t>(
                              std::min(used.bottom, kLastRow - 1) + 1));
  le::Append16(
      b, empty ? 0 : static_cast<uint16_t>(std::min(used.left, kLastColumn)));
  le::Append16(b, empty ? 0
                        : static_cast<uint16_t>(
                              std::min(used.right, kLastColumn - 1) + 1));
  le::Append16(b, 0);
  sink.Write(kDimensions, b);
  WriteRows(sink, sheet);
  WriteCells(sink, sheet);
  // Also appends this sheet's entry to drawings_, which WriteDrawingGroup reads when the globals
  // are written.
  WriteComments(sink, sheet);
  WriteWindow(sink, sheet, active);
  WriteMergedCells(sink, sheet);
  WriteHyperlinks(sink, sheet);
  sink.Write(kEof, {});
  return stream;
}

// Printing flags, page breaks, header and footer, margins and SETUP; what
// is left at its default is not written.
void Writer::WritePageSetup(RecordSink& sink, Sheet* sheet) {
  const PrintOptions& print = sheet->print_options();
  const PrintPage& page = print.page;
  std::vector<uint8_t> b;
  // Writes a two-byte 1 or 0 only when the option is explicitly true or false. kDefault writes no
  // record at all.
  auto flag = [&](uint16_t id, TriState state) {
    if (state == TriState::kDefault) return;
    b.clear();
    le::Append16(b, state == TriState::kTrue ? 1 : 0);
    sink.Write(id, b);
  };
  flag(kPrintHeaders, print.source.headers);
  flag(kPrintGridLines, print.source.grid_lines);
  bool fit = page.scale_mode() == PrintScaleMode::kFitToPage;
  b.clear();
  // WSBOOL is always written. Its two values differ only in bit 0x0100, which is set when the page
  // is fitted to pages.
  le::Append16(b, fit ? 0x05C1 : 0x04C1);
  sink.Write(kWsBool, b);
  // Keeps the positions within `limit`, in their given order, and caps both the count and the loop
  // at 1026 so the two agree. Each entry is position, 0, `end`. For example, row breaks {10,
  // 70000} become one entry: 10, 0, 255.
  auto breaks = [&](uint16_t id, const std::vector<uint32_t>& list,
                    int32_t limit, uint16_t end) {
    std::vector<uint32_t> kept;
    for (uint32_t at : list) {
      if (at <= static_cast<uint32_t>(limit)) kept.push_back(at);
    }
    if (kept.empty()) return;
    b.clear();
    le::Append16(b, static_cast<uint16_t>(std::min<size_t>(kept.size(), 1026)));
    for (size_t i = 0; i < kept.size() && i < 1026; ++i) {
      le::Append16(b, static_cast<uint16_t>(kept[i]));
      le::Append16(b, 0);
      le::Append16(b, end);
    }
    sink.Write(id, b);
  };
  breaks(kHorizontalPageBreaks, print.pagination.row_breaks, kLastRow, 255);
  breaks(kVerticalPageBreaks, print.pagination.column_breaks, kLastColumn,
         0xFFFF);
  // Joins the non-empty sections behind &L, &C and &R. For example, left "A" and right "B" give
  // "&LA&RB". The cut to 255 units is made after joining, so a long early section can push out
  // later ones. With nothing to join, no record is written.
  auto text = [&](uint16_t id, const PrintHeaderFooterText& t) {
    static const char16_t* const kMarks[] = {u"&L", u"&C", u"&R"};
    std::u16string joined;
    for (int i = 0; i < 3; ++i) {
      if (!t.sections[i].empty()) joined += kMarks[i] + t.sections[i];
    }
    if (joined.empty()) return;
    b.clear();
    AppendString(b, joined.substr(0, 255), 2);
    sink.Write(id, b);
  };
  text(kHeader, print.header_footer.common_header);
  text(kFooter, print.header_footer.common_footer);
  flag(kHCenter, print.printing.horizontal_centered);
  flag(kVCenter, print.printing.vertical_centered);
  const PrintMargins& margins = page.margins;
  const std::pair<uint16_t, PrintMargins::Index> kMargins[] = {
      {kLeftMargin, PrintMargins::kLeft},
      {kRightMargin, PrintMargins::kRight},
      {kTopMargin, PrintMargins::kTop},
      {kBottomMargin, PrintMargins::kBottom}};
  // Only margins the sheet stores get a record; the others are left out.
  for (auto [id, index] : kMargins) {
    if (!margins.IsStored(index)) continue;
    b.clear();
    le::AppendDouble(b, margins.Get(index));
    sink.Write(id, b);
  }
  // SETUP option bits as set here: 0x01 over-then-down, 0x02 portrait, 0x40 orientation not set,
  // 0x08 black and white, 0x10 draft, 0x80 first page number given. Landscape sets neither 0x02
  // nor 0x40.
  uint16_t options = 0;
  if (print.printing.page_order == PageOrder::kOverThenDown) options |= 0x01;
  if (page.orientation == PageOrientation::kPortrait) options |= 0x02;
  if (page.orientation == PageOrientation::kDefault) options |= 0x40;
  if (print.printing.black_and_white == TriState::kTrue) options |= 0x08;
  if (print.printing.draft == TriState::kTrue) options |= 0x10;
  if (page.first_page_number > 0) options |= 0x80;
  b.clear();
  le::Append16(b, static_cast<uint16_t>(page.paper.size_id()));
  // The scale is only meaningful in adjust-to-scale mode; in any other mode 100 is written.
  le::Append16(b, static_cast<uint16_t>(page.scale_mode() ==
                                                PrintScaleMode::kAdjustToScale
                                            ? page.scale()
                                            : 100));
  le::Append16(b, static_cast<uint16_t>(
                      std::min<uint32_t>(page.first_page_number, 0xFFFF)));
  le::Append16(b, static_cast<uint16_t>(
                      std::min<uint32_t>(page.fit_to_width(), 0xFFFF)));
  le::Append16(b, static_cast<uint16_t>(
                      std::min<uint32_t>(page.fit_to_height(), 0xFFFF)));
  le::Append16(b, options);
  le::Append32(b, 0);
  // Header and footer margins that are not stored are written as 0.
  le::AppendDouble(b, margins.IsStored(PrintMargins::kHeader)
                          ? margins.Get(PrintMargins::kHeader)
                          : 0);
  le::AppendDouble(b, margins.IsStored(PrintMargins::kFooter)
                          ? margins.Get(PrintMargins::kFooter)
                          : 0);
  // A copy count of 0 is written as 1, and counts above 0xFFFF are capped.
  le::Append16(b, static_cast<uint16_t>(
                      std::clamp<uint32_t>(print.printing.copies, 1, 0xFFFF)));
  sink.Write(kSetup, b);
}

void Writer::WriteColumns(RecordSink& sink, Sheet* sheet) {
  std::vector<uint8_t> b;
  for (SheetItem* item : sheet->columns().list().items()) {
    int32_t c = item->index();
    // The break, here and in WriteRows, relies on the items coming in ascending index order.
    if (c > kLastColumn) break;
    bool styled = !item->HasDefaultStyle();
    // A column at default width, visible and unstyled has nothing to record and is skipped.
    if (item->UsesDefaultSize() && item->Visible() && !styled) continue;
    // A hidden or styled column that keeps the default size records the sheet's default width.
    int32_t pixels = item->UsesDefaultSize() ? sheet->columns().DefaultSize()
                                             : item->stored_size();
    b.clear();
    // Each COLINFO covers one column, with first and last set to the same index.
    le::Append16(b, static_cast<uint16_t>(c));
    le::Append16(b, static_cast<uint16_t>(c));
    le::Append16(
        b, static_cast<uint16_t>(std::clamp<long>(
               std::lround(widths_.PixelsToWidth(pixels) * 256), 0, 0xFFFF)));
    // Looking up the XF of a styled column registers its style for the globals. Unstyled columns
    // get XF 15.
    le::Append16(b, styled ? XfIndex(item->StyleHandle()) : 15);
    le::Append16(b, item->Visible() ? 0 : 1);
    le::Append16(b, 0);
    sink.Write(kColInfo, b);
  }
}

void Writer::WriteRows(RecordSink& sink, Sheet* sheet) {
  std::vector<uint8_t> b;
  for (SheetItem* item : sheet->rows().list().items()) {
    int32_t r = item->index();
    if (r > kLastRow) break;
    bool styled = !item->HasDefaultStyle();
    bool custom = !item->UsesDefaultSize();
    if (!custom && item->Visible() && !styled) continue;
    float points = item->FilePoints();
    int32_t pixels = custom ? item->stored_size() : sheet->rows().DefaultSize();
    // Uses the height the file gave only when the row has a custom size and that height is
    // positive. Otherwise it converts pixels, for example a custom row of 20 pixels with no file
    // height uses RowPixelsToPoints(20).
    double height = points > 0 && custom ? points : RowPixelsToPoints(pixels);
    Row* row = static_cast<Row*>(item);
    // The first used column and one past the last, taken from the row's first and last cells. A
    // row without cells writes 0 and 0.
    int32_t first = 0, last = 0;
    if (!row->cells().items().empty()) {
      first =
          std::min(row->cells().items().front()->ColumnIndex(), kLastColumn);
      last = std::min(row->cells().items().back()->ColumnIndex(),
                      kLastColumn - 1) +
             1;
    }
    // Bit 0x0100 is always set. Bit 0x40 marks a custom height, 0x20 a hidden row, and 0x80 tells
    // that the XF field at the end applies.
    uint16_t options = 0x0100;
    if (custom) options |= 0x40;
    if (!item->Visible()) options |= 0x20;
    if (styled) options |= 0x80;
    b.clear();
    le::Append16(b, static_cast<uint16_t>(r));
    le::Append16(b, static_cast<uint16_t>(first));
    le::Append16(b, static_cast<uint16_t>(last));
    // Height in twentieths of a point, limited to 0x7FFF. For example, 15 points gives 300.
    le::Append16(b, static_cast<uint16_t>(
                        std::clamp<long>(std::lround(height * 20), 0, 0x7FFF)));
    le::Append32(b, 0);
    le::Append16(b, options);
    le::Append16(b, styled ? XfIndex(item->StyleHandle()) : 15);
    sink.Write(kRow, b);
  }
}

// Cells row by row; every cell of an array formula's area has its record,
// whether the sheet holds a cell there or not.
void Writer::WriteCells(RecordSink& sink, Sheet* sheet) {
  struct Area {
    Formula* formula;
    CellArea area;
  };
  std::vector<Area> areas;
  for (Formula* f : sheet->array_formulas()) {
    CellArea a;
    // Only formulas whose array area can be found take part, each with its area clamped.
    if (FormulaArrayArea(f, &a)) areas.push_back({f, a.Clamped()});
  }
  // The cells of areas in row r other than their first, by column.
  std::vector<std::pair<int32_t, Formula*>> elements;
  // For each area covering row r, lists every column up to 255 except the area's top-left cell,
  // whose own formula writes the ARRAY. For example, an area over rows 1–2 and columns 1–2 gives
  // column 2 in row 1 and columns 1, 2 in row 2.
  auto elements_of = [&](int32_t r) {
    elements.clear();
    for (const Area& a : areas) {
      if (r < a.area.top || r > a.area.bottom) continue;
      for (int32_t c = a.area.left; c <= std::min(a.area.right, kLastColumn);
           ++c) {
        if (r != a.area.top || c != a.area.left)
          elements.push_back({c, a.formula});
      }
    }
    std::sort(elements.begin(), elements.end(),
              [](const auto& x, const auto& y) { return x.first < y.first; });
  };
  // Takes the rows that exist, plus every row any area spans, sorted and without duplicates. This
  // way area rows with no Row object still get their element records.
  std::vector<int32_t> rows;
  for (SheetItem* item : sheet->rows().list().items()) {
    if (item->index() <= kLastRow) rows.push_back(item->index());
  }
  for (const Area& a : areas) {
    for (int32_t r = a.area.top; r <= std::min(a.area.bottom, kLastRow); ++r)
      rows.push_back(r);
  }
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  for (int32_t r : rows) {
    elements_of(r);
    size_t next = 0;  // the first element not written yet
    // Writes the pending elements left of `column` with the default XF. This keeps each row's
    // records in ascending column order.
    auto write_elements_before = [&](int32_t column) {
      for (; next < elements.size() && elements[next].first < column; ++next) {
        WriteArrayElement(sink, elements[next].second, r, elements[next].first,
                          kDefaultCellXf);
      }
    };
    // item(r) is null for rows that exist only inside an array area. Such rows get only the final
    // flush below.
    if (Row* row = static_cast<Row*>(sheet->rows().item(r))) {
      for (Cell* cell : row->cells().items()) {
        int32_t c = cell->ColumnIndex();
        if (c > kLastColumn) break;
        write_elements_before(c);
        bool element = next < elements.size() && elements[next].first == c;
        // A blank cell at an element's position becomes that element, keeping the cell's XF. A
        // non-blank cell is written as itself, and the element is still consumed, so no column
        // gets two records.
        if (element && cell->ValueKind() == CellValueKind::kBlank) {
          WriteArrayElement(sink, elements[next].second, r, c,
                            XfIndex(cell->StyleHandle()));
        } else {
          WriteCell(sink, cell, r, c);
        }
        if (element) ++next;
      }
    }
    // kLastColumn + 1 lets every remaining element in the grid through.
    write_elements_before(kLastColumn + 1);
  }
}

void Writer::WriteCell(RecordSink& sink, Cell* cell, int32_t row,
                       int32_t column) {
  uint16_t xf = XfIndex(cell->StyleHandle());
  std::vector<uint8_t> b = CellHeader(row, column, xf);
  switch (cell->ValueKind()) {
    case CellValueKind::kBlank:
      sink.Write(kBlank, b);
      return;
    case CellValueKind::kBoolean:
      le::Append8(b, cell->GetBoolean() ? 1 : 0);
      le::Append8(b, 0);
      sink.Write(kBoolErr, b);
      return;
    case CellValueKind::kError:
      le::Append8(b, BiffErrorByte(cell->GetErrorCode()));
      // The second byte tells an error code (1) from a boolean (0) in BOOLERR.
      le::Append8(b, 1);
      sink.Write(kBoolErr, b);
      return;
    case CellValueKind::kString:
      le::Append32(b, StringIndex(cell->GetSharedString()->text()));
      sink.Write(kLabelSst, b);
      return;
    case CellValueKind::kFormula:
      WriteFormula(sink, cell->GetFormula(), row, column, xf);
      return;
    default:
      le::AppendDouble(b, cell->GetVariant().ToDouble());
      sink.Write(kNumber, b);
      return;
  }
}

namespace {

// The eight bytes of a FORMULA record's cached result; true when the value
// is a text, which a STRING record after the formula carries.
bool AppendCachedResult(std::vector<uint8_t>& b, const Variant& value) {
  // Non-numeric results end in 0xFF 0xFF, and their first byte gives the kind: 2 error, 0 text, 1
  // boolean. Any value that is neither these nor a number is cached as 0.0.
  if (value.IsError()) {
    b.insert(b.end(),
             {2, 0, BiffErrorByte(value.AsError()), 0, 0, 0, 0xFF, 0xFF});
  } else if (value.IsString()) {
    b.insert(b.end(), {0, 0, 0, 0, 0, 0, 0xFF, 0xFF});
    return true;
  } else if (value.IsBoolean()) {
    b.insert(b.end(), {1, 0, static_cast<uint8_t>(value.AsBoolean()), 0, 0, 0,
                       0xFF, 0xFF});
  } else {
    le::AppendDouble(b, value.IsNumber() ? value.ToDouble() : 0);
  }
  return false;
}

// ptgExp: the formula is the array's or the shared one at (row, column).
void AppendExpReference(std::vector<uint8_t>& b, int32_t row, int32_t column) {
  // A five-byte token body: token 0x01, then row and column as 16 bits each.
  le::Append16(b, 5);
  b.insert(b.end(),
           {0x01, static_cast<uint8_t>(row), static_cast<uint8_t>(row >> 8),
            static_cast<uint8_t>(column), static_cast<uint8_t>(column >> 8)});
}

}  // namespace

void Writer::WriteArrayElement(RecordSink& sink, Formula* formula, int32_t row,
                               int32_t column, uint16_t xf) {
  std::vector<uint8_t> b = CellHeader(row, column, xf);
  // The element's own value is cached, while its formula is only a reference to the anchor cell,
  // whose ARRAY holds the shared tokens.
  Variant value = book_.recalculator()->ReadArrayElement(formula, row, column);
  bool text = AppendCachedResult(b, value);
  // Options 0x0002, followed by four zero bytes before the token data.
  le::Append16(b, 0x0002);  // calculate on load
  le::Append32(b, 0);
  AppendExpReference(b, formula->AnchorRow(), formula->AnchorColumn());
  sink.Write(kFormula, b);
  if (text) {
    b.clear();
    AppendString(b, value.AsString(), 2);
    sink.Write(kString, b);
  }
}

// FORMULA with the computed value; a text result adds STRING, an array
// formula ARRAY. A formula kept as a file wrote it, or one with a syntax
// error, is written as the value it shows.
void Writer::WriteFormula(RecordSink& sink, Formula* f, int32_t row,
                          int32_t column, uint16_t xf) {
  std::vector<uint8_t> b = CellHeader(row, column, xf);
  Variant value = FormulaResultValue(f);
  ErrorCode error = value.IsError() ? value.AsError() : ErrorCode::kNone;
  // These formulas are written as plain value records, in the same forms WriteCell uses. An error
  // takes precedence over the other kinds of value.
  if (f->as_written() || f->HasSyntaxError()) {
    if (error != ErrorCode::kNone) {
      le::Append8(b, BiffErrorByte(error));
      le::Append8(b, 1);
      sink.Write(kBoolErr, b);
    } else if (value.IsString()) {
      le::Append32(b, StringIndex(value.AsString()));
      sink.Write(kLabelSst, b);
    } else if (value.IsBoolean()) {
      le::Append8(b, value.AsBoolean() ? 1 : 0);
      le::Append8(b, 0);
      sink.Write(kBoolErr, b);
    } else {
      le::AppendDouble(b, value.IsNumber() ? value.ToDouble() : 0);
      sink.Write(kNumber, b);
    }
    return;
  }
  CellArea area;
  bool array = FormulaArrayArea(f, &area);
  // An array formula's first cell caches the array's first element.
  bool text = AppendCachedResult(b, value);
  le::Append16(b, 0x0002);  // calculate on load
  le::Append32(b, 0);
  // Encoded before branching, so the tokens go either into ARRAY or straight into FORMULA.
  BiffExpression e = EncodeBiffFormula(*f, EncodeContext(true));
  if (array) {
    // The array's FORMULA points at its own cell. The same buffer is then reused for ARRAY: 16-bit
    // rows and 8-bit columns, clamped, then options 0x0002 and four zero bytes.
    AppendExpReference(b, row, column);
    sink.Write(kFormula, b);
    area = area.Clamped();
    b.clear();
    le::Append16(b, static_cast<uint16_t>(area.top));
    le::Append16(b, static_cast<uint16_t>(std::min(area.bottom, kLastRow)));
    le::Append8(b, static_cast<uint8_t>(area.left));
    le::Append8(b, static_cast<uint8_t>(std::min(area.right, kLastColumn)));
    le::Append16(b, 0x0002);
    le::Append32(b, 0);
  }
  // The count covers the token bytes only; the extra data follows uncounted.
  le::Append16(b, static_cast<uint16_t>(e.tokens.size()));
  b.insert(b.end(), e.tokens.begin(), e.tokens.end());
  b.insert(b.end(), e.extra.begin(), e.extra.end());
  sink.Write(array ? kArray : kFormula, b);
  // For an array, STRING comes after ARRAY, the last record written for the cell.
  if (text) {
    b.clear();
    AppendString(b, value.AsString(), 2);
    sink.Write(kString, b);
  }
}

void Writer::WriteWindow(RecordSink& sink, Sheet* sheet, bool active) {
  std::vector<uint8_t> b;
  int32_t frozen_row = sheet->FrozenRow(),
          frozen_column = sheet->FrozenColumn();
  // A negative index means nothing is frozen on that axis, so -1 for both leaves the window
  // unfrozen.
  bool frozen = frozen_row >= 0 || frozen_column >= 0;
  uint16_t flags = 0x20;  // the default grid colour
  if (sheet->EffectiveShowFormulas()) flags |= 0x01;
  if (sheet->EffectiveGridLines()) flags |= 0x02;
  if (sheet->EffectiveHeaders()) flags |= 0x04;
  if (frozen) flags |= 0x08 | 0x100;
  if (sheet->EffectiveZeroValues()) flags |= 0x10;
  // The active sheet gets both 0x0200 and 0x0400.
  if (active) flags |= 0x0200 | 0x0400;
  le::Append16(b, flags);
  le::Append16(b, 0);
  le::Append16(b, 0);
  le::Append32(b, 64);
  le::Append16(b, 0);
  le::Append16(b, 0);
  le::Append32(b, 0);
  sink.Write(kWindow2, b);
  // SCL stores the zoom as a fraction and is only written when the zoom differs from 100. For
  // example, 150 is written as 150/100.
  uint16_t zoom = static_cast<uint16_t>(sheet->options().zoom_factor);
  if (zoom != 100) {
    b.clear();
    le::Append16(b, zoom);
    le::Append16(b, 100);
    sink.Write(kScl, b);
  }
  if (frozen) {
    // Splits after the frozen row and column, so -1 gives 0. The last byte picks the active pane:
    // 0 when both are split, 1 for columns only, 2 for rows only. For example, frozen row 0 with
    // no frozen column gives x 0, y 1 and byte 2.
    uint16_t x = static_cast<uint16_t>(std::max(frozen_column + 1, 0));
    uint16_t y = static_cast<uint16_t>(std::max(frozen_row + 1, 0));
    b.clear();
    le::Append16(b, x);
    le::Append16(b, y);
    le::Append16(b, y);
    le::Append16(b, x);
    le::Append8(b, x && y ? 0 : x ? 1 : 2);
    le::Append8(b, 0);
    sink.Write(kPane, b);
  }
}

void Writer::WriteMergedCells(RecordSink& sink, Sheet* sheet) {
  std::vector<CellArea> areas;
  MergedAreas& merged = sheet->merged_areas();
  for (int i = 0; i < merged.Count(); ++i) {
    CellArea a = merged.item(i)->area();
    // Drops single cells and areas that start outside the grid, and clamps the ends of the others.
    if (a.IsSingleCell() || a.left > kLastColumn || a.top > kLastRow) continue;
    a.right = std::min(a.right, kLastColumn);
    a.bottom = std::min(a.bottom, kLastRow);
    areas.push_back(a);
  }
  // At most 1020 areas per record; for example, 2500 areas give records of 1020, 1020 and 460.
  for (size_t start = 0; start < areas.size(); start += 1020) {
    size_t count = std::min<size_t>(1020, areas.size() - start);
    std::vector<uint8_t> b;
    le::Append16(b, static_cast<uint16_t>(count));
    for (size_t i = start; i < start + count; ++i) {
      le::Append16(b, static_cast<uint16_t>(areas[i].top));
      le::Append16(b, static_cast<uint16_t>(areas[i].bottom));
      le::Append16(b, static_cast<uint16_t>(areas[i].left));
      le::Append16(b, static_cast<uint16_t>(areas[i].right));
    }
    sink.Write(kMergedCells, b);
  }
}

// HLINK: the area and the hyperlink object: a URL moniker for addresses
// (web pages, files, e-mail), the location for places in the workbook.
void Writer::WriteHyperlinks(RecordSink& sink, Sheet* sheet) {
  static constexpr uint8_t kHyperlinkClass[16] = {
      0xD0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11,
      0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
  static constexpr uint8_t kUrlMonikerClass[16] = {
      0xE0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11,
      0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
  Hyperlinks& links = sheet->hyperlinks();
  for (int i = 0; i < links.Count(); ++i) {
    Hyperlink* link = links.item(i);
    if (!link->IsAreaValid()) continue;
    CellArea area = link->Area();
    if (area.top > kLastRow || area.left > kLastColumn) continue;
    const HyperlinkData& data = link->data();
    std::u16string address, location;
    // A place in the workbook loses a leading '=', so "=Sheet2!A1" becomes "Sheet2!A1". Other
    // links take an address and may add a location.
    if (link->Kind() == HyperlinkKind::kDocument) {
      location = data.value;
      if (!location.empty() && location.front() == u'=') location.erase(0, 1);
    } else {
      address =
          link->Kind() == HyperlinkKind::kAddress ? data.value : link->Value();
      location = data.location;
    }
    if (address.empty() && location.empty()) continue;
    bool display = data.flags & HyperlinkData::kDisplayTextSet;
    // 0x03 is set for an address, 0x08 for a location and 0x14 for display text. A link with
    // neither an address nor a location was skipped above.
    uint32_t flags = (address.empty() ? 0 : 0x03) |
                     (location.empty() ? 0 : 0x08) | (display ? 0x14 : 0);
    std::vector<uint8_t> b;
    le::Append16(b, static_cast<uint16_t>(area.top));
    le::Append16(b, static_cast<uint16_t>(std::min(area.bottom, kLastRow)));
    le::Append16(b, static_cast<uint16_t>(area.left));
    le::Append16(b, static_cast<uint16_t>(std::min(area.right, kLastColumn)));
    b.insert(b.end(), std::begin(kHyperlinkClass), std::end(kHyperlinkClass));
    le::Append32(b, 2);
    le::Append32(b, flags);
    // A 32-bit count that includes the terminator, then UTF-16 units and a zero. For example, "A1"
    // is written as 3, 'A', '1', 0.
    auto counted = [&](const std::u16string& text) {
      le::Append32(b, static_cast<uint32_t>(text.size() + 1));
      for (char16_t c : text) le::Append16(b, c);
      le::Append16(b, 0);
    };
    // The order is fixed: display text, then the URL moniker, then the location.
    if (display) counted(data.display_text);
    if (!address.empty()) {
      b.insert(b.end(), std::begin(kUrlMonikerClass),
               std::end(kUrlMonikerClass));
      // Unlike `counted`, the moniker gives its length in bytes, terminator included. For example,
      // a 10-character address gives 22.
      le::Append32(b, static_cast<uint32_t>(2 * (address.size() + 1)));
      for (char16_t c : address) le::Append16(b, c);
      le::Append16(b, 0);
    }
    if (!location.empty()) counted(location);
    sink.Write(kHLink, b);
  }
}

}  // namespace numira::xls
