// The Home tab's structural commands: inserting and deleting cells, rows,
// columns and sheets, and sorting, over the model's structural edits.
#include <QDialog>
#include <QDialogButtonBox>
#include <QRadioButton>
#include <QVBoxLayout>
#include <optional>

#include "app/app_texts.h"
#include "app/dialogs.h"
#include "app/home_tab.h"
#include "app/home_texts.h"
#include "app/main_window.h"
#include "model/sheet.h"
#include "model/workbook.h"
#include "platform/errors.h"
#include "platform/resources.h"

namespace numira {
namespace {

// The one selected area; several areas (or none) cannot be shifted.
CellArea SingleSelectedArea(Sheet& sheet) {
  const auto& areas = sheet.selection().areas;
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
  auto* box = new QDialogButtonBox(&dialog);
  box->addButton(AppText(sOk), QDialogButtonBox::AcceptRole);
  box->addButton(AppText(sCancelButton), QDialogButtonBox::RejectRole);
  QObject::connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  column->addWidget(box);
  if (Dialogs().ExecDialog(&dialog) != QDialog::Accepted) return std::nullopt;
  for (const auto& [radio, mode] : buttons) {
    if (radio->isChecked()) return mode;
  }
  return std::nullopt;
}

}  // namespace

void HomeCommands::InsertOrDeleteCells(bool deleting) {
  Sheet* sheet = this->sheet();
  if (sheet == nullptr || !(deleting ? sheet->CanDelete() : sheet->CanInsert()))
    return;
  CellArea area = SingleSelectedArea(*sheet);
  ShiftMode mode;
  if (area.top == 0 && area.bottom >= kMaxRow) {
    mode = ShiftMode::kEntireColumns;
  } else if (area.left == 0 && area.right >= kMaxColumn) {
    mode = ShiftMode::kEntireRows;
  } else {
    std::optional<ShiftMode> chosen = AskShiftMode(window_, deleting);
    if (!chosen) return;
    mode = *chosen;
  }
  try {
    if (deleting) {
      sheet->DeleteCells(area, mode, MergedCellsPolicy::kAsk);
    } else {
      sheet->InsertCells(area, mode, MergedCellsPolicy::kAsk);
    }
  } catch (const SilentAbort&) {
    return;  // the user kept the merged cells
  }
  MarkModified();
}

void HomeCommands::InsertOrDeleteLines(bool columns, bool deleting) {
  Sheet* sheet = this->sheet();
  if (sheet == nullptr) return;
  CellArea area = SingleSelectedArea(*sheet);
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
  if (book.InsertSheetAt(-1) != nullptr) MarkModified();
}

void HomeCommands::DeleteSheet() {
  Workbook& book = window_->workbook();
  Sheet* sheet = book.current_sheet();
  if (sheet == nullptr || book.visible_sheet_count() <= 1 ||
      book.behavior_options().protected_structure) {
    return;
  }
  book.DeleteSheet(sheet);
  MarkModified();
}

void HomeCommands::SortSelection(bool descending) {
  Sheet* sheet = this->sheet();
  if (sheet == nullptr || !sheet->CanSort()) return;
  CellArea area = SingleSelectedArea(*sheet);
  // One cell: the rows of everything the sheet holds.
  if (area.IsSingleCell()) area = sheet->UsedArea();
  int32_t key = sheet->selection().focused_column;
  if (key < area.left || key > area.right) key = area.left;
  sheet->Sort(area, {{key, descending ? SortOrder::kDescending
                                      : SortOrder::kAscending}});
  MarkModified();
}

}  // namespace numira
