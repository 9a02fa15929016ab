// The Home tab's "find and select" commands: the find and replace dialog
// over the model's CellFinder, and the go-to dialog.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <optional>

#include "app/app_texts.h"
#include "app/dialogs.h"
#include "app/error_handler.h"
#include "app/grid_view.h"
#include "app/home_tab.h"
#include "app/home_texts.h"
#include "app/main_window.h"
#include "app/qt_text.h"
#include "formula/formula_editing.h"
#include "model/cell.h"
#include "model/defined_names.h"
#include "model/find_replace.h"
#include "model/sheet.h"
#include "model/table_items.h"
#include "model/workbook.h"
#include "platform/convert.h"
#include "platform/errors.h"
#include "platform/resources.h"
#include "platform/text.h"

namespace numira {

namespace {

// Rows and columns are zero-based, so row 4, column 2 gives "$" + ColumnName(2) + "$5". The row is
// widened to 64 bits before adding one, so the largest int32 row cannot overflow.
QString CellAddress(int32_t row, int32_t column) {
  return ToQString(u"$" + ColumnName(column) + u"$" +
                   IntegerToText(static_cast<int64_t>(row) + 1));
}

QPushButton* Button(QWidget* parent, const char* name, ResourceId text) {
  auto* button = new QPushButton(AppText(text), parent);
  button->setObjectName(QString::fromLatin1(name));
  // Auto-default is off so that only find_next, made the default later, answers Enter in the find
  // dialog.
  button->setAutoDefault(false);
  return button;
}

}  // namespace

// Switches to the hit's sheet when it is not the current one and refreshes the views before
// selecting, so the grid shows that sheet when the cell is selected and scrolled into view. A
// sheet that is not in the workbook is ignored.
void HomeCommands::SelectFound(Sheet* sheet, int32_t row, int32_t column) {
  Workbook& book = window_->workbook();
  int index = book.IndexOfSheet(sheet);
  if (index < 0) return;
  if (index != book.current_sheet_index()) book.SetCurrentSheetIndex(index);
  window_->RefreshViews();
  window_->grid()->SelectCell(row, column);
  window_->grid()->EnsureVisible(row, column);
}

// Builds the modal find and replace dialog over the current sheet. Its fields and options come
// from find_memory_ and are written back to it, so the next dialog starts where this one left off.
// With replace set it opens on the Replace tab. Nothing happens when there is no sheet.
void HomeCommands::ShowFindReplace(bool replace) {
  if (sheet() == nullptr) return;
  FindMemory& memory = find_memory_;
  Workbook& book = window_->workbook();

  // The dialog lives on the stack and owns every widget below. The lambdas capture these locals by
  // reference, which is valid because they only run inside ExecDialog.
  QDialog dialog(window_);
  dialog.setObjectName(QStringLiteral("FindReplaceDialog"));
  dialog.setWindowTitle(AppText(sFindReplaceDialog));
  auto* column = new QVBoxLayout(&dialog);
  auto* tabs = new QTabBar(&dialog);
  tabs->setObjectName(QStringLiteral("FindTabs"));
  tabs->addTab(AppText(sFindTab));
  tabs->addTab(AppText(sReplaceTab));
  tabs->setExpanding(false);
  column->addWidget(tabs);

  auto* form = new QGridLayout;
  column->addLayout(form);
  auto* what = new QComboBox(&dialog);
  what->setObjectName(QStringLiteral("FindWhat"));
  what->setEditable(true);
  what->setMinimumWidth(280);
  // The search text left by the last dialog is shown again.
  what->setEditText(memory.what);
  auto* what_label = new QLabel(AppText(sFindWhat), &dialog);
  what_label->setBuddy(what);
  form->addWidget(what_label, 0, 0);
  form->addWidget(what, 0, 1, 1, 3);
  auto* with = new QComboBox(&dialog);
  with->setObjectName(QStringLiteral("ReplaceWith"));
  with->setEditable(true);
  with->setEditText(memory.with);
  auto* with_label = new QLabel(AppText(sReplaceWith), &dialog);
  with_label->setBuddy(with);
  form->addWidget(with_label, 1, 0);
  form->addWidget(with, 1, 1, 1, 3);

  // The options, shown on demand, in the fields' columns.
  std::vector<QWidget*> options;
  // Places the label in column 0 and the combo in column 1 of the given row. Both are recorded in
  // options so that show_mode can hide or show them together.
  auto add_combo = [&](const char* name, ResourceId label, int row,
                       std::initializer_list<QString> items, int current) {
    auto* combo = new QComboBox(&dialog);
    combo->setObjectName(QString::fromLatin1(name));
    for (const QString& item : items) combo->addItem(item);
    combo->setCurrentIndex(current);
    auto* text = new QLabel(AppText(label), &dialog);
    text->setBuddy(combo);
    form->addWidget(text, row, 0);
    form->addWidget(combo, row, 1);
    options.push_back(text);
    options.push_back(combo);
    return combo;
  };
  QComboBox* within =
      add_combo("Within", sWithin, 2,
                {AppText(sSearchWithinSheet), AppText(sSearchWithinWorkbook)},
                memory.whole_workbook ? 1 : 0);
  // The remembered flags convert to index 0 or 1 of the two items.
  QComboBox* order =
      add_combo("SearchOrder", sSearchOrder, 3,
                {AppText(sByRows), AppText(sByColumns)}, memory.by_columns);
  QComboBox* look_in = add_combo(
      "LookIn", sLookIn, 4, {AppText(sLookInFormulas), AppText(sLookInValues)},
      memory.look_in_values);
  auto* match_case = new QCheckBox(AppText(sMatchCase), &dialog);
  match_case->setObjectName(QStringLiteral("MatchCase"));
  match_case->setChecked(memory.match_case);
  auto* whole_cell = new QCheckBox(AppText(sMatchEntireCell), &dialog);
  whole_cell->setObjectName(QStringLiteral("MatchEntireCell"));
  whole_cell->setChecked(memory.whole_cell);
  form->addWidget(match_case, 2, 2, 1, 2);
  form->addWidget(whole_cell, 3, 2, 1, 2);
  form->setColumnStretch(3, 1);
  options.push_back(match_case);
  options.push_back(whole_cell);

  QPushButton* options_button = Button(&dialog, "OptionsButton", sOptionsMore);
  auto* buttons = new QHBoxLayout;
  QPushButton* replace_all =
      Button(&dialog, "ReplaceAllButton", sReplaceAllButton);
  QPushButton* replace_one = Button(&dialog, "ReplaceButton", sReplaceOne);
  QPushButton* find_all = Button(&dialog, "FindAllButton", sFindAll);
  QPushButton* find_next = Button(&dialog, "FindNextButton", sFindNext);
  QPushButton* close = Button(&dialog, "CloseButton", sCloseButton);
  find_next->setDefault(true);
  auto* options_row = new QHBoxLayout;
  options_row->addStretch(1);
  options_row->addWidget(options_button);
  column->addLayout(options_row);
  for (QPushButton* b : {replace_all, replace_one}) buttons->addWidget(b);
  buttons->addStretch(1);
  for (QPushButton* b : {find_all, find_next, close}) buttons->addWidget(b);
  column->addLayout(buttons);

  auto* found = new QTreeWidget(&dialog);
  found->setObjectName(QStringLiteral("FoundList"));
  found->setRootIsDecorated(false);
  found->setHeaderLabels({AppText(sFoundBook), AppText(sFoundSheet),
                          AppText(sFoundCell), AppText(sFoundValue),
                          AppText(sFoundFormula)});
  found->setMinimumHeight(140);
  found->hide();
  column->addWidget(found);
  auto* count = new QLabel(&dialog);
  count->setObjectName(QStringLiteral("FoundCount"));
  count->hide();
  column->addWidget(count);

  // Fits the controls to the tab: the replace field and its buttons show only on the Replace tab.
  // There, look-in is forced to formulas and locked. The options follow memory.options_shown, and
  // the dialog resizes to what is visible.
  auto show_mode = [&] {
    bool replacing = tabs->currentIndex() == 1;
    with->setVisible(replacing);
    with_label->setVisible(replacing);
    replace_all->setVisible(replacing);
    replace_one->setVisible(replacing);
    // Replacing changes what cells hold as typed.
    if (replacing) look_in->setCurrentIndex(0);
    look_in->setEnabled(!replacing);
    for (QWidget* w : options) w->setVisible(memory.options_shown);
    options_button->setText(
        AppText(memory.options_shown ? sOptionsLess : sOptionsMore));
    dialog.adjustSize();
  };
  // The tab is set before the signal is connected, so this initial change does not call show_mode;
  // show_mode is called once explicitly after the connections.
  tabs->setCurrentIndex(replace ? 1 : 0);
  QObject::connect(tabs, &QTabBar::currentChanged, &dialog,
                   [&](int) { show_mode(); });
  QObject::connect(options_button, &QPushButton::clicked, &dialog, [&] {
    memory.options_shown = !memory.options_shown;
    show_mode();
  });
  show_mode();

  // The search the dialog's fields describe.
  auto make_finder = [&] {
    // Every button press first stores the fields in memory, so they survive even if the dialog is
    // then closed without another search.
    memory.what = what->currentText();
    memory.with = with->currentText();
    memory.whole_workbook = within->currentIndex() == 1;
    memory.by_columns = order->currentIndex() == 1;
    memory.look_in_values = look_in->currentIndex() == 1;
    memory.match_case = match_case->isChecked();
    memory.whole_cell = whole_cell->isChecked();
    FindOptions o;
    o.whole_workbook = memory.whole_workbook;
    o.by_columns = memory.by_columns;
    o.look_in =
        memory.look_in_values ? FindLookIn::kValues : FindLookIn::kFormulas;
    o.match_case = memory.match_case;
    o.whole_cell = memory.whole_cell;
    // A selection of several cells limits a sheet's search to it.
    const auto& areas = book.current_sheet()->selection().areas;
    // Only a single selected area of more than one cell limits the search. A single cell, or
    // several areas, leaves the search unlimited.
    if (areas.size() == 1 && !areas.front().IsSingleCell())
      o.area = areas.front().Normalized().Clamped();
    // A new finder is built on each press, so edits to the fields take effect at once.
    return std::make_unique<CellFinder>(ToU16(what->currentText()), o);
  };
  // Searches continue from the focused cell of the current sheet.
  auto focus = [&book] {
    Sheet* s = book.current_sheet();
    return FindHit{s, s->selection().focused_row,
                   s->selection().focused_column};
  };
  // Runs a button's work; a refused replacement is told, and the views
  // follow.
  auto guarded = [&](const std::function<void()>& work) {
    // An Error thrown by the work is shown with ShowError and the dialog stays open; any other
    // exception is reported by RunGuarded. The views are refreshed in both cases, including after
    // a failure.
    RunGuarded([&] {
      try {
        work();
      } catch (const Error& e) {
        ShowError(ToQString(e.message()));
      }
    });
    window_->RefreshViews();
  };
  // Returns false and shows the given not-found text when there is no further hit; otherwise it
  // selects the hit.
  auto find_next_hit = [&](const CellFinder& finder, ResourceId not_found) {
    std::optional<FindHit> hit = finder.FindNext(focus());
    if (!hit) {
      ShowInformation(AppText(not_found));
      return false;
    }
    SelectFound(hit->sheet, hit->row, hit->column);
    return true;
  };
  QObject::connect(find_next, &QPushButton::clicked, &dialog, [&] {
    guarded([&] { find_next_hit(*make_finder(), sMatchNotFound); });
  });
  QObject::connect(find_all, &QPushButton::clicked, &dialog, [&] {
    guarded([&] {
      std::unique_ptr<CellFinder> finder = make_finder();
      std::vector<FindHit> hits = finder->FindAll(book.current_sheet());
      found->clear();
      // The book column shows the document's file name without its folder, or the window title
      // when the document has no file name yet.
      QString name = window_->DocumentFileName().isEmpty()
                         ? window_->windowTitle()
                         : QFileInfo(window_->DocumentFileName()).fileName();
      for (const FindHit& hit : hits) {
        Cell* cell = hit.sheet->cell(hit.row, hit.column);
        auto* item = new QTreeWidgetItem(found);
        item->setText(0, name);
        item->setText(1, ToQString(hit.sheet->Caption()));
        item->setText(2, CellAddress(hit.row, hit.column));
        // The value column shows what the cell displays; the formula column is filled only for
        // cells that hold a formula.
        item->setText(3, ToQString(cell->GetDisplayValue().text));
        if (cell->GetFormula() != nullptr)
          item->setText(4, ToQString(cell->EditText()));
        // The sheet index, row and column are stored with the row, so picking it later jumps to
        // the cell without searching again.
        item->setData(0, Qt::UserRole, book.IndexOfSheet(hit.sheet));
        item->setData(1, Qt::UserRole, hit.row);
        item->setData(2, Qt::UserRole, hit.column);
      }
      // The count is shown even when it is zero.
      count->setText(ToQString(FormatText(
          GetResourceText(sCellsFound), static_cast<long long>(hits.size()))));
      for (int c = 0; c < found->columnCount(); ++c)
        found->resizeColumnToContents(c);
      found->setVisible(!hits.empty());
      count->setVisible(true);
      dialog.adjustSize();
      if (hits.empty()) {
        ShowInformation(AppText(sMatchNotFound));
        return;
      }
      // Making the first row current fires currentItemChanged, which selects the first hit in the
      // grid.
      found->setCurrentItem(found->topLevelItem(0));
    });
  });
  QObject::connect(found, &QTreeWidget::currentItemChanged, &dialog,
                   [&](QTreeWidgetItem* item) {
                     if (item == nullptr) return;
                     int index = item->data(0, Qt::UserRole).toInt();
                     // An index outside the workbook's current sheets is ignored.
                     if (index < 0 || index >= book.sheet_count()) return;
                     SelectFound(book.sheet(index),
                                 item->data(1, Qt::UserRole).toInt(),
                                 item->data(2, Qt::UserRole).toInt());
                   });
  // What was found before a replacement is found no more.
  auto forget_found = [&] {
    // A replacement changes cell contents, so the earlier list would show old values; it is
    // cleared and hidden instead.
    found->clear();
    found->hide();
    count->hide();
    dialog.adjustSize();
  };
  QObject::connect(replace_one, &QPushButton::clicked, &dialog, [&] {
    guarded([&] {
      forget_found();
      std::unique_ptr<CellFinder> finder = make_finder();
      FindHit at = focus();
      // Replace acts only when the focused cell itself matches. The first press usually just
      // selects the next hit, and the second press replaces it. After a replacement the selection
      // moves to the next hit, or stays if there is none.
      Cell* cell = at.sheet->cell(at.row, at.column);
      // The focused cell is replaced when it matches; then the next hit.
      if (finder->Matches(cell) &&
          ReplaceInCell(*finder, cell, ToU16(with->currentText()))) {
        // MarkModified is called only when ReplaceInCell reports a change.
        MarkModified();
        if (std::optional<FindHit> next = finder->FindNext(at))
          SelectFound(next->sheet, next->row, next->column);
        return;
      }
      find_next_hit(*finder, sReplaceMatchNotFound);
    });
  });
  QObject::connect(replace_all, &QPushButton::clicked, &dialog, [&] {
    guarded([&] {
      forget_found();
      std::unique_ptr<CellFinder> finder = make_finder();
      // The return value is the number of replacements. Zero leaves the document unmarked and only
      // shows the not-found message.
      int replaced = ReplaceAll(book, book.current_sheet(), *finder,
                                ToU16(with->currentText()));
      if (replaced == 0) {
        ShowInformation(AppText(sReplaceMatchNotFound));
        return;
      }
      MarkModified();
      ShowInformation(
          ToQString(FormatText(GetResourceText(sReplaceDone), replaced)));
    });
  });
  QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::reject);
  what->setFocus();
  // The old search text is selected, so typing replaces it.
  what->lineEdit()->selectAll();
  Dialogs().ExecDialog(&dialog);
  // The typed text is kept even when no button ran a search.
  memory.what = what->currentText();
  memory.with = with->currentText();
}

// Lists the defined names that refer to cells and are either workbook-wide or scoped to this
// sheet. Picking one copies it into the reference field. OK resolves the field's text, and on
// success the dialog selects the target area with its top-left cell focused.
void HomeCommands::ShowGoTo() {
  Workbook& book = window_->workbook();
  Sheet* current = sheet();
  if (current == nullptr) return;
  QDialog dialog(window_);
  dialog.setObjectName(QStringLiteral("GoToDialog"));
  dialog.setWindowTitle(AppText(sGoToDialog));
  auto* column = new QVBoxLayout(&dialog);
  auto* list = new QListWidget(&dialog);
  list->setObjectName(QStringLiteral("GoToList"));
  auto* list_label = new QLabel(AppText(sGoToList), &dialog);
  list_label->setBuddy(list);
  column->addWidget(list_label);
  column->addWidget(list);
  // The names that name cells and can be reached from this sheet.
  DefinedNames& names = *book.defined_names();
  for (int i = 0; i < names.Count(); ++i) {
    DefinedName* name = names.item(i);
    CellArea area;
    Sheet* on = nullptr;
    // A null scope means the name is workbook-wide. IsCellReference also fills area and on, but
    // only its result is used here.
    if ((name->Scope() == nullptr || name->Scope() == current) &&
        name->IsCellReference(&area, &on)) {
      list->addItem(ToQString(name->Caption()));
    }
  }
  auto* reference = new QLineEdit(&dialog);
  reference->setObjectName(QStringLiteral("GoToReference"));
  auto* reference_label = new QLabel(AppText(sGoToReference), &dialog);
  reference_label->setBuddy(reference);
  column->addWidget(reference_label);
  column->addWidget(reference);
  // A picked name goes through the same resolving as typed text.
  QObject::connect(list, &QListWidget::currentTextChanged, reference,
                   &QLineEdit::setText);
  auto* box = new QDialogButtonBox(&dialog);
  box->addButton(AppText(sOk), QDialogButtonBox::AcceptRole);
  box->addButton(AppText(sCancelButton), QDialogButtonBox::RejectRole);
  column->addWidget(box);
  std::optional<ReferenceSpan> target;
  // OK keeps the dialog open until the text names cells.
  QObject::connect(box, &QDialogButtonBox::accepted, &dialog, [&] {
    // Text that resolves to nothing leaves target empty and keeps the dialog open, with the field
    // selected for correction.
    target = ResolveGoToText(ToU16(reference->text()), book, current);
    if (!target) {
      ShowError(ToQString(FormatText(GetResourceText(sGoToInvalid),
                                     ToU16(reference->text().trimmed()))));
      reference->setFocus();
      reference->selectAll();
      return;
    }
    dialog.accept();
  });
  // A double-click emits accepted, so it passes the same check as OK.
  QObject::connect(list, &QListWidget::itemDoubleClicked, box,
                   &QDialogButtonBox::accepted);
  QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  reference->setFocus();
  // Cancel, closing the window, or a missing target ends without moving.
  if (Dialogs().ExecDialog(&dialog) != QDialog::Accepted || !target) return;
  // SelectFound switches sheets and focuses the top-left cell. SelectArea then widens the
  // selection to the whole area.
  SelectFound(target->sheet, target->area.top, target->area.left);
  window_->grid()->SelectArea(target->area, target->area.top,
                              target->area.left);
}

}  // namespace numira
