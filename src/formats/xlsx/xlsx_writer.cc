// The package and its main parts: worksheets streamed row by row into
// deflate, shared strings, the workbook part, relationships and content
// types, in the order they enter the archive.
#include "formats/xlsx/xlsx_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>

#include "formats/crypto/encrypted_package.h"
#include "formats/xlsx/xlsx_common.h"
#include "formats/xlsx/xlsx_writer_internal.h"
#include "formats/zip/zip_path.h"
#include "formula/controller.h"
#include "formula/formula.h"
#include "model/cell.h"
#include "model/containers.h"
#include "model/defined_names.h"
#include "model/formula_link.h"
#include "model/handles.h"
#include "model/hyperlinks.h"
#include "model/merged_cells.h"
#include "model/print_options.h"
#include "model/shared_strings.h"
#include "model/sheet.h"
#include "model/table_items.h"
#include "model/workbook.h"
#include "platform/resources.h"
#include "platform/text.h"

namespace numira {
namespace xlsx {
namespace {

// Once a worksheet's buffer reaches this size (128 KiB) in WriteSheetData, it goes to the archive
// entry and is cleared. The constructor reserves this much plus 4096 bytes, leaving room for the
// row that crosses the threshold.
constexpr size_t kFlushSize = 128 << 10;

// Cached results and error cells both write their error values through EnglishErrorText.
std::u16string_view ErrorName(ErrorCode code) { return EnglishErrorText(code); }

// A height in points as the file gave it: the shortest text that reads
// back as the same float.
std::string PointsText(float points) {
  char text[32];
  // std::to_chars on a float with no precision gives the shortest text that parses back to the
  // same float, so 15.75f becomes "15.75". NumberText is used only if the conversion reports an
  // error.
  auto [end, error] = std::to_chars(text, text + sizeof text, points);
  return error == std::errc() ? std::string(text, end) : NumberText(points);
}

// A sheet name as formulas and defined names write it: quoted unless it is
// a plain word, with quotes doubled.
std::u16string QuotedSheetName(std::u16string_view name) {
  // Empty names and names that begin with a digit are never plain, so "1Q" is written as '1Q'.
  bool plain = !name.empty() && !(name[0] >= u'0' && name[0] <= u'9');
  for (char16_t c : name) {
    // Word characters are ASCII letters, digits, '_', '.', and any UTF-16 unit above 0x7F. A
    // single space or apostrophe forces quoting, so "Sales Q1" becomes 'Sales Q1'.
    bool word = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
                (c >= u'0' && c <= u'9') || c == u'_' || c == u'.' || c > 0x7F;
    if (!word) plain = false;
  }
  if (plain) {
    // A name that reads as a cell reference (A1, XFD99) needs quotes too.
    int32_t row, column;
    // Only a name that passes the character test is parsed here. "A1" or "XFD99" would be taken
    // for a cell, so it gets quotes.
    if (ParseCellReference(ToUtf8(name), &row, &column)) plain = false;
  }
  if (plain) return std::u16string(name);
  // Each apostrophe is doubled inside the quotes, so "Bob's" becomes 'Bob''s'.
  std::u16string out = u"'";
  for (char16_t c : name) {
    out += c;
    if (c == u'\'') out += c;
  }
  return out + u"'";
}

// ResultValue fills this and AppendValue reads it. is_number is checked first, then is_boolean,
// and otherwise text is written. A null type means the c element gets no t attribute, which is how
// numbers are written.
struct CellValueText {
  const char* type = nullptr;  // t attribute, or none
  std::u16string text;         // for strings and errors
  double number = 0;
  bool is_number = false;
  bool boolean = false;
  bool is_boolean = false;
};

// The value a formula computed, as a cell's v writes it.
CellValueText ResultValue(const Variant& value) {
  CellValueText v;
  switch (value.type()) {
    case Variant::Type::kString:
      v.type = "str";
      v.text = value.AsString();
      break;
    case Variant::Type::kBoolean:
      v.type = "b";
      v.is_boolean = true;
      v.boolean = value.AsBoolean();
      break;
    case Variant::Type::kError:
      v.type = "e";
      v.text = ErrorName(value.AsError());
      break;
    default:
      // Numbers, and a blank result, which reads as 0.
      v.is_number = true;
      v.number = value.ToDouble();
      // NaN and infinity have no text in the number grammar, so they turn into the kNum error with
      // type "e".
      if (!std::isfinite(v.number)) {
        v.type = "e";
        v.is_number = false;
        v.text = ErrorName(ErrorCode::kNum);
      }
  }
  return v;
}

// Writes only the v element. The caller must already have written any matching t attribute and the
// '>' that ends the c start tag.
void AppendValue(std::string& out, const CellValueText& v) {
  out += "<v>";
  if (v.is_number) {
    AppendNumber(out, v.number);
  } else if (v.is_boolean) {
    out += v.boolean ? '1' : '0';
  } else {
    AppendXmlText(out, v.text, true);
  }
  out += "</v>";
}

// A formula kept as written, back as the file had it: its text, its cached
// value and its group. A shared formula's follower stays one only while
// its master came first (in row order) and its area still holds the
// follower; otherwise it keeps its value alone. Areas pushed off the grid
// by structural edits lose their group.
void WriteKeptFormula(std::string& buf, XMLBuilder& x,
                      const FormulaAsWritten& kept, const std::u16string& text,
                      int32_t row, int32_t column,
                      std::unordered_map<int64_t, CellArea>& groups) {
  using Group = FormulaAsWritten::Group;
  // kept.area holds offsets from the formula's own cell. A cell at row 4, column 2 with offsets
  // left 0, top 0, right 2, bottom 3 gives columns 2..4 and rows 4..7.
  CellArea area =
      CellArea::Of(column + kept.area.left, row + kept.area.top,
                   column + kept.area.right, row + kept.area.bottom);
  // The area must stay valid, stay on the grid and still contain the cell itself. Otherwise the
  // formula loses its group.
  bool fits = area.IsValid() && area.right <= kMaxColumn &&
              area.bottom <= kMaxRow && area.Contains(row, column);
  Group group = fits ? kept.group : Group::kNone;
  // A follower's own area is not consulted. It stays a follower only if an earlier master recorded
  // its shared_index in groups and that master's area still contains this cell.
  if (kept.group == Group::kSharedFollower) {
    auto it = groups.find(kept.shared_index);
    group = it != groups.end() && it->second.Contains(row, column)
                ? Group::kSharedFollower
                : Group::kNone;
  } else if (group == Group::kSharedMaster &&
             !groups.emplace(kept.shared_index, area).second) {
    group = Group::kNone;  // its index is another master's
  }
  // Without a cached value, neither a t attribute nor a v element is written.
  bool has_value = !kept.value.IsEmpty();
  CellValueText v = ResultValue(kept.value);
  // The c start tag is still open here: the caller wrote r and s, and t must come before the '>'
  // on the next line.
  if (has_value && v.type) x.Attr("t", v.type);
  buf += '>';
  // A follower that lost its group writes no f element at all and keeps only its cached value.
  // Every other case writes an f element, possibly with no group attributes.
  if (kept.group != Group::kSharedFollower || group != Group::kNone) {
    buf += "<f";
    if (group == Group::kSharedMaster || group == Group::kSharedFollower)
      x.Attr("t", "shared");
    if (group == Group::kArray) x.Attr("t", "array");
    if (group == Group::kSharedMaster || group == Group::kArray)
      x.Attr("ref", AreaReferenceText(area));
    if (group == Group::kSharedMaster || group == Group::kSharedFollower)
      x.Attr("si", kept.shared_index);
    // A follower's f element is empty and carries only t and si; readers take the text from the
    // master with the same si.
    if (group == Group::kSharedFollower) {
      buf += "/>";
    } else {
      buf += '>';
      AppendXmlText(buf, text);
      buf += "</f>";
    }
  }
  if (has_value) AppendValue(buf, v);
  buf += "</c>";
}

// Positions of the cells an array formula fills besides its own.
struct ArrayArea {
  CellArea area;
  // The formula whose computed array ReadArrayElement reads from in WriteArrayElement.
  Formula* formula;
};

// The array formulas of a sheet, and by row the columns of the cells they
// fill besides their own, which may not exist.
struct ArrayCells {
  // Every array formula with an area and a cell, huge ones included. WriteDimension unites these
  // areas, and WriteArrayElement searches them in this order.
  std::vector<ArrayArea> areas;
  // The map is ordered by row so WriteSheetData can merge it with the sheet's rows. For one
  // formula, columns are pushed in increasing order.
  std::map<int32_t, std::vector<int32_t>> columns_by_row;
};

ArrayCells CollectArrayCells(Sheet* sheet) {
  ArrayCells arrays;
  for (Formula* f : sheet->array_formulas()) {
    CellArea area;
    // Formulas without an array area or without a cell are skipped entirely, so they add nothing
    // to the dimension.
    if (!FormulaArrayArea(f, &area) || !f->cell()) continue;
    area = area.Clamped();
    arrays.areas.push_back({area, f});
    uint64_t size = static_cast<uint64_t>(area.Width()) * area.Height();
    // Above 1 << 22 = 4,194,304 cells, no positions are listed. A 2048 x 2048 area is still
    // listed, while 2049 x 2048 is not, though its area stays in areas.
    if (size > (uint64_t{1} << 22)) continue;  // values of huge areas stay out
    for (int32_t r = area.top; r <= area.bottom; ++r) {
      for (int32_t c = area.left; c <= area.right; ++c) {
        // The top-left cell is left out because it holds the formula itself, which
        // WriteFormulaCell writes.
        if (r != area.top || c != area.left)
          arrays.columns_by_row[r].push_back(c);
      }
    }
  }
  return arrays;
}

// The relationship ids of the parts a worksheet refers to.
struct WorksheetLinks {
  // Each id is empty when the sheet has no such part; WriteDrawing and WriteLegacyDrawing then
  // write nothing.
  std::string drawing, legacy_drawing;
  // By hyperlink index; empty for links that have no relationship.
  std::vector<std::string> hyperlinks;
};

// One worksheet part, element by element in the order the part holds them;
// rows are flushed into the archive entry as they come.
class WorksheetWriter {
 public:
  WorksheetWriter(Writer& writer, Sheet* sheet, const WorksheetLinks& links,
                  const ArrayCells& arrays, OutputSink& sink)
      : writer_(writer),
        book_(writer.workbook()),
        sheet_(sheet),
        links_(links),
        arrays_(arrays),
        sink_(sink),
        options_(sheet->options()),
        print_(sheet->print_options()),
        settings_(book_.format_settings()) {
    // Reserving up front keeps appends to buf_ from reallocating during ordinary rows between
    // flushes.
    buf_.reserve(kFlushSize + 4096);
  }

  // Streams the whole part into sink_. Only WriteSheetData flushes partway, and Write sends
  // whatever is left at the end.
  void Write();

 private:
  void WriteSheetPr();
  void WriteDimension();
  void WriteSheetViews();
  // The frozen pane, if any; returns the name of the pane the selection is
  // in ("" without one).
  std::string WritePane();
  void WriteSelection(const std::string& pane);
  void WriteSheetFormatPr();
  void WriteCols();
  void WriteSheetData();
  void WriteRow(int32_t row_index, Row* row,
                const std::vector<int32_t>& array_columns);
  // The row's attributes; false when it has none to give.
  bool WriteRowAttributes(Row* row);
  void WriteArrayElement(int32_t row, int32_t column, int32_t xf);
  void WriteCell(Cell* cell, int32_t row, int32_t column, int32_t xf);
  // From the t attribute to the end of the c element.
  void WriteFormulaCell(Formula* f, int32_t row, int32_t column);
  void WriteSheetProtection();
  void WriteMergeCells();
  void WriteHyperlinks();
  void WritePrintOptions();
  void WritePageMargins();
  void WritePageSetup();
  void WriteHeaderFooter();
  void WriteBreaks(std::string_view name, std::vector<uint32_t> ids);
  void WriteDrawing();
  void WriteLegacyDrawing();

  Writer& writer_;
  Workbook& book_;
  Sheet* sheet_;
  const WorksheetLinks& links_;
  const ArrayCells& arrays_;
  OutputSink& sink_;
  SheetOptions& options_;
  PrintOptions& print_;
  const FormatSettings& settings_;
  std::string buf_;
  // Declared after buf_ so that buf_ is already constructed when the builder binds to it. Both x_
  // and direct appends write into the same string.
  XMLBuilder x_{buf_};
  // The areas of the shared formulas kept as written, by index, as their
  // masters are written.
  std::unordered_map<int64_t, CellArea> kept_groups_;
};

// The calls follow the fixed child order of the worksheet element, and readers check that order.
// Moving a call produces an invalid part.
void WorksheetWriter::Write() {
  x_.Declaration();
  x_.Open("worksheet")
      .Attr("xmlns", kMainNamespace)
      .Attr("xmlns:r", kRelationshipsNamespace)
      .CloseStart();
  WriteSheetPr();
  WriteDimension();
  WriteSheetViews();
  WriteSheetFormatPr();
  WriteCols();
  WriteSheetData();
  WriteSheetProtection();
  WriteMergeCells();
  WriteHyperlinks();
  WritePrintOptions();
  WritePageMargins();
  WritePageSetup();
  WriteHeaderFooter();
  WriteBreaks("rowBreaks", print_.pagination.row_breaks);
  WriteBreaks("colBreaks", print_.pagination.column_breaks);
  WriteDrawing();
  WriteLegacyDrawing();
  x_.End("worksheet");
  // Sends what remains after the last flush in WriteSheetData, including every element that
  // follows sheetData.
  sink_.Write(buf_);
}

void WorksheetWriter::WriteSheetPr() {
  // The sheetPr element appears only when a scale mode is set. fitToPage is true for kFitToPage
  // and false for any other non-default mode.
  if (print_.page.scale_mode() == PrintScaleMode::kDefault) return;
  x_.Raw("<sheetPr>");
  x_.Open("pageSetUpPr")
      .Bool("fitToPage", print_.page.scale_mode() == PrintScaleMode::kFitToPage)
      .CloseEmpty();
  x_.Raw("</sheetPr>");
}

void WorksheetWriter::WriteDimension() {
  CellArea used = sheet_->UsedArea();
  for (const ArrayArea& a : arrays_.areas) used = used.United(a.area);
  used = used.Clamped();
  x_.Open("dimension").Attr("ref", AreaReferenceText(used)).CloseEmpty();
}

void WorksheetWriter::WriteSheetViews() {
  x_.Raw("<sheetViews>");
  x_.Open("sheetView");
  // Only the workbook's current sheet is marked as the selected tab.
  if (book_.current_sheet() == sheet_) x_.Attr("tabSelected", "1");
  // A kDefault flag writes no attribute, so readers fall back to their own default.
  auto view_flag = [&](std::string_view name, TriState state) {
    if (state != TriState::kDefault) x_.Bool(name, state == TriState::kTrue);
  };
  view_flag("showFormulas", options_.show_formulas);
  view_flag("showGridLines", options_.grid_lines);
  view_flag("showRowColHeaders", options_.headers);
  view_flag("showZeros", options_.zero_values);
  // The zoom is clamped to 10..400, so 5 becomes 10. The default of 100 writes neither zoom
  // attribute.
  int32_t zoom = std::clamp(options_.zoom_factor, 10, 400);
  if (zoom != 100) x_.Attr("zoomScale", zoom).Attr("zoomScaleNormal", zoom);
  // View 0 is the single workbookView that WorkbookXml writes.
  x_.Attr("workbookViewId", "0").CloseStart();
  WriteSelection(WritePane());
  x_.Raw("</sheetView></sheetViews>");
}

std::string WorksheetWriter::WritePane() {
  int32_t frozen_row = sheet_->FrozenRow(),
          frozen_column = sheet_->FrozenColumn();
  // A negative value means nothing is frozen in that direction. With no frozen rows or columns, no
  // pane is written and the selection gets no pane attribute.
  if (frozen_row < 0 && frozen_column < 0) return {};
  // Rows and columns both frozen gives bottomRight, only columns gives topRight, and only rows
  // gives bottomLeft.
  std::string pane = frozen_row >= 0 && frozen_column >= 0 ? "bottomRight"
                     : frozen_column >= 0                  ? "topRight"
                                                           : "bottomLeft";
  x_.Open("pane");
  // The frozen values are the last frozen index, so the split counts are one more. For frozen_row
  // 0 and no frozen column, ySplit is 1 and topLeftCell is A2.
  if (frozen_column >= 0) x_.Attr("xSplit", frozen_column + 1);
  if (frozen_row >= 0) x_.Attr("ySplit", frozen_row + 1);
  // min keeps the first unfrozen cell on the grid when the last row or column is the one frozen.
  x_.Attr("topLeftCell",
          CellReferenceText(std::min(frozen_row + 1, kMaxRow),
                            std::min(frozen_column + 1, kMaxColumn)));
  x_.Attr("activePane", pane).Attr("state", "frozen").CloseEmpty();
  return pane;
}

void WorksheetWriter::WriteSelection(const std::string& pane) {
  const Selection& selection = sheet_->selection();
  std::vector<std::string> areas;
  for (const CellArea& a : selection.areas) {
    // Areas that are invalid even after normalising are dropped. The rest are clamped to the grid
    // before being turned into text.
    if (!a.Normalized().IsValid()) continue;
    areas.push_back(AreaReferenceText(a.Normalized().Clamped()));
  }
  // Sorting and removing duplicates work on the reference text, so "A10" sorts before "A2" and
  // identical areas appear only once.
  std::sort(areas.begin(), areas.end());
  areas.erase(std::unique(areas.begin(), areas.end()), areas.end());
  x_.Open("selection");
  if (!pane.empty()) x_.Attr("pane", pane);
  // activeCell is written only when the focused cell lies on the grid. The selection element is
  // always written, even with no attributes.
  if (selection.focused_row >= 0 && selection.focused_row <= kMaxRow &&
      selection.focused_column >= 0 && selection.focused_column <= kMaxColumn) {
    x_.Attr("activeCell",
            CellReferenceText(selection.focused_row, selection.focused_column));
  }
  std::string sqref;
  for (const std::string& a : areas) {
    if (!sqref.empty()) sqref += ' ';
    sqref += a;
  }
  if (!sqref.empty()) x_.Attr("sqref", sqref);
  x_.CloseEmpty();
}

void WorksheetWriter::WriteSheetFormatPr() {
  // Column width is stored in pixels and written in digit widths, after removing 5 pixels of
  // padding. With 64 pixels and a max digit width of 7, that is 59 / 7 ≈ 8.43; it is never below
  // 0.
  x_.Open("sheetFormatPr")
      .Number("defaultColWidth",
              std::max(0.0, (options_.default_column_width - 5.0) /
                                writer_.widths().metrics().max_digit_width))
      .Attr("customHeight", "1")
      .Number("defaultRowHeight",
              RowPixelsToPoints(options_.default_row_height))
      .CloseEmpty();
}

// Runs of equal neighbours among the columns with anything of their own.
void WorksheetWriter::WriteCols() {
  // The col elements go into a separate buffer so the cols wrapper is written only when at least
  // one column has something of its own.
  std::string cols;
  XMLBuilder c(cols);
  const auto& items = sheet_->columns().list().items();
  // A column counts when it has a non-default size, is hidden, or has a style of its own. Other
  // columns write nothing.
  auto own = [&](SheetItem* item) {
    return !item->UsesDefaultSize() || !item->Visible() ||
           !item->HasDefaultStyle();
  };
  // Neighbours must have consecutive indexes and match in style, size source, custom flag, stored
  // size and visibility. Because of this, one col element can describe the whole run.
  auto same = [&](SheetItem* a, SheetItem* b) {
    return a->index() + 1 == b->index() &&
           a->StyleHandle() == b->StyleHandle() &&
           a->UsesDefaultSize() == b->UsesDefaultSize() &&
           a->IsCustomSize() == b->IsCustomSize() &&
           a->stored_size() == b->stored_size() && a->Visible() == b->Visible();
  };
  for (size_t i = 0; i < items.size(); ++i) {
    SheetItem* first = items[i];
    if (!own(first)) continue;
    size_t j = i;
    while (j + 1 < items.size() && same(items[j], items[j + 1])) ++j;
    // A column on the default size is written with the sheet's default width, converted the same
    // way as a stored width.
    int32_t width = first->UsesDefaultSize() ? options_.default_column_width
                                             : first->stored_size();
    // Indexes are 0-based and min/max are 1-based, so a run over items 2, 3 and 4 gives min 3 and
    // max 5.
    c.Open("col")
        .Attr("min", first->index() + 1)
        .Attr("max", items[j]->index() + 1)
        .Number("width", writer_.widths().PixelsToWidth(width));
    if (!first->HasDefaultStyle())
      c.Attr("style", writer_.FormatIndex(first->StyleHandle()));
    if (!first->UsesDefaultSize()) {
      c.Attr("customWidth", "1");
      // bestFit is added for a non-default width that is not marked as custom.
      if (!first->IsCustomSize()) c.Attr("bestFit", "1");
    }
    if (!first->Visible()) c.Attr("hidden", "1");
    c.CloseEmpty();
    // The loop skips to the end of the run, and its ++i moves to the first column after it.
    i = j;
  }
  if (!cols.empty()) {
    x_.Raw("<cols>");
    x_.Raw(cols);
    x_.Raw("</cols>");
  }
}

// The rows that exist and those that only array formulas fill, in order.
void WorksheetWriter::WriteSheetData() {
  x_.Raw("<sheetData>");
  const auto& rows = sheet_->rows().list().items();
  // This merges two ascending sequences: existing rows by index and rows holding array-filled
  // cells. For rows {3, 7} and array rows {5, 7}, it visits 3 (row only), 5 (array only, row null)
  // and 7 (row plus array columns).
  size_t next_row = 0;
  auto next_array = arrays_.columns_by_row.begin();
  const std::vector<int32_t> no_columns;
  for (;;) {
    int32_t row_index = -1;
    Row* row = nullptr;
    if (next_row < rows.size()) row_index = rows[next_row]->index();
    // An array row is taken alone only when it comes strictly first. On equal indexes the real row
    // is taken, and the array columns are attached below.
    if (next_array != arrays_.columns_by_row.end() &&
        (row_index < 0 || next_array->first < row_index)) {
      row_index = next_array->first;
    } else if (row_index >= 0) {
      row = static_cast<Row*>(rows[next_row++]);
    }
    // When both sequences are used up, row_index is still -1 and the loop ends.
    if (row_index < 0) break;
    const std::vector<int32_t>* array_columns = &no_columns;
    if (next_array != arrays_.columns_by_row.end() &&
        next_array->first == row_index) {
      array_columns = &next_array->second;
      ++next_array;
    }
    WriteRow(row_index, row, *array_columns);
    // Flushing between rows keeps memory bounded by about one flush size plus one row, however
    // large the sheet.
    if (buf_.size() >= kFlushSize) {
      sink_.Write(buf_);
      buf_.clear();
    }
  }
  x_.Raw("</sheetData>");
}

// The row's cells and the array elements among them, by column.
void WorksheetWriter::WriteRow(int32_t row_index, Row* row,
                               const std::vector<int32_t>& array_columns) {
  // Remembered so a row that produces nothing can be cut back out of buf_.
  size_t row_start = buf_.size();
  x_.Open("row").Attr("r", row_index + 1);
  bool row_has_attributes = row && WriteRowAttributes(row);
  x_.CloseStart();
  // Only the cell elements are written after this point. If buf_ has not grown past it, the row
  // had no cells to write.
  size_t cells_start = buf_.size();
  const SparseList<Cell>* cells = row ? &row->cells() : nullptr;
  size_t ci = 0, ai = 0;
  size_t cell_count = cells ? cells->size() : 0;
  for (;;) {
    Cell* cell = nullptr;
    int32_t column;
    bool from_array = false;
    // This merges cells and array columns by column. On a tie the cell wins and also uses up the
    // array column, marking itself from_array.
    if (ci < cell_count &&
        (ai >= array_columns.size() ||
         cells->at(ci)->ColumnIndex() <= array_columns[ai])) {
      cell = cells->at(ci++);
      column = cell->ColumnIndex();
      if (ai < array_columns.size() && array_columns[ai] == column) {
        ++ai;
        from_array = true;
      }
    } else if (ai < array_columns.size()) {
      column = array_columns[ai++];
      from_array = true;
    } else {
      break;
    }
    // Array positions without a cell have no style, so they use format 0, the default style.
    int32_t xf = cell ? writer_.FormatIndex(cell->style_id()) : 0;
    // A non-blank cell inside an array area writes its own value. Only missing or blank cells take
    // the computed element.
    if (from_array && (!cell || cell->IsBlank())) {
      WriteArrayElement(row_index, column, xf);
    } else {
      WriteCell(cell, row_index, column, xf);
    }
  }
  if (buf_.size() == cells_start && !row_has_attributes) {
    // A row with no attributes and no written cells is removed entirely, opening tag included.
    buf_.resize(row_start);  // nothing to say about this row
  } else {
    buf_ += "</row>";
  }
}

bool WorksheetWriter::WriteRowAttributes(Row* row) {
  bool row_has_attributes = false;
  if (!row->Visible()) {
    x_.Attr("hidden", "1");
    row_has_attributes = true;
  }
  if (!row->UsesDefaultSize()) {
    int32_t size = row->stored_size();
    // A height the file gave stays, also when it is the default one.
    float points = row->FilePoints();
    // Height is written only when it differs from the default, is marked custom, or came from the
    // file. Among these, a height from the file is written as given rather than converted from
    // pixels.
    if (size != options_.default_row_height || row->IsCustomSize() ||
        points > 0) {
      if (row->IsCustomSize()) x_.Attr("customHeight", "1");
      if (points > 0) {
        x_.Attr("ht", PointsText(points));
      } else {
        x_.Number("ht", RowPixelsToPoints(size));
      }
      row_has_attributes = true;
    }
  }
  if (!row->HasDefaultStyle()) {
    // A row style needs customFormat for readers to apply s to the row.
    x_.Attr("customFormat", "1")
        .Attr("s", writer_.FormatIndex(row->StyleHandle()));
    row_has_attributes = true;
  }
  return row_has_attributes;
}

// A cell an array formula fills: its computed element.
void WorksheetWriter::WriteArrayElement(int32_t row, int32_t column,
                                        int32_t xf) {
  // The first area containing the cell supplies the value. If none contains it, nothing is written
  // for this position.
  for (const ArrayArea& a : arrays_.areas) {
    if (!a.area.Contains(row, column)) continue;
    CellValueText v = ResultValue(
        book_.recalculator()->ReadArrayElement(a.formula, row, column));
    buf_ += "<c r=\"";
    AppendCellReference(buf_, row, column);
    buf_ += '"';
    if (xf != 0) x_.Attr("s", xf);
    if (v.type) x_.Attr("t", v.type);
    buf_ += '>';
    AppendValue(buf_, v);
    buf_ += "</c>";
    return;
  }
}

void WorksheetWriter::WriteCell(Cell* cell, int32_t row, int32_t column,
                                int32_t xf) {
  CellValueKind kind = cell->ValueKind();
  // A blank cell in the default style says something only where its row
  // or column shows another.
  if (kind == CellValueKind::kBlank && xf == 0 &&
      sheet_->StyleWithoutCell(row, column)->is_default()) {
    return;
  }
  buf_ += "<c r=\"";
  AppendCellReference(buf_, row, column);
  buf_ += '"';
  if (xf != 0) x_.Attr("s", xf);
  switch (kind) {
    case CellValueKind::kBlank:
      // A blank cell that must be written is an empty c element carrying only r and s.
      buf_ += "/>";
      return;
    case CellValueKind::kBoolean:
      buf_ += " t=\"b\"><v>";
      buf_ += cell->GetBoolean() ? '1' : '0';
      buf_ += "</v></c>";
      return;
    case CellValueKind::kError:
      buf_ += " t=\"e\"><v>";
      AppendXmlText(buf_, ErrorName(cell->GetErrorCode()));
      buf_ += "</v></c>";
      return;
    case CellValueKind::kCurrency:
    case CellValueKind::kFloat:
    case CellValueKind::kDateTime:
    case CellValueKind::kInteger:
      buf_ += "><v>";
      if (kind == CellValueKind::kInteger) {
        AppendInteger(buf_, cell->GetInteger());
      } else if (kind == CellValueKind::kCurrency) {
        // The currency value is a fixed-point integer in ten-thousandths, so 12345 is written as
        // 1.2345.
        AppendNumber(buf_, static_cast<double>(cell->GetCurrency()) / 10000);
      } else {
        AppendNumber(buf_, cell->GetFloat());
      }
      buf_ += "</v></c>";
      return;
    case CellValueKind::kString:
      buf_ += " t=\"s\"><v>";
      // The string is written as its position in the shared string table, which StringIndex
      // assigns the first time the string is seen.
      AppendInteger(buf_, writer_.StringIndex(cell->GetSharedString()));
      buf_ += "</v></c>";
      return;
    case CellValueKind::kFormula:
      // The c start tag is still open, so a formula cell can add its t attribute.
      WriteFormulaCell(cell->GetFormula(), row, column);
      return;
  }
}

void WorksheetWriter::WriteFormulaCell(Formula* f, int32_t row,
                                       int32_t column) {
  // A formula kept as written goes back through WriteKeptFormula, with its group and cached value
  // as the file had them.
  if (const FormulaAsWritten* kept = f->as_written()) {
    WriteKeptFormula(buf_, x_, *kept, f->Text(settings_), row, column,
                     kept_groups_);
    return;
  }
  if (f->HasSyntaxError()) {
    // What the user typed travels as the text it is: an invalid formula
    // would make other programs refuse or repair the file.
    buf_ += " t=\"inlineStr\"><is>";
    x_.Element("t", f->AsText(settings_), true);
    buf_ += "</is></c>";
    return;
  }
  // The t attribute of the computed result must be written before '>' closes the c start tag.
  CellValueText v = ResultValue(FormulaResultValue(f));
  if (v.type) x_.Attr("t", v.type);
  buf_ += "><f";
  CellArea area;
  // An array formula carries t="array" and its clamped area on the f element.
  if (FormulaArrayArea(f, &area)) {
    x_.Attr("t", "array").Attr("ref", AreaReferenceText(area.Clamped()));
  }
  buf_ += '>';
  std::u16string text = f->Text(settings_);
  // Formula text is written without its leading '=', so "=SUM(A1:A3)" becomes "SUM(A1:A3)".
  if (!text.empty() && text.front() == u'=') text.erase(0, 1);
  AppendXmlText(buf_, text);
  buf_ += "</f>";
  AppendValue(buf_, v);
  buf_ += "</c>";
}

void WorksheetWriter::WriteSheetProtection() {
  // Only the sheet-level protection flag is written.
  if (sheet_->Protected())
    x_.Open("sheetProtection").Attr("sheet", "1").CloseEmpty();
}

void WorksheetWriter::WriteMergeCells() {
  MergedAreas& merged = sheet_->merged_areas();
  if (merged.Count() == 0) return;
  // The count attribute uses the same Count() as the loop over the items below.
  x_.Open("mergeCells").Attr("count", merged.Count()).CloseStart();
  for (const auto& m : merged.items())
    x_.Open("mergeCell").Attr("ref", AreaReferenceText(m->area())).CloseEmpty();
  x_.End("mergeCells");
}

void WorksheetWriter::WriteHyperlinks() {
  Hyperlinks& links = sheet_->hyperlinks();
  std::string out;
  XMLBuilder h(out);
  // Index i lines up with links_.hyperlinks, which WriteReferredParts sized from the same Count().
  for (int i = 0; i < links.Count(); ++i) {
    Hyperlink* link = links.item(i);
    if (!link->IsAreaValid()) continue;
    const HyperlinkData& data = link->data();
    bool document = link->Kind() == HyperlinkKind::kDocument;
    const std::string& id = links_.hyperlinks[static_cast<size_t>(i)];
    // A link outside the document needs a relationship id. Without one, it is left out entirely.
    if (!document && id.empty()) continue;
    h.Open("hyperlink").Attr("ref", AreaReferenceText(link->Area().Clamped()));
    if (document) {
      std::u16string location = data.value;
      // Document locations lose their leading '=' in the same way formula text does.
      if (!location.empty() && location.front() == u'=') location.erase(0, 1);
      h.Attr("location", location);
    } else {
      h.Attr("r:id", id);
      // An address link also keeps its location inside the target beside the relationship.
      if (link->Kind() == HyperlinkKind::kAddress && !data.location.empty())
        h.Attr("location", data.location);
    }
    if (data.flags & HyperlinkData::kDisplayTextSet)
      h.Attr("display", data.display_text);
    if (data.flags & HyperlinkData::kScreenTipSet)
      h.Attr("tooltip", data.screen_tip);
    h.CloseEmpty();
  }
  if (!out.empty()) {
    x_.Raw("<hyperlinks>");
    x_.Raw(out);
    x_.Raw("</hyperlinks>");
  }
}

void WorksheetWriter::WritePrintOptions() {
  // start marks where the element opens and attributes marks where its attributes begin. If no
  // attribute follows, the opening is erased below.
  size_t start = buf_.size();
  x_.Open("printOptions");
  size_t attributes = buf_.size();
  auto three = [&](std::string_view name, TriState v) {
    if (v != TriState::kDefault) x_.Bool(name, v == TriState::kTrue);
  };
  three("horizontalCentered", print_.printing.horizontal_centered);
  three("verticalCentered", print_.printing.vertical_centered);
  three("headings", print_.source.headers);
  // gridLinesSet is written together with gridLines whenever the grid-line option is set.
  if (print_.source.grid_lines != TriState::kDefault) {
    x_.Bool("gridLines", print_.source.grid_lines == TriState::kTrue);
    x_.Attr("gridLinesSet", "1");
  }
  if (buf_.size() == attributes) {
    buf_.resize(start);
  } else {
    x_.CloseEmpty();
  }
}

void WorksheetWriter::WritePageMargins() {
  const PrintMargins& margins = print_.page.margins;
  // Either all six margins are written or none are.
  if (!margins.assigned()) return;
  x_.Open("pageMargins")
      .Number("left", margins.Get(PrintMargins::kLeft))
      .Number("right", margins.Get(PrintMargins::kRight))
      .Number("top", margins.Get(PrintMargins::kTop))
      .Number("bottom", margins.Get(PrintMargins::kBottom))
      .Number("header", margins.Get(PrintMargins::kHeader))
      .Number("footer", margins.Get(PrintMargins::kFooter))
      .CloseEmpty();
}

void WorksheetWriter::WritePageSetup() {
  const PrintPage& page = print_.page;
  const PrintPrinting& printing = print_.printing;
  size_t start = buf_.size();
  x_.Open("pageSetup");
  size_t attributes = buf_.size();
  if (page.paper.assigned()) {
    // A size id of 1 or more takes precedence. Otherwise both custom dimensions must be positive,
    // and they are written in inches, so 8.5 becomes "8.5in".
    if (page.paper.size_id() >= 1) {
      x_.Attr("paperSize", page.paper.size_id());
    } else if (page.paper.custom_width() > 0 &&
               page.paper.custom_height() > 0) {
      x_.Attr("paperWidth", NumberText(page.paper.custom_width()) + "in");
      x_.Attr("paperHeight", NumberText(page.paper.custom_height()) + "in");
    }
  }
  if (page.scale() != 100) x_.Attr("scale", page.scale());
  // A first page number is written with useFirstPageNumber, which readers need in order to apply
  // it.
  if (page.first_page_number != 0) {
    x_.Attr("firstPageNumber", page.first_page_number);
    x_.Attr("useFirstPageNumber", "1");
  }
  // In fit-to-page mode, both fit counts are written even when 0. Outside that mode, a count is
  // written only if it is non-zero.
  if (page.scale_mode() == PrintScaleMode::kFitToPage ||
      page.fit_to_width() != 0)
    x_.Attr("fitToWidth", page.fit_to_width());
  if (page.scale_mode() == PrintScaleMode::kFitToPage ||
      page.fit_to_height() != 0)
    x_.Attr("fitToHeight", page.fit_to_height());
  if (printing.page_order != PageOrder::kDefault) {
    x_.Attr("pageOrder", printing.page_order == PageOrder::kDownThenOver
                             ? "downThenOver"
                             : "overThenDown");
  }
  if (page.orientation != PageOrientation::kDefault) {
    x_.Attr("orientation", page.orientation == PageOrientation::kLandscape
                               ? "landscape"
                               : "portrait");
  }
  if (printing.black_and_white != TriState::kDefault)
    x_.Bool("blackAndWhite", printing.black_and_white == TriState::kTrue);
  if (printing.draft != TriState::kDefault)
    x_.Bool("draft", printing.draft == TriState::kTrue);
  if (print_.source.error_indication != PrintErrorIndication::kDefault) {
    // The table is indexed by the enum's numeric value.
    static const char* kErrors[] = {"displayed", "blank", "dash", "displayed",
                                    "NA"};
    x_.Attr("errors",
            kErrors[static_cast<int>(print_.source.error_indication)]);
  }
  if (printing.copies != 0)
    x_.Attr("copies", std::min<uint32_t>(printing.copies, 32767));
  if (buf_.size() == attributes) {
    buf_.resize(start);
  } else {
    x_.CloseEmpty();
  }
}

void WorksheetWriter::WriteHeaderFooter() {
  const PrintHeaderFooter& hf = print_.header_footer;
  auto any = [](const PrintHeaderFooterText& t) {
    return !t.sections[0].empty() || !t.sections[1].empty() ||
           !t.sections[2].empty();
  };
  // Even-page and first-page texts turn on their different… flags. Each text is written only when
  // its flag is set.
  bool even = any(hf.even_pages_header) || any(hf.even_pages_footer);
  bool first = any(hf.first_page_header) || any(hf.first_page_footer);
  // Without any header or footer text, the element is omitted, and so are its scale and alignment
  // flags.
  if (!any(hf.common_header) && !any(hf.common_footer) && !even && !first)
    return;
  x_.Open("headerFooter");
  if (even) x_.Attr("differentOddEven", "1");
  if (first) x_.Attr("differentFirst", "1");
  if (hf.scale_with_document != TriState::kDefault)
    x_.Bool("scaleWithDoc", hf.scale_with_document == TriState::kTrue);
  if (hf.align_with_margins != TriState::kDefault)
    x_.Bool("alignWithMargins", hf.align_with_margins == TriState::kTrue);
  x_.CloseStart();
  auto element = [&](std::string_view name, const PrintHeaderFooterText& t) {
    if (!any(t)) return;
    std::u16string text;
    // The three sections are left, centre and right. Each non-empty one is prefixed by its code,
    // so sections {"", "Page", ""} give "&CPage".
    static const char16_t* kMarks[] = {u"&L", u"&C", u"&R"};
    for (int i = 0; i < 3; ++i) {
      if (!t.sections[i].empty()) text += kMarks[i] + t.sections[i];
    }
    x_.Element(name, text, true);
  };
  element("oddHeader", hf.common_header);
  element("oddFooter", hf.common_footer);
  if (even) {
    element("evenHeader", hf.even_pages_header);
    element("evenFooter", hf.even_pages_footer);
  }
  if (first) {
    element("firstHeader", hf.first_page_header);
    element("firstFooter", hf.first_page_footer);
  }
  x_.End("headerFooter");
}

// rowBreaks, colBreaks.
void WorksheetWriter::WriteBreaks(std::string_view name,
                                  std::vector<uint32_t> ids) {
  if (ids.empty()) return;
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  // Every break is written as manual, so both counts equal the number of distinct ids.
  x_.Open(name)
      .Attr("count", static_cast<int64_t>(ids.size()))
      .Attr("manualBreakCount", static_cast<int64_t>(ids.size()))
      .CloseStart();
  for (uint32_t id : ids)
    x_.Open("brk").Attr("id", id).Attr("man", "1").CloseEmpty();
  x_.End(name);
}

void WorksheetWriter::WriteDrawing() {
  if (!links_.drawing.empty())
    x_.Open("drawing").Attr("r:id", links_.drawing).CloseEmpty();
}

void WorksheetWriter::WriteLegacyDrawing() {
  if (!links_.legacy_drawing.empty())
    x_.Open("legacyDrawing").Attr("r:id", links_.legacy_drawing).CloseEmpty();
}

// The parts a worksheet refers to, which enter the archive before it (its
// drawing, its comments with their boxes), and its relationships.
WorksheetLinks WriteReferredParts(Writer& writer, Sheet* sheet, int index,
                                  const std::string& part) {
  WriterRelationships rels;
  WorksheetLinks links;
  // Relationship ids follow the order of the Add calls. A drawing, when present, gets rId1, and
  // the ids after it shift by one.
  std::string drawing = writer.WriteDrawing(sheet, index);
  if (!drawing.empty()) links.drawing = rels.Add("drawing", drawing);
  auto [vml, comments] = writer.WriteComments(sheet, index);
  // The comments relationship is added only together with its VML drawing.
  if (!vml.empty()) {
    links.legacy_drawing = rels.Add("vmlDrawing", vml);
    rels.Add("comments", comments);
  }
  Hyperlinks& hyperlinks = sheet->hyperlinks();
  // The vector is sized to every hyperlink so WriteHyperlinks can index it by position. Links
  // without a relationship keep an empty id.
  links.hyperlinks.resize(static_cast<size_t>(hyperlinks.Count()));
  for (int i = 0; i < hyperlinks.Count(); ++i) {
    Hyperlink* link = hyperlinks.item(i);
    if (!link->IsAreaValid() || link->Kind() == HyperlinkKind::kDocument)
      continue;
    // The location of an address goes beside its relationship.
    std::u16string target = link->Kind() == HyperlinkKind::kAddress
                                ? link->data().value
                                : link->Value();
    // A link with an empty target gets no relationship, and WriteHyperlinks then leaves it out.
    if (target.empty()) continue;
    links.hyperlinks[static_cast<size_t>(i)] =
        rels.Add("hyperlink", ToUtf8(target), true);
  }
  // The worksheet's relationships part is added here, before the worksheet entry begins streaming.
  writer.AddRelationships(part, rels);
  return links;
}

}  // namespace

// --- Relationships
// -------------------------------------------------------------

std::string WriterRelationships::Add(std::string_view kind, std::string target,
                                     bool external) {
  // The id is the count after the push, so the first is rId1. Xml rebuilds the same ids from
  // positions, which only works because items are never removed or reordered.
  items_.push_back({std::string(kind), std::move(target), external});
  return "rId" + std::to_string(items_.size());
}

std::string WriterRelationships::Xml(std::string_view owner) const {
  std::string out;
  XMLBuilder x(out);
  x.Declaration();
  x.Open("Relationships")
      .Attr("xmlns", kPackageRelationshipsNamespace)
      .CloseStart();
  for (size_t i = 0; i < items_.size(); ++i) {
    const Item& item = items_[i];
    std::string type(kRelationshipTypePrefix);
    type += item.kind;
    x.Open("Relationship").Attr("Id", "rId" + std::to_string(i + 1));
    x.Attr("Type", type);
    if (item.external) {
      x.Attr("Target", item.target).Attr("TargetMode", "External");
    } else {
      // Internal targets are package paths, rewritten relative to the owning part. External
      // targets, such as hyperlinks, stay as given.
      x.Attr("Target", RelativePartPath(owner, item.target));
    }
    x.CloseEmpty();
  }
  x.End("Relationships");
  return out;
}

// --- Writer
// ----------------------------------------------------------------------

Writer::Writer(Workbook& workbook, OutputStream& out,
               const XLSXWriterOptions& options)
    : book_(workbook),
      output_(out),
      zip_(output_, {.compression_level = options.compression_level}),
      options_(options) {
  // Widths are measured in digits of the font unstyled cells show.
  widths_.SetFont(*book_.DefaultStyleHandle()->font());
  // cellXfs 0 is the workbook's default cell style: cells without an s
  // attribute, and every cell that does not exist, show it.
  FormatIndex(book_.DefaultStyleHandle());
}

void Writer::AddPart(std::string_view name, std::string_view data,
                     std::string_view content_type) {
  // Without a content type, no Override is recorded, and the part relies on a Default entry for
  // its extension. Relationship parts are added this way.
  zip_.Add(name, data);
  if (!content_type.empty())
    overrides_.emplace_back("/" + std::string(name), content_type);
}

void Writer::AddRelationships(std::string_view owner,
                              const WriterRelationships& rels) {
  // An empty set adds no part at all.
  if (rels.empty()) return;
  AddPart(
      owner.empty() ? std::string("_rels/.rels") : RelationshipsPartName(owner),
      rels.Xml(owner), {});
}

uint32_t Writer::StringIndex(const SharedString* s) {
  // Strings are keyed by pointer and numbered in the order first seen, so strings A, B, A get 0,
  // 1, 0. SharedStringsXml writes strings_ in that order.
  auto [it, added] =
      string_index_.emplace(s, static_cast<uint32_t>(strings_.size()));
  if (added) strings_.push_back(s);
  return it->second;
}

void Writer::Write() {
  int sheets = book_.sheet_count();
  WriterRelationships workbook_rels;
  std::vector<std::string> sheet_ids;
  // Relationship ids for the worksheets are rId1 to rIdN in sheet order, and WorkbookXml uses them
  // in the same order.
  for (int i = 0; i < sheets; ++i) {
    Sheet* sheet = book_.sheet(i);
    sheet_ids.push_back(workbook_rels.Add(
        "worksheet", "xl/worksheets/sheet" + std::to_string(i + 1) + ".xml"));
    WriteWorksheet(sheet, i + 1, workbook_rels);
    // Worksheets take progress up to 90, so three sheets report 30, 60 and 90. max avoids dividing
    // by zero.
    book_.ReportProgress((i + 1) * 90 / std::max(1, sheets));
  }
  // The shared strings come after every worksheet, since StringIndex fills strings_ only while
  // cells are written.
  workbook_rels.Add("sharedStrings", "xl/sharedStrings.xml");
  AddPart("xl/sharedStrings.xml", SharedStringsXml(),
          kSharedStringsContentType);
  workbook_rels.Add("theme", "xl/theme/theme1.xml");
  AddPart("xl/theme/theme1.xml", ThemeXml(), kThemeContentType);
  workbook_rels.Add("styles", "xl/styles.xml");
  AddPart("xl/styles.xml", StylesXml(), kStylesContentType);
  // The workbook's relationships part needs every Add above, so it is written only after them.
  AddRelationships("xl/workbook.xml", workbook_rels);
  AddPart(
      "xl/workbook.xml", WorkbookXml(sheet_ids),
      options_.template_format ? kTemplateContentType : kWorkbookContentType);
  WriterRelationships root;
  root.Add("officeDocument", "xl/workbook.xml");
  AddRelationships("", root);
  // Content types go last because overrides_ collects entries throughout writing. The file is
  // added directly, with no Override of its own.
  zip_.Add("[Content_Types].xml", ContentTypesXml());
  zip_.Finish();
  book_.ReportProgress(100);
}

// --- Worksheets
// ------------------------------------------------------------------

void Writer::WriteWorksheet(Sheet* sheet, int index, WriterRelationships&) {
  // The part name must match the one Write gave this sheet's relationship, with the same 1-based
  // index.
  std::string part = "xl/worksheets/sheet" + std::to_string(index) + ".xml";
  // Referred parts are added to the archive before BeginEntry opens this worksheet's streamed
  // entry.
  WorksheetLinks links = WriteReferredParts(*this, sheet, index, part);
  // Array formulas fill cells that may not exist.
  ArrayCells arrays = CollectArrayCells(sheet);
  OutputSink& sink = zip_.BeginEntry(part);
  // A streamed entry does not pass through AddPart, so its Override is recorded here.
  overrides_.emplace_back("/" + part, kWorksheetContentType);
  // The writer lives only for this call. Its references to links and arrays do not outlive them.
  WorksheetWriter(*this, sheet, links, arrays, sink).Write();
  zip_.EndEntry();
}

// --- Shared strings
// --------------------------------------------------------------

std::string Writer::SharedStringsXml() {
  std::string out;
  XMLBuilder x(out);
  x.Declaration();
  // Both counts are the number of distinct strings.
  x.Open("sst")
      .Attr("xmlns", kMainNamespace)
      .Attr("count", static_cast<int64_t>(strings_.size()))
      .Attr("uniqueCount", static_cast<int64_t>(strings_.size()))
      .CloseStart();
  for (const SharedString* s : strings_) {
    x.Raw("<si>");
    // Rich text is written as runs only when it has at least one run. This also meets AppendRuns'
    // need for a non-empty run list.
    if (!s->is_formatted() || s->runs().empty()) {
      x.Element("t", s->text(), true);
    } else {
      AppendRuns(x, *s);
    }
    x.Raw("</si>");
  }
  x.End("sst");
  return out;
}

void Writer::AppendRuns(XMLBuilder& x, const SharedString& s) {
  const std::u16string& text = s.text();
  const auto& runs = s.runs();
  // Empty or reversed ranges write nothing, and text before the first run has no font.
  auto piece = [&](size_t from, size_t to, const FontHandle* font) {
    if (from >= to) return;
    x.Raw("<r>");
    if (font) AppendRunFont(x, *font);
    x.Element("t", std::u16string_view(text).substr(from, to - from), true);
    x.Raw("</r>");
  };
  // Starts are clamped to the text length. For "Hello world" with runs starting at 0 and 6, the
  // pieces are "Hello " and "world".
  size_t first = std::min<size_t>(runs.front().start, text.size());
  piece(0, first, nullptr);
  for (size_t i = 0; i < runs.size(); ++i) {
    size_t from = std::min<size_t>(runs[i].start, text.size());
    size_t to = i + 1 < runs.size()
                    ? std::min<size_t>(runs[i + 1].start, text.size())
                    : text.size();
    piece(from, to, runs[i].font);
  }
}

// --- Workbook
// --------------------------------------------------------------------

std::string Writer::WorkbookXml(const std::vector<std::string>& sheet_ids) {
  std::string out;
  XMLBuilder x(out);
  x.Declaration();
  x.Open("workbook")
      .Attr("xmlns", kMainNamespace)
      .Attr("xmlns:r", kRelationshipsNamespace)
      .CloseStart();
  x.Open("workbookPr")
      .Bool("date1904",
            book_.view_options().date_time_system == DateTimeSystem::k1904)
      .CloseEmpty();
  if (book_.behavior_options().protected_structure)
    x.Open("workbookProtection").Attr("lockStructure", "1").CloseEmpty();
  x.Raw("<bookViews>");
  // A current sheet index of -1 becomes tab 0.
  x.Open("workbookView")
      .Attr("activeTab", std::max(0, book_.current_sheet_index()))
      .Bool("showHorizontalScroll", book_.view_options().horizontal_scroll_bar)
      .Bool("showVerticalScroll", book_.view_options().vertical_scroll_bar)
      .CloseEmpty();
  x.Raw("</bookViews><sheets>");
  for (int i = 0; i < book_.sheet_count(); ++i) {
    Sheet* sheet = book_.sheet(i);
    // sheetId is the 1-based position, matching the worksheet part names.
    x.Open("sheet").Attr("name", sheet->Caption()).Attr("sheetId", i + 1);
    if (!sheet->Visible()) x.Attr("state", "hidden");
    x.Attr("r:id", sheet_ids[static_cast<size_t>(i)]).CloseEmpty();
  }
  x.Raw("</sheets>");

  // Defined names go into a separate buffer so definedNames is written only when there are any.
  std::string names;
  XMLBuilder n(names);
  DefinedNames* defined = book_.defined_names();
  for (int i = 0; i < defined->Count(); ++i) {
    DefinedName* name = defined->item(i);
    std::u16string text = name->Reference();
    if (!text.empty() && text.front() == u'=') text.erase(0, 1);
    n.Open("definedName").Attr("name", name->Caption());
    if (name->Scope())
      n.Attr("localSheetId", book_.IndexOfSheet(name->Scope()));
    n.CloseStart();
    n.Text(text);
    n.End("definedName");
  }
  for (int i = 0; i < book_.sheet_count(); ++i) {
    Sheet* sheet = book_.sheet(i);
    const PrintArea& area = sheet->print_options().source.area;
    // A print area becomes a _xlnm.Print_Area name for its sheet. Its reference is prefixed by the
    // sheet name, quoted when needed, as in 'Q1 Data'!.
    if (!area.assigned() || !area.area().Normalized().IsValid()) continue;
    std::string ref =
        AreaReferenceText(area.area().Normalized().Clamped(), true);
    n.Open("definedName").Attr("name", "_xlnm.Print_Area");
    n.Attr("localSheetId", i).CloseStart();
    n.Text(QuotedSheetName(sheet->Caption()) + u"!" + FromUtf8(ref));
    n.End("definedName");
  }
  if (!names.empty()) {
    x.Raw("<definedNames>");
    x.Raw(names);
    x.Raw("</definedNames>");
  }
  x.Open("calcPr").Attr("refMode",
                        book_.view_options().r1c1_reference ? "R1C1" : "A1");
  if (book_.behavior_options().iterative_calculation) {
    x.Attr("iterate", "1");
    int32_t count = book_.behavior_options().iterative_calculation_max_count;
    // An iteration count of 100 is not written.
    if (count != 100) x.Attr("iterateCount", count);
  }
  x.CloseEmpty();
  x.End("workbook");
  return out;
}

std::string Writer::ContentTypesXml() const {
  std::string out;
  XMLBuilder x(out);
  x.Declaration();
  x.Open("Types").Attr("xmlns", kContentTypesNamespace).CloseStart();
  auto default_type = [&](std::string_view ext, std::string_view type) {
    x.Open("Default").Attr("Extension", ext).Attr("ContentType", type);
    x.CloseEmpty();
  };
  default_type("png", "image/png");
  default_type("jpeg", "image/jpeg");
  default_type("rels", kRelationshipsContentType);
  default_type("xml", "application/xml");
  default_type("vml", kVmlContentType);
  // PNG and JPEG already have defaults above. Other image types map by extension, and an unknown
  // one such as "gif" becomes "image/gif".
  for (const std::string& ext : image_types_) {
    if (ext == "png" || ext == "jpeg") continue;
    std::string type = ext == "emf"   ? "image/x-emf"
                       : ext == "wmf" ? "image/x-wmf"
                       : ext == "svg" ? "image/svg+xml"
                                      : "image/" + ext;
    default_type(ext, type);
  }
  // Overrides are written in the order parts were added.
  for (const auto& [name, type] : overrides_) {
    x.Open("Override").Attr("PartName", name).Attr("ContentType", type);
    x.CloseEmpty();
  }
  x.End("Types");
  return out;
}

}  // namespace xlsx

void WriteXLSX(Workbook& workbook, OutputStream& out,
               const XLSXWriterOptions& options) {
  // Without a file password, the package streams straight to out.
  if (workbook.file_password().empty()) {
    xlsx::Writer writer(workbook, out, options);
    writer.Write();
    return;
  }
  // The package is built in memory (wiped when freed), then encrypted.
  class SecureOutput : public OutputStream {
   public:
    void Write(const void* data, size_t size) override {
      const auto* p = static_cast<const uint8_t*>(data);
      // Each chunk of the archive is appended to SecureBytes, so the whole plain package is held
      // before encryption.
      bytes.insert(bytes.end(), p, p + size);
    }
    crypto::SecureBytes bytes;
  } plain;
  xlsx::Writer writer(workbook, plain, options);
  writer.Write();
  // The plain package is fully written before EncryptPackage reads it.
  EncryptPackage(plain.bytes, workbook.file_password(), out);
}

}  // namespace numira
