/*
 * Mirrors the workbook's visible sheets as tabs along the bottom and turns a tab choice into the
 * workbook's current sheet. Update pulls captions and the current sheet from the workbook. The
 * currentChanged handler pushes changes the other way, and updating_ keeps it from reacting to the
 * bar's own changes during Update. Nothing happens until SetWorkbook supplies a workbook. The
 * context menu forwards to command actions found in the window by object name.
 */
#include "app/sheet_tabs.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>

#include "app/app_texts.h"
#include "app/error_handler.h"
#include "app/home_texts.h"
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
      // Tab positions count only visible sheets. visible_sheet(index) is therefore mapped through
      // IndexOfSheet to its position among all sheets before it becomes current.
      workbook_->SetCurrentSheetIndex(
          workbook_->IndexOfSheet(workbook_->visible_sheet(index)));
    });
  });
}

void SheetTabs::Update() {
  if (workbook_ == nullptr) return;
  // The flag is set before any removeTab, because removing tabs can itself emit currentChanged.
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
  // When the current sheet is not among the visible ones, the selected tab stays where it was.
  if (current_index >= 0) setCurrentIndex(current_index);
  updating_ = false;
}

void SheetTabs::contextMenuEvent(QContextMenuEvent* event) {
  if (workbook_ == nullptr) return;
  int index = tabAt(event->pos());
  // Selecting the clicked tab runs the currentChanged handler first, so the menu's commands act on
  // that tab's sheet.
  if (index >= 0 && index != currentIndex()) setCurrentIndex(index);
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("SheetTabContextMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  struct Item {
    const char* name;
    ResourceId text;
    const char* command;
  };
  const Item items[] = {
      {"MenuInsertSheet", sMenuInsertCells, "ActionInsertSheet"},
      {"MenuDeleteSheet", sMenuDeleteItems, "ActionDeleteSheet"},
      {"MenuRenameSheet", sMenuRenameSheet, "ActionRenameSheet"},
      {"MenuCopySheet", sCopySheet, "ActionCopySheet"},
  };
  for (const Item& item : items) {
    QAction* command =
        window()->findChild<QAction*>(QString::fromLatin1(item.command));
    // Commands not found in the window are left out of the menu.
    if (command == nullptr) continue;
    QAction* action = menu->addAction(AppText(item.text));
    action->setObjectName(QString::fromLatin1(item.name));
    // Each entry triggers the window's own action, so it runs exactly like that command.
    connect(action, &QAction::triggered, command, &QAction::trigger);
  }
  menu->popup(event->globalPos());
}

}  // namespace numira
