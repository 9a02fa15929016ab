// Keyboard movement over a sheet: steps that skip hidden rows and columns,
// and the jumps to the edge of the data (Ctrl+arrow).
#ifndef NUMIRA_APP_GRID_NAVIGATION_H_
#define NUMIRA_APP_GRID_NAVIGATION_H_

#include <cstdint>

namespace numira {

class SheetItems;
class Sheet;

struct GridPoint {
  int32_t row = 0;
  int32_t column = 0;
  friend bool operator==(const GridPoint&, const GridPoint&) = default;
};

// The step of an arrow key (Qt::Key_Up is one row up); none for other
// keys.
GridPoint ArrowStep(int key);

// The next visible index `steps` items away (negative: backwards), kept
// within the sheet; the start index when nothing visible lies that way.
int32_t StepVisible(const SheetItems& items, int32_t index, int32_t steps);

// Where Ctrl+arrow goes from `from` in direction (d_row, d_column): to the
// end of the run of filled cells, or to the next filled cell, or to the
// sheet's edge.
GridPoint DataEdge(const Sheet& sheet, GridPoint from, int d_row, int d_column);

}  // namespace numira

#endif  // NUMIRA_APP_GRID_NAVIGATION_H_
