// Paints a sheet as the grid view shows it: headers, grid lines, every
// visible cell with its style and display text, merged areas, frozen panes,
// comment marks, drawing objects and the selection. It walks only the rows
// and columns in view, so its cost follows the size of the window, not of
// the sheet. Used by the grid view and, off screen, by the benchmark.
#ifndef NUMIRA_APP_GRID_RENDERER_H_
#define NUMIRA_APP_GRID_RENDERER_H_

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QRect>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "app/grid_layout.h"
#include "model/types.h"
#include "model/workbook.h"

class QPainter;

namespace numira {

class BrushHandle;
class CellStyleHandle;
class FontHandle;
class SharedImage;
class Cell;
class MergedArea;
class Sheet;

// 0x00BBGGRR to a QColor; kDefaultColor gives `fallback`.
QColor ToQColor(uint32_t color, const QColor& fallback);

// Fonts of cell styles at a zoom factor, with their metrics.
class FontCache {
 public:
  struct Entry {
    QFont font;
    QFontMetricsF metrics{QFont()};
    std::u16string name;
    int32_t size = 0;
    uint8_t style = 0;
  };
  const Entry& Get(const FontHandle& handle, int zoom);
  void Clear() { entries_.clear(); }

 private:
  std::unordered_map<const FontHandle*, Entry> entries_;
  int zoom_ = 100;
};

// A number in the general format that does not fit `room` pixels shows
// fewer decimals, then the scientific form ("3,1416", "1,5E+15"); empty
// when even that does not fit.
QString FitGeneralNumber(double value, qreal room,
                         const QFontMetricsF& metrics);

// The QFont of a cell font at a zoom factor (11 points at 100 % is 15 px).
QFont MakeCellFont(const FontHandle& handle, int zoom);

// Measures cell texts for best fit (the model's CellMeasurer).
class QtCellMeasurer : public CellMeasurer {
 public:
  int32_t MeasureHeight(Cell* cell, int32_t width) override;
  int32_t MeasureWidth(Cell* cell) override;

 private:
  FontCache fonts_;
};

enum class GridHitKind {
  kNone,
  kCell,
  kColumnHeader,
  kRowHeader,
  kCorner,
  kColumnEdge,  // the right edge of `column` in the header
  kRowEdge,     // the bottom edge of `row` in the header
};

// An area a formula being edited refers to, framed in the colour its
// reference has in the editor.
struct ReferenceHighlight {
  CellArea area;
  QColor color;
};

struct GridHit {
  GridHitKind kind = GridHitKind::kNone;
  int32_t row = -1;
  int32_t column = -1;
};

class GridRenderer {
 public:
  GridRenderer();
  ~GridRenderer();
  GridRenderer(const GridRenderer&) = delete;
  GridRenderer& operator=(const GridRenderer&) = delete;

  // Lays out the sheet for a viewport of `size` pixels whose scrolled part
  // starts at (top_row, left_column).
  void Layout(Sheet* sheet, const QSize& size, int32_t top_row,
              int32_t left_column);
  // Lays out one printed page: rows and columns from (top_row, left_column)
  // filling `size` sheet pixels at 100 %, after the title rows and columns
  // 0..title_last (-1: none); no headers, no selection, grid lines only
  // when asked.
  void LayoutPage(Sheet* sheet, const QSize& size, int32_t top_row,
                  int32_t left_column, int32_t title_rows_last,
                  int32_t title_columns_last, bool grid_lines);
  void Paint(QPainter& painter, const QRect& update_rect);

  Sheet* sheet() const { return sheet_; }
  const AxisLayout& rows() const { return rows_; }
  const AxisLayout& columns() const { return columns_; }
  int HeaderWidth() const { return header_width_; }
  int HeaderHeight() const { return header_height_; }
  int Zoom() const { return zoom_; }
  QSize ViewSize() const { return size_; }

  // The cell being edited paints no text (the editor covers it).
  void SetEditedCell(int32_t row, int32_t column) {
    edited_row_ = row;
    edited_column_ = column;
  }
  void SetSelectionVisible(bool visible) { selection_visible_ = visible; }
  // The areas of the sheet shown that the edited formula refers to.
  void SetReferenceHighlights(std::vector<ReferenceHighlight> highlights) {
    highlights_ = std::move(highlights);
  }
  const std::vector<ReferenceHighlight>& reference_highlights() const {
    return highlights_;
  }

  GridHit HitTest(const QPoint& point) const;
  // The view rectangle of a cell, or of the merged area holding it (its
  // visible part may be smaller; the rectangle can lie outside the view).
  QRect CellRect(int32_t row, int32_t column) const;
  QRect AreaRect(const CellArea& area) const;
  // The font a cell's text shows in at the current zoom.
  QFont CellFont(int32_t row, int32_t column);

 private:
  struct Pane {
    size_t row_begin, row_end, column_begin, column_end;
    QRect rect;
  };
  struct PaneCells;

  void BuildPanes();
  void CollectMergedAreas();
  void PaintPane(QPainter& p, const Pane& pane);
  void PaintGridLines(QPainter& p, const Pane& pane, const PaneCells& cells);
  void PaintFills(QPainter& p, const Pane& pane, const PaneCells& cells);
  void PaintMergedAreas(QPainter& p, const Pane& pane);
  void PaintTexts(QPainter& p, const Pane& pane, const PaneCells& cells);
  void PaintBorders(QPainter& p, const Pane& pane, const PaneCells& cells);
  void PaintCommentMarks(QPainter& p, const Pane& pane);
  void PaintContainers(QPainter& p);
  void PaintSelection(QPainter& p, const Pane& pane);
  void PaintReferenceHighlights(QPainter& p);
  // The area cut to one item beyond the view on each side.
  CellArea InView(CellArea area) const;
  void PaintHeaders(QPainter& p);
  void FillBrush(QPainter& p, const QRect& rect, const BrushHandle& brush);
  // Draws a cell's display text inside `cell_rect`; `clip` is where it may
  // overflow to.
  void DrawCellText(QPainter& p, Cell* cell, const CellStyleHandle& style,
                    const QRect& cell_rect, const QRect& clip);
  QRect SpanRect(int32_t left, int32_t top, int32_t right,
                 int32_t bottom) const;
  const QImage& PatternImage(uint8_t style, uint32_t fore, uint32_t back);
  const QImage* DecodedImage(const SharedImage* image);

  Sheet* sheet_ = nullptr;
  QSize size_;
  int zoom_ = 100;
  int header_width_ = 0;
  int header_height_ = 0;
  AxisLayout rows_;
  AxisLayout columns_;
  std::vector<Pane> panes_;
  std::vector<MergedArea*> merged_;
  int32_t edited_row_ = -1;
  int32_t edited_column_ = -1;
  bool selection_visible_ = true;
  bool printing_ = false;
  bool print_grid_lines_ = false;
  std::vector<ReferenceHighlight> highlights_;
  FontCache fonts_;
  QFont header_font_;
  std::unique_ptr<PaneCells> cells_;
  std::unordered_map<uint64_t, QImage> patterns_;
  struct Decoded {
    size_t bytes_size;
    const void* bytes_data;
    QImage image;
  };
  std::unordered_map<const SharedImage*, Decoded> images_;
};

}  // namespace numira

#endif  // NUMIRA_APP_GRID_RENDERER_H_
