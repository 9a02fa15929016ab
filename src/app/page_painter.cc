/*
 * Turns a workbook, or one area of a sheet, into a flat list of pages and paints each one. The
 * constructors paginate the sheets and record a PageRef for every page, so a page index maps to
 * its sheet and its band within that sheet. PaintPage scales sheet pixels into paper points, has
 * the shared GridRenderer lay out and paint that band, then draws the header and footer in
 * unscaled device units. ExportPdf and PrintPages run the same loop: set the first page's layout,
 * begin the painter, and for each later page set its layout before starting it.
 */
#include "app/page_painter.h"

#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <algorithm>

#include "app/grid_renderer.h"
#include "app/maker_info.h"
#include "app/qt_text.h"
#include "model/sheet.h"
#include "model/table_items.h"
#include "model/workbook.h"
#include "platform/clock.h"
#include "platform/convert.h"
#include "platform/locale.h"
#include "print/header_footer.h"

namespace numira {
namespace {

constexpr double kPointsPerPixel = 72.0 / 96.0;
// PDF pages are drawn at this many device units per inch.
constexpr int kPdfResolution = 1200;
// Header and footer texts at 100 % are 10 points unless they say otherwise.
constexpr double kHeaderFooterPoints = 10;

// Sheet pixels of lines first..last (hidden ones have none).
int32_t Pixels(const SheetItems& items, LineSpan span) {
  // The sum runs in 64 bits and is capped at 1 << 24 (16,777,216), so the int32 cast cannot
  // overflow.
  int64_t total = 0;
  for (int32_t i = span.first; i <= span.last; ++i)
    total += items.GetItemSize(i);
  return static_cast<int32_t>(std::min<int64_t>(total, 1 << 24));
}

// Built once, on first use, and shared by the PDF export and printing.
const QString& NothingToPrint() {
  static const QString text = QStringLiteral("Non c'è nulla da stampare.");
  return text;
}

}  // namespace

QPageLayout PrintedWorkbook::PageLayout(int i) const {
  // The paper comes in points and is matched loosely to a standard size; the margins are zero
  // because PaintPage places the content inside the sheet's own margins.
  return QPageLayout(QPageSize(PageSize(i), QPageSize::Point, QString(),
                               QPageSize::FuzzyMatch),
                     QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

PrintedWorkbook::PrintedWorkbook(Workbook* book, const QString& file_name)
    : book_(book),
      file_name_(file_name),
      renderer_(std::make_unique<GridRenderer>()) {
  // Hidden sheets get no pages, so page indices count visible sheets only; each new PageRef points
  // at the SheetPrint just pushed.
  for (int s = 0; s < book->sheet_count(); ++s) {
    Sheet* sheet = book->sheet(s);
    if (!sheet->Visible()) continue;
    sheets_.push_back({sheet, PaginateSheet(*sheet)});
    for (size_t p = 0; p < sheets_.back().pages.pages.size(); ++p)
      pages_.push_back({sheets_.size() - 1, p});
  }
}

PrintedWorkbook::PrintedWorkbook(Sheet* sheet, const CellArea& area,
                                 const QString& file_name)
    : book_(sheet->workbook()),
      file_name_(file_name),
      renderer_(std::make_unique<GridRenderer>()) {
  // A selection is paginated alone but keeps the sheet's print titles and setup; every page refers
  // to sheet 0.
  LineSpan title_rows, title_columns;
  PrintTitles(*sheet, &title_rows, &title_columns);
  const PrintOptions& options = sheet->print_options();
  sheets_.push_back(
      {sheet, Paginate(*sheet, area, SheetPageSetup(options),
                       options.pagination, title_rows, title_columns)});
  for (size_t p = 0; p < sheets_.back().pages.pages.size(); ++p)
    pages_.push_back({0, p});
}

PrintedWorkbook::~PrintedWorkbook() = default;

int PrintedWorkbook::PageOf(const Sheet* sheet, int32_t row,
                            int32_t column) const {
  // Pages are searched in print order, so the first page whose row and column bands hold the cell
  // wins; a sheet that was not printed gives -1.
  for (size_t i = 0; i < pages_.size(); ++i) {
    const SheetPrint& s = sheets_[pages_[i].sheet];
    if (s.sheet != sheet) continue;
    const Page& page = s.pages.pages[pages_[i].page];
    if (row >= page.rows.first && row <= page.rows.last &&
        column >= page.columns.first && column <= page.columns.last)
      return static_cast<int>(i);
  }
  return -1;
}

QSizeF PrintedWorkbook::PageSize(int i) const {
  const PageSetup& setup = sheets_[pages_[i].sheet].pages.setup;
  return {setup.paper_width, setup.paper_height};
}

void PrintedWorkbook::PaintPage(QPainter& painter, int i,
                                const QRectF& target) {
  const SheetPrint& s = sheets_[pages_[i].sheet];
  const SheetPages& pages = s.pages;
  const Page& page = pages.pages[pages_[i].page];
  const PageSetup& setup = pages.setup;
  // Device units per point; for the PDF target, whose width is paper_width * 1200 / 72, this is
  // about 16.67.
  const double to_device = target.width() / setup.paper_width;
  Sheet* sheet = s.sheet;

  // Titles repeat on the pages that start after them (titles from the first
  // row or column, as the grid's frozen lines are).
  auto title_last = [](LineSpan titles, LineSpan band) {
    // With title rows 0..1, a page whose rows are 40..80 gets 1 and repeats them; the first page
    // (rows 0..39) gets -1, so the titles are not drawn twice.
    return !titles.empty() && titles.first == 0 && band.first > titles.last
               ? titles.last
               : -1;
  };
  const int32_t title_rows = title_last(pages.title_rows, page.rows);
  const int32_t title_columns = title_last(pages.title_columns, page.columns);
  LineSpan rows = page.rows, columns = page.columns;
  const int32_t width_px =
      Pixels(sheet->columns(), columns) +
      (title_columns >= 0 ? Pixels(sheet->columns(), {0, title_columns}) : 0);
  const int32_t height_px =
      Pixels(sheet->rows(), rows) +
      (title_rows >= 0 ? Pixels(sheet->rows(), {0, title_rows}) : 0);
  // A band whose lines are all hidden paints nothing, not even its header and footer.
  if (width_px <= 0 || height_px <= 0) return;
  // A row's pixels hold its grid line, which pagination does not count:
  // shrink the page evenly so that it keeps to the room pagination gave it.
  const double height_points =
      LinePoints(sheet->rows(), rows) +
      (title_rows >= 0 ? LinePoints(sheet->rows(), {0, title_rows}) : 0);
  // For example, 400 pixels of rows are 300 points; if the rows hold 290 points, fit is 290 / 300
  // = 0.967. The min keeps fit at or below 1, so the page never grows.
  const double fit =
      std::min(1.0, height_points / (height_px * kPointsPerPixel));
  // One sheet pixel in paper points: the pagination's scale times the shrink.
  const double pixel_points = kPointsPerPixel * pages.scale * fit;
  double left = setup.margin_left, top = setup.margin_top;
  // Centering uses the scaled size; the max keeps an oversized page at the margin instead of
  // pushing it left or up.
  if (setup.center_horizontally)
    left +=
        std::max(0.0, (setup.PrintableWidth() - width_px * pixel_points) / 2);
  if (setup.center_vertically)
    top +=
        std::max(0.0, (setup.PrintableHeight() - height_px * pixel_points) / 2);

  // Saved and restored so that the header and footer are drawn without the grid's translation,
  // scale and clip.
  painter.save();
  painter.translate(target.left() + left * to_device,
                    target.top() + top * to_device);
  painter.scale(pixel_points * to_device, pixel_points * to_device);
  const TriState grid_lines = sheet->print_options().source.grid_lines;
  // One renderer serves every page, so it must be laid out for this band before Paint; grid lines
  // print only when the option is exactly true.
  renderer_->LayoutPage(sheet, QSize(width_px, height_px), rows.first,
                        columns.first, title_rows, title_columns,
                        grid_lines == TriState::kTrue);
  // The clip keeps cell content that runs past the band off the rest of the paper.
  painter.setClipRect(QRect(0, 0, width_px, height_px));
  renderer_->Paint(painter, QRect(0, 0, width_px, height_px));
  painter.restore();
  PaintHeaderFooter(painter, s, page, to_device, target);
}

void PrintedWorkbook::PaintHeaderFooter(QPainter& painter, const SheetPrint& s,
                                        const Page& page, double to_device,
                                        const QRectF& target) {
  const PrintHeaderFooter& hf = s.sheet->print_options().header_footer;
  const PageSetup& setup = s.pages.setup;
  HeaderFooterContext context;
  // A first page number of 0 means none; otherwise it shifts the numbering, so 5 adds 4 to
  // page.number.
  context.page =
      page.number +
      static_cast<int>(s.sheet->print_options().page.first_page_number
                           ? s.sheet->print_options().page.first_page_number - 1
                           : 0);
  // The total counts this sheet's pages only, not the whole workbook's.
  context.pages = static_cast<int>(s.pages.pages.size());
  const double now = NowSerial();
  context.date = FormatDateTimePicture(UserSettings().short_date_format, now,
                                       UserSettings());
  context.time = FormatDateTimePicture(UserSettings().short_time_format, now,
                                       UserSettings());
  QFileInfo info(file_name_);
  context.file = ToU16(info.fileName());
  // An unsaved document has an empty file name and an empty folder; otherwise the folder ends in a
  // slash.
  context.folder = file_name_.isEmpty() ? std::u16string()
                                        : ToU16(info.absolutePath() + u'/');
  context.sheet = s.sheet->Caption();
  const double left = target.left() + setup.margin_left * to_device;
  const double width = setup.PrintableWidth() * to_device;
  auto paint = [&](const PrintHeaderFooterText& text, bool header) {
    // Sections 0, 1 and 2 are aligned left, centered and right within the printable width.
    for (int section = 0; section < 3; ++section) {
      std::vector<HeaderFooterRun> runs =
          ExpandHeaderFooter(text.sections[section], context);
      if (runs.empty()) continue;
      // The runs' widths first, to align the section.
      std::vector<QFont> fonts;
      double total = 0, ascent = 0, descent = 0;
      for (const HeaderFooterRun& run : runs) {
        QFont font(run.font.empty() ? QStringLiteral("Carlito")
                                    : ToQString(run.font));
        // The size is turned into device units, then divided by the device's DPI over 72, because
        // the font reads points at that DPI; at 1200 DPI, 10 * 16.67 * 72 / 1200 gives 10 points.
        font.setPointSizeF((run.size > 0 ? run.size : kHeaderFooterPoints) *
                           to_device *
                           (72.0 / painter.device()->logicalDpiY()));
        font.setBold(run.bold);
        font.setItalic(run.italic);
        font.setUnderline(run.underline);
        font.setStrikeOut(run.strikeout);
        QFontMetricsF metrics(font, painter.device());
        total += metrics.horizontalAdvance(ToQString(run.text));
        ascent = std::max(ascent, metrics.ascent());
        descent = std::max(descent, metrics.descent());
        fonts.push_back(font);
      }
      double x = section == 0   ? left
                 : section == 1 ? left + (width - total) / 2
                                : left + width - total;
      // The header's top sits at its margin and the footer's bottom at its margin, hence ascent
      // and descent.
      double baseline =
          header ? target.top() + setup.margin_header * to_device + ascent
                 : target.bottom() - setup.margin_footer * to_device - descent;
      for (size_t r = 0; r < runs.size(); ++r) {
        painter.setFont(fonts[r]);
        painter.setPen(runs[r].has_color ? QColor::fromRgb(runs[r].color)
                                         : QColor(Qt::black));
        QString run_text = ToQString(runs[r].text);
        painter.drawText(QPointF(x, baseline), run_text);
        // Each run starts where the previous one ended, so the runs read as one line.
        x += QFontMetricsF(fonts[r], painter.device())
                 .horizontalAdvance(run_text);
      }
    }
  };
  // The page number picks which header and footer texts apply.
  paint(PageHeader(hf, page.number), true);
  paint(PageFooter(hf, page.number), false);
}

bool ExportPdf(Workbook* book, const QString& path, const QString& title,
               QString* error) {
  // The title also feeds the &F and &Z codes.
  PrintedWorkbook printed(book, title);
  if (printed.PageCount() == 0) {
    *error = NothingToPrint();
    return false;
  }
  QPdfWriter writer(path);
  writer.setPdfVersion(QPagedPaintDevice::PdfVersion_1_4);
  writer.setTitle(title);
  writer.setCreator(QString::fromLatin1(kMakerName));
  writer.setResolution(kPdfResolution);
  // The first page's paper is set before the painter begins; each later page sets its own paper
  // before newPage, so sheets with different paper keep it.
  writer.setPageLayout(printed.PageLayout(0));
  QPainter painter;
  if (!painter.begin(&writer)) {
    *error = QStringLiteral("Impossibile scrivere il file %1.").arg(path);
    return false;
  }
  for (int i = 0; i < printed.PageCount(); ++i) {
    if (i > 0) {
      writer.setPageLayout(printed.PageLayout(i));
      writer.newPage();
    }
    const QSizeF points = printed.PageSize(i);
    // 1200 / 72 is about 16.67 units per point, so a 595-point-wide page is about 9,917 units
    // wide.
    const double to_device = kPdfResolution / 72.0;
    printed.PaintPage(
        painter, i,
        QRectF(0, 0, points.width() * to_device, points.height() * to_device));
  }
  // Only end() reports whether the file was written completely.
  if (!painter.end()) {
    *error = QStringLiteral("Impossibile scrivere il file %1.").arg(path);
    return false;
  }
  return true;
}

bool PrintPages(PrintedWorkbook* printed, QPrinter* printer, int current,
                QString* error) {
  // `current` overrides the dialog's range. A range of 2..4 becomes pages 1..3; a to page of 0
  // means to the end, and the last page is capped at the page count.
  int first = 0, last = printed->PageCount() - 1;
  if (current >= 0) {
    first = last = current;
  } else if (printer->printRange() == QPrinter::PageRange &&
             printer->fromPage() > 0) {
    first = printer->fromPage() - 1;
    last = std::min(last, printer->toPage() > 0 ? printer->toPage() - 1 : last);
  }
  // This also covers a range that starts past the last page.
  if (printed->PageCount() == 0 || first > last) {
    *error = NothingToPrint();
    return false;
  }
  // Full-page mode makes paperRect cover the whole sheet, matching the zero-margin layout.
  printer->setFullPage(true);
  printer->setPageLayout(printed->PageLayout(first));
  QPainter painter;
  if (!painter.begin(printer)) {
    *error = QStringLiteral("Impossibile avviare la stampa.");
    return false;
  }
  for (int i = first; i <= last; ++i) {
    if (i > first) {
      printer->setPageLayout(printed->PageLayout(i));
      printer->newPage();
    }
    printed->PaintPage(painter, i, printer->paperRect(QPrinter::DevicePixel));
  }
  // Its result is ignored; printing counts as started once the pages are painted.
  painter.end();
  return true;
}

}  // namespace numira
