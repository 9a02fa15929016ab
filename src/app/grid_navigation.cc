/*
 * Turns keys into moves over a sheet. ArrowStep maps an arrow key to a row and column delta,
 * StepVisible walks one axis past items of size 0, and DataEdge handles Ctrl+arrow by searching
 * along a row or down a column. Each search first follows a run of filled cells one cell at a
 * time. Otherwise it walks a sorted sparse list (the row's stored cells, or the sheet's existing
 * rows) to reach the next filled cell without probing empty ones.
 */
#include "app/grid_navigation.h"

#include <Qt>
#include <algorithm>

#include "model/cell.h"
#include "model/sheet.h"
#include "model/table_items.h"

namespace numira {

GridPoint ArrowStep(int key) {
  switch (key) {
    case Qt::Key_Up:
      return {-1, 0};
    case Qt::Key_Down:
      return {1, 0};
    case Qt::Key_Left:
      return {0, -1};
    case Qt::Key_Right:
      return {0, 1};
    default:
      return {};
  }
}

// The walk stops at either end of the sheet. From 5 with steps -3 and index 4 hidden, it skips 4
// and counts 3, 2 and 1, returning 1. With steps 0 the loop does not run and `index` comes back
// unchanged.
int32_t StepVisible(const SheetItems& items, int32_t index, int32_t steps) {
  const int32_t max = items.MaxIndex();
  int32_t result = index;
  int32_t i = index;
  int step = steps < 0 ? -1 : 1;
  for (int32_t left = std::abs(steps); left > 0;) {
    i += step;
    if (i < 0 || i > max) break;
    if (items.GetItemSize(i) <= 0) continue;
    result = i;
    --left;
  }
  return result;
}

namespace {

// A cell counts as filled only when it exists and is not blank.
bool Filled(const Sheet& sheet, int32_t row, int32_t column) {
  const Cell* cell = sheet.cell(row, column);
  return cell != nullptr && !cell->IsBlank();
}

// Along a row: the filled cells are the row's sparse list.
int32_t EdgeInRow(const Sheet& sheet, int32_t row, int32_t column, int step) {
  Row* r = sheet.row(row);
  // `last` is where every search along the row stops: the last column going right, column 0 going
  // left.
  const int32_t last = step > 0 ? kMaxColumn : 0;
  // A row that is not stored has no filled cells, so the jump goes straight to the edge.
  if (r == nullptr) return last;
  auto filled = [&](int32_t c) {
    const Cell* cell = r->cell(c);
    return cell && !cell->IsBlank();
  };
  // Already at the edge: the cell stays put, and column + step is never probed out of range.
  if (column == last) return column;
  // Inside a run (this cell and its neighbour both filled), the jump goes to the run's last filled
  // cell before a gap or the edge.
  if (filled(column) && filled(column + step)) {
    int32_t c = column;
    while (c != last && filled(c + step)) c += step;
    return c;
  }
  // The next filled cell that way, found through the sorted list.
  const auto& items = r->cells().items();
  if (step > 0) {
    // LowerBound(column + 1) is the first stored cell right of `column`; stored blank cells are
    // passed over.
    for (size_t pos = r->cells().LowerBound(column + 1); pos < items.size();
         ++pos) {
      if (!items[pos]->IsBlank()) return items[pos]->ColumnIndex();
    }
  } else {
    // LowerBound(column) counts the stored cells left of `column`, so `pos - 1` visits them from
    // the nearest one leftwards.
    for (size_t pos = r->cells().LowerBound(column); pos > 0; --pos) {
      if (!items[pos - 1]->IsBlank()) return items[pos - 1]->ColumnIndex();
    }
  }
  return last;
}

int32_t EdgeInColumn(const Sheet& sheet, int32_t row, int32_t column,
                     int step) {
  const int32_t last = step > 0 ? kMaxRow : 0;
  if (row == last) return row;
  if (Filled(sheet, row, column) && Filled(sheet, row + step, column)) {
    int32_t r = row;
    while (r != last && Filled(sheet, r + step, column)) r += step;
    return r;
  }
  // Only existing rows can hold a filled cell.
  const auto& rows = sheet.rows().list();
  const auto& items = rows.items();
  if (step > 0) {
    for (size_t pos = rows.LowerBound(row + 1); pos < items.size(); ++pos) {
      if (Filled(sheet, items[pos]->index(), column))
        return items[pos]->index();
    }
  } else {
    for (size_t pos = rows.LowerBound(row); pos > 0; --pos) {
      if (Filled(sheet, items[pos - 1]->index(), column))
        return items[pos - 1]->index();
    }
  }
  return last;
}

}  // namespace

// Only one direction is used: a non-zero d_column wins over d_row, and with both at zero `from` is
// returned unchanged.
GridPoint DataEdge(const Sheet& sheet, GridPoint from, int d_row,
                   int d_column) {
  GridPoint to = from;
  if (d_column != 0) {
    to.column = EdgeInRow(sheet, from.row, from.column, d_column);
  } else if (d_row != 0) {
    to.row = EdgeInColumn(sheet, from.row, from.column, d_row);
  }
  return to;
}

}  // namespace numira
