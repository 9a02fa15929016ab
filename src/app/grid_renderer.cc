/*
 * Paints a sheet's grid into a QPainter and maps view points back to cells. Layout (screen) or
 * LayoutPage (print) builds the row and column AxisLayouts, cuts the view into up to four panes at
 * the frozen boundary, and collects the merged areas touching them. Paint clears the update rect
 * to white. For each pane it then gathers cell pointers, styles and merge marks into a PaneCells
 * grid, then draws grid lines, fills, merged areas, texts, borders and comment marks in that
 * order. Drawing objects, frozen separators, selection, reference highlights and headers then go
 * over all panes. FontCache and the pattern and image caches keep derived Qt objects between
 * paints.
 */
#include "app/grid_renderer.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/qt_text.h"
#include "model/cell.h"
#include "model/cell_style.h"
#include "model/containers.h"
#include "model/display_value.h"
#include "model/handles.h"
#include "model/merged_cells.h"
#include "model/shared_strings.h"
#include "model/sheet.h"
#include "model/workbook.h"
#include "platform/locale.h"

namespace numira {

namespace {

// Room between a cell's edge and its text.
constexpr int kTextPadding = 2;
const QColor kHeaderBackground(243, 243, 243);
const QColor kHeaderSelected(210, 210, 210);
const QColor kHeaderLine(200, 200, 200);
const QColor kHeaderText(68, 68, 68);
const QColor kAccent(33, 115, 70);
const QColor kSelectionOverlay(0, 0, 0, 30);
const QColor kDefaultGrid(212, 212, 212);

// Keeps a 64-bit view coordinate within what QRect can hold.
int Clamp(int64_t v) {
  // Span can give coordinates of items far outside the view that do not fit an int. Clamping to
  // ±1,000,000 keeps QRect arithmetic in range while such edges stay off screen.
  return static_cast<int>(std::clamp<int64_t>(v, -1000000, 1000000));
}

// 8x8 bit patterns of the fill styles 1..17 (a set bit takes the pattern
// colour).
const uint8_t kPatterns[18][8] = {
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},  // solid
    {0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD},  // dark grey 75 %
    {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA},  // medium grey 50 %
    {0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22},  // light grey 25 %
    {0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00},  // grey 12.5 %
    {0x80, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00},  // grey 6.25 %
    {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00},  // dark horizontal
    {0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC},  // dark vertical
    {0xCC, 0x66, 0x33, 0x99, 0xCC, 0x66, 0x33, 0x99},  // dark down
    {0x33, 0x66, 0xCC, 0x99, 0x33, 0x66, 0xCC, 0x99},  // dark up
    {0xCC, 0xCC, 0x33, 0x33, 0xCC, 0xCC, 0x33, 0x33},  // dark grid
    {0xCC, 0xFF, 0x33, 0xFF, 0xCC, 0xFF, 0x33, 0xFF},  // dark trellis
    {0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // light horizontal
    {0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88},  // light vertical
    {0x88, 0x44, 0x22, 0x11, 0x88, 0x44, 0x22, 0x11},  // light down
    {0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88},  // light up
    {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88},  // light grid
    {0x88, 0x55, 0x22, 0x55, 0x88, 0x55, 0x22, 0x55},  // light trellis
};

// Width in pixels and dash pattern (in pen widths) of a border style.
struct BorderPen {
  int width;
  bool double_line;
  QList<qreal> dashes;  // empty: solid
};

// Styles with no line give width 0, which DrawBorder takes as nothing to draw. Dash lengths are in
// units of the pen width, as QPen's dash patterns are.
BorderPen PenOf(BorderStyle style) {
  switch (style) {
    case BorderStyle::kHair:
      return {1, false, {1, 1}};
    case BorderStyle::kDotted:
      return {1, false, {1, 2}};
    case BorderStyle::kDashDotDot:
      return {1, false, {6, 2, 2, 2, 2, 2}};
    case BorderStyle::kDashDot:
      return {1, false, {6, 2, 2, 2}};
    case BorderStyle::kDashed:
      return {1, false, {3, 1}};
    case BorderStyle::kThin:
      return {1, false, {}};
    case BorderStyle::kMediumDashDotDot:
      return {2, false, {4.5, 1.5, 1.5, 1.5, 1.5, 1.5}};
    case BorderStyle::kSlantedDashDot:
      return {2, false, {5, 1, 2.5, 1}};
    case BorderStyle::kMediumDashDot:
      return {2, false, {4.5, 1.5, 1.5, 1.5}};
    case BorderStyle::kMediumDashed:
      return {2, false, {4.5, 1.5}};
    case BorderStyle::kMedium:
      return {2, false, {}};
    case BorderStyle::kThick:
      return {3, false, {}};
    case BorderStyle::kDouble:
      return {1, true, {}};
    case BorderStyle::kDefault:
    case BorderStyle::kNone:
      break;
  }
  return {0, false, {}};
}

// Draws a border along a grid line: horizontal at y = `at` from `from` to
// `to` (inclusive), or vertical at x = `at`.
void DrawBorder(QPainter& p, bool horizontal, int at, int from, int to,
                const BorderLine& line) {
  // `at` is a grid-line pixel, the last pixel of the item before it. Wider pens centre on it with
  // offset -(width - 1) / 2: width 3 gives -1 and covers at - 1 to at + 1, and width 2 gives 0 and
  // covers at and at + 1.
  BorderPen pen = PenOf(line.style);
  if (pen.width == 0) return;
  QColor color = ToQColor(line.color, Qt::black);
  auto solid = [&](int offset, int width) {
    if (horizontal) {
      p.fillRect(QRect(from, at + offset, to - from + 1, width), color);
    } else {
      p.fillRect(QRect(at + offset, from, width, to - from + 1), color);
    }
  };
  // A double border is two one-pixel lines, one pixel on each side of the grid line, leaving the
  // grid-line pixel itself unpainted.
  if (pen.double_line) {
    solid(-1, 1);
    solid(1, 1);
    return;
  }
  int offset = -(pen.width - 1) / 2;
  if (pen.dashes.isEmpty()) {
    solid(offset, pen.width);
    return;
  }
  // Dashes use flat caps and no antialiasing so they land on whole pixels. The line runs to `to +
  // 1` because `to` is inclusive.
  QPen qpen(color, pen.width, Qt::CustomDashLine, Qt::FlatCap);
  qpen.setDashPattern(pen.dashes);
  p.save();
  p.setPen(qpen);
  p.setRenderHint(QPainter::Antialiasing, false);
  qreal center = at + offset + pen.width / 2.0;
  if (horizontal) {
    p.drawLine(QPointF(from, center), QPointF(to + 1, center));
  } else {
    p.drawLine(QPointF(center, from), QPointF(center, to + 1));
  }
  p.restore();
}

bool IsEmptyBrush(const BrushHandle* brush) {
  return brush == nullptr || brush->IsEmpty();
}

// The horizontal alignment a cell's text takes under "general".
HorzAlign EffectiveAlignment(const CellStyleHandle& style,
                             const DisplayValue& value) {
  // Under general alignment, numbers go right, booleans and errors are centred, and everything
  // else goes left.
  if (style.align_horz != HorzAlign::kGeneral) return style.align_horz;
  if (value.is_numeric) return HorzAlign::kRight;
  Variant::Type type = value.value.type();
  if (type == Variant::Type::kBoolean || type == Variant::Type::kError)
    return HorzAlign::kCenter;
  return HorzAlign::kLeft;
}

// Only text that is not a number or an error and is neither wrapped nor rotated may run into
// neighbouring cells, and only under general, left, right or centre alignment.
bool CanOverflow(const CellStyleHandle& style, const DisplayValue& value) {
  if (value.is_numeric || value.is_error) return false;
  if (style.flags & kStyleWordWrap) return false;
  if (style.rotation != 0) return false;
  HorzAlign align = style.align_horz;
  return align == HorzAlign::kGeneral || align == HorzAlign::kLeft ||
         align == HorzAlign::kRight || align == HorzAlign::kCenter;
}

}  // namespace

// A number in the general format that does not fit shows fewer decimals,
// then the scientific form; empty when even that does not fit.
QString FitGeneralNumber(double v, qreal room, const QFontMetricsF& metrics) {
  const QChar decimal(UserSettings().decimal_separator);
  auto fits = [&](const QString& t) {
    return metrics.horizontalAdvance(t) <= room;
  };
  auto trim = [](QString t) {
    qsizetype e = t.indexOf(u'E');
    QString exponent = e >= 0 ? t.mid(e) : QString();
    QString mantissa = e >= 0 ? t.left(e) : t;
    if (mantissa.contains(u'.')) {
      while (mantissa.endsWith(u'0')) mantissa.chop(1);
      if (mantissa.endsWith(u'.')) mantissa.chop(1);
    }
    return mantissa + exponent;
  };
  double a = std::fabs(v);
  if (a == 0 || (a >= 1e-4 && a < 1e11)) {
    // Fixed notation is tried from 1e-4 up to just below 1e11, first with 10 - int_digits decimals
    // and then fewer. For 1234.5678 that starts at 6 decimals, "1234.567800", which trims to
    // "1234.5678". After that, scientific notation is tried with 5 mantissa decimals down to 0.
    int int_digits =
        a >= 1 ? static_cast<int>(std::floor(std::log10(a))) + 1 : 1;
    for (int d = std::max(0, 10 - int_digits); d >= 0; --d) {
      QString t = trim(QString::number(v, 'f', d));
      // A small negative such as -0.0001 rounded to 0 decimals prints "-0", which is shown as "0".
      if (t == QStringLiteral("-0")) t = QStringLiteral("0");
      // The point becomes the user's decimal separator only after trim, because trim looks for
      // '.'.
      t.replace(u'.', decimal);
      if (fits(t)) return t;
    }
  }
  for (int d = 5; d >= 0; --d) {
    QString t = trim(QString::number(v, 'E', d));
    t.replace(u'.', decimal);
    if (fits(t)) return t;
  }
  return {};
}

// Colours keep red in the low byte; kDefaultColor and any value with bits in the top byte give the
// fallback.
QColor ToQColor(uint32_t color, const QColor& fallback) {
  if (color == kDefaultColor || (color & 0xFF000000u) != 0) return fallback;
  return QColor(static_cast<int>(color & 0xFF),
                static_cast<int>((color >> 8) & 0xFF),
                static_cast<int>((color >> 16) & 0xFF));
}

QFont MakeCellFont(const FontHandle& handle, int zoom) {
  QFont font(ToQString(handle.name));
  // Points at 96 pixels per inch, zoomed.
  double pixels = handle.size * 96.0 / 72.0 * zoom / 100.0;
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
  font.setBold(handle.style & kFontBold);
  font.setItalic(handle.style & kFontItalic);
  font.setUnderline(handle.style & kFontUnderline);
  font.setStrikeOut(handle.style & kFontStrikeOut);
  return font;
}

const FontCache::Entry& FontCache::Get(const FontHandle& handle, int zoom) {
  // The cache holds one zoom at a time. It is emptied whole when the zoom changes or when it grows
  // past 1024 entries.
  if (zoom != zoom_ || entries_.size() > 1024) {
    entries_.clear();
    zoom_ = zoom;
  }
  auto it = entries_.find(&handle);
  // Handles are interned and immutable, but a freed handle's address can
  // come back for another font: check the fields that matter.
  if (it != entries_.end() && it->second.size == handle.size &&
      it->second.style == handle.style && it->second.name == handle.name) {
    return it->second;
  }
  Entry entry;
  entry.font = MakeCellFont(handle, zoom);
  entry.metrics = QFontMetricsF(entry.font);
  entry.name = handle.name;
  entry.size = handle.size;
  entry.style = handle.style;
  // insert_or_assign overwrites a stale entry left under a reused handle address.
  return entries_.insert_or_assign(&handle, std::move(entry)).first->second;
}

// --- QtCellMeasurer ----------------------------------------------------------

int32_t QtCellMeasurer::MeasureHeight(Cell* cell, int32_t width) {
  // Heights are measured at zoom 100. Plain text takes one line height plus 1 pixel for the grid
  // line; only wrapped or rotated text needs the text itself.
  const CellStyleHandle* style = cell->StyleHandle();
  const FontCache::Entry& font = fonts_.Get(*style->font(), 100);
  double line = std::ceil(font.metrics.height());
  if (!(style->flags & kStyleWordWrap) && style->rotation == 0) {
    return static_cast<int32_t>(line) + 1;
  }
  QString text = ToQString(cell->GetDisplayValue().text);
  if (style->rotation != 0) {
    double length = font.metrics.horizontalAdvance(text);
    // A rotated line's height is the vertical extent of its box, length·|sin| + line·|cos|, plus
    // padding. At 90° this is just the text length plus padding.
    double radians = style->rotation * std::numbers::pi / 180.0;
    return static_cast<int32_t>(std::ceil(std::abs(length * std::sin(radians)) +
                                          std::abs(line * std::cos(radians)))) +
           2 * kTextPadding;
  }
  // Wrapped text is laid out in the cell width minus both paddings and the grid-line pixel (at
  // least 1 pixel) and an unbounded height.
  int inner = std::max(1, width - 2 * kTextPadding - 1);
  QRectF bounds = font.metrics.boundingRect(
      QRectF(0, 0, inner, 1e6), Qt::TextWordWrap | Qt::AlignLeft, text);
  return static_cast<int32_t>(std::ceil(bounds.height())) + 1;
}

// The width is that of the longest line at zoom 100, plus both paddings, the indent and 2 more
// pixels.
int32_t QtCellMeasurer::MeasureWidth(Cell* cell) {
  const CellStyleHandle* style = cell->StyleHandle();
  const FontCache::Entry& font = fonts_.Get(*style->font(), 100);
  QString text = ToQString(cell->GetDisplayValue().text);
  double width = 0;
  for (const QString& line : text.split(u'\n'))
    width = std::max(width, font.metrics.horizontalAdvance(line));
  return static_cast<int32_t>(std::ceil(width)) + 2 * kTextPadding +
         style->indent + 2;
}

// --- GridRenderer ------------------------------------------------------------

struct GridRenderer::PaneCells {
  // One pane's cells, stored row-major through At; Reset resizes and clears all four vectors for
  // each pane, reusing their storage.
  size_t rows = 0, columns = 0;
  std::vector<Cell*> cells;
  std::vector<CellStyleHandle*> styles;
  std::vector<int32_t> merged;  // index into merged_, or -1
  // Non-zero when the cell's style has a non-empty brush. Such a cell keeps its grid lines where
  // overflowing text passes.
  std::vector<uint8_t> filled;

  void Reset(size_t r, size_t c) {
    rows = r;
    columns = c;
    size_t n = r * c;
    cells.assign(n, nullptr);
    styles.assign(n, nullptr);
    merged.assign(n, -1);
    filled.assign(n, 0);
  }
  size_t At(size_t r, size_t c) const { return r * columns + c; }
  bool Empty(size_t r, size_t c) const {
    size_t i = At(r, c);
    // For overflow, a cell is empty only when it lies in no merged area and either is not stored
    // or is blank.
    return merged[i] < 0 && (cells[i] == nullptr || cells[i]->IsBlank());
  }
};

GridRenderer::GridRenderer() : cells_(std::make_unique<PaneCells>()) {}
GridRenderer::~GridRenderer() = default;

void GridRenderer::Layout(Sheet* sheet, const QSize& size, int32_t top_row,
                          int32_t left_column) {
  sheet_ = sheet;
  size_ = size;
  printing_ = false;
  if (sheet_ == nullptr) return;
  // Zoom is held within 10 to 400 %.
  zoom_ = std::clamp(sheet_->options().zoom_factor, 10, 400);
  Workbook* book = sheet_->workbook();
  header_font_ = MakeCellFont(*book->DefaultStyleHandle()->font(), 100);
  bool headers = sheet_->EffectiveHeaders();
  QFontMetrics header_metrics(header_font_);
  // The header height follows the default font, at least 20 pixels. It is 0 with headers off, so
  // the grid then starts at the top.
  header_height_ = headers ? std::max(20, header_metrics.height() + 4) : 0;
  int separator = book->view_options().frozen_pane_separator_width;
  rows_.Build(&sheet_->rows(), sheet_->FrozenRow(), top_row, header_height_,
              size.height(), zoom_, separator);
  if (headers) {
    // The row-header width fits the digits of the last laid-out row number, at least two, plus 12
    // pixels. Index 1499 shows as 1500, four digits. Rows are laid out first because this width is
    // where the columns begin.
    int32_t last_row =
        rows_.entries().empty() ? 0 : rows_.entries().back().index;
    int digits = 1;
    for (int32_t n = last_row + 1; n >= 10; n /= 10) ++digits;
    header_width_ =
        header_metrics.horizontalAdvance(QString(std::max(digits, 2), u'0')) +
        12;
  } else {
    header_width_ = 0;
  }
  columns_.Build(&sheet_->columns(), sheet_->FrozenColumn(), left_column,
                 header_width_, size.width(), zoom_, separator);
  BuildPanes();
  CollectMergedAreas();
}

// Printing lays out at 100 % with no headers and no separator. The title rows and columns take the
// place of frozen ones, and the selection and highlights are turned off.
void GridRenderer::LayoutPage(Sheet* sheet, const QSize& size, int32_t top_row,
                              int32_t left_column, int32_t title_rows_last,
                              int32_t title_columns_last, bool grid_lines) {
  sheet_ = sheet;
  size_ = size;
  printing_ = true;
  print_grid_lines_ = grid_lines;
  selection_visible_ = false;
  highlights_.clear();
  if (sheet_ == nullptr) return;
  zoom_ = 100;
  header_font_ =
      MakeCellFont(*sheet_->workbook()->DefaultStyleHandle()->font(), 100);
  header_width_ = header_height_ = 0;
  rows_.Build(&sheet_->rows(), title_rows_last, top_row, 0, size.height(), 100,
              0);
  columns_.Build(&sheet_->columns(), title_columns_last, left_column, 0,
                 size.width(), 100, 0);
  BuildPanes();
  CollectMergedAreas();
}

void GridRenderer::BuildPanes() {
  panes_.clear();
  const auto& rows = rows_.entries();
  const auto& columns = columns_.entries();
  // Cuts the view at the frozen counts and pixel edges into frozen and scrolled quadrants. A
  // quadrant with no pixels is skipped: with nothing frozen, scrolled_start equals the header
  // edge.
  size_t row_splits[3] = {0, rows_.frozen_count(), rows.size()};
  size_t column_splits[3] = {0, columns_.frozen_count(), columns.size()};
  int32_t row_edges[3] = {header_height_, rows_.scrolled_start(),
                          size_.height()};
  int32_t column_edges[3] = {header_width_, columns_.scrolled_start(),
                             size_.width()};
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 2; ++c) {
      Pane pane{row_splits[r], row_splits[r + 1], column_splits[c],
                column_splits[c + 1], QRect()};
      if (row_edges[r + 1] <= row_edges[r] ||
          column_edges[c + 1] <= column_edges[c])
        continue;
      pane.rect = QRect(QPoint(column_edges[c], row_edges[r]),
                        QPoint(column_edges[c + 1] - 1, row_edges[r + 1] - 1));
      panes_.push_back(pane);
    }
  }
}

// Collects every merged area touching the laid-out index range of any pane. Sorting and unique by
// pointer keep an area seen by two panes only once.
void GridRenderer::CollectMergedAreas() {
  merged_.clear();
  MergedAreas& list = sheet_->merged_areas();
  if (list.Count() == 0) return;
  const auto& rows = rows_.entries();
  const auto& columns = columns_.entries();
  if (rows.empty() || columns.empty()) return;
  auto add = [&](size_t rb, size_t re, size_t cb, size_t ce) {
    if (rb >= re || cb >= ce) return;
    CellArea area{columns[cb].index, rows[rb].index, columns[ce - 1].index,
                  rows[re - 1].index};
    list.ForEachInArea(area, [&](MergedArea* m) { merged_.push_back(m); });
  };
  for (const Pane& pane : panes_) {
    add(pane.row_begin, pane.row_end, pane.column_begin, pane.column_end);
  }
  std::sort(merged_.begin(), merged_.end());
  merged_.erase(std::unique(merged_.begin(), merged_.end()), merged_.end());
}

// Uses Span, so areas partly or wholly outside the view still get coordinates; an empty span on
// either axis, as from hidden items, gives an empty QRect.
QRect GridRenderer::SpanRect(int32_t left, int32_t top, int32_t right,
                             int32_t bottom) const {
  int64_t x0, x1, y0, y1, unused;
  columns_.Span(left, &x0, &unused);
  columns_.Span(right, &unused, &x1);
  rows_.Span(top, &y0, &unused);
  rows_.Span(bottom, &unused, &y1);
  if (x1 <= x0 || y1 <= y0) return QRect();
  return QRect(QPoint(Clamp(x0), Clamp(y0)),
               QPoint(Clamp(x1) - 1, Clamp(y1) - 1));
}

QRect GridRenderer::CellRect(int32_t row, int32_t column) const {
  if (sheet_ == nullptr) return QRect();
  // A cell inside a merged area gets the rectangle of the whole area.
  CellArea area = sheet_->merged_areas().GetMergedArea(column, row);
  return SpanRect(area.left, area.top, area.right, area.bottom);
}

QRect GridRenderer::AreaRect(const CellArea& area) const {
  return SpanRect(area.left, area.top, area.right, area.bottom);
}

QFont GridRenderer::CellFont(int32_t row, int32_t column) {
  CellStyleHandle* style = sheet_->GetCellStyle(row, column);
  return fonts_.Get(*style->font(), zoom_).font;
}

// The corner is the point above the column headers and left of the row headers. Header strips are
// tested before cells, and in them a point near an item's far edge resizes before it selects.
GridHit GridRenderer::HitTest(const QPoint& point) const {
  GridHit hit;
  if (sheet_ == nullptr) return hit;
  const int x = point.x(), y = point.y();
  const bool in_columns = x >= header_width_;
  const bool in_rows = y >= header_height_;
  const AxisEntry* column = columns_.EntryAt(x);
  const AxisEntry* row = rows_.EntryAt(y);
  if (!in_columns && !in_rows) {
    hit.kind = GridHitKind::kCorner;
    return hit;
  }
  // Near an edge, a header resizes the column or row before the edge.
  constexpr int kColumnGrip = 3, kRowGrip = 2;
  if (!in_rows) {
    if (const AxisEntry* e = columns_.EdgeNear(x, kColumnGrip)) {
      hit.kind = GridHitKind::kColumnEdge;
      hit.column = e->index;
    } else if (column) {
      hit.kind = GridHitKind::kColumnHeader;
      hit.column = column->index;
    }
    return hit;
  }
  if (!in_columns) {
    if (const AxisEntry* e = rows_.EdgeNear(y, kRowGrip)) {
      hit.kind = GridHitKind::kRowEdge;
      hit.row = e->index;
    } else if (row) {
      hit.kind = GridHitKind::kRowHeader;
      hit.row = row->index;
    }
    return hit;
  }
  if (row && column) {
    hit.kind = GridHitKind::kCell;
    hit.row = row->index;
    hit.column = column->index;
  }
  return hit;
}

// --- Painting ------------------------------------------------------------

void GridRenderer::Paint(QPainter& p, const QRect& update_rect) {
  // Everything is drawn over white. Pane contents are clipped to the pane and the update rect, so
  // overflowing text cannot spill into another pane or a header.
  p.fillRect(update_rect, Qt::white);
  if (sheet_ == nullptr) return;
  for (const Pane& pane : panes_) {
    if (!pane.rect.intersects(update_rect)) continue;
    p.save();
    p.setClipRect(pane.rect & update_rect);
    PaintPane(p, pane);
    p.restore();
  }
  PaintContainers(p);
  // Frozen pane separators.
  QColor separator =
      ToQColor(sheet_->workbook()->view_options().frozen_pane_separator_color,
               QColor(150, 150, 150));
  // A separator takes the last pixel before the scrolled part and is not drawn when printing.
  if (rows_.frozen_last() >= 0 && !printing_) {
    p.fillRect(QRect(header_width_, rows_.scrolled_start() - 1,
                     size_.width() - header_width_, 1),
               separator);
  }
  if (columns_.frozen_last() >= 0 && !printing_) {
    p.fillRect(QRect(columns_.scrolled_start() - 1, header_height_, 1,
                     size_.height() - header_height_),
               separator);
  }
  // The selection and highlights are drawn per pane under that pane's clip, so they break at the
  // frozen edges as the cells do.
  if (selection_visible_ || !highlights_.empty()) {
    for (const Pane& pane : panes_) {
      p.save();
      p.setClipRect(pane.rect);
      if (selection_visible_) PaintSelection(p, pane);
      PaintReferenceHighlights(p);
      p.restore();
    }
  }
  // Headers go last, over everything the cells drew near the edges.
  if (header_height_ > 0) PaintHeaders(p);
}

void GridRenderer::PaintPane(QPainter& p, const Pane& pane) {
  PaneCells& cells = *cells_;
  const auto& rows = rows_.entries();
  const auto& columns = columns_.entries();
  // PaneCells is filled first so the drawing passes can read styles and merge marks without asking
  // the sheet again.
  cells.Reset(pane.row_end - pane.row_begin,
              pane.column_end - pane.column_begin);
  if (cells.rows == 0 || cells.columns == 0) return;
  CellStylePool& pool = sheet_->workbook()->cell_styles();
  CellStyleHandle* default_style = pool.default_handle();
  // Column styles once per pane.
  std::vector<CellStyleHandle*> column_styles(cells.columns, default_style);
  for (size_t c = 0; c < cells.columns; ++c) {
    if (Column* column = sheet_->column(columns[pane.column_begin + c].index)) {
      column_styles[c] = column->StyleHandle();
    }
  }
  for (size_t r = 0; r < cells.rows; ++r) {
    Row* row = sheet_->row(rows[pane.row_begin + r].index);
    CellStyleHandle* row_style =
        row && !row->HasDefaultStyle() ? row->StyleHandle() : nullptr;
    for (size_t c = 0; c < cells.columns; ++c) {
      size_t i = cells.At(r, c);
      Cell* cell =
          row ? row->cell(columns[pane.column_begin + c].index) : nullptr;
      cells.cells[i] = cell;
      // Style precedence: the cell's own style, then a row style that is not the default, then the
      // column's style or the default.
      CellStyleHandle* style = cell        ? pool.ById(cell->style_id())
                               : row_style ? row_style
                                           : column_styles[c];
      cells.styles[i] = style;
      cells.filled[i] = !IsEmptyBrush(style->brush());
    }
  }
  // Merged areas cover their cells.
  for (size_t k = 0; k < merged_.size(); ++k) {
    const CellArea& a = merged_[k]->area();
    for (size_t r = 0; r < cells.rows; ++r) {
      int32_t ri = rows[pane.row_begin + r].index;
      if (ri < a.top || ri > a.bottom) continue;
      for (size_t c = 0; c < cells.columns; ++c) {
        int32_t ci = columns[pane.column_begin + c].index;
        if (ci >= a.left && ci <= a.right)
          cells.merged[cells.At(r, c)] = static_cast<int32_t>(k);
      }
    }
  }
  // The order matters: fills cover grid lines, merged areas hide their inner lines, texts erase
  // lines they run over, and borders go on top of all of it.
  PaintGridLines(p, pane, cells);
  PaintFills(p, pane, cells);
  PaintMergedAreas(p, pane);
  PaintTexts(p, pane, cells);
  PaintBorders(p, pane, cells);
  if (!printing_) PaintCommentMarks(p, pane);
}

void GridRenderer::PaintGridLines(QPainter& p, const Pane& pane,
                                  const PaneCells& cells) {
  // Printing follows the page's grid-line choice, the screen the sheet's own setting.
  if (printing_ ? !print_grid_lines_ : !sheet_->EffectiveGridLines()) return;
  QColor color = ToQColor(sheet_->workbook()->view_options().grid_line_color,
                          kDefaultGrid);
  const auto& rows = rows_.entries();
  const auto& columns = columns_.entries();
  int top = pane.rect.top();
  // Lines stop at the last laid-out item, so they do not run on past the sheet's end into empty
  // view.
  int bottom = std::min(pane.rect.bottom(), rows[pane.row_end - 1].end() - 1);
  int left = pane.rect.left();
  int right =
      std::min(pane.rect.right(), columns[pane.column_end - 1].end() - 1);
  for (size_t c = 0; c < cells.columns; ++c) {
    // Each item's grid line is its own last pixel.
    int x = columns[pane.column_begin + c].end() - 1;
    p.fillRect(QRect(x, top, 1, bottom - top + 1), color);
  }
  for (size_t r = 0; r < cells.rows; ++r) {
    int y = rows[pane.row_begin + r].end() - 1;
    p.fillRect(QRect(left, y, right - left + 1, 1), color);
  }
}

// Builds, and caches, an 8x8 tile of a fill pattern in its pattern and background colours. The key
// packs the style, both 24-bit colours and whether each one is the default colour.
const QImage& GridRenderer::PatternImage(uint8_t style, uint32_t fore,
                                         uint32_t back) {
  uint64_t key = (static_cast<uint64_t>(style) << 56) ^
                 (static_cast<uint64_t>(fore & 0xFFFFFF) << 24) ^
                 (back & 0xFFFFFF) ^
                 (static_cast<uint64_t>(back == kDefaultColor) << 50) ^
                 (static_cast<uint64_t>(fore == kDefaultColor) << 51);
  auto it = patterns_.find(key);
  if (it != patterns_.end()) return it->second;
  QImage image(8, 8, QImage::Format_RGB32);
  QRgb ink = ToQColor(fore, Qt::black).rgb();
  QRgb paper = ToQColor(back, Qt::white).rgb();
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      // Bit 7 of each pattern byte is the tile's leftmost pixel.
      bool set = kPatterns[style][y] & (0x80 >> x);
      image.setPixel(x, y, set ? ink : paper);
    }
  }
  // The cache is emptied whole once it holds more than 256 tiles.
  if (patterns_.size() > 256) patterns_.clear();
  return patterns_.emplace(key, std::move(image)).first->second;
}

void GridRenderer::FillBrush(QPainter& p, const QRect& rect,
                             const BrushHandle& brush) {
  // Styles past light trellis have no pattern entry and are painted solid, like kFillSolid.
  if (brush.style == kFillSolid || brush.style > kFillLightTrellis) {
    // A solid fill shows its fill colour (or, without one, the pattern
    // colour).
    uint32_t color = brush.background_color != kDefaultColor
                         ? brush.background_color
                         : brush.foreground_color;
    p.fillRect(rect, ToQColor(color, Qt::white));
    return;
  }
  QBrush pattern(PatternImage(brush.style, brush.foreground_color,
                              brush.background_color));
  // Fixing the brush origin at the view origin keeps the tiles aligned across neighbouring cells.
  p.setBrushOrigin(0, 0);
  p.fillRect(rect, pattern);
}

void GridRenderer::PaintFills(QPainter& p, const Pane& pane,
                              const PaneCells& cells) {
  const auto& rows = rows_.entries();
  const auto& columns = columns_.entries();
  for (size_t r = 0; r < cells.rows; ++r) {
    const AxisEntry& row = rows[pane.row_begin + r];
    for (size_t c = 0; c < cells.columns; ++c) {
      size_t i = cells.At(r, c);
      // Cells in merged areas are filled with their area in PaintMergedAreas instead.
      if (!cells.filled[i] || cells.merged[i] >= 0) continue;
      const AxisEntry& column = columns[pane.column_begin + c];
      // A fill covers the grid lines around its cell.
      FillBrush(
          p, QRect(column.pos - 1, row.pos - 1, column.size + 1, row.size + 1),
          *cells.styles[i]->brush());
    }
  }
}

// Merged areas take the style and text of their top-left cell and draw them across the whole area,
// which may extend past the pane.
void GridRenderer::PaintMergedAreas(QPainter& p, const Pane& pane) {
  for (MergedArea* m : merged_) {
    const CellArea& a = m->area();
    QRect rect = SpanRect(a.left, a.top, a.right, a.bottom);
    if (rect.isEmpty() || !rect.intersects(pane.rect)) continue;
    CellStyleHandle* style = sheet_->GetCellStyle(a.top, a.left);
    if (!IsEmptyBrush(style->brush())) {
      // The fill reaches one pixel up and left over the grid lines before the area, as a single
      // cell's fill does.
      FillBrush(p, rect.adjusted(-1, -1, 0, 0), *style->brush());
    } else {
      // Keeps the outer grid lines, hides the inner ones.
      p.fillRect(rect.adjusted(0, 0, -1, -1), Qt::white);
    }
    Cell* cell = sheet_->cell(a.top, a.left);
    // The cell at edited_row_ and edited_column_ has its text left out.
    if (cell && !cell->IsBlank() &&
        !(a.top == edited_row_ && a.left == edited_column_)) {
      DrawCellText(p, cell, *style, rect, rect & pane.rect);
    }
  }
}

void GridRenderer::DrawCellText(QPainter& p, Cell* cell,
                                const CellStyleHandle& style,
                                const QRect& cell_rect, const QRect& clip) {
  const DisplayValue& value = cell->GetDisplayValue();
  if (value.text.empty()) return;
  const FontCache::Entry& font = fonts_.Get(*style.font(), zoom_);
  QString text = ToQString(value.text);
  QColor color =
      ToQColor(value.color != kDefaultColor ? value.color : style.font()->color,
               Qt::black);
  HorzAlign align = EffectiveAlignment(style, value);
  int indent = ZoomSize(style.indent, zoom_);
  // The text room is the cell minus padding on each side and minus the right and bottom grid-line
  // pixels. The indent applies on the aligned side only.
  QRect inner = cell_rect.adjusted(kTextPadding, 0, -kTextPadding - 1, -1);
  if (align == HorzAlign::kLeft) inner.setLeft(inner.left() + indent);
  if (align == HorzAlign::kRight) inner.setRight(inner.right() - indent);
  p.setFont(font.font);
  p.setPen(color);
  int vflag = style.align_vert == VertAlign::kTop      ? Qt::AlignTop
              : style.align_vert == VertAlign::kBottom ? Qt::AlignBottom
                                                       : Qt::AlignVCenter;
  int hflag = align == HorzAlign::kRight    ? Qt::AlignRight
              : align == HorzAlign::kCenter ? Qt::AlignHCenter
                                            : Qt::AlignLeft;
  // The wrap flag, justified and distributed alignments, and embedded newlines all go through Qt's
  // word-wrapping layout.
  bool wrap = (style.flags & kStyleWordWrap) || align == HorzAlign::kJustify ||
              align == HorzAlign::kDistributed ||
              style.align_vert == VertAlign::kJustify ||
              style.align_vert == VertAlign::kDistributed ||
              text.contains(u'\n');
  if (style.rotation != 0) {
    p.save();
    p.setClipRect(clip & cell_rect, Qt::IntersectClip);
    // Rotation 255 means stacked text. Values above 90 become negative angles, so 135 gives -45.
    // The painter turns by -degrees because a positive QPainter::rotate is clockwise on screen.
    if (style.rotation == 255) {
      // Stacked: one character under the other.
      QString stacked;
      for (QChar ch : text) {
        if (!stacked.isEmpty()) stacked += u'\n';
        stacked += ch;
      }
      p.drawText(inner, hflag | vflag, stacked);
    } else {
      int degrees = style.rotation > 90 ? 90 - style.rotation : style.rotation;
      QPointF center = QRectF(inner).center();
      p.translate(center);
      p.rotate(-degrees);
      double length = font.metrics.horizontalAdvance(text);
      // The rotated text is centred on the cell's centre in a box one line high and 2 pixels wider
      // than the text.
      p.drawText(QRectF(-length / 2 - 1, -font.metrics.height() / 2, length + 2,
                        font.metrics.height()),
                 Qt::AlignCenter, text);
    }
    p.restore();
    return;
  }
  if (wrap) {
    p.save();
    p.setClipRect(clip & cell_rect, Qt::IntersectClip);
    p.drawText(inner, hflag | vflag | Qt::TextWordWrap, text);
    p.restore();
    return;
  }
  qreal width = font.metrics.horizontalAdvance(text);
  // A general-format number that is too wide is first shortened by FitGeneralNumber, with one
  // pixel of slack in the room.
  if (value.is_numeric && width > inner.width() + 1 && !value.is_error &&
      style.format()->id == 0 &&
      (value.value.type() == Variant::Type::kFloat ||
       value.value.type() == Variant::Type::kInteger)) {
    QString fitted = FitGeneralNumber(value.value.ToDouble(), inner.width() + 1,
                                      font.metrics);
    if (!fitted.isEmpty()) {
      text = fitted;
      width = font.metrics.horizontalAdvance(text);
    }
  }
  // Error values, and numbers still too wide, are drawn as many '#' characters as fit in the inner
  // width, never fewer than one.
  if (value.is_error || (value.is_numeric && width > inner.width() + 1)) {
    // A number that does not fit shows as a row of "#".
    qreal hash = std::max<qreal>(1, font.metrics.horizontalAdvance(u'#'));
    int count = std::max(1, static_cast<int>(inner.width() / hash));
    text = QString(count, u'#');
    width = hash * count;
  } else if (align == HorzAlign::kFill && width > 0) {
    int count = std::max(1, static_cast<int>(inner.width() / width));
    text = text.repeated(count);
    width *= count;
  }
  qreal x = align == HorzAlign::kRight ? inner.right() + 1 - width
            : align == HorzAlign::kCenter
                ? inner.left() + (inner.width() - width) / 2
                : inner.left();
  qreal ascent = font.metrics.ascent(), descent = font.metrics.descent();
  // Top puts the ascent one pixel below the top. Bottom keeps the descent one pixel above the
  // bottom edge. Centre centres the ascent-plus-descent box in the inner height.
  qreal baseline =
      vflag == Qt::AlignTop ? inner.top() + 1 + ascent
      : vflag == Qt::AlignBottom
          ? inner.bottom() + 1 - descent - 1
          : inner.top() + (inner.height() - ascent - descent) / 2 + ascent;
  // The clip is set only when the text would leave `clip`, so most cells are drawn without a save
  // and restore.
  bool needs_clip = x < clip.left() || x + width > clip.right() + 1 ||
                    baseline - ascent < clip.top() ||
                    baseline + descent > clip.bottom() + 1;
  if (needs_clip) {
    p.save();
    p.setClipRect(clip, Qt::IntersectClip);
    p.drawText(QPointF(x, baseline), text);
    p.restore();
  } else {
    p.drawText(QPointF(x, baseline), text);
  }
}

// Walks each visible row's sorted cell list once. It draws the nearest text left of the pane, then
// the cells in laid-out columns, then the nearest text right of the pane, because overflowing text
// can enter the pane from either side.
void GridRenderer::PaintTexts(QPainter& p, const Pane& pane,
                              const PaneCells& cells) {
  const auto& rows = rows_.entries();
  const auto& columns = columns_.entries();
  const size_t cb = pane.column_begin, ce = pane.column_end;
  const int32_t first_index = columns[cb].index;
  const int32_t last_index = columns[ce - 1].index;
  CellStylePool& pool = sheet_->workbook()->cell_styles();
  const bool grid_lines = sheet_->EffectiveGridLines();

  for (size_t r = 0; r < cells.rows; ++r) {
    const AxisEntry& row_entry = rows[pane.row_begin + r];
    Row* row = sheet_->row(row_entry.index);
    if (row == nullptr) continue;
    SparseList<Cell>& list = row->cells();
    if (list.empty()) continue;

    // Erases the grid line between pane columns c and c + 1 where text
    // runs over it.
    auto open_boundary = [&](size_t c) {
      if (!grid_lines || c + 1 >= cells.columns) return;
      // A filled cell on either side keeps its grid line.
      if (cells.filled[cells.At(r, c)] || cells.filled[cells.At(r, c + 1)])
        return;
      int x = columns[cb + c].end() - 1;
      // The height stops one pixel short so the row's own bottom grid line stays.
      p.fillRect(QRect(x, row_entry.pos, 1, row_entry.size - 1), Qt::white);
    };

    // Draws one cell's text; `c` is its pane column, or -1 left of the
    // pane, or cells.columns right of it.
    const bool scrolled_pane =
        columns_.frozen_last() >= 0 && cb >= columns_.frozen_count();
    auto draw = [&](Cell* cell, ptrdiff_t c) {
      // Blank cells and cells with a merge owner draw nothing here.
      if (cell->IsBlank() || cell->HasMergeOwner()) return;
      // Frozen columns' texts stay in their own pane.
      if (c < 0 && scrolled_pane &&
          cell->ColumnIndex() <= columns_.frozen_last())
        return;
      if (row_entry.index == edited_row_ &&
          cell->ColumnIndex() == edited_column_)
        return;
      if (c >= 0 && c < static_cast<ptrdiff_t>(cells.columns) &&
          cells.merged[cells.At(r, static_cast<size_t>(c))] >= 0)
        return;  // painted with its merged area
      const CellStyleHandle& style = *pool.ById(cell->style_id());
      const DisplayValue& value = cell->GetDisplayValue();
      if (value.text.empty()) return;
      int64_t x0, x1;
      columns_.Span(cell->ColumnIndex(), &x0, &x1);
      if (x1 <= x0) return;  // hidden column
      QRect cell_rect(Clamp(x0), row_entry.pos, Clamp(x1 - x0), row_entry.size);
      QRect clip = cell_rect;
      // Overflowing text widens the clip by its missing width. Left alignment takes all of it to
      // the right, right alignment to the left, and centre half each way: needing 130 pixels in a
      // 100-pixel cell, centre takes 15 on each side.
      if (CanOverflow(style, value)) {
        const FontCache::Entry& font = fonts_.Get(*style.font(), zoom_);
        qreal needed = font.metrics.horizontalAdvance(ToQString(value.text)) +
                       2 * kTextPadding + 1;
        HorzAlign align = EffectiveAlignment(style, value);
        qreal extra = needed - cell_rect.width();
        if (extra > 0) {
          qreal right_extra = align == HorzAlign::kLeft     ? extra
                              : align == HorzAlign::kCenter ? extra / 2
                                                            : 0;
          qreal left_extra = align == HorzAlign::kRight    ? extra
                             : align == HorzAlign::kCenter ? extra / 2
                                                           : 0;
          // To the right, through empty neighbours.
          int right = clip.right();
          ptrdiff_t k = c;
          // A cell left of the pane starts its rightward walk at the pane's first column.
          if (right_extra > 0 && k < 0) {
            right = columns[cb].pos - 1;  // the off-screen cells are empty
            k = -1;
          }
          // Each empty neighbour joins the clip and has its boundary line erased. A non-empty
          // neighbour stops the walk; running past the last column takes the clip to the pane
          // edge.
          while (right_extra > 0 && right - clip.right() < right_extra) {
            ptrdiff_t next = k + 1;
            if (next >= static_cast<ptrdiff_t>(cells.columns)) {
              right = pane.rect.right();
              break;
            }
            if (!cells.Empty(r, static_cast<size_t>(next))) break;
            if (k >= 0) open_boundary(static_cast<size_t>(k));
            right = columns[cb + static_cast<size_t>(next)].end() - 1;
            k = next;
          }
          // To the left.
          int left = clip.left();
          k = c;
          // In the mirror case, a cell right of the pane starts its leftward walk at the pane's
          // last column.
          if (left_extra > 0 && k >= static_cast<ptrdiff_t>(cells.columns)) {
            left = columns[ce - 1].end();
            k = static_cast<ptrdiff_t>(cells.columns);
          }
          while (left_extra > 0 && clip.left() - left < left_extra) {
            ptrdiff_t next = k - 1;
            if (next < 0) {
              left = pane.rect.left();
              break;
            }
            if (!cells.Empty(r, static_cast<size_t>(next))) break;
            // open_boundary(next) erases the line between `next` and the column after it, which
            // the text crosses.
            if (k < static_cast<ptrdiff_t>(cells.columns))
              open_boundary(static_cast<size_t>(next));
            left = columns[cb + static_cast<size_t>(next)].pos;
            k = next;
          }
          clip.setLeft(left);
          clip.setRight(right);
        }
      }
      DrawCellText(p, cell, style, cell_rect, clip & pane.rect);
    };

    // The first stored cell at or after the pane's first column.
    size_t pos = list.LowerBound(first_index);
    // A text left of the pane may run into it.
    for (size_t back = pos, tries = 0; back > 0 && tries < 16; ++tries) {
      Cell* cell = list.at(--back);
      if (cell->IsBlank()) continue;
      draw(cell, -1);
      break;
    }
    // The cells in view, matched to the pane's columns.
    size_t c = 0;
    size_t end = pos;
    for (; end < list.size(); ++end) {
      Cell* cell = list.at(end);
      int32_t index = cell->ColumnIndex();
      if (index > last_index) break;
      while (c < cells.columns && columns[cb + c].index < index) ++c;
      if (c < cells.columns && columns[cb + c].index == index) {
        draw(cell, static_cast<ptrdiff_t>(c));
      }
    }
    // And a text right of it.
    for (size_t tries = 0; end < list.size() && tries < 16; ++end, ++tries) {
      Cell* cell = list.at(end);
      if (cell->IsBlank()) continue;
      draw(cell, static_cast<ptrdiff_t>(cells.columns));
      break;
    }
  }
}

void GridRenderer::PaintBorders(QPainter& p, const Pane& pane,
                                const PaneCells& cells) {
  const auto& rows = rows_.entries();
  const auto& columns = columns_.entries();
  // Cells whose borders are the default handle are skipped without reading their sides.
  BordersHandle* none =
      sheet_->workbook()->cell_styles().borders().default_handle();
  for (size_t r = 0; r < cells.rows; ++r) {
    const AxisEntry& row = rows[pane.row_begin + r];
    for (size_t c = 0; c < cells.columns; ++c) {
      size_t i = cells.At(r, c);
      const BordersHandle* borders = cells.styles[i]->borders();
      if (borders == nullptr || borders == none) continue;
      const AxisEntry& column = columns[pane.column_begin + c];
      int32_t m = cells.merged[i];
      const CellArea* area =
          m >= 0 ? &merged_[static_cast<size_t>(m)]->area() : nullptr;
      // Left and top borders go on the grid lines of the items before the cell (pos - 1); right
      // and bottom go on the cell's own last pixels.
      int left = column.pos - 1, right = column.end() - 1;
      int top = row.pos - 1, bottom = row.end() - 1;
      const auto& sides = borders->sides;
      // Inside a merged area only the outer edges show.
      if (!area || column.index == area->left)
        DrawBorder(p, false, left, top, bottom, sides[BorderSide::kLeft]);
      if (!area || column.index == area->right)
        DrawBorder(p, false, right, top, bottom, sides[BorderSide::kRight]);
      if (!area || row.index == area->top)
        DrawBorder(p, true, top, left, right, sides[BorderSide::kTop]);
      if (!area || row.index == area->bottom)
        DrawBorder(p, true, bottom, left, right, sides[BorderSide::kBottom]);
    }
  }
}

void GridRenderer::PaintCommentMarks(QPainter& p, const Pane& pane) {
  DrawingObjects& containers = sheet_->drawing_objects();
  if (containers.CommentCount() == 0) return;
  QColor color = ToQColor(sheet_->workbook()->view_options().comment_mark_color,
                          QColor(192, 0, 0));
  const auto& rows = rows_.entries();
  const auto& columns = columns_.entries();
  // Only comments on cells within the pane's index range are marked.
  int32_t row_first = rows[pane.row_begin].index;
  int32_t row_last = rows[pane.row_end - 1].index;
  int32_t column_first = columns[pane.column_begin].index;
  int32_t column_last = columns[pane.column_end - 1].index;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  for (int i = 0; i < containers.Count(); ++i) {
    DrawingObject* container = containers.item(i);
    if (container->kind() != ContainerKind::kComment || !container->cell())
      continue;
    int32_t row = container->cell()->RowIndex();
    int32_t column = container->cell()->ColumnIndex();
    if (row < row_first || row > row_last || column < column_first ||
        column > column_last)
      continue;
    QRect rect = CellRect(row, column);
    if (rect.isEmpty()) continue;
    // The mark is a filled triangle in the top-right corner of the cell or merged area: 6 pixels
    // zoomed, at least 4.
    int size = std::max(4, ZoomSize(6, zoom_));
    QPointF corner(rect.right(), rect.top());
    QPolygonF mark;
    mark << corner << corner - QPointF(size, 0) << corner + QPointF(0, size);
    p.drawPolygon(mark);
  }
  p.restore();
}

// Images are cached per object. An entry is reused only while the byte buffer's address and size
// are unchanged, otherwise the bytes are decoded again. A failed decode is cached too and returns
// nullptr.
const QImage* GridRenderer::DecodedImage(const SharedImage* image) {
  auto it = images_.find(image);
  if (it != images_.end() && it->second.bytes_data == image->bytes().data() &&
      it->second.bytes_size == image->bytes().size()) {
    return it->second.image.isNull() ? nullptr : &it->second.image;
  }
  Decoded decoded{image->bytes().size(), image->bytes().data(), QImage()};
  decoded.image.loadFromData(
      reinterpret_cast<const uchar*>(image->bytes().data()),
      static_cast<int>(image->bytes().size()));
  // The cache is emptied whole once it holds more than 64 images.
  if (images_.size() > 64) images_.clear();
  auto& slot =
      images_.insert_or_assign(image, std::move(decoded)).first->second;
  return slot.image.isNull() ? nullptr : &slot.image;
}

void GridRenderer::PaintContainers(QPainter& p) {
  DrawingObjects& containers = sheet_->drawing_objects();
  // Nothing to draw when every object is a comment; comments only get the marks drawn in
  // PaintPane.
  if (containers.Count() <= containers.CommentCount()) return;
  // Sheet pixels (at 100 %) to view pixels, through the scrolled origin.
  int64_t origin_x = sheet_->columns().GetPosition(columns_.first_scrolled());
  int64_t origin_y = sheet_->rows().GetPosition(rows_.first_scrolled());
  auto to_view = [&](const PixelRect& r) {
    int64_t x = columns_.scrolled_start() + (r.left - origin_x) * zoom_ / 100;
    int64_t y = rows_.scrolled_start() + (r.top - origin_y) * zoom_ / 100;
    return QRect(Clamp(x), Clamp(y), Clamp(r.width() * zoom_ / 100),
                 Clamp(r.height() * zoom_ / 100));
  };
  p.save();
  // The clip begins at the scrolled part, so objects never cover frozen panes or headers.
  p.setClipRect(QRect(columns_.scrolled_start(), rows_.scrolled_start(),
                      size_.width(), size_.height()));
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  for (int i = 0; i < containers.Count(); ++i) {
    DrawingObject* c = containers.item(i);
    if (c->kind() == ContainerKind::kComment || !c->visible) continue;
    QRect rect = to_view(c->GetBounds());
    if (rect.isEmpty() || !rect.intersects(QRect(QPoint(0, 0), size_)))
      continue;
    if (c->kind() == ContainerKind::kPicture) {
      if (c->image()) {
        if (const QImage* image = DecodedImage(c->image()))
          p.drawImage(rect, *image);
      }
      continue;
    }
    const ShapeStyle& shape = c->shape;
    // kDefaultColor means no fill or no outline.
    p.setBrush(shape.fill_color == kDefaultColor
                   ? QBrush(Qt::NoBrush)
                   : QBrush(ToQColor(shape.fill_color, Qt::white)));
    p.setPen(shape.line_color == kDefaultColor
                 ? QPen(Qt::NoPen)
                 : QPen(ToQColor(shape.line_color, Qt::black),
                        std::max(1, shape.line_width)));
    if (shape.type == ShapeType::kEllipse) {
      p.drawEllipse(rect);
    } else if (shape.type == ShapeType::kRoundRect) {
      p.drawRoundedRect(rect, 8, 8);
    } else {
      p.drawRect(rect);
    }
    if (c->text()) {
      // Text uses the object's own font, or the workbook's default font when it has none.
      QFont font =
          c->font()
              ? fonts_.Get(*c->font(), zoom_).font
              : MakeCellFont(*sheet_->workbook()->DefaultStyleHandle()->font(),
                             zoom_);
      p.setFont(font);
      p.setPen(c->font() ? ToQColor(c->font()->color, Qt::black)
                         : QColor(Qt::black));
      p.drawText(rect.adjusted(4, 4, -4, -4), Qt::TextWordWrap,
                 ToQString(c->PlainText()));
    }
  }
  p.restore();
}

CellArea GridRenderer::InView(CellArea a) const {
  // Parts beyond the view are cut one item past its edges, so that their
  // positions cost nothing to find and their frame edges stay out of view.
  auto clamp = [](int32_t& low, int32_t& high, const AxisLayout& axis) {
    const auto& entries = axis.entries();
    if (entries.empty()) return;
    // Only a range starting in the scrolled part has its low end cut. Rows 0 to 5000, with first
    // scrolled 100 and last laid-out 130, become 99 to 131.
    if (low > axis.frozen_last())
      low = std::max(low, axis.first_scrolled() - 1);
    high = std::min(high, entries.back().index + 1);
  };
  clamp(a.top, a.bottom, rows_);
  clamp(a.left, a.right, columns_);
  return a;
}

void GridRenderer::PaintReferenceHighlights(QPainter& p) {
  for (const ReferenceHighlight& h : highlights_) {
    CellArea a = InView(h.area);
    // A highlight wholly before or after the view ends up as an inverted range after InView and is
    // skipped.
    if (a.right < a.left || a.bottom < a.top) continue;
    QRect rect = AreaRect(a);
    if (rect.isEmpty()) continue;
    QColor fill = h.color;
    // A translucent fill with a 2-pixel frame, shifted half a pixel so it straddles the area's
    // edge pixels.
    fill.setAlpha(28);
    p.fillRect(rect.adjusted(0, 0, -1, -1), fill);
    p.setPen(QPen(h.color, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(rect).adjusted(-0.5, -0.5, -0.5, -0.5));
    // Small squares at the corners, as on the area being pointed.
    for (QPoint corner : {rect.topLeft(), rect.topRight(), rect.bottomLeft(),
                          rect.bottomRight()}) {
      p.fillRect(QRect(corner.x() - 2, corner.y() - 2, 5, 5), h.color);
    }
  }
}

// Shades every selected area within the pane, leaving the focused cell out, then frames the area
// that holds the focus and adds the fill handle.
void GridRenderer::PaintSelection(QPainter& p, const Pane& pane) {
  Selection& selection = sheet_->selection();
  const auto& rows = rows_.entries();
  const auto& columns = columns_.entries();
  int32_t row_first = rows[pane.row_begin].index;
  int32_t row_last = rows[pane.row_end - 1].index;
  int32_t column_first = columns[pane.column_begin].index;
  int32_t column_last = columns[pane.column_end - 1].index;
  auto pane_rect = [&](const CellArea& a) {
    CellArea clipped{std::max(a.left, column_first), std::max(a.top, row_first),
                     std::min(a.right, column_last),
                     std::min(a.bottom, row_last)};
    if (clipped.right < clipped.left || clipped.bottom < clipped.top)
      return QRect();
    return SpanRect(clipped.left, clipped.top, clipped.right, clipped.bottom);
  };
  auto in_view = [this](const CellArea& a) { return InView(a); };
  // The focused cell, widened to its merged area, is cut out of the shading so it stays unshaded.
  CellArea focus_area = sheet_->merged_areas().GetMergedArea(
      selection.focused_column, selection.focused_row);
  QRect focus = AreaRect(in_view(focus_area));
  for (const CellArea& area : selection.areas) {
    QRect rect = pane_rect(area);
    if (rect.isEmpty()) continue;
    // Each area is first clipped to the pane's indexes. The shading stops one pixel short at the
    // right and bottom, leaving the last grid lines unshaded.
    QRegion region(rect.adjusted(0, 0, -1, -1));
    region -= focus;
    for (const QRect& part : region) p.fillRect(part, kSelectionOverlay);
  }
  // The area holding the focused cell gets the frame.
  const CellArea* active = nullptr;
  // When several areas hold the focused cell, the last one wins. When none does, or it is a single
  // cell, the frame falls back to the focused cell's merged area.
  for (const CellArea& area : selection.areas) {
    if (area.Contains(selection.focused_row, selection.focused_column))
      active = &area;
  }
  CellArea frame = active && !active->IsSingleCell() ? *active : focus_area;
  frame = in_view(frame);
  if (frame.right < frame.left || frame.bottom < frame.top) return;
  QRect whole = AreaRect(frame);
  if (whole.isEmpty()) return;
  p.setPen(QPen(kAccent, 2));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(whole).adjusted(-0.5, -0.5, -0.5, -0.5));
  // The fill handle.
  p.fillRect(QRect(whole.right() - 2, whole.bottom() - 2, 6, 6), Qt::white);
  p.fillRect(QRect(whole.right() - 1, whole.bottom() - 1, 4, 4), kAccent);
}

void GridRenderer::PaintHeaders(QPainter& p) {
  Selection& selection = sheet_->selection();
  const auto& rows = rows_.entries();
  const auto& columns = columns_.entries();
  p.setFont(header_font_);
  QFontMetrics metrics(header_font_);
  // Header state is 1 when any selected area crosses the item, and 2 as soon as one area spans the
  // whole other axis.
  auto column_state = [&](int32_t column) {
    int state = 0;  // 1: has selected cells, 2: wholly selected
    for (const CellArea& a : selection.areas) {
      if (column < a.left || column > a.right) continue;
      if (a.top == 0 && a.bottom == kMaxRow) return 2;
      state = 1;
    }
    return state;
  };
  auto row_state = [&](int32_t row) {
    int state = 0;
    for (const CellArea& a : selection.areas) {
      if (row < a.top || row > a.bottom) continue;
      if (a.left == 0 && a.right == kMaxColumn) return 2;
      state = 1;
    }
    return state;
  };
  // Column headers.
  p.fillRect(
      QRect(header_width_, 0, size_.width() - header_width_, header_height_),
      kHeaderBackground);
  for (const AxisEntry& e : columns) {
    int state = column_state(e.index);
    QRect rect(e.pos, 0, e.size, header_height_);
    if (state) p.fillRect(rect, kHeaderSelected);
    p.fillRect(QRect(e.end() - 1, 0, 1, header_height_), kHeaderLine);
    if (state) p.fillRect(QRect(e.pos, header_height_ - 2, e.size, 2), kAccent);
    p.setPen(state ? kAccent : kHeaderText);
    // Column headers are drawn for every laid-out column, frozen ones included, with the name the
    // sheet gives for that index.
    p.drawText(rect.adjusted(0, 0, -1, 0), Qt::AlignCenter,
               ToQString(sheet_->columns().GetItemName(e.index)));
  }
  p.fillRect(QRect(0, header_height_ - 1, size_.width(), 1), kHeaderLine);
  // Row headers.
  p.fillRect(
      QRect(0, header_height_, header_width_, size_.height() - header_height_),
      kHeaderBackground);
  for (const AxisEntry& e : rows) {
    int state = row_state(e.index);
    QRect rect(0, e.pos, header_width_, e.size);
    if (state) p.fillRect(rect, kHeaderSelected);
    p.fillRect(QRect(0, e.end() - 1, header_width_, 1), kHeaderLine);
    if (state) p.fillRect(QRect(header_width_ - 2, e.pos, 2, e.size), kAccent);
    p.setPen(state ? kAccent : kHeaderText);
    // A row number is left out where the row is less than half a line high.
    if (e.size >= metrics.height() / 2) {
      p.drawText(rect.adjusted(0, 0, -3, -1), Qt::AlignRight | Qt::AlignVCenter,
                 QString::number(e.index + 1));
    }
  }
  p.fillRect(QRect(header_width_ - 1, 0, 1, size_.height()), kHeaderLine);
  // The corner that selects everything.
  p.fillRect(QRect(0, 0, header_width_ - 1, header_height_ - 1),
             kHeaderBackground);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(190, 190, 190));
  QPolygonF triangle;
  // The corner triangle sits 4 pixels inside the header corner, with sides of at most 12 pixels.
  qreal r = header_width_ - 4, b = header_height_ - 4;
  qreal side = std::min<qreal>(12, header_height_ - 8);
  triangle << QPointF(r, b) << QPointF(r - side, b) << QPointF(r, b - side);
  p.drawPolygon(triangle);
  p.restore();
}

}  // namespace numira
