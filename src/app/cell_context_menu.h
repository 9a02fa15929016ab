// The context menu of the cells: cut, copy, paste, clear, format cells,
// the hyperlink commands and the comment commands, each acting on the
// selection and its focused cell.
#ifndef NUMIRA_APP_CELL_CONTEXT_MENU_H_
#define NUMIRA_APP_CELL_CONTEXT_MENU_H_

#include <cstdint>

class QMenu;
class QPoint;
class QWidget;

namespace numira {

class MainWindow;

// A new menu (owned by `parent`) for the current selection; only the
// commands that apply to the focused cell are offered.
QMenu* CreateCellContextMenu(MainWindow* window, QWidget* parent);

// A right click on a cell: a cell outside the selection becomes the
// selection, then the menu opens at `global_position`.
void ShowCellContextMenu(MainWindow* window, int32_t row, int32_t column,
                         const QPoint& global_position);

// The menu of a row's or a column's header: the clipboard, inserting and
// deleting the selected rows or columns.
QMenu* CreateHeaderContextMenu(MainWindow* window, bool columns,
                               QWidget* parent);

// A right click on a header: the row or column becomes the selection unless
// it is in it, then the menu opens.
void ShowHeaderContextMenu(MainWindow* window, bool columns, int32_t index,
                           const QPoint& global_position);

}  // namespace numira

#endif  // NUMIRA_APP_CELL_CONTEXT_MENU_H_
