/*
 * Lays a sheet's printed area out on pages. SheetPageSetup turns print options into paper size,
 * margins and scaling in points. PrintedArea and PrintTitles find the cells to print and the rows
 * and columns repeated on pages. Paginate measures each row and column, splits them into bands
 * that fit the printable height and width at one scale, and OrderPages numbers each crossing of a
 * row band with a column band. PaginateSheet runs these steps in that order for one sheet.
 */
#include "print/pagination.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "model/defined_names.h"
#include "model/merged_cells.h"
#include "model/sheet.h"
#include "model/table_items.h"
#include "model/workbook.h"

namespace numira {
namespace {

constexpr double kPointsPerInch = 72;
// There are 25.4 mm per inch, so A4's 210 mm width is about 595 points.
constexpr double kPointsPerMm = 72 / 25.4;
// Sheet sizes are pixels at 96 dots per inch.
constexpr double kPointsPerPixel = 72.0 / 96.0;
// The lowest per cent that fit-to-pages scaling goes down to.
constexpr int32_t kMinFitScale = 10;

// PaperSize converts these to points, and SheetPageSetup swaps them for landscape.
struct Paper {
  int32_t id;
  double width, height;  // millimetres, portrait
};

// The Excel paper-size codes of the common papers.
constexpr Paper kPapers[] = {
    {1, 215.9, 279.4},   // Letter
    {2, 215.9, 279.4},   // Letter small
    {3, 279.4, 431.8},   // Tabloid
    {4, 431.8, 279.4},   // Ledger
    {5, 215.9, 355.6},   // Legal
    {6, 139.7, 215.9},   // Statement
    {7, 184.15, 266.7},  // Executive
    {8, 297, 420},       // A3
    {9, 210, 297},       // A4
    {10, 210, 297},      // A4 small
    {11, 148, 210},      // A5
    {12, 257, 364},      // B4 (JIS)
    {13, 182, 257},      // B5 (JIS)
    {14, 215.9, 330.2},  // Folio
    {15, 215, 275},      // Quarto
    {16, 254, 355.6},    // 10 x 14 in
    {17, 279.4, 431.8},  // 11 x 17 in
    {18, 215.9, 279.4},  // Note
    {20, 104.8, 241.3},  // Envelope #10
    {27, 110, 220},      // Envelope DL
    {28, 162, 229},      // Envelope C5
    {34, 176, 250},      // Envelope B5
    {66, 420, 594},      // A2
    {70, 105, 148},      // A6
};

// Option margins and custom paper sizes are in inches: 0.5 gives 36 points.
double Inches(double inches) { return inches * kPointsPerInch; }

// A line's size in points at 100 %: a row's height as the files give it
// (its pixels hold the grid line too), a column's width; 0 when hidden.
double LineSize(const SheetItems& items, int32_t index) {
  int32_t pixels = items.GetItemSize(index);
  // Zero or negative pixels count as hidden and take no room; a 100-pixel column gives 75 points.
  if (pixels <= 0) return 0;
  return items.is_rows() ? RowPixelsToPoints(pixels) : pixels * kPointsPerPixel;
}

// Sizes of the lines first..last, in points at 100 %.
std::vector<double> LineSizes(const SheetItems& items, int32_t first,
                              int32_t last) {
  std::vector<double> sizes;
  // An inverted range gives no sizes, so Bands returns no bands.
  if (last < first) return sizes;
  sizes.reserve(static_cast<size_t>(last - first + 1));
  for (int32_t i = first; i <= last; ++i) sizes.push_back(LineSize(items, i));
  return sizes;
}

// Splits lines first.. (sizes in points at 100 %) into bands of at most
// `room` points at `scale`, less the repeated titles' `title_room` on the
// bands that start after the titles; a manual break starts a band at its
// line.
std::vector<LineSpan> Bands(int32_t first, const std::vector<double>& sizes,
                            double room, double scale, LineSpan titles,
                            double title_room,
                            const std::vector<uint32_t>* breaks) {
  std::vector<LineSpan> bands;
  if (sizes.empty()) return bands;
  // Breaks are sorted on a copy so one forward iterator can follow them as i advances.
  std::vector<uint32_t> sorted;
  if (breaks) {
    sorted = *breaks;
    std::sort(sorted.begin(), sorted.end());
  }
  auto next_break = sorted.begin();
  int32_t start = first;
  double used = 0;
  // Bands that start after the title lines lose room for the repeated titles, scaled like the
  // lines; the band holding the titles keeps full room. At least one point always remains.
  auto room_of = [&](int32_t band_start) {
    bool repeats = !titles.empty() && band_start > titles.last;
    return std::max(room - (repeats ? title_room * scale : 0), 1.0);
  };
  double band_room = room_of(start);
  const int32_t last = first + static_cast<int32_t>(sizes.size()) - 1;
  for (int32_t i = first; i <= last; ++i) {
    while (next_break != sorted.end() && *next_break < static_cast<uint32_t>(i))
      ++next_break;
    // i > start ignores a break on a band's first line, so a break at the area's first line, or on
    // a line that already starts a band, adds no empty band.
    bool manual = next_break != sorted.end() &&
                  *next_break == static_cast<uint32_t>(i) && i > start;
    double size = sizes[i - first] * scale;
    // A tiny tolerance keeps lines that fit exactly on their page.
    if (manual || (used > 0 && size > 0 && used + size > band_room + 1e-6)) {
      // used > 0 keeps at least one line in every band, even one taller than the room. Zero-size
      // lines never close a band. Example: room 700 and lines of 300 at scale 1: two lines use
      // 600, the third would make 900, so the first two close a band.
      bands.push_back({start, i - 1});
      start = i;
      used = 0;
      band_room = room_of(start);
    }
    used += size;
  }
  // Nonempty sizes always yield at least this final band.
  bands.push_back({start, last});
  return bands;
}

// The titles' size at 100 %; Bands multiplies it by the scale.
double TitleRoom(const SheetItems& items, LineSpan titles) {
  return titles.empty() ? 0 : LinePoints(items, titles);
}

// Numbers pages from 1. Over-then-down walks every column band of a row band before the next row
// band; otherwise it goes down each column band first. Two row bands and three column bands give
// six pages.
void OrderPages(SheetPages* p) {
  p->pages.clear();
  int number = 1;
  if (p->setup.order == PageOrder::kOverThenDown) {
    for (const LineSpan& rows : p->row_bands) {
      for (const LineSpan& columns : p->column_bands)
        p->pages.push_back({number++, rows, columns});
    }
  } else {
    for (const LineSpan& columns : p->column_bands) {
      for (const LineSpan& rows : p->row_bands)
        p->pages.push_back({number++, rows, columns});
    }
  }
}

// Reads "$1:$3" or "$A:$B" (after any "Sheet!") into a span of rows or of
// columns.
bool ReadTitlePart(std::u16string_view part, bool* rows, LineSpan* span) {
  // Keeps only the part after the last '!'. Then '$', spaces and '=' are removed, so
  // "Sheet1!$1:$3" reads as "1:3".
  size_t bang = part.rfind(u'!');
  if (bang != std::u16string_view::npos) part = part.substr(bang + 1);
  std::u16string text;
  for (char16_t c : part) {
    if (c != u'$' && c != u' ' && c != u'=') text.push_back(c);
  }
  size_t colon = text.find(u':');
  if (colon == std::u16string::npos) return false;
  // Turns a 1-based row number or column letters into a 0-based index: "AA" gives 27, then 26. Any
  // mixed character, or more than seven characters, fails.
  auto read = [](std::u16string_view s, bool digits, int32_t* out) {
    if (s.empty() || s.size() > 7) return false;
    int64_t v = 0;
    for (char16_t c : s) {
      if (digits && c >= u'0' && c <= u'9') {
        v = v * 10 + (c - u'0');
      } else if (!digits &&
                 ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))) {
        v = v * 26 + ((c | 0x20) - u'a' + 1);
      } else {
        return false;
      }
    }
    *out = static_cast<int32_t>(v - 1);
    // A value of 0, as in "0", fails.
    return v >= 1;
  };
  std::u16string_view a = std::u16string_view(text).substr(0, colon);
  std::u16string_view b = std::u16string_view(text).substr(colon + 1);
  int32_t first, last;
  // The first character decides rows or columns for both ends, so "1:B" fails.
  bool digits = !a.empty() && a[0] >= u'0' && a[0] <= u'9';
  if (!read(a, digits, &first) || !read(b, digits, &last)) return false;
  // Reversed spans and spans past the sheet's last row or column fail.
  if (last < first || last > (digits ? kMaxRow : kMaxColumn)) return false;
  *rows = digits;
  *span = {first, last};
  return true;
}

}  // namespace

// Sums the sizes at 100 %, with hidden lines counting 0.
double LinePoints(const SheetItems& items, LineSpan span) {
  double size = 0;
  for (int32_t i = span.first; i <= span.last; ++i) size += LineSize(items, i);
  return size;
}

// Never below one point, so banding always has positive room even when margins exceed the paper.
double PageSetup::PrintableWidth() const {
  return std::max(paper_width - margin_left - margin_right, 1.0);
}

double PageSetup::PrintableHeight() const {
  return std::max(paper_height - margin_top - margin_bottom, 1.0);
}

// A4 with 12.7 mm (36 pt) page margins and 6.35 mm header and footer margins.
PageSetup DefaultPageSetup() {
  PageSetup s;
  PaperSize(9, &s.paper_width, &s.paper_height);
  s.margin_left = s.margin_right = s.margin_top = s.margin_bottom =
      12.7 * kPointsPerMm;
  s.margin_header = s.margin_footer = 6.35 * kPointsPerMm;
  return s;
}

// An unknown code returns false and leaves width and height untouched.
bool PaperSize(int32_t size_id, double* width, double* height) {
  for (const Paper& p : kPapers) {
    if (p.id == size_id) {
      *width = p.width * kPointsPerMm;
      *height = p.height * kPointsPerMm;
      return true;
    }
  }
  return false;
}

PageSetup SheetPageSetup(const PrintOptions& options) {
  PageSetup s = DefaultPageSetup();
  const PrintPage& page = options.page;
  // Code 0 with positive custom dimensions is a custom paper in inches. Any other code is looked
  // up in the table, and an unknown code keeps A4.
  if (page.paper.assigned()) {
    if (page.paper.size_id() == 0 && page.paper.custom_width() > 0 &&
        page.paper.custom_height() > 0) {
      s.paper_width = Inches(page.paper.custom_width());
      s.paper_height = Inches(page.paper.custom_height());
    } else {
      PaperSize(page.paper.size_id(), &s.paper_width, &s.paper_height);
    }
  }
  // Swapped after the paper is chosen, so landscape applies to custom and table papers alike.
  if (page.orientation == PageOrientation::kLandscape)
    std::swap(s.paper_width, s.paper_height);
  if (page.margins.assigned()) {
    using M = PrintMargins;
    s.margin_left = Inches(page.margins.Get(M::kLeft));
    s.margin_right = Inches(page.margins.Get(M::kRight));
    s.margin_top = Inches(page.margins.Get(M::kTop));
    s.margin_bottom = Inches(page.margins.Get(M::kBottom));
    s.margin_header = Inches(page.margins.Get(M::kHeader));
    s.margin_footer = Inches(page.margins.Get(M::kFooter));
  }
  // Fit mode sets the page counts; adjust mode sets the per cent; any other mode keeps the
  // PageSetup defaults.
  if (page.scale_mode() == PrintScaleMode::kFitToPage) {
    s.fit_to_pages = true;
    s.fit_width = page.fit_to_width();
    s.fit_height = page.fit_to_height();
  } else if (page.scale_mode() == PrintScaleMode::kAdjustToScale) {
    s.scale = page.scale();
  }
  if (options.printing.page_order == PageOrder::kOverThenDown)
    s.order = PageOrder::kOverThenDown;
  // Only an explicit true centres; kFalse and kDefault do not.
  s.center_horizontally =
      options.printing.horizontal_centered == TriState::kTrue;
  s.center_vertically = options.printing.vertical_centered == TriState::kTrue;
  return s;
}

CellArea PrintedArea(Sheet& sheet) {
  const PrintArea& print_area = sheet.print_options().source.area;
  // A valid print area is used after clamping. Otherwise the area is the union of each row's
  // first-to-last cell span and every merged area.
  if (print_area.assigned() && print_area.area().IsValid()) {
    return print_area.area().Clamped();
  }
  CellArea a{0, 0, -1, -1};
  bool any = false;
  for (SheetItem* item : sheet.rows().list().items()) {
    auto* row = static_cast<Row*>(item);
    const Cell* first = row->cells().first();
    const Cell* last = row->cells().last();
    // Rows without cells add nothing.
    if (!first) continue;
    CellArea line{first->ColumnIndex(), row->index(), last->ColumnIndex(),
                  row->index()};
    a = any ? a.United(line) : line;
    any = true;
  }
  for (const auto& m : sheet.merged_areas().items()) {
    a = any ? a.United(m->area()) : m->area();
    any = true;
  }
  // With no cells and no merges, the inverted area 0,0,-1,-1 is returned.
  return any ? a : CellArea{0, 0, -1, -1};
}

void PrintTitles(const Sheet& sheet, LineSpan* rows, LineSpan* columns) {
  *rows = {};
  *columns = {};
  // The built-in name is searched first, and the plain name only when it is missing.
  const DefinedNames* names = sheet.workbook()->defined_names();
  const DefinedName* name =
      names->Find(u"_xlnm.Print_Titles", const_cast<Sheet*>(&sheet));
  if (name == nullptr)
    name = names->Find(u"Print_Titles", const_cast<Sheet*>(&sheet));
  if (name == nullptr) return;
  std::u16string text = name->Reference();
  size_t start = 0;
  // Splits the reference at commas or semicolons. Unreadable parts are skipped, and a later part
  // of the same kind replaces an earlier one.
  while (start <= text.size()) {
    size_t end = text.find_first_of(u",;", start);
    if (end == std::u16string::npos) end = text.size();
    bool is_rows = false;
    LineSpan span;
    if (ReadTitlePart(std::u16string_view(text).substr(start, end - start),
                      &is_rows, &span)) {
      *(is_rows ? rows : columns) = span;
    }
    start = end + 1;
  }
}

SheetPages Paginate(const Sheet& sheet, const CellArea& area,
                    const PageSetup& setup, const PrintPagination& breaks,
                    LineSpan title_rows, LineSpan title_columns) {
  SheetPages p;
  p.setup = setup;
  p.area = area;
  p.title_rows = title_rows;
  p.title_columns = title_columns;
  // This area gives no bands and no pages, but setup and titles are kept.
  if (!area.IsValid()) return p;
  auto& self = const_cast<Sheet&>(sheet);
  const SheetItems& rows = self.rows();
  const SheetItems& columns = self.columns();
  const std::vector<double> row_sizes = LineSizes(rows, area.top, area.bottom);
  const std::vector<double> column_sizes =
      LineSizes(columns, area.left, area.right);
  const double title_height = TitleRoom(rows, title_rows);
  const double title_width = TitleRoom(columns, title_columns);
  // Recomputes both band lists at one scale; manual breaks count only when use_breaks is set.
  auto split = [&](double scale, bool use_breaks) {
    p.row_bands =
        Bands(area.top, row_sizes, setup.PrintableHeight(), scale, title_rows,
              title_height, use_breaks ? &breaks.row_breaks : nullptr);
    p.column_bands = Bands(area.left, column_sizes, setup.PrintableWidth(),
                           scale, title_columns, title_width,
                           use_breaks ? &breaks.column_breaks : nullptr);
  };
  // A fit count of 0 puts no limit on that direction.
  auto fits = [&] {
    return (setup.fit_width == 0 || p.column_bands.size() <= setup.fit_width) &&
           (setup.fit_height == 0 || p.row_bands.size() <= setup.fit_height);
  };
  // The set per cent is held to 10..400 and used as is when not fitting.
  int32_t percent = std::clamp(setup.scale, 10, 400);
  if (setup.fit_to_pages) {
    // The largest whole per cent up to 100 that fits (the counts only grow
    // as the scale does).
    int32_t low = kMinFitScale, high = 100;
    // 100 % is tried first and kept when it fits. Otherwise a binary search narrows low and high
    // until they are adjacent, and low is taken. kMinFitScale is never tried itself, so a sheet
    // that fits at no per cent prints at 10 %. Manual breaks are ignored throughout fitting.
    split(high / 100.0, false);
    if (!fits()) {
      while (high - low > 1) {
        int32_t mid = (low + high) / 2;
        split(mid / 100.0, false);
        (fits() ? low : high) = mid;
      }
      high = low;
    }
    percent = high;
    // Re-splits at the chosen per cent, since the last trial may have been one that failed.
    split(percent / 100.0, false);
  } else {
    split(percent / 100.0, true);
  }
  // Stores the factor, 0.85 for 85 %.
  p.scale = percent / 100.0;
  // Pages are built last because they cross the final bands.
  OrderPages(&p);
  return p;
}

// Titles, area and setup come from the sheet, and its pagination options supply the manual breaks.
SheetPages PaginateSheet(Sheet& sheet) {
  LineSpan title_rows, title_columns;
  PrintTitles(sheet, &title_rows, &title_columns);
  const PrintOptions& options = sheet.print_options();
  return Paginate(sheet, PrintedArea(sheet), SheetPageSetup(options),
                  options.pagination, title_rows, title_columns);
}

}  // namespace numira
