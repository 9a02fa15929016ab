// Pagination of a sheet into printed pages: the page set-up that applies
// (the sheet's own print options over the defaults), the area printed, its
// rows and columns split into pages by the paper's printable size at the
// print scale, manual breaks, repeated title rows and columns, and the
// order of the pages. No drawing here: the painter of a page (the window's
// printing, the PDF export) asks for the rows and columns of each page.
#ifndef NUMIRA_PRINT_PAGINATION_H_
#define NUMIRA_PRINT_PAGINATION_H_

#include <cstdint>
#include <vector>

#include "model/print_options.h"
#include "model/types.h"

namespace numira {

class Sheet;
class SheetItems;

// A run of rows or of columns, first to last inclusive.
struct LineSpan {
  int32_t first = 0;
  int32_t last = -1;
  bool empty() const { return last < first; }
  bool operator==(const LineSpan&) const = default;
};

// The set-up a sheet prints with, in points (1/72 inch), the paper turned
// to its orientation.
struct PageSetup {
  double paper_width = 0;
  double paper_height = 0;
  double margin_left = 0, margin_right = 0, margin_top = 0, margin_bottom = 0;
  double margin_header = 0, margin_footer = 0;
  // The fixed scale in per cent, used unless fitting to pages.
  int32_t scale = 100;
  bool fit_to_pages = false;
  uint32_t fit_width = 0;   // pages wide at most; 0: any
  uint32_t fit_height = 0;  // pages tall at most; 0: any
  PageOrder order = PageOrder::kDownThenOver;
  bool center_horizontally = false;
  bool center_vertically = false;

  double PrintableWidth() const;
  double PrintableHeight() const;
};

// The report's defaults: A4 portrait, 12.7 mm margins, 6.35 mm header and
// footer distances, 100 %.
PageSetup DefaultPageSetup();

// The paper of an Excel paper-size code (1 Letter, 9 A4...) in points,
// portrait; false for an unknown code.
bool PaperSize(int32_t size_id, double* width, double* height);

// The defaults overridden by what the sheet's print options give.
PageSetup SheetPageSetup(const PrintOptions& options);

// One printed page: the rows and columns of the sheet it shows (titles
// apart), numbered from 1 in printing order.
struct Page {
  int number = 0;
  LineSpan rows;
  LineSpan columns;
};

struct SheetPages {
  PageSetup setup;
  double scale = 1;        // the scale applied, 1 for 100 %
  CellArea area;           // what is printed; invalid when nothing is
  LineSpan title_rows;     // repeated at the top of every page; may be empty
  LineSpan title_columns;  // repeated at the left of every page
  std::vector<LineSpan> row_bands;     // the pages' rows, top to bottom
  std::vector<LineSpan> column_bands;  // the pages' columns, left to right
  std::vector<Page> pages;
};

// The room lines first..last take on paper at 100 %, in points: a row's
// height as the files give it (its pixels hold the grid line too), a
// column's width; hidden lines none.
double LinePoints(const SheetItems& items, LineSpan span);

// What a sheet prints: its print area, or the cells that hold something
// (and merged areas); invalid for a sheet with nothing to print.
CellArea PrintedArea(Sheet& sheet);

// The title rows and columns of the sheet's print titles name, if any.
void PrintTitles(const Sheet& sheet, LineSpan* rows, LineSpan* columns);

// Splits `area` into pages with `setup`. Hidden rows and columns take no
// room; a line larger than a page gets a page of its own. When fitting to
// pages the scale is the largest whole per cent (10 at least) that keeps
// within the pages asked for, and manual breaks do not apply.
SheetPages Paginate(const Sheet& sheet, const CellArea& area,
                    const PageSetup& setup, const PrintPagination& breaks,
                    LineSpan title_rows = {}, LineSpan title_columns = {});

// The sheet as it prints: its set-up, area, titles and breaks.
SheetPages PaginateSheet(Sheet& sheet);

}  // namespace numira

#endif  // NUMIRA_PRINT_PAGINATION_H_
