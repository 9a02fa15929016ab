// The workbook as printed pages: the pages of every visible sheet in sheet
// order, each painted with the grid's own cell painting (values in their
// formats, fonts, fills, borders, merged areas, pictures) and the sheet's
// headers and footers. Printing and the PDF export draw the same pages.
#ifndef NUMIRA_APP_PAGE_PAINTER_H_
#define NUMIRA_APP_PAGE_PAINTER_H_

#include <QPageLayout>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>
#include <vector>

#include "print/pagination.h"

class QPainter;
class QPrinter;

namespace numira {

class GridRenderer;
class Sheet;
class Workbook;

class PrintedWorkbook {
 public:
  // `file_name` is what the &F and &Z codes show.
  PrintedWorkbook(Workbook* book, const QString& file_name);
  // Only `area` of `sheet` (a selection printed).
  PrintedWorkbook(Sheet* sheet, const CellArea& area, const QString& file_name);
  ~PrintedWorkbook();
  PrintedWorkbook(const PrintedWorkbook&) = delete;
  PrintedWorkbook& operator=(const PrintedWorkbook&) = delete;

  int PageCount() const { return static_cast<int>(pages_.size()); }
  // The first page (from 0) that shows the cell, or -1.
  int PageOf(const Sheet* sheet, int32_t row, int32_t column) const;
  // The paper of page i, in points, turned to its orientation.
  QSizeF PageSize(int i) const;
  // That paper, without margins (the page is painted edge to edge).
  QPageLayout PageLayout(int i) const;
  // Paints page i onto `target`, the whole paper in the painter's units.
  void PaintPage(QPainter& painter, int i, const QRectF& target);

 private:
  struct SheetPrint {
    Sheet* sheet;
    SheetPages pages;
  };
  struct PageRef {
    size_t sheet;  // index in sheets_
    size_t page;   // index in its pages
  };
  void PaintHeaderFooter(QPainter& painter, const SheetPrint& s,
                         const Page& page, double points_to_device,
                         const QRectF& target);

  Workbook* book_;
  QString file_name_;
  std::vector<SheetPrint> sheets_;
  std::vector<PageRef> pages_;
  std::unique_ptr<GridRenderer> renderer_;
};

// Writes the workbook's pages into a PDF 1.4 file titled `title`; false
// with `error` set when the file cannot be written or nothing is printed.
bool ExportPdf(Workbook* book, const QString& path, const QString& title,
               QString* error);

// Prints pages through a printer set up by the print dialog: all, a range
// (the printer's from and to pages, from 1), or `current` (from 0) alone.
bool PrintPages(PrintedWorkbook* printed, QPrinter* printer, int current,
                QString* error);

}  // namespace numira

#endif  // NUMIRA_APP_PAGE_PAINTER_H_
