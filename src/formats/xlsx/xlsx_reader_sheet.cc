// Shared strings and worksheets, streamed from inflate through the SAX
// parser: cells are created row by row as their elements end, strings are
// interned once, formulas wait for every sheet to exist.
#include <algorithm>
#include <cmath>

#include "formats/xlsx/xlsx_reader_internal.h"
#include "model/cell.h"
#include "model/cell_style.h"
#include "model/hyperlinks.h"
#include "model/merged_cells.h"
#include "model/print_options.h"
#include "model/shared_strings.h"
#include "model/sheet.h"
#include "model/table_items.h"
#include "model/workbook.h"
#include "platform/errors.h"
#include "platform/text.h"

namespace numira::xlsx {
namespace {

// Attributes of an element as the SAX parser gives them.
class Attrs {
 public:
  explicit Attrs(const char** a) : a_(a) {}
  const char* Get(std::string_view name) const {
    return FindAttribute(a_, name);
  }
  bool Has(std::string_view name) const { return Get(name) != nullptr; }
  std::string_view View(std::string_view name) const {
    const char* v = Get(name);
    return v ? std::string_view(v) : std::string_view();
  }
  int64_t Int(std::string_view name, int64_t fallback) const {
    const char* v = Get(name);
    if (v == nullptr) return fallback;
    if (std::optional<int64_t> n = ParseInteger(v)) return *n;
    if (std::optional<double> d = ParseNumber(v)) {
      if (*d >= -9.2e18 && *d <= 9.2e18) return static_cast<int64_t>(*d);
    }
    return fallback;
  }
  double Number(std::string_view name, double fallback) const {
    const char* v = Get(name);
    return v ? ParseNumber(v).value_or(fallback) : fallback;
  }
  bool Bool(std::string_view name, bool fallback) const {
    const char* v = Get(name);
    return v ? ParseBoolean(v) : fallback;
  }
  const char* Prefixed(std::string_view name) const {
    return FindPrefixedAttribute(a_, name);
  }
  const char** raw() const { return a_; }

 private:
  const char** a_;
};

bool Is(std::string_view qualified, std::string_view local) {
  return EqualsIgnoreCase(LocalName(qualified), local);
}

ErrorCode ErrorCodeOf(std::string_view text) {
  static constexpr std::pair<const char*, ErrorCode> kErrors[] = {
      {"#NULL!", ErrorCode::kNull},   {"#DIV/0!", ErrorCode::kDiv0},
      {"#VALUE!", ErrorCode::kValue}, {"#REF!", ErrorCode::kRef},
      {"#NAME?", ErrorCode::kName},   {"#NUM!", ErrorCode::kNum},
      {"#N/A", ErrorCode::kNA},
  };
  text = TrimSpaces(text);
  for (const auto& [name, code] : kErrors) {
    if (EqualsIgnoreCase(text, name)) return code;
  }
  return ErrorCode::kNone;
}

// A Boolean cell's value: a number, true when not zero, or an XML boolean.
bool BooleanCellValue(std::string_view text) {
  if (std::optional<double> n = ParseNumber(TrimSpaces(text))) return *n != 0;
  return ParseBoolean(text);
}

TriState ThreeState(const Attrs& a, std::string_view name) {
  if (!a.Has(name)) return TriState::kDefault;
  return a.Bool(name, false) ? TriState::kTrue : TriState::kFalse;
}

TriState ViewState(const Attrs& a, std::string_view name, TriState current) {
  if (!a.Has(name)) return current;
  return a.Bool(name, true) ? TriState::kTrue : TriState::kFalse;
}

double LengthInInches(std::string_view text, bool* ok) {
  text = TrimSpaces(text);
  static constexpr std::pair<const char*, double> kUnits[] = {
      {"mm", 1 / 25.4}, {"cm", 1 / 2.54}, {"in", 1.0}, {"pt", 1 / 72.0}};
  for (const auto& [unit, factor] : kUnits) {
    if (text.size() > 2 &&
        EqualsIgnoreCase(text.substr(text.size() - 2), unit)) {
      if (std::optional<double> v =
              ParseNumber(text.substr(0, text.size() - 2))) {
        *ok = true;
        return *v * factor;
      }
    }
  }
  *ok = false;
  return 0;
}

// One string item (si, is): a plain text read straight away, or rich text
// collected as a small tree and read like any other.
class StringItemReader {
 public:
  void Begin() {
    plain_.clear();
    has_plain_ = false;
    rich_ = false;
    cursor_ = pugi::xml_node();
  }
  // depth: 1 for the item's children.
  void Start(std::string_view name, const char** attributes, int depth,
             XMLStreamParser& parser) {
    if (depth == 1 && Is(name, "t")) {
      has_plain_ = true;
      in_plain_ = true;
      parser.CaptureText();
      return;
    }
    if (depth == 1) {
      if (!rich_) {
        scratch_.reset();
        item_ = scratch_.append_child("si");
        rich_ = true;
      }
      cursor_ = item_;
    }
    if (!rich_ || !cursor_) return;
    pugi::xml_node node = cursor_.append_child(std::string(name).c_str());
    for (const char** a = attributes; *a; a += 2)
      node.append_attribute(a[0]).set_value(a[1]);
    cursor_ = node;
    if (Is(name, "t")) parser.CaptureText();
  }
  void End(std::string_view name, XMLStreamParser& parser) {
    if (in_plain_) {
      plain_ += parser.text();
      in_plain_ = false;
      return;
    }
    if (!rich_ || !cursor_) return;
    if (Is(name, "t"))
      cursor_.append_child(pugi::node_pcdata).set_value(parser.text().c_str());
    cursor_ = cursor_.parent();
  }
  SharedString* Finish(Reader& reader) {
    if (has_plain_ || !rich_) {
      return reader.InternString(reader.CutText(DecodeStringText(plain_)), {},
                                 false);
    }
    return reader.ReadRichText(item_);
  }

 private:
  std::string plain_;
  bool has_plain_ = false;
  bool in_plain_ = false;
  bool rich_ = false;
  pugi::xml_document scratch_;
  pugi::xml_node item_, cursor_;
};

// --- Shared strings
// ------------------------------------------------------------

class SharedStringsHandler : public XMLStreamHandler {
 public:
  SharedStringsHandler(Reader& reader, XMLStreamParser& parser)
      : reader_(reader), parser_(parser) {}

  void StartElement(std::string_view name, const char** attributes) override {
    int depth = parser_.depth();
    if (depth == 2 && Is(name, "si")) {
      item_.Begin();
      in_item_ = true;
      return;
    }
    if (in_item_) item_.Start(name, attributes, depth - 2, parser_);
  }
  void EndElement(std::string_view name) override {
    int depth = parser_.depth() + 1;  // the depth the element had
    if (!in_item_) return;
    if (depth == 2) {
      in_item_ = false;
      strings_.push_back(item_.Finish(reader_));
      if (strings_.size() > reader_.limits().max_shared_strings) {
        reader_.Error(
            u"The workbook holds more shared strings than can be loaded");
      }
      return;
    }
    item_.End(name, parser_);
  }

  std::vector<SharedString*>& strings() { return strings_; }

 private:
  Reader& reader_;
  XMLStreamParser& parser_;
  StringItemReader item_;
  bool in_item_ = false;
  std::vector<SharedString*> strings_;
};

// --- Worksheets
// ----------------------------------------------------------------

class WorksheetHandler : public XMLStreamHandler {
 public:
  WorksheetHandler(Reader& reader, XMLStreamParser& parser, Sheet* sheet,
                   const Relationships& rels)
      : reader_(reader), parser_(parser), sheet_(sheet), rels_(rels) {}

  void StartElement(std::string_view name, const char** attributes) override;
  void EndElement(std::string_view name) override;

  // What the worksheet refers to, read after the stream.
  std::string legacy_drawing_id;
  std::optional<bool> fit_to_page;

 private:
  void StartRow(const Attrs& a);
  void StartCell(const Attrs& a);
  void EndCell();
  void ReadColumn(const Attrs& a);
  void ReadSheetView(const Attrs& a);
  void ReadPane(const Attrs& a);
  void ReadSelection(const Attrs& a);
  void ReadPageSetup(const Attrs& a);
  void ReadMerge(const Attrs& a);
  void ReadHyperlink(const Attrs& a);
  // The value a formula cell's v (or is) caches, read leniently: it only
  // matters when the formula cannot be read.
  Variant CachedValue() const;
  void SetCellStyle(Cell* cell, CellStyleHandle* style) {
    if (style->id() != cell->style_id()) CellStyle(cell).SetHandle(style);
  }
  // Whether the cell read holds nothing but its style.
  bool HoldsOnlyItsStyle() const;
  // The cells of a run, but those that would only repeat what their
  // position shows.
  void MakeRunCells(int32_t row, CellStyleHandle* style, int32_t end);
  // Makes the cells of the row's waiting run.
  void FlushRun();
  // At a row's end: its run becomes the row's style when it fills the
  // row, waits with those of the rows before when it is theirs, or is made.
  void EndRow();
  // Whether a cell of the row's run would show what its position does not.
  bool RunShowsMore() const;
  void MakeColumnRunCells();
  // At the sheet data's end: the runs that wait become their columns'
  // style when every row of the sheet holds them, or are made.
  void EndColumnRuns();

  Reader& reader_;
  XMLStreamParser& parser_;
  Sheet* sheet_;
  const Relationships& rels_;

  // Where the stream stands.
  bool in_sheet_data_ = false;
  bool in_cell_ = false;
  bool in_inline_string_ = false;
  int32_t row_ = -1;
  int32_t last_column_ = -1;
  std::string active_pane_;
  bool pane_seen_ = false;

  // The cell being read.
  int32_t column_ = 0;
  CellStyleHandle* cell_style_ = nullptr;
  std::string type_;
  std::string value_;
  bool has_value_ = false;
  bool has_formula_ = false;
  std::string formula_text_;
  std::string formula_type_;
  std::string formula_ref_;
  int64_t formula_si_ = -1;
  SharedString* inline_string_ = nullptr;
  StringItemReader item_;

  // Cells that hold nothing but a style cost nothing when their row or
  // column already shows that style: they are not made. A row that starts
  // with such cells in one style waits with them: when they fill the whole
  // row (a few bytes of a file can repeat millions), the row takes their
  // style instead; otherwise those that show more than their row or column
  // are made when the first other cell comes.
  CellStyleHandle* run_style_ = nullptr;
  int32_t run_end_ = 0;    // the run is the columns before this one
  bool run_open_ = true;   // no other cell in the row yet
  bool row_open_ = false;  // a row (or a cell outside rows) is being read
  // Rows from the first that hold nothing but the same run (a file styling
  // whole columns cell by cell) wait as well: when they reach the sheet's
  // last row, the columns take the style instead.
  int32_t column_rows_ = 0;
  CellStyleHandle* column_style_ = nullptr;
  int32_t column_end_ = 0;
  int32_t counted_row_ = -1;

  // Header and footer.
  PrintHeaderFooter* header_footer_ = nullptr;
  bool different_first_ = false, different_odd_even_ = false;
  enum class Breaks { kNone, kRows, kColumns } breaks_ = Breaks::kNone;
};

void WorksheetHandler::StartElement(std::string_view name,
                                    const char** attributes) {
  Attrs a(attributes);
  int depth = parser_.depth();
  if (in_cell_) {
    if (in_inline_string_) {
      item_.Start(name, attributes, depth - 5, parser_);
      return;
    }
    if (depth != 5) return;
    if (Is(name, "v")) {
      parser_.CaptureText();
    } else if (Is(name, "f")) {
      has_formula_ = true;
      formula_type_ = a.View("t");
      formula_ref_ = a.View("ref");
      formula_si_ = a.Int("si", -1);
      parser_.CaptureText();
    } else if (Is(name, "is")) {
      in_inline_string_ = true;
      item_.Begin();
    }
    return;
  }
  if (in_sheet_data_) {
    if (depth == 3 && Is(name, "row")) {
      StartRow(a);
    } else if (depth == 4 && Is(name, "c")) {
      StartCell(a);
    }
    return;
  }
  std::string_view local = LocalName(name);
  if (depth == 2) {
    if (EqualsIgnoreCase(local, "sheetData")) {
      in_sheet_data_ = true;
    } else if (EqualsIgnoreCase(local, "sheetFormatPr")) {
      SheetOptions& options = sheet_->options();
      if (a.Has("defaultColWidth")) {
        double chars = std::clamp(a.Number("defaultColWidth", 8), 0.0, 255.0);
        options.default_column_width = reader_.widths().CharsToPixels(chars);
      } else {
        double chars = std::clamp(a.Number("baseColWidth", 8), 0.0, 255.0);
        options.default_column_width =
            reader_.widths().CharsToPixels(chars) + 3;
      }
      if (a.Has("defaultRowHeight") &&
          !(a.Has("customHeight") && !a.Bool("customHeight", true))) {
        options.default_row_height =
            RowPointsToPixels(a.Number("defaultRowHeight", 15));
      }
    } else if (EqualsIgnoreCase(local, "mergeCells") ||
               EqualsIgnoreCase(local, "hyperlinks") ||
               EqualsIgnoreCase(local, "cols") ||
               EqualsIgnoreCase(local, "sheetViews") ||
               EqualsIgnoreCase(local, "sheetPr")) {
      // Their children are read below.
    } else if (EqualsIgnoreCase(local, "legacyDrawing")) {
      if (const char* id = a.Prefixed("id")) legacy_drawing_id = id;
    } else if (EqualsIgnoreCase(local, "sheetProtection")) {
      sheet_->SetProtected(a.Bool("sheet", false));
    } else if (EqualsIgnoreCase(local, "printOptions")) {
      PrintOptions& print = sheet_->print_options();
      print.printing.horizontal_centered = ThreeState(a, "horizontalCentered");
      print.printing.vertical_centered = ThreeState(a, "verticalCentered");
      print.source.headers = ThreeState(a, "headings");
      print.source.grid_lines = ThreeState(a, "gridLines");
    } else if (EqualsIgnoreCase(local, "pageMargins")) {
      PrintMargins& m = sheet_->print_options().page.margins;
      m.Set(PrintMargins::kLeft, a.Number("left", 0));
      m.Set(PrintMargins::kTop, a.Number("top", 0));
      m.Set(PrintMargins::kRight, a.Number("right", 0));
      m.Set(PrintMargins::kBottom, a.Number("bottom", 0));
      m.Set(PrintMargins::kHeader, a.Number("header", 0));
      m.Set(PrintMargins::kFooter, a.Number("footer", 0));
    } else if (EqualsIgnoreCase(local, "pageSetup")) {
      ReadPageSetup(a);
    } else if (EqualsIgnoreCase(local, "headerFooter")) {
      header_footer_ = &sheet_->print_options().header_footer;
      header_footer_->align_with_margins = ThreeState(a, "alignWithMargins");
      header_footer_->scale_with_document = ThreeState(a, "scaleWithDoc");
      different_first_ = a.Bool("differentFirst", false);
      different_odd_even_ = a.Bool("differentOddEven", false);
    } else if (EqualsIgnoreCase(local, "rowBreaks")) {
      breaks_ = Breaks::kRows;
    } else if (EqualsIgnoreCase(local, "colBreaks")) {
      breaks_ = Breaks::kColumns;
    }
    // conditionalFormatting waits for the model to hold it; drawing parts
    // are found through the relationships.
    return;
  }
  if (depth == 3) {
    if (EqualsIgnoreCase(local, "col")) {
      ReadColumn(a);
    } else if (EqualsIgnoreCase(local, "mergeCell")) {
      ReadMerge(a);
    } else if (EqualsIgnoreCase(local, "hyperlink")) {
      ReadHyperlink(a);
    } else if (EqualsIgnoreCase(local, "sheetView")) {
      ReadSheetView(a);
    } else if (EqualsIgnoreCase(local, "pageSetUpPr")) {
      if (a.Has("fitToPage")) fit_to_page = a.Bool("fitToPage", false);
    } else if (EqualsIgnoreCase(local, "brk") && breaks_ != Breaks::kNone) {
      if (a.Bool("man", false)) {
        int64_t id = a.Int("id", -1);
        if (id >= 0 && id <= kMaxRow) {
          PrintPagination& p = sheet_->print_options().pagination;
          (breaks_ == Breaks::kRows ? p.row_breaks : p.column_breaks)
              .push_back(static_cast<uint32_t>(id));
        }
      }
    } else if (header_footer_) {
      parser_.CaptureText();
    }
    return;
  }
  if (depth == 4) {
    if (EqualsIgnoreCase(local, "pane")) {
      ReadPane(a);
    } else if (EqualsIgnoreCase(local, "selection")) {
      ReadSelection(a);
    }
  }
}

void WorksheetHandler::EndElement(std::string_view name) {
  int depth = parser_.depth() + 1;
  if (in_cell_) {
    if (in_inline_string_) {
      if (depth == 5) {
        in_inline_string_ = false;
        inline_string_ = item_.Finish(reader_);
      } else {
        item_.End(name, parser_);
      }
      return;
    }
    if (depth == 5) {
      if (Is(name, "v")) {
        value_ = parser_.text();
        has_value_ = true;
      } else if (Is(name, "f")) {
        formula_text_ = parser_.text();
      }
    } else if (depth == 4) {
      EndCell();
    }
    return;
  }
  if (in_sheet_data_) {
    if (depth == 3 && Is(name, "row")) EndRow();
    if (depth == 2) {
      EndRow();  // cells outside any row element
      EndColumnRuns();
      in_sheet_data_ = false;
    }
    return;
  }
  if (depth == 2) {
    if (Is(name, "headerFooter")) header_footer_ = nullptr;
    if (Is(name, "rowBreaks") || Is(name, "colBreaks")) breaks_ = Breaks::kNone;
    return;
  }
  if (depth == 3 && header_footer_) {
    std::string_view local = LocalName(name);
    PrintHeaderFooterText text =
        SplitHeaderFooter(DecodeStringText(parser_.text()));
    if (EqualsIgnoreCase(local, "oddHeader")) {
      header_footer_->common_header = text;
    } else if (EqualsIgnoreCase(local, "oddFooter")) {
      header_footer_->common_footer = text;
    } else if (EqualsIgnoreCase(local, "firstHeader") && different_first_) {
      header_footer_->first_page_header = text;
    } else if (EqualsIgnoreCase(local, "firstFooter") && different_first_) {
      header_footer_->first_page_footer = text;
    } else if (EqualsIgnoreCase(local, "evenHeader") && different_odd_even_) {
      header_footer_->even_pages_header = text;
    } else if (EqualsIgnoreCase(local, "evenFooter") && different_odd_even_) {
      header_footer_->even_pages_footer = text;
    }
  }
}

void WorksheetHandler::StartRow(const Attrs& a) {
  EndRow();  // cells before it outside any row element
  int64_t r = a.Int("r", 0);
  int64_t index = r >= 1 ? r - 1 : int64_t{row_} + 1;
  if (index > kMaxRow) {
    reader_.Error(FormatText(
        u"The \"%s\" row index is invalid",
        FromUtf8(a.Has("r") ? a.View("r") : std::to_string(index + 1))));
  }
  row_ = static_cast<int32_t>(index);
  row_open_ = true;
  last_column_ = -1;
  bool custom_format = a.Bool("customFormat", false);
  bool hidden = a.Bool("hidden", false);
  bool has_height = a.Has("ht");
  if (!custom_format && !hidden && !has_height) return;
  SheetItem* item = sheet_->rows().GetOrCreateItem(row_);
  if (has_height || hidden) {
    bool own = has_height;
    double points = own ? std::clamp(a.Number("ht", 15), 0.0, 409.5) : 0;
    item->Restore(own ? RowPointsToPixels(points) : 0, !own,
                  own && a.Bool("customHeight", false), !hidden);
    item->SetFilePoints(static_cast<float>(points));
  }
  if (custom_format) {
    CellStyleHandle* style = reader_.CellFormat(a.Int("s", 0));
    if (style != item->StyleHandle()) CellStyle(item).SetHandle(style);
  }
}

void WorksheetHandler::StartCell(const Attrs& a) {
  if (row_ < 0) row_ = 0;  // a cell outside any row element
  row_open_ = true;
  in_cell_ = true;
  const char* r = nullptr;
  const char* s = nullptr;
  const char* t = nullptr;
  for (const char** p = a.raw(); *p; p += 2) {
    std::string_view n = LocalName(p[0]);
    if (n.size() != 1) continue;
    char c = AsciiLower(n[0]);
    if (c == 'r') r = p[1];
    if (c == 's') s = p[1];
    if (c == 't') t = p[1];
  }
  if (r != nullptr) {
    int32_t row, column;
    if (!ParseCellReference(r, &row, &column) || column < 0) {
      reader_.Error(
          FormatText(u"The \"%s\" column index is invalid", FromUtf8(r)));
    }
    column_ = column;
  } else {
    column_ = last_column_ + 1;
    if (column_ > kMaxColumn) {
      reader_.Error(FormatText(
          u"The \"%s\" column index is invalid",
          FromUtf8(CellReferenceText(row_, std::min(column_, kMaxColumn)))));
    }
  }
  last_column_ = column_;
  cell_style_ = nullptr;
  if (s != nullptr) {
    std::optional<int64_t> index = ParseInteger(s);
    cell_style_ = reader_.CellFormat(index.value_or(-1));
  }
  type_ = t ? std::string_view(t) : std::string_view();
  has_value_ = false;
  has_formula_ = false;
  formula_text_.clear();
  inline_string_ = nullptr;
}

bool WorksheetHandler::HoldsOnlyItsStyle() const {
  if (has_formula_) return false;
  if (EqualsIgnoreCase(type_, "inlineStr")) return inline_string_ == nullptr;
  if (!has_value_) return true;
  // An empty number sets nothing; any other value is one (or an error).
  return (type_.empty() || EqualsIgnoreCase(type_, "n")) &&
         TrimSpaces(value_).empty();
}

void WorksheetHandler::MakeRunCells(int32_t row, CellStyleHandle* style,
                                    int32_t end) {
  for (int32_t column = 0; column < end; ++column) {
    // A cell given again later in the file (a damaged one) stays.
    if (style == sheet_->StyleWithoutCell(row, column) ||
        sheet_->cell(row, column) != nullptr) {
      continue;
    }
    reader_.CountCell();
    SetCellStyle(sheet_->CreateCell(row, column), style);
  }
}

void WorksheetHandler::FlushRun() {
  MakeRunCells(row_, run_style_, run_end_);
  run_end_ = 0;
  run_open_ = false;
}

void WorksheetHandler::EndRow() {
  if (!row_open_) return;
  row_open_ = false;
  bool waits = false;
  if (run_open_ && run_end_ > 0) {
    Row* row = sheet_->row(row_);
    bool bare = row == nullptr || row->cells().empty();
    // (The default style as a row's or column's is none: the other's
    // shows through.)
    if (bare && run_end_ == kMaxColumn + 1 && !run_style_->is_default()) {
      // The whole row in one style: the row's style.
      SheetItem* item = sheet_->rows().GetOrCreateItem(row_);
      if (run_style_ != item->StyleHandle())
        CellStyle(item).SetHandle(run_style_);
      run_end_ = 0;
    } else if (bare && row_ == column_rows_ &&
               (row == nullptr || row->HasDefaultStyle()) &&
               (column_rows_ == 0
                    ? RunShowsMore()
                    : run_style_ == column_style_ && run_end_ == column_end_)) {
      // The same run as every row before: its columns may take the style.
      // The row is made now, so that making its cells later inserts none.
      sheet_->rows().GetOrCreateItem(row_);
      column_style_ = run_style_;
      column_end_ = run_end_;
      ++column_rows_;
      run_end_ = 0;
      waits = true;
      // Unless the part read so far promises rows down to the last (or
      // near it: what was read is only an estimate), the cells will be
      // made: they count in what the sheet will take.
      double progress = reader_.StreamedProgress();
      bool may_fill =
          progress <= 0 || column_rows_ / progress > 0.75 * (kMaxRow + 1);
      uint64_t cells = uint64_t(column_rows_) * uint64_t(column_end_);
      reader_.SetDeferredMemory(may_fill ? 0 : cells * kCellBytes);
    }
  }
  FlushRun();
  run_open_ = true;
  if (!waits) MakeColumnRunCells();
  if (row_ != counted_row_ && sheet_->row(row_) != nullptr) {
    reader_.CountMemory(kRowBytes);
    counted_row_ = row_;
  }
}

bool WorksheetHandler::RunShowsMore() const {
  for (int32_t column = 0; column < run_end_; ++column) {
    if (sheet_->StyleWithoutCell(row_, column) != run_style_) return true;
  }
  return false;
}

void WorksheetHandler::MakeColumnRunCells() {
  if (column_rows_ == 0) return;
  reader_.SetDeferredMemory(0);  // counted as they are made
  for (int32_t row = 0; row < column_rows_; ++row)
    MakeRunCells(row, column_style_, column_end_);
  column_rows_ = 0;
}

void WorksheetHandler::EndColumnRuns() {
  if (column_rows_ <= kMaxRow) {
    MakeColumnRunCells();
    return;
  }
  // Every row of the sheet holds the run: its columns take the style, and
  // the rows made for it go again unless they hold something of their own
  // (from the last, so that none moves).
  column_rows_ = 0;
  reader_.SetDeferredMemory(0);
  for (int32_t c = 0; c < column_end_; ++c) {
    SheetItem* item = sheet_->columns().GetOrCreateItem(c);
    if (column_style_ != item->StyleHandle())
      CellStyle(item).SetHandle(column_style_);
  }
  for (int32_t r = kMaxRow; r >= 0; --r) {
    Row* row = sheet_->row(r);
    if (row && row->cells().empty() && row->UsesDefaultSize() &&
        row->Visible() && row->HasDefaultStyle()) {
      sheet_->rows().FreeItem(row);
    }
  }
}

void WorksheetHandler::EndCell() {
  in_cell_ = false;
  // A cell without s has the default style, whatever its row's.
  CellStyleHandle* style =
      cell_style_ ? cell_style_ : sheet_->workbook()->DefaultStyleHandle();
  if (HoldsOnlyItsStyle()) {
    if (run_open_ && column_ == run_end_ &&
        (run_end_ == 0 || style == run_style_)) {
      run_style_ = style;
      ++run_end_;
      return;
    }
    if (style == sheet_->StyleWithoutCell(row_, column_)) return;
  }
  FlushRun();
  reader_.CountCell();
  Cell* cell = sheet_->CreateCell(row_, column_);
  SetCellStyle(cell, style);

  bool formula_with_text = has_formula_ && !formula_text_.empty() &&
                           !EqualsIgnoreCase(formula_type_, "dataTable");
  if (formula_with_text) {
    // The text whole: a formula kept as written must save as it was.
    PendingFormula p{cell,
                     FromUtf8(formula_text_),
                     CellArea{-1, -1, -1, -1},
                     false,
                     false,
                     -1,
                     CachedValue()};
    p.array = EqualsIgnoreCase(formula_type_, "array");
    p.shared = EqualsIgnoreCase(formula_type_, "shared");
    if (!formula_ref_.empty()) {
      CellArea area;
      if (ParseAreaReference(formula_ref_, &area)) p.ref = area;
    }
    if (p.shared) p.shared_index = formula_si_;
    reader_.CountMemory(kFormulaBytes + 2 * p.text.size());
    reader_.pending_formulas().push_back(std::move(p));
    return;
  }
  if (has_formula_ && EqualsIgnoreCase(formula_type_, "shared") &&
      formula_si_ >= 0) {
    // A follower: its cached value stands until the master's formula,
    // moved here, replaces it.
    reader_.shared_followers().push_back({cell, formula_si_});
  }

  if (EqualsIgnoreCase(type_, "inlineStr")) {
    if (inline_string_) cell->SetSharedString(inline_string_);
    return;
  }
  if (!has_value_) return;
  std::string_view v = value_;
  if (type_.empty() || EqualsIgnoreCase(type_, "n")) {
    if (TrimSpaces(v).empty()) return;
    std::optional<double> number = ParseNumber(v);
    if (number) {
      cell->SetFloat(*number);
    } else if (type_.empty()) {
      cell->SetString(reader_.CutText(DecodeStringText(v)));
    } else {
      reader_.Error(
          FormatText(u"'%s' is not a valid floating point value", FromUtf8(v)));
    }
  } else if (EqualsIgnoreCase(type_, "s")) {
    std::optional<int64_t> index = ParseInteger(v);
    SharedString* s = reader_.SharedStringAt(index.value_or(-1));
    if (s == nullptr) {
      reader_.Error(FormatText(u"The \"%d\" shared string index is invalid",
                               index.value_or(-1)));
    }
    cell->SetSharedString(s);
  } else if (EqualsIgnoreCase(type_, "b")) {
    cell->SetBoolean(BooleanCellValue(v));
  } else if (EqualsIgnoreCase(type_, "e")) {
    // An error constant stays an error (the text of an unknown one stays
    // as text).
    ErrorCode code = ErrorCodeOf(v);
    if (code != ErrorCode::kNone) {
      cell->SetErrorCode(code);
    } else {
      cell->SetString(reader_.CutText(DecodeStringText(v)));
    }
  } else if (EqualsIgnoreCase(type_, "str")) {
    // A formula's cached text, or, without a formula, a plain text.
    cell->SetString(reader_.CutText(DecodeStringText(v)));
  } else if (EqualsIgnoreCase(type_, "d")) {
    // ISO 8601 dates are not read: the text stays.
    cell->SetString(reader_.CutText(DecodeStringText(v)));
  }
}

Variant WorksheetHandler::CachedValue() const {
  if (EqualsIgnoreCase(type_, "inlineStr")) {
    return inline_string_ ? Variant(inline_string_->text()) : Variant();
  }
  if (!has_value_) return Variant();
  std::string_view v = value_;
  if (type_.empty() || EqualsIgnoreCase(type_, "n")) {
    if (std::optional<double> number = ParseNumber(v)) return Variant(*number);
    return Variant();
  }
  if (EqualsIgnoreCase(type_, "b")) return Variant(BooleanCellValue(v));
  if (EqualsIgnoreCase(type_, "e")) {
    ErrorCode code = ErrorCodeOf(v);
    if (code != ErrorCode::kNone) return Variant(code);
  } else if (EqualsIgnoreCase(type_, "s")) {
    const SharedString* s =
        reader_.SharedStringAt(ParseInteger(v).value_or(-1));
    return s ? Variant(s->text()) : Variant();
  }
  return Variant(reader_.CutText(DecodeStringText(v)));
}

void WorksheetHandler::ReadColumn(const Attrs& a) {
  int64_t first = std::min<int64_t>(a.Int("min", 0) - 1, 65535);
  int64_t last = std::min<int64_t>(a.Int("max", 0) - 1, 65535);
  if (last < 0) return;
  first = std::max<int64_t>(first, 0);
  last = std::min<int64_t>(last, kMaxColumn);
  if (first > last) return;
  CellStyleHandle* style =
      a.Has("style") ? reader_.CellFormat(a.Int("style", 0)) : nullptr;
  bool has_width = a.Has("width");
  int32_t width = has_width ? reader_.widths().WidthToPixels(
                                  std::clamp(a.Number("width", 0), 0.0, 255.0))
                            : 0;
  SheetItems& columns = sheet_->columns();
  if (last == kMaxColumn && first >= columns.Count() && first > 0 &&
      (style == nullptr || style->is_default())) {
    // The rest of the sheet at its default: a default width, not thousands
    // of columns. (A style of its own stays with the columns: made the
    // workbook's default, it would restyle the unstyled cells of every
    // sheet.)
    if (has_width) sheet_->options().default_column_width = width;
    return;
  }
  bool hidden = a.Bool("hidden", false);
  // A width fitted to the contents is no width of the user's own.
  bool custom = a.Bool("customWidth", false) && !a.Bool("bestFit", false);
  for (int64_t i = first; i <= last; ++i) {
    SheetItem* item = columns.GetOrCreateItem(static_cast<int32_t>(i));
    if (style && style != item->StyleHandle()) CellStyle(item).SetHandle(style);
    if (has_width || hidden) {
      item->Restore(has_width ? width : 0, !has_width, has_width && custom,
                    !hidden);
    }
  }
}

void WorksheetHandler::ReadSheetView(const Attrs& a) {
  SheetOptions& options = sheet_->options();
  int64_t zoom = a.Int("zoomScaleNormal", a.Int("zoomScale", 100));
  if (zoom == 0) zoom = 100;  // "0" means the default
  options.zoom_factor =
      static_cast<int32_t>(std::clamp<int64_t>(zoom, 10, 400));
  if (a.Bool("tabSelected", false)) {
    Workbook* book = sheet_->workbook();
    book->SetCurrentSheetIndex(book->IndexOfSheet(sheet_));
  }
  options.zero_values = ViewState(a, "showZeros", options.zero_values);
  options.show_formulas = ViewState(a, "showFormulas", options.show_formulas);
  options.grid_lines = ViewState(a, "showGridLines", options.grid_lines);
  options.headers = ViewState(a, "showRowColHeaders", options.headers);
}

void WorksheetHandler::ReadPane(const Attrs& a) {
  pane_seen_ = true;
  active_pane_ = a.View("activePane");
  std::string_view state = a.View("state");
  // Split panes measure their splits in twips, not in rows and columns.
  if (!EqualsIgnoreCase(state, "frozen") &&
      !EqualsIgnoreCase(state, "frozenSplit")) {
    return;
  }
  int64_t x = a.Int("xSplit", 0), y = a.Int("ySplit", 0);
  sheet_->FreezePanes(
      static_cast<int32_t>(std::clamp<int64_t>(y - 1, -1, kMaxRow)),
      static_cast<int32_t>(std::clamp<int64_t>(x - 1, -1, kMaxColumn)));
}

void WorksheetHandler::ReadSelection(const Attrs& a) {
  if (a.View("pane") != active_pane_) return;
  Selection selection;
  selection.areas.clear();
  int32_t row, column;
  if (const char* cell = a.Get("activeCell");
      cell && ParseCellReference(cell, &row, &column) && row >= 0 &&
      column >= 0) {
    selection.focused_row = row;
    selection.focused_column = column;
  }
  std::string_view sqref = a.View("sqref");
  size_t count = 0;
  while (!sqref.empty() && count < 1024) {
    size_t blank = sqref.find(' ');
    std::string_view piece = sqref.substr(0, blank);
    sqref = blank == std::string_view::npos ? std::string_view()
                                            : sqref.substr(blank + 1);
    CellArea area;
    if (piece.empty() || !ParseAreaReference(piece, &area)) continue;
    if (std::find(selection.areas.begin(), selection.areas.end(), area) ==
        selection.areas.end()) {
      selection.areas.push_back(area);
      ++count;
    }
  }
  if (selection.areas.empty())
    selection.areas.push_back(
        CellArea::Cell(selection.focused_row, selection.focused_column));
  sheet_->selection() = std::move(selection);
}

void WorksheetHandler::ReadPageSetup(const Attrs& a) {
  PrintPage& page = sheet_->print_options().page;
  PrintPrinting& printing = sheet_->print_options().printing;
  auto clamp_u32 = [](int64_t v) {
    return static_cast<uint32_t>(std::clamp<int64_t>(v, 0, 32767));
  };
  if (a.Has("fitToHeight"))
    page.SetFitToHeight(clamp_u32(a.Int("fitToHeight", 0)));
  if (a.Has("fitToWidth"))
    page.SetFitToWidth(clamp_u32(a.Int("fitToWidth", 0)));
  std::string_view orientation = a.View("orientation");
  if (EqualsIgnoreCase(orientation, "landscape"))
    page.orientation = PageOrientation::kLandscape;
  if (EqualsIgnoreCase(orientation, "portrait"))
    page.orientation = PageOrientation::kPortrait;
  if (a.Has("scale"))
    page.SetScale(static_cast<int32_t>(
        std::clamp<int64_t>(a.Int("scale", 100), 10, 400)));
  if (a.Bool("useFirstPageNumber", false))
    page.first_page_number = clamp_u32(a.Int("firstPageNumber", 0));
  bool width_ok = false, height_ok = false;
  double width = LengthInInches(a.View("paperWidth"), &width_ok);
  double height = LengthInInches(a.View("paperHeight"), &height_ok);
  if (width_ok && height_ok && width > 0 && height > 0)
    page.paper.SetCustomSize(width, height);
  if (a.Has("paperSize")) {
    int64_t id = a.Int("paperSize", 0);
    if (id > 0)
      page.paper.SetSizeId(static_cast<int32_t>(std::min<int64_t>(id, 1000)));
  }
  printing.draft = ThreeState(a, "draft");
  printing.black_and_white = ThreeState(a, "blackAndWhite");
  if (a.Has("copies")) printing.copies = clamp_u32(a.Int("copies", 0));
  std::string_view order = a.View("pageOrder");
  if (EqualsIgnoreCase(order, "downThenOver"))
    printing.page_order = PageOrder::kDownThenOver;
  if (EqualsIgnoreCase(order, "overThenDown"))
    printing.page_order = PageOrder::kOverThenDown;
  std::string_view errors = a.View("errors");
  PrintSource& source = sheet_->print_options().source;
  if (EqualsIgnoreCase(errors, "blank"))
    source.error_indication = PrintErrorIndication::kBlank;
  if (EqualsIgnoreCase(errors, "dash"))
    source.error_indication = PrintErrorIndication::kDash;
  if (EqualsIgnoreCase(errors, "displayed"))
    source.error_indication = PrintErrorIndication::kDisplayText;
  if (EqualsIgnoreCase(errors, "NA"))
    source.error_indication = PrintErrorIndication::kNA;
}

void WorksheetHandler::ReadMerge(const Attrs& a) {
  CellArea area;
  if (!ParseAreaReference(a.View("ref"), &area) || area.IsSingleCell()) return;
  // What merging this area costs: every existing row it spans, across its
  // width.
  const SparseList<SheetItem>& rows = sheet_->rows().list();
  uint64_t spanned =
      rows.LowerBound(area.bottom + 1) - rows.LowerBound(area.top);
  reader_.CountMergedArea(spanned * static_cast<uint64_t>(area.Width()) + 1);
  sheet_->merged_areas().Add(area);
}

void WorksheetHandler::ReadHyperlink(const Attrs& a) {
  CellArea area;
  if (!ParseAreaReference(a.View("ref"), &area)) return;
  reader_.CountHyperlink();
  Hyperlink* link = sheet_->hyperlinks().Add(area);
  if (const char* display = a.Get("display"))
    link->SetDisplayText(reader_.CutText(FromUtf8(display)));
  if (const char* tip = a.Get("tooltip"))
    link->SetScreenTip(reader_.CutText(FromUtf8(tip)));
  // A relationship names another document, the location a place in it; a
  // location alone is a place in this workbook.
  std::u16string target, location;
  if (const char* id = a.Prefixed("id")) {
    const Relationship* r = rels_.ById(id);
    if (r == nullptr) {
      reader_.Warning(
          FormatText(u"The \"%s\" relationship ID is invalid", FromUtf8(id)));
    } else {
      target = FromUtf8(r->target);
    }
  }
  if (const char* place = a.Get("location"); place && *place) {
    location = FromUtf8(place);
    if (target.empty()) {
      target = std::move(location);
      location.clear();
      if (target.front() != u'=') target.insert(target.begin(), u'=');
    }
  }
  if (!target.empty()) {
    reader_.pending_hyperlinks().push_back(
        {link, reader_.CutText(target), reader_.CutText(location)});
  }
}

}  // namespace

// --- Reader entry points
// -------------------------------------------------------

std::u16string Reader::CutText(std::u16string text) const {
  if (text.size() > limits_.max_text_length) {
    size_t n = limits_.max_text_length;
    // Never cut a surrogate pair in two.
    if (n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
    text.resize(n);
  }
  return text;
}

SharedString* Reader::InternString(std::u16string text,
                                   std::vector<FormattedRun> runs,
                                   bool formatted) {
  CountMemory(kStringBytes + 2 * text.size() + 16 * runs.size());
  SharedStringTable& table = book_.SharedStrings();
  SharedString* s = formatted ? table.AddFormattedString(text, std::move(runs))
                              : table.AddString(text);
  s->AddRef();
  held_strings_.push_back(s);
  return s;
}

SharedString* Reader::SharedStringAt(int64_t index) const {
  if (index < 0 || static_cast<uint64_t>(index) >= strings_.size())
    return nullptr;
  return strings_[static_cast<size_t>(index)];
}

void Reader::ReadSharedStrings(std::string_view part_name) {
  std::optional<ZIPEntryReader> stream = package_.OpenPart(part_name);
  if (!stream) return;
  XMLStreamParser parser(part_name, limits_.max_xml_depth);
  SharedStringsHandler handler(*this, parser);
  SetStreamedPart(&*stream);
  parser.Parse(*stream, handler);
  SetStreamedPart(nullptr);
  strings_ = std::move(handler.strings());
}

void Reader::ReadWorksheet(Sheet* sheet, std::string_view part_name) {
  std::optional<ZIPEntryReader> stream = package_.OpenPart(part_name);
  if (!stream) {
    Error(FormatText(u"File \"%s\" cannot be found in the package",
                     FromUtf8(part_name)));
  }
  Relationships rels = ReadRelationships(part_name);
  XMLStreamParser parser(part_name, limits_.max_xml_depth);
  parser.ScanContentOf("sheetData", 2);
  WorksheetHandler handler(*this, parser, sheet, rels);
  {
    UpdateLock<Sheet> lock(sheet);
    SetStreamedPart(&*stream);
    parser.Parse(*stream, handler);
    SetStreamedPart(nullptr);
  }
  for (SheetItem* row : sheet->rows().list().items())
    static_cast<Row*>(row)->cells().Trim();
  PrintOptions& print = sheet->print_options();
  if (handler.fit_to_page) {
    print.page.SetScaleMode(*handler.fit_to_page
                                ? PrintScaleMode::kFitToPage
                                : PrintScaleMode::kAdjustToScale);
  }
  std::sort(print.pagination.row_breaks.begin(),
            print.pagination.row_breaks.end());
  std::sort(print.pagination.column_breaks.begin(),
            print.pagination.column_breaks.end());

  // Comments and their boxes, then the drawing parts.
  if (const Relationship* comments = rels.FirstOfKind("comments");
      comments && !comments->external) {
    std::string vml;
    if (const Relationship* r = rels.ById(handler.legacy_drawing_id);
        r && !r->external) {
      vml = r->target;
    }
    ReadComments(sheet, comments->target, vml);
  }
  for (const Relationship& r : rels.items()) {
    if (!r.external && EqualsIgnoreCase(r.kind, "drawing"))
      ReadDrawing(sheet, r.target);
  }
}

}  // namespace numira::xlsx
