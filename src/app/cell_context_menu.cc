/*
 * Builds the right-click menus for cells and for row or column headers, and opens them. Most
 * entries reuse QActions that the main window owns, found by object name, so their enabled state
 * and behaviour follow the window's commands. Comment, format and hyperlink entries call their
 * dialog functions directly. Every entry runs MainWindow::FocusGrid after its command. The Show
 * functions first commit any edit in progress, make the clicked cell or line the selection when it
 * lies outside it, and then pop up a menu that deletes itself when closed.
 */
#include "app/cell_context_menu.h"

#include <QAction>
#include <QMenu>
#include <QPoint>

#include "app/app_texts.h"
#include "app/comment_editor.h"
#include "app/format_cells_dialog.h"
#include "app/grid_view.h"
#include "app/home_texts.h"
#include "app/hyperlink_dialog.h"
#include "app/main_window.h"
#include "model/containers.h"
#include "model/hyperlinks.h"
#include "model/merged_cells.h"
#include "model/sheet.h"
#include "model/workbook.h"

namespace numira {
namespace {

// An item whose command ends with the keyboard back on the grid.
QAction* AddItem(QMenu* menu, MainWindow* window, const char* name,
                 ResourceId caption, std::function<void()> command) {
  QAction* action = menu->addAction(AppText(caption));
  action->setObjectName(QString::fromLatin1(name));
  // The menu is the connection's context object, so the lambda is disconnected when the menu is
  // destroyed.
  QObject::connect(action, &QAction::triggered, menu,
                   [window, command = std::move(command)] {
                     command();
                     window->FocusGrid();
                   });
  return action;
}

// An item that runs one of the window's own commands (the Home tab's
// clipboard and clearing), so that both places behave alike.
void AddWindowCommand(QMenu* menu, MainWindow* window, const char* name,
                      ResourceId caption, const char* command_name) {
  // findChild searches the window's whole child tree by object name; when the window has no such
  // action, the menu gets no entry for it.
  QAction* command =
      window->findChild<QAction*>(QString::fromLatin1(command_name));
  if (command == nullptr) return;
  QAction* action = AddItem(menu, window, name, caption, [command] {
    // The state is checked again at trigger time because the window's action can become disabled
    // after the menu was built.
    if (command->isEnabled()) command->trigger();
  });
  // The entry reflects the action's state only as it was when the menu was built.
  action->setEnabled(command->isEnabled());
}

}  // namespace

QMenu* CreateCellContextMenu(MainWindow* window, QWidget* parent) {
  auto* menu = new QMenu(parent);
  menu->setObjectName(QStringLiteral("CellContextMenu"));
  // With no current sheet the menu is returned empty.
  Sheet* sheet = window->workbook().current_sheet();
  if (sheet == nullptr) return menu;
  // The comment and hyperlink entries depend only on the focused cell, not on the rest of the
  // selection.
  int32_t row = sheet->selection().focused_row;
  int32_t column = sheet->selection().focused_column;

  AddWindowCommand(menu, window, "MenuCut", sMenuCut, "ActionCut");
  AddWindowCommand(menu, window, "MenuCopy", sMenuCopy, "ActionCopy");
  AddWindowCommand(menu, window, "MenuPaste", sMenuPaste, "ActionPaste");
  AddWindowCommand(menu, window, "MenuPasteSpecial", sPasteSpecialCommand,
                   "ActionPasteSpecial");
  menu->addSeparator();
  AddWindowCommand(menu, window, "MenuInsertCells", sMenuInsertCells,
                   "ActionInsertCells");
  AddWindowCommand(menu, window, "MenuDeleteCells", sMenuDeleteCells,
                   "ActionDeleteCells");
  menu->addSeparator();
  AddWindowCommand(menu, window, "MenuClearContents", sMenuClearContents,
                   "ActionClearContents");
  menu->addSeparator();

  // A focused cell without a comment gets one Insert entry; a cell with one gets Edit, Delete and
  // either Show or Hide.
  DrawingObject* comment = sheet->drawing_objects().CommentOf(row, column);
  if (comment == nullptr) {
    AddItem(menu, window, "MenuInsertComment", sMenuInsertComment,
            [window] { EditComment(window); });
  } else {
    AddItem(menu, window, "MenuEditComment", sMenuEditComment,
            [window] { EditComment(window); });
    AddItem(menu, window, "MenuDeleteComment", sMenuDeleteComment,
            [window] { DeleteComments(window); });
    // The show/hide entry offers the opposite of the comment's current visibility.
    if (comment->visible) {
      AddItem(menu, window, "MenuHideComment", sMenuHideComment,
              [window] { SetCommentShown(window, false); });
    } else {
      AddItem(menu, window, "MenuShowComment", sMenuShowComment,
              [window] { SetCommentShown(window, true); });
    }
  }
  menu->addSeparator();
  AddItem(menu, window, "MenuFormatCells", sMenuFormatCells, [window] {
    ShowFormatCellsDialog(window, FormatCellsPage::kNumber);
  });
  menu->addSeparator();

  // As with comments, a focused cell without a hyperlink gets only Insert; a cell with one gets
  // Edit, Open and Remove.
  if (sheet->hyperlinks().FindAt(row, column) == nullptr) {
    AddItem(menu, window, "MenuInsertHyperlink", sMenuHyperlink,
            [window] { EditHyperlink(window); });
  } else {
    AddItem(menu, window, "MenuEditHyperlink", sMenuEditHyperlink,
            [window] { EditHyperlink(window); });
    AddItem(menu, window, "MenuOpenHyperlink", sMenuOpenHyperlink,
            [window] { OpenHyperlink(window); });
    AddItem(menu, window, "MenuRemoveHyperlink", sMenuRemoveHyperlink,
            [window] { RemoveHyperlinks(window); });
  }
  return menu;
}

QMenu* CreateHeaderContextMenu(MainWindow* window, bool columns,
                               QWidget* parent) {
  auto* menu = new QMenu(parent);
  menu->setObjectName(QStringLiteral("HeaderContextMenu"));
  AddWindowCommand(menu, window, "MenuCut", sMenuCut, "ActionCut");
  AddWindowCommand(menu, window, "MenuCopy", sMenuCopy, "ActionCopy");
  AddWindowCommand(menu, window, "MenuPaste", sMenuPaste, "ActionPaste");
  menu->addSeparator();
  AddWindowCommand(
      menu, window, "MenuInsertItems", sMenuInsertItems,
      columns ? "ActionInsertSheetColumns" : "ActionInsertSheetRows");
  AddWindowCommand(
      menu, window, "MenuDeleteItems", sMenuDeleteItems,
      columns ? "ActionDeleteSheetColumns" : "ActionDeleteSheetRows");
  return menu;
}

void ShowHeaderContextMenu(MainWindow* window, bool columns, int32_t index,
                           const QPoint& global_position) {
  GridView* grid = window->grid();
  // If the edit in progress cannot be committed, no menu opens and the selection is left
  // unchanged.
  if (grid->IsEditing() && !grid->CommitEditing()) return;
  Sheet* sheet = window->workbook().current_sheet();
  if (sheet == nullptr) return;
  // The clicked row or column joins the selection unless already in it.
  bool selected = false;
  // A line counts as selected only inside an area that spans it fully. For example, an area with
  // left 2, right 4, top 0 and bottom kMaxRow covers column index 3, but an area stopping short of
  // kMaxRow does not.
  for (const CellArea& a : sheet->selection().areas) {
    selected |= columns ? (a.top == 0 && a.bottom >= kMaxRow &&
                           index >= a.left && index <= a.right)
                        : (a.left == 0 && a.right >= kMaxColumn &&
                           index >= a.top && index <= a.bottom);
  }
  if (!selected) {
    // CellArea::Of takes left, top, right and bottom, so column index 5 becomes left = right = 5
    // over rows 0 through kMaxRow.
    CellArea line = columns ? CellArea::Of(index, 0, index, kMaxRow)
                            : CellArea::Of(0, index, kMaxColumn, index);
    // Focus goes to the first cell of the line.
    grid->SelectArea(line, line.top, line.left);
  }
  QMenu* menu = CreateHeaderContextMenu(window, columns, grid);
  // Each click builds a new menu, and WA_DeleteOnClose frees it once it is dismissed.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(global_position);
}

void ShowCellContextMenu(MainWindow* window, int32_t row, int32_t column,
                         const QPoint& global_position) {
  GridView* grid = window->grid();
  if (grid->IsEditing() && !grid->CommitEditing()) return;
  Sheet* sheet = window->workbook().current_sheet();
  if (sheet == nullptr) return;
  bool selected = false;
  // A click inside any area keeps a multi-area selection intact.
  for (const CellArea& area : sheet->selection().areas)
    selected |= area.Contains(row, column);
  if (!selected) {
    // The selection becomes the area GetMergedArea returns for the clicked cell (it takes column
    // before row), focused on that area's top-left.
    CellArea area = sheet->merged_areas().GetMergedArea(column, row);
    grid->SelectArea(area, area.top, area.left);
  }
  QMenu* menu = CreateCellContextMenu(window, grid);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(global_position);
}

}  // namespace numira
