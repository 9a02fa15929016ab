// Where the cells of a sheet go in a structural edit: lines deleted or
// inserted along one axis within a band of the other, or a block moved. The
// same mapping serves cells, formula references, merged areas, hyperlinks,
// print areas and frozen panes, so that all of them follow the cells alike.
#ifndef NUMIRA_MODEL_GRID_SHIFT_H_
#define NUMIRA_MODEL_GRID_SHIFT_H_

#include <cstdint>

#include "model/types.h"

namespace numira {

struct GridShift {
  enum class Kind : uint8_t { kShift, kMove };
  Kind kind = Kind::kShift;

  // kShift: `count` lines from `start` along the rows (vertical) or the
  // columns are deleted, or inserted before `start`; only the cells whose
  // other coordinate lies in band_first..band_last move.
  bool vertical = true;
  bool deleting = true;
  int32_t start = 0;
  int32_t count = 0;
  int32_t band_first = 0;
  int32_t band_last = 0;

  // kMove: the cells of `source` move by the offsets; what pointed at the
  // cells they cover (and did not move with them) goes away.
  CellArea source;
  int32_t row_offset = 0;
  int32_t column_offset = 0;

  static GridShift Lines(bool vertical, bool deleting, int32_t start,
                         int32_t count, int32_t band_first, int32_t band_last) {
    GridShift s;
    s.vertical = vertical;
    s.deleting = deleting;
    s.start = start;
    s.count = count;
    s.band_first = band_first;
    s.band_last = band_last;
    return s;
  }
  static GridShift Move(const CellArea& source, int32_t row_offset,
                        int32_t column_offset) {
    GridShift s;
    s.kind = Kind::kMove;
    s.source = source;
    s.row_offset = row_offset;
    s.column_offset = column_offset;
    return s;
  }

  CellArea Target() const {
    return {source.left + column_offset, source.top + row_offset,
            source.right + column_offset, source.bottom + row_offset};
  }
  int32_t AxisMax() const { return vertical ? kMaxRow : kMaxColumn; }

  // Where the cell at (row, column) goes; false when it is deleted or pushed
  // off the sheet.
  bool MapCell(int32_t* row, int32_t* column) const {
    if (kind == Kind::kMove) {
      if (source.Contains(*row, *column)) {
        *row += row_offset;
        *column += column_offset;
        return true;
      }
      return !Target().Contains(*row, *column);
    }
    int32_t* x = vertical ? row : column;
    int32_t y = vertical ? *column : *row;
    if (y < band_first || y > band_last || *x < start) return true;
    if (deleting) {
      if (*x < start + count) return false;
      *x -= count;
      return true;
    }
    *x += count;
    return *x <= AxisMax();
  }

  // What becomes of a rectangle: it moves, shrinks or grows with the lines
  // along the axis when it lies across the band entirely; one that reaches
  // outside the band stays as it is. False when all of it is deleted.
  bool MapArea(CellArea* area) const {
    if (kind == Kind::kMove) {
      if (source.Contains(*area)) {
        area->left += column_offset;
        area->right += column_offset;
        area->top += row_offset;
        area->bottom += row_offset;
        return true;
      }
      return !Target().Contains(*area);
    }
    int32_t* x1 = vertical ? &area->top : &area->left;
    int32_t* x2 = vertical ? &area->bottom : &area->right;
    int32_t y1 = vertical ? area->left : area->top;
    int32_t y2 = vertical ? area->right : area->bottom;
    if (y1 < band_first || y2 > band_last || *x2 < start) return true;
    if (deleting) {
      int32_t last = start + count - 1;
      if (*x1 >= start && *x2 <= last) return false;
      *x1 = *x1 > last ? *x1 - count : (*x1 >= start ? start : *x1);
      *x2 = *x2 > last ? *x2 - count : start - 1;
      return true;
    }
    if (*x1 >= start) *x1 += count;
    *x2 = *x2 + count > AxisMax() ? AxisMax() : *x2 + count;
    return *x1 <= AxisMax();
  }
  // Whether a rectangle reaches across the band's edge into the part that
  // moves (then it cannot follow the cells as one piece).
  bool Tears(const CellArea& area) const {
    if (kind == Kind::kMove) return false;
    int32_t y1 = vertical ? area.left : area.top;
    int32_t y2 = vertical ? area.right : area.bottom;
    int32_t x2 = vertical ? area.bottom : area.right;
    if (x2 < start || y2 < band_first || y1 > band_last) return false;
    return y1 < band_first || y2 > band_last;
  }
};

}  // namespace numira

#endif  // NUMIRA_MODEL_GRID_SHIFT_H_
