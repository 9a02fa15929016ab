#include "app/sheet_tabs.h"

#include "app/error_handler.h"
#include "app/qt_text.h"
#include "model/sheet.h"
#include "model/workbook.h"

namespace numira {

SheetTabs::SheetTabs(QWidget* parent) : QTabBar(parent) {
  setObjectName(QStringLiteral("SheetTabs"));
  setShape(QTabBar::RoundedSouth);
  setDrawBase(false);
  setExpanding(false);
  setUsesScrollButtons(true);
  setFocusPolicy(Qt::NoFocus);
  setStyleSheet(QStringLiteral(
      "QTabBar::tab { padding: 3px 14px; border: 1px solid #d4d4d4;"
      " border-top: none; background: #f0f0f0; color: #444; }"
      "QTabBar::tab:selected { background: white; color: #217346;"
      " font-weight: bold; border-bottom: 2px solid #217346; }"));
  connect(this, &QTabBar::currentChanged, this, [this](int index) {
    if (updating_ || workbook_ == nullptr || index < 0 ||
        index >= workbook_->visible_sheet_count())
      return;
    RunGuarded([&] {
      workbook_->SetCurrentSheetIndex(
          workbook_->IndexOfSheet(workbook_->visible_sheet(index)));
    });
  });
}

void SheetTabs::Update() {
  if (workbook_ == nullptr) return;
  updating_ = true;
  int count = workbook_->visible_sheet_count();
  while (this->count() > count) removeTab(this->count() - 1);
  Sheet* current = workbook_->current_sheet();
  int current_index = -1;
  for (int i = 0; i < count; ++i) {
    Sheet* sheet = workbook_->visible_sheet(i);
    QString caption = ToQString(sheet->Caption());
    if (i < this->count()) {
      if (tabText(i) != caption) setTabText(i, caption);
    } else {
      addTab(caption);
    }
    if (sheet == current) current_index = i;
  }
  if (current_index >= 0) setCurrentIndex(current_index);
  updating_ = false;
}

}  // namespace numira
