// The Home tab's structural commands: inserting and deleting cells, rows,
// columns and sheets, and sorting, over the model's structural edits.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>
#include <optional>

#include "app/app_texts.h"
#include "app/dialogs.h"
#include "app/home_tab.h"
#include "app/home_texts.h"
#include "app/main_window.h"
#include "app/qt_text.h"
#include "model/sheet.h"
#include "model/table_items.h"
#include "model/workbook.h"
#include "platform/errors.h"
#include "platform/resources.h"
#include "platform/text.h"

namespace numira {
namespace {

// The one selected area; several areas (or none) cannot be shifted.
CellArea SingleSelectedArea(Sheet& sheet) {
  const auto& areas = sheet.selection().areas;
  // Zero or several areas throw an Error, which ends the calling command before anything changes.
  if (areas.size() != 1) throw Error(GetResourceText(sMultipleSelections));
  return areas.front().Normalized().Clamped();
}

// The dialog that chooses how the cells beside the area move; nothing
// when cancelled.
std::optional<ShiftMode> AskShiftMode(QWidget* parent, bool deleting) {
  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("ShiftCellsDialog"));
  dialog.setWindowTitle(AppText(deleting ? sDeleteDialog : sInsertDialog));
  auto* column = new QVBoxLayout(&dialog);
  struct Choice {
    const char* name;
    ResourceId text;
    ShiftMode mode;
  };
  // Only the first two choices depend on deleting: their names and texts flip direction, while
  // their modes stay kHorizontally and kVertically.
  const Choice choices[] = {
      {deleting ? "ShiftLeft" : "ShiftRight",
       deleting ? sShiftCellsLeft : sShiftCellsRight, ShiftMode::kHorizontally},
      {deleting ? "ShiftUp" : "ShiftDown",
       deleting ? sShiftCellsUp : sShiftCellsDown, ShiftMode::kVertically},
      {"EntireRow", sEntireRow, ShiftMode::kEntireRows},
      {"EntireColumn", sEntireColumn, ShiftMode::kEntireColumns},
  };
  std::vector<std::pair<QRadioButton*, ShiftMode>> buttons;
  for (const Choice& c : choices) {
    auto* radio = new QRadioButton(AppText(c.text), &dialog);
    radio->setObjectName(QString::fromLatin1(c.name));
    column->addWidget(radio);
    buttons.push_back({radio, c.mode});
  }
  // Deleting shifts left and inserting shifts down unless told otherwise.
  (deleting ? buttons[0] : buttons[1]).first->setChecked(true);
  QDialogButtonBox* box = OkCancelButtons(&dialog);
  column->addWidget(box);
  // Cancelling gives nullopt, and the caller then leaves the sheet untouched.
  if (Dialogs().ExecDialog(&dialog) != QDialog::Accepted) return std::nullopt;
  for (const auto& [radio, mode] : buttons) {
    if (radio->isChecked()) return mode;
  }
  return std::nullopt;
}

}  // namespace

void HomeCommands::InsertOrDeleteCells(bool deleting) {
  Sheet* sheet = this->sheet();
  // With no sheet, or a sheet that refuses the edit, the command returns without a message.
  if (sheet == nullptr || !(deleting ? sheet->CanDelete() : sheet->CanInsert()))
    return;
  CellArea area = SingleSelectedArea(*sheet);
  ShiftMode mode;
  // Whole columns skip the dialog. For example, columns B:C selected from row 0 to the last row
  // always shift as entire columns. This test comes first, so selecting the whole sheet also gives
  // entire columns.
  if (area.top == 0 && area.bottom >= kMaxRow) {
    mode = ShiftMode::kEntireColumns;
  } else if (area.left == 0 && area.right >= kMaxColumn) {
    mode = ShiftMode::kEntireRows;
  } else {
    std::optional<ShiftMode> chosen = AskShiftMode(window_, deleting);
    if (!chosen) return;
    mode = *chosen;
  }
  // With MergedCellsPolicy::kAsk the model may ask about merged cells, and a refusal arrives as
  // SilentAbort.
  try {
    if (deleting) {
      sheet->DeleteCells(area, mode, MergedCellsPolicy::kAsk);
    } else {
      sheet->InsertCells(area, mode, MergedCellsPolicy::kAsk);
    }
  } catch (const SilentAbort&) {
    return;  // the user kept the merged cells
  }
  // The workbook is marked modified only after an edit that went through.
  MarkModified();
}

void HomeCommands::InsertOrDeleteLines(bool columns, bool deleting) {
  Sheet* sheet = this->sheet();
  if (sheet == nullptr) return;
  CellArea area = SingleSelectedArea(*sheet);
  // The lines come from the selection's first edge and its extent. For example, rows with top 3
  // and bottom 5 give first 3 and count area.Height().
  int32_t first = columns ? area.left : area.top;
  int32_t count = columns ? area.Width() : area.Height();
  if (columns) {
    deleting ? sheet->DeleteColumns(first, count)
             : sheet->InsertColumns(first, count);
  } else {
    deleting ? sheet->DeleteRows(first, count)
             : sheet->InsertRows(first, count);
  }
  MarkModified();
}

void HomeCommands::InsertSheet() {
  Workbook& book = window_->workbook();
  // The workbook is marked modified only when a new sheet came back.
  if (book.InsertSheetAt(-1) != nullptr) MarkModified();
}

void HomeCommands::DeleteSheet() {
  Workbook& book = window_->workbook();
  Sheet* sheet = book.current_sheet();
  // Deletion is refused when only one visible sheet would be left or when the workbook's structure
  // is protected.
  if (sheet == nullptr || book.visible_sheet_count() <= 1 ||
      book.behavior_options().protected_structure) {
    return;
  }
  book.DeleteSheet(sheet);
  MarkModified();
}

void HomeCommands::CopySheet() {
  Workbook& book = window_->workbook();
  if (Sheet* sheet = book.current_sheet()) {
    if (book.CopySheet(sheet) != nullptr) MarkModified();
  }
}

void HomeCommands::SortSelection(bool descending) {
  Sheet* sheet = this->sheet();
  if (sheet == nullptr || !sheet->CanSort()) return;
  CellArea area = SingleSelectedArea(*sheet);
  // One cell: the rows of everything the sheet holds.
  if (area.IsSingleCell()) area = sheet->UsedArea();
  int32_t key = sheet->selection().focused_column;
  // The sort key falls back to the left edge. For example, an area over columns 2 to 5 with the
  // focus in column 7 sorts by column 2.
  if (key < area.left || key > area.right) key = area.left;
  sheet->Sort(area, {{key, descending ? SortOrder::kDescending
                                      : SortOrder::kAscending}});
  MarkModified();
}

void HomeCommands::AskCustomSort() {
  Sheet* sheet = this->sheet();
  if (sheet == nullptr || !sheet->CanSort()) return;
  CellArea area = SingleSelectedArea(*sheet);
  if (area.IsSingleCell()) area = sheet->UsedArea();
  // The area is cut to at most 256 columns (left to left + 255). This cut limits both the key
  // lists and the area actually sorted.
  area.right = std::min(area.right, area.left + 255);  // columns offered

  QDialog dialog(window_);
  dialog.setObjectName(QStringLiteral("SortDialog"));
  dialog.setWindowTitle(AppText(sSortDialog));
  auto* grid = new QGridLayout(&dialog);
  auto* header = new QCheckBox(AppText(sSortHeaderRow), &dialog);
  header->setObjectName(QStringLiteral("HeaderRow"));
  auto* case_sensitive = new QCheckBox(AppText(sSortCaseSensitive), &dialog);
  case_sensitive->setObjectName(QStringLiteral("CaseSensitive"));
  grid->addWidget(header, 0, 0, 1, 3);
  grid->addWidget(case_sensitive, 1, 0, 1, 3);
  std::vector<std::pair<QComboBox*, QComboBox*>> keys;
  for (int k = 0; k < 3; ++k) {
    auto* column = new QComboBox(&dialog);
    column->setObjectName(QStringLiteral("Key%1Column").arg(k + 1));
    // The first key is always a column; the others may be none.
    if (k > 0) column->addItem(AppText(sSortNoKey), -1);
    for (int32_t c = area.left; c <= area.right; ++c) {
      column->addItem(
          ToQString(FormatText(GetResourceText(sSortColumn), ColumnName(c))),
          c);
    }
    int32_t focused = sheet->selection().focused_column;
    // Only the first key is preset. Its list has no "none" entry, so index focused - area.left
    // names the focused column. The other lists stay at index 0, "none".
    if (k == 0 && focused >= area.left && focused <= area.right)
      column->setCurrentIndex(focused - area.left);
    auto* order = new QComboBox(&dialog);
    order->setObjectName(QStringLiteral("Key%1Order").arg(k + 1));
    order->addItem(AppText(sOrderAscending));
    order->addItem(AppText(sOrderDescending));
    // Grid rows 0 and 1 hold the check boxes, rows 2 to 4 the three keys, and row 5 the buttons.
    grid->addWidget(new QLabel(AppText(k == 0 ? sSortBy : sThenBy), &dialog),
                    k + 2, 0);
    grid->addWidget(column, k + 2, 1);
    grid->addWidget(order, k + 2, 2);
    keys.push_back({column, order});
  }
  QDialogButtonBox* box = OkCancelButtons(&dialog);
  grid->addWidget(box, 5, 0, 1, 3);
  if (Dialogs().ExecDialog(&dialog) != QDialog::Accepted) return;

  std::vector<SortKey> sort_keys;
  for (const auto& [column, order] : keys) {
    // A key set to "none" has data -1 and is skipped. The keys keep their dialog order, and order
    // index 1 means descending.
    int32_t c = column->currentData().toInt();
    if (c < 0) continue;
    sort_keys.push_back({c, order->currentIndex() == 1
                                ? SortOrder::kDescending
                                : SortOrder::kAscending});
  }
  SortOptions options;
  options.header = header->isChecked();
  options.case_sensitive = case_sensitive->isChecked();
  // The header and case-sensitivity flags go to the sort together with the chosen keys.
  sheet->Sort(area, sort_keys, options);
  MarkModified();
}

}  // namespace numira
