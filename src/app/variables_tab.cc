/*
 * Builds the ribbon's variables menus and inserts a clicked variable name into the active sheet.
 * FillVariablesTab turns each menu of a VariablesRibbon into a gallery whose items carry the name
 * both as text and as hint, connects item clicks to `on_click` with that hint, and adds one large
 * menu button per menu to the tab's first group. MainWindow::InsertVariable is the receiver the
 * header names: it writes the name and opens the editor on the grid.
 */
#include "app/variables_tab.h"

#include "app/grid_view.h"
#include "app/icons.h"
#include "app/main_window.h"
#include "app/qt_text.h"
#include "app/ribbon.h"
#include "compose/composition.h"
#include "compose/variables.h"
#include "model/cell.h"
#include "model/sheet.h"
#include "model/workbook.h"

namespace numira {

IconId VariablesMenuIcon(int image_index) {
  constexpr IconId kIcons[kVariablesMenuImageCount] = {
      IconId::kVariablesMenu97, IconId::kVariablesMenu98,
      IconId::kVariablesMenu99, IconId::kVariablesMenu100};
  // Cycles through the four icons by offset from the first image: an index of first + 5 gives turn
  // 1.
  int turn =
      (image_index - kFirstVariablesMenuImage) % kVariablesMenuImageCount;
  // C++ `%` keeps the sign of a negative offset, so an index of first - 1 gives -1, which becomes
  // 3 here.
  if (turn < 0) turn += kVariablesMenuImageCount;
  return kIcons[turn];
}

void FillVariablesTab(RibbonTab* tab, const VariablesRibbon& ribbon,
                      const std::function<void(const QString&)>& on_click) {
  // A tab without groups gets no menus at all.
  if (tab->Groups().isEmpty()) return;
  RibbonGroup* group = tab->Groups().front();
  if (ribbon.group_caption) group->SetCaption(ToQString(*ribbon.group_caption));
  for (const VariablesMenu& menu : ribbon.menus) {
    QString caption = ToQString(menu.caption);
    auto* gallery = new RibbonGallery(RibbonGallery::Style::kMenu);
    gallery->setObjectName(QStringLiteral("RibbonGalleryVariabili"));
    gallery->AddGroup(caption);
    for (const std::u16string& name : menu.names) {
      // An empty name would be an item without caption that writes nothing.
      if (name.empty()) continue;
      QString text = ToQString(name);
      // The name is both caption and hint; the click handler reads the hint back, so the hint is
      // what `on_click` receives.
      gallery->AddItem(text, text);
    }
    // The gallery is also the connection's context object, so the connection ends together with
    // the gallery the lambda points to.
    QObject::connect(
        gallery, &RibbonGallery::ItemClicked, gallery,
        [gallery, on_click](int index) { on_click(gallery->ItemHint(index)); });
    group->AddLargeMenuButton(caption,
                              MakeIcon(VariablesMenuIcon(menu.image_index)),
                              MakeGalleryMenu(caption, gallery, group));
  }
}

void MainWindow::InsertVariable(const QString& name) {
  Sheet* sheet = workbook_->current_sheet();
  // Without a current sheet the click does nothing.
  if (sheet == nullptr) return;
  InsertVariableName(*sheet, ToU16(name));
  grid_->setFocus();
  // Inside a merged area the edit opens on its top-left cell, where the
  // name went.
  grid_->StartEditingCurrent();
}

}  // namespace numira
