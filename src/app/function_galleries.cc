// The function galleries of the "Formule" tab: filled once from the
// function repository; a click starts a call of the function in the
// focused cell.
#include "app/grid_view.h"
#include "app/main_window.h"
#include "app/qt_text.h"
#include "app/ribbon.h"
#include "formula/function_repository.h"
#include "functions/function_table.h"
#include "model/cell.h"
#include "model/sheet.h"
#include "model/workbook.h"

namespace numira {

void MainWindow::FillFunctionGalleries() {
  std::span<const std::u16string_view> most_used = MostUsedFunctionNames();
  FunctionsRepository& repository = FunctionsRepository::Instance();
  // The repository is sorted by name, so every gallery lists its functions
  // alphabetically.
  for (size_t i = 0; i < repository.Count(); ++i) {
    const FunctionInfo& info = repository.Item(i);
    QString name = ToQString(info.name);
    if (info.category >= 1 && info.category <= kFunctionCategoryCount) {
      category_galleries_[info.category]->AddItem(name);
    }
    if (std::find(most_used.begin(), most_used.end(), info.name) !=
        most_used.end()) {
      most_used_gallery_->AddItem(name);
    }
  }
}

void MainWindow::InsertFunction(const QString& name) {
  Sheet* sheet = workbook_->current_sheet();
  if (sheet == nullptr) return;
  const auto& selection = sheet->selection();
  Cell* cell =
      sheet->CreateCell(selection.focused_row, selection.focused_column);
  // A text for now: the formula is read when the edit is entered.
  std::u16string text = u"=";
  text += ToU16(name);
  text += u'(';
  cell->SetString(text);
  grid_->setFocus();
  grid_->StartEditingCurrent();
}

}  // namespace numira
