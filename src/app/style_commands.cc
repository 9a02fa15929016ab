/*
 * Applies a style change to every cell of the current sheet's selection as one history action.
 * SelectedAreas widens each area by the merged areas it touches and never returns an empty list.
 * CheckAreasChangeable throws before any change is made. Whole-column and whole-row areas change
 * the column or row items instead of creating every cell. ChangeSelectionStyle adapts a callback
 * that ignores the target.
 */
#include "app/style_commands.h"

#include "app/main_window.h"
#include "model/cell_style.h"
#include "model/merged_cells.h"
#include "model/sheet.h"
#include "model/table_items.h"
#include "model/workbook.h"
#include "platform/errors.h"
#include "platform/resources.h"

namespace numira {

namespace {

bool WholeColumns(const CellArea& area) {
  return area.top == 0 && area.bottom == kMaxRow;
}
bool WholeRows(const CellArea& area) {
  return area.left == 0 && area.right == kMaxColumn;
}

void ChangeItem(
    SheetItems& items, int32_t index, const StyleTarget& target,
    const std::function<void(CellStyle&, const StyleTarget&)>& change) {
  CellStyle style = items.GetOrCreateItem(index)->Style();
  style.BeginUpdate();
  change(style, target);
  style.EndUpdate();
}

}  // namespace

std::vector<CellArea> SelectedAreas(Sheet& sheet) {
  std::vector<CellArea> areas;
  for (const CellArea& area : sheet.selection().areas) {
    CellArea a = area.Normalized().Clamped();
    // Areas that are still invalid after normalizing and clamping are skipped.
    if (!a.IsValid()) continue;
    areas.push_back(sheet.merged_areas().ExpandArea(a));
  }
  // When no valid area is left, the merged area at the focused cell is used instead, so callers
  // always receive at least one area.
  if (areas.empty()) {
    const auto& selection = sheet.selection();
    areas.push_back(sheet.merged_areas().GetMergedArea(selection.focused_column,
                                                       selection.focused_row));
  }
  return areas;
}

void CheckAreasChangeable(Sheet& sheet, const std::vector<CellArea>& areas) {
  bool editing = sheet.workbook()->behavior_options().editing;
  for (const CellArea& area : areas) {
    // With editing turned off, the first area already throws. With editing on, an area throws only
    // on a protected sheet where the area holds locked cells.
    if (!editing ||
        (sheet.Protected() && sheet.GetLockedStateOfCellsInArea(area) != 0)) {
      throw Error(GetResourceText(sCellProtected));
    }
  }
}

void ChangeSelectionStyleAt(
    MainWindow& window,
    const std::function<void(CellStyle& style, const StyleTarget& target)>&
        change) {
  Workbook& book = window.workbook();
  Sheet* sheet = book.current_sheet();
  if (sheet == nullptr) return;
  std::vector<CellArea> areas = SelectedAreas(*sheet);
  CheckAreasChangeable(*sheet, areas);
  ActionScope action(&book, HistoryActionKind::kFormatCells);
  // Locals are destroyed in reverse order, so this lock is released before the action scope ends.
  UpdateLock<Workbook> lock(&book);
  for (const CellArea& area : areas) {
    if (WholeColumns(area)) {
      // Whole columns (the whole sheet too): the column items, whose change
      // reaches every cell of the column.
      for (int32_t column = area.left; column <= area.right; ++column) {
        // The target marks a column item with row -1. For example, whole column C gives {area, -1,
        // 2}. A whole-sheet area lands here because columns are tested first.
        ChangeItem(sheet->columns(), column, {area, -1, column}, change);
      }
    } else if (WholeRows(area)) {
      for (int32_t row = area.top; row <= area.bottom; ++row) {
        ChangeItem(sheet->rows(), row, {area, row, -1}, change);
      }
    } else {
      for (int32_t row = area.top; row <= area.bottom; ++row) {
        for (int32_t column = area.left; column <= area.right; ++column) {
          // Every cell of an ordinary area is created. For example, A1:C2 creates 6 cells.
          CellStyle style = sheet->CreateCell(row, column)->Style();
          style.BeginUpdate();
          change(style, {area, row, column});
          style.EndUpdate();
        }
      }
    }
  }
}

void ChangeSelectionStyle(MainWindow& window,
                          const std::function<void(CellStyle& style)>& change) {
  ChangeSelectionStyleAt(
      window,
      [&change](CellStyle& style, const StyleTarget&) { change(style); });
}

}  // namespace numira
