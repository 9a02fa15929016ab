// One home for changing the style of every selected cell as one undo step:
// the ribbon's formatting commands and the Format Cells dialog both go
// through here. Whole selected columns (rows) change their column (row)
// items, whose change reaches the cells of the column (row); other areas
// change each of their cells, creating the missing ones. Areas are grown
// over the merged areas they cut.
#ifndef NUMIRA_APP_STYLE_COMMANDS_H_
#define NUMIRA_APP_STYLE_COMMANDS_H_

#include <cstdint>
#include <functional>
#include <vector>

#include "model/types.h"

namespace numira {

class MainWindow;
class CellStyle;
class Sheet;

// Where a changed style lies within its selected area. For a column item
// `row` is -1, for a row item `column` is -1 (the item stands for every
// cell of the column or row).
struct StyleTarget {
  CellArea area;
  int32_t row = 0;
  int32_t column = 0;

  // The target touches that edge of its area.
  bool AtTop() const { return row == area.top; }
  bool AtBottom() const { return row == area.bottom; }
  bool AtLeft() const { return column == area.left; }
  bool AtRight() const { return column == area.right; }
};

// Changes the style of every selected cell of the active sheet in one undo
// step; `change` runs inside one style edit (BeginUpdate/EndUpdate), so it
// may set several attributes. Raises the protection error when the sheet
// is protected and the selection holds locked cells.
void ChangeSelectionStyle(MainWindow& window,
                          const std::function<void(CellStyle& style)>& change);

// The same, for changes that depend on the place within the area (borders).
void ChangeSelectionStyleAt(
    MainWindow& window,
    const std::function<void(CellStyle& style, const StyleTarget& target)>&
        change);

// The selected areas of a sheet, each grown over the merged areas it cuts.
std::vector<CellArea> SelectedAreas(Sheet& sheet);

// Raises the protection error when the sheet is protected (or editing is
// off) and an area holds locked cells.
void CheckAreasChangeable(Sheet& sheet, const std::vector<CellArea>& areas);

}  // namespace numira

#endif  // NUMIRA_APP_STYLE_COMMANDS_H_
