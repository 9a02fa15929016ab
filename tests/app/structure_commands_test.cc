// Inserting and deleting cells, rows and columns and sorting from the
// window: the ribbon's menus, the shift dialog, Ctrl++ and Ctrl+-, the
// headers' context menus, with real keys and clicks.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>

#include "app/grid_view.h"
#include "app/qt_text.h"
#include "app_test_support.h"
#include "formula/formula.h"
#include "model/cell.h"
#include "model/formula_link.h"
#include "model/history.h"
#include "model/sheet.h"
#include "model/workbook.h"

namespace numira {
namespace {

// SetUp gives every test a fresh window. The helpers drive it the way a user would: actions
// triggered by object name, areas selected on the grid, dialogs answered by queued callbacks, and
// context menus opened with real events.
class StructureCommandsTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    CreateWindow();
  }
  // A missing action fails the test with its name instead of crashing; Flush afterwards lets
  // queued events run before the caller checks the result.
  void Trigger(const char* name) {
    QAction* action = Action(name);
    ASSERT_NE(action, nullptr) << name;
    action->trigger();
    Flush();
  }
  // The area's top-left cell becomes the focused cell, which matters to commands such as sorting
  // that work on the focused column.
  void Select(const CellArea& area) {
    Grid()->SelectArea(area, area.top, area.left);
    Flush();
  }
  // Counts undo steps in the workbook's history, so a test can check that one command adds exactly
  // one step and a cancelled one adds none.
  int UndoCount() { return window_->workbook().history().UndoCount(); }
  // Returns the formula with a leading "=", or an empty string for an empty cell or one holding a
  // plain value, so references can be compared after rows and columns move.
  QString FormulaOf(int row, int column) {
    Cell* cell = CellAt(row, column);
    if (cell == nullptr || cell->GetFormula() == nullptr) return {};
    return QStringLiteral("=") + ToQString(FormulaText(cell->GetFormula()));
  }
  // The next shift dialog: the radio button is clicked, then OK (or the
  // dialog is cancelled).
  void AnswerShiftDialog(const char* choice, bool accept = true) {
    // The callback is queued in dialogs_.dialog_actions for the next dialog. It shows the dialog
    // so the click reaches the radio found by object name, and the returned code decides whether
    // the command goes on. choice is captured as a pointer, so it must outlive the dialog, as
    // string literals do.
    dialogs_.dialog_actions.push_back([choice, accept](QDialog* dialog) {
      dialog->show();
      auto* radio =
          dialog->findChild<QRadioButton*>(QString::fromLatin1(choice));
      EXPECT_NE(radio, nullptr) << choice;
      if (radio) QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(4, 4));
      EXPECT_TRUE(radio == nullptr || radio->isChecked()) << choice;
      dialog->hide();
      return accept ? QDialog::Accepted : QDialog::Rejected;
    });
  }
  // Right click on a row's or a column's header, then a click on the
  // menu's item.
  void HeaderMenu(bool columns, int32_t index, const char* item) {
    // The cell centre supplies only the coordinate along the header; the other is fixed at 3
    // pixels from the viewport edge, so the point lies on the header of that row or column rather
    // than on a cell.
    QPoint cell = Grid()->CellCenter(columns ? 0 : index, columns ? index : 0);
    QPoint at = columns ? QPoint(cell.x(), 3) : QPoint(3, cell.y());
    QContextMenuEvent event(QContextMenuEvent::Mouse, at,
                            Grid()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(Grid()->viewport(), &event);
    Flush();
    // The menu is taken as the active popup, and its item is clicked at the centre of its geometry
    // so the action runs through the menu as with a mouse.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->objectName(), QStringLiteral("HeaderContextMenu"));
    QAction* action = menu->findChild<QAction*>(QString::fromLatin1(item));
    ASSERT_NE(action, nullptr) << item;
    QTest::mouseClick(menu, Qt::LeftButton, {},
                      menu->actionGeometry(action).center());
    Flush();
  }
};

// Row 2 is selected across every column, and one row is inserted above it. The 5 in A3 moves to
// A4, B1's formula follows to =A4*2 and still shows 10, and one undo step is added. Deleting row 4
// removes the referenced cell, so the reference becomes #RIF!. Two undos restore both the value
// and the original formula.
TEST_F(StructureCommandsTest, RibbonInsertsAndDeletesRowsAndFormulasFollow) {
  TypeInto(2, 0, "5");
  TypeInto(0, 1, "=A3*2");
  Select(CellArea::Of(0, 1, kMaxColumn, 1));  // row 2
  int before = UndoCount();
  Trigger("ActionInsertSheetRows");
  EXPECT_EQ(UndoCount(), before + 1);
  EXPECT_EQ(Shown(3, 0), QStringLiteral("5"));
  EXPECT_EQ(FormulaOf(0, 1), QStringLiteral("=A4*2"));
  EXPECT_EQ(Shown(0, 1), QStringLiteral("10"));
  Select(CellArea::Of(0, 3, kMaxColumn, 3));  // row 4 now holds the 5
  Trigger("ActionDeleteSheetRows");
  EXPECT_EQ(FormulaOf(0, 1), QStringLiteral("=#RIF!*2"));
  Trigger("ActionUNDO");
  Trigger("ActionUNDO");
  EXPECT_EQ(Shown(2, 0), QStringLiteral("5"));
  EXPECT_EQ(FormulaOf(0, 1), QStringLiteral("=A3*2"));
}

// Inserting before column B moves C1's 7 to D1 and A4's formula to =D1+1; deleting columns B:C,
// both left of the referenced cell, moves the value to B1 and the formula to =B1+1.
TEST_F(StructureCommandsTest, RibbonInsertsAndDeletesColumns) {
  TypeInto(0, 2, "7");
  TypeInto(3, 0, "=C1+1");
  Select(CellArea::Of(1, 0, 1, kMaxRow));  // column B
  Trigger("ActionInsertSheetColumns");
  EXPECT_EQ(Shown(0, 3), QStringLiteral("7"));
  EXPECT_EQ(FormulaOf(3, 0), QStringLiteral("=D1+1"));
  Select(CellArea::Of(1, 0, 2, kMaxRow));  // columns B:C
  Trigger("ActionDeleteSheetColumns");
  EXPECT_EQ(Shown(0, 1), QStringLiteral("7"));
  EXPECT_EQ(FormulaOf(3, 0), QStringLiteral("=B1+1"));
}

// Ctrl++ opens the "Inserisci" dialog; ShiftRight pushes B2 and the cells to its right in row 2
// one column over, leaves B2 empty and adds one undo step.
TEST_F(StructureCommandsTest, CtrlPlusAsksHowToShiftAndInserts) {
  TypeInto(1, 1, "x");
  TypeInto(1, 2, "y");
  ClickCell(1, 1);
  AnswerShiftDialog("ShiftRight");
  int before = UndoCount();
  QTest::keyClick(Grid(), Qt::Key_Plus, Qt::ControlModifier);
  Flush();
  ASSERT_FALSE(dialogs_.dialogs.isEmpty());
  EXPECT_EQ(dialogs_.dialogs.back(), QStringLiteral("Inserisci"));
  EXPECT_EQ(UndoCount(), before + 1);
  EXPECT_EQ(Shown(1, 1), QString());
  EXPECT_EQ(Shown(1, 2), QStringLiteral("x"));
  EXPECT_EQ(Shown(1, 3), QStringLiteral("y"));
}

// With ShiftUp, deleting B2 pulls B3 up into B2 and leaves column A alone; D1's =B3 follows the
// moved cell to =B2.
TEST_F(StructureCommandsTest, CtrlMinusDeletesWithShiftUp) {
  TypeInto(1, 1, "su");
  TypeInto(2, 1, "giù");
  TypeInto(2, 0, "fermo");
  TypeInto(0, 3, "=B3");
  ClickCell(1, 1);
  AnswerShiftDialog("ShiftUp");
  QTest::keyClick(Grid(), Qt::Key_Minus, Qt::ControlModifier);
  Flush();
  EXPECT_EQ(dialogs_.dialogs.back(), QStringLiteral("Elimina"));
  EXPECT_EQ(Shown(1, 1), QStringLiteral("giù"));
  EXPECT_EQ(Shown(2, 0), QStringLiteral("fermo"));
  EXPECT_EQ(FormulaOf(0, 3), QStringLiteral("=B2"));
}

// EntireRow is clicked first, so it is the rejected dialog result, not the radio choice, that must
// leave both the history and the cell untouched.
TEST_F(StructureCommandsTest, CancellingTheShiftDialogChangesNothing) {
  TypeInto(1, 1, "x");
  ClickCell(1, 1);
  AnswerShiftDialog("EntireRow", false);
  int before = UndoCount();
  QTest::keyClick(Grid(), Qt::Key_Minus, Qt::ControlModifier);
  Flush();
  EXPECT_EQ(UndoCount(), before);
  EXPECT_EQ(Shown(1, 1), QStringLiteral("x"));
}

// The selection C2:D3 spans two rows, so EntireRow inserts two whole rows above row 2 and A5's
// value lands in A7.
TEST_F(StructureCommandsTest, InsertCellsFromTheMenuWithEntireRow) {
  TypeInto(4, 0, "giù");
  Select(CellArea::Of(2, 1, 3, 2));
  AnswerShiftDialog("EntireRow");
  Trigger("ActionInsertCells");
  EXPECT_EQ(Shown(6, 0), QStringLiteral("giù"));
}

// Inserting from row 1's header menu adds one row above it, so "a" goes from A2 to A3 and "b" from
// B1 to B2; deleting column A then moves "b" into A2 and leaves A3 empty.
TEST_F(StructureCommandsTest, HeaderContextMenusInsertAndDelete) {
  TypeInto(1, 0, "a");
  TypeInto(0, 1, "b");
  HeaderMenu(false, 0, "MenuInsertItems");  // a row before row 1
  EXPECT_EQ(Shown(2, 0), QStringLiteral("a"));
  EXPECT_EQ(Shown(1, 1), QStringLiteral("b"));
  HeaderMenu(true, 0, "MenuDeleteItems");  // column A goes
  EXPECT_EQ(Shown(1, 0), QStringLiteral("b"));
  EXPECT_EQ(Shown(2, 0), QString());
}

// A1:B3 is sorted by the focused column A, moving whole rows, so column B follows its names.
// "àncora" sorts before "mela" although à has a higher code point than m, so the comparison is not
// by raw code points. Undo brings back the ascending order that was in place before the descending
// sort.
TEST_F(StructureCommandsTest, SortAscendingAndDescendingByTheFocusedColumn) {
  TypeInto(0, 0, "pera");
  TypeInto(1, 0, "àncora");
  TypeInto(2, 0, "mela");
  TypeInto(0, 1, "1");
  TypeInto(1, 1, "2");
  TypeInto(2, 1, "3");
  Select(CellArea::Of(0, 0, 1, 2));
  Trigger("ActionSortAscending");
  EXPECT_EQ(Shown(0, 0), QStringLiteral("àncora"));
  EXPECT_EQ(Shown(1, 0), QStringLiteral("mela"));
  EXPECT_EQ(Shown(2, 0), QStringLiteral("pera"));
  EXPECT_EQ(Shown(0, 1), QStringLiteral("2"));
  Trigger("ActionSortDescending");
  EXPECT_EQ(Shown(0, 0), QStringLiteral("pera"));
  EXPECT_EQ(Shown(0, 1), QStringLiteral("1"));
  Trigger("ActionUNDO");
  EXPECT_EQ(Shown(0, 0), QStringLiteral("àncora"));
}

// With HeaderRow checked the first row stays where it is; the second key is column B, descending.
// The tied names are then ordered by age from high to low: anna 40 before 10, rosa 30 before 20.
TEST_F(StructureCommandsTest, CustomSortWithHeaderAndTwoKeys) {
  const char* names[] = {"Nome", "rosa", "anna", "rosa", "anna"};
  const char* ages[] = {"Età", "30", "40", "20", "10"};
  for (int r = 0; r < 5; ++r) {
    TypeInto(r, 0, QString::fromUtf8(names[r]));
    TypeInto(r, 1, QString::fromUtf8(ages[r]));
  }
  Select(CellArea::Of(0, 0, 1, 4));
  dialogs_.dialog_actions.push_back([](QDialog* dialog) {
    dialog->show();
    auto* header = dialog->findChild<QCheckBox*>(QStringLiteral("HeaderRow"));
    EXPECT_NE(header, nullptr);
    if (header) QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(4, 4));
    // Then by column B, from Z to A: one step down in each combo.
    for (const char* name : {"Key2Column", "Key2Order"}) {
      auto* combo = dialog->findChild<QComboBox*>(QString::fromLatin1(name));
      EXPECT_NE(combo, nullptr) << name;
      if (!combo) continue;
      combo->setFocus();
      QTest::keyClick(combo, Qt::Key_Down);
      if (QString::fromLatin1(name) == QStringLiteral("Key2Column")) {
        QTest::keyClick(combo, Qt::Key_Down);  // past column A
        EXPECT_EQ(combo->currentText(), QStringLiteral("Colonna B"));
      }
    }
    dialog->hide();
    return static_cast<int>(QDialog::Accepted);
  });
  Trigger("ActionCustomSort");
  EXPECT_EQ(dialogs_.dialogs.back(), QStringLiteral("Ordina"));
  EXPECT_EQ(Shown(0, 0), QStringLiteral("Nome"));
  const char* want_names[] = {"anna", "anna", "rosa", "rosa"};
  const char* want_ages[] = {"40", "10", "30", "20"};
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(Shown(r + 1, 0), QString::fromUtf8(want_names[r])) << r;
    EXPECT_EQ(Shown(r + 1, 1), QString::fromUtf8(want_ages[r])) << r;
  }
}

// Each ribbon action is looked up by object name and must carry exactly this Italian caption,
// ellipsis included.
TEST_F(StructureCommandsTest, MenusCarryItalianCaptions) {
  struct Case {
    const char* action;
    const char* text;
  } cases[] = {
      {"ActionInsertCells", "Inserisci celle..."},
      {"ActionInsertSheetRows", "Inserisci righe foglio"},
      {"ActionInsertSheetColumns", "Inserisci colonne foglio"},
      {"ActionInsertSheet", "Inserisci foglio"},
      {"ActionDeleteCells", "Elimina celle..."},
      {"ActionDeleteSheetRows", "Elimina righe foglio"},
      {"ActionDeleteSheetColumns", "Elimina colonne foglio"},
      {"ActionDeleteSheet", "Elimina foglio"},
      {"ActionSortAscending", "Ordina dalla A alla Z"},
      {"ActionSortDescending", "Ordina dalla Z alla A"},
      {"ActionCustomSort", "Ordinamento personalizzato..."},
  };
  for (const Case& c : cases) {
    QAction* action = Action(c.action);
    ASSERT_NE(action, nullptr) << c.action;
    EXPECT_EQ(action->text(), QString::fromUtf8(c.text)) << c.action;
  }
}

TEST_F(StructureCommandsTest, SheetTabsMenuInsertsRenamesAndDeletes) {
  Workbook& book = window_->workbook();
  auto* tabs = window_->findChild<QTabBar*>(QStringLiteral("SheetTabs"));
  ASSERT_NE(tabs, nullptr);
  // Sends a context menu event at the tab's centre, checks that the popup is the sheet tab menu
  // and clicks the item by its geometry; capturing by reference lets the lambda use tabs and the
  // fixture's Flush.
  auto tab_menu = [&](int tab, const char* item) {
    QPoint at = tabs->tabRect(tab).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at,
                            tabs->mapToGlobal(at));
    QApplication::sendEvent(tabs, &event);
    Flush();
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->objectName(), QStringLiteral("SheetTabContextMenu"));
    QAction* action = menu->findChild<QAction*>(QString::fromLatin1(item));
    ASSERT_NE(action, nullptr) << item;
    QTest::mouseClick(menu, Qt::LeftButton, {},
                      menu->actionGeometry(action).center());
    Flush();
  };
  int count = book.sheet_count();
  tab_menu(0, "MenuInsertSheet");
  EXPECT_EQ(book.sheet_count(), count + 1);
  // Ctrl+A selects the old name first, so "Conti" replaces it instead of being appended.
  dialogs_.dialog_actions.push_back([](QDialog* dialog) {
    dialog->show();
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("SheetNameEdit"));
    EXPECT_NE(edit, nullptr);
    if (edit) {
      edit->setFocus();
      QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(edit, QStringLiteral("Conti"));
    }
    dialog->hide();
    return static_cast<int>(QDialog::Accepted);
  });
  tab_menu(0, "MenuRenameSheet");
  EXPECT_EQ(ToQString(book.sheet(0)->Caption()), QStringLiteral("Conti"));
  // Undo brings back the earlier name, showing that renaming is recorded in history.
  Trigger("ActionUNDO");
  EXPECT_NE(ToQString(book.sheet(0)->Caption()), QStringLiteral("Conti"));
  tab_menu(0, "MenuDeleteSheet");
  EXPECT_EQ(book.sheet_count(), count);
  // Copying a sheet and deleting one are undone with Ctrl+Z.
  std::u16string original = book.current_sheet()->Caption();
  // A1 refers to B1 of its own sheet by name. The copy becomes the current sheet, and its A1
  // refers to the copy under the new name, which contains a blank and is written in quotes.
  TypeInto(0, 0,
           QStringLiteral("=") + ToQString(original) + QStringLiteral("!B1+1"));
  tab_menu(0, "MenuCopySheet");
  ASSERT_EQ(book.sheet_count(), count + 1);
  Sheet* copy = book.current_sheet();
  EXPECT_EQ(copy->Caption(), original + u" (2)");
  EXPECT_EQ(FormulaOf(0, 0), QStringLiteral("='") + ToQString(copy->Caption()) +
                                 QStringLiteral("'!B1+1"));
  tab_menu(book.IndexOfSheet(copy), "MenuDeleteSheet");
  EXPECT_EQ(book.sheet_count(), count);
  // The first Ctrl+Z undoes the deletion and makes the copy current again; the second undoes the
  // copy itself, so no sheet with " (2)" remains.
  QTest::keyClick(Grid(), Qt::Key_Z, Qt::ControlModifier);
  Flush();
  EXPECT_EQ(book.sheet_count(), count + 1);
  EXPECT_EQ(book.current_sheet(), copy);
  QTest::keyClick(Grid(), Qt::Key_Z, Qt::ControlModifier);
  Flush();
  EXPECT_EQ(book.sheet_count(), count);
  EXPECT_EQ(book.FindSheet(original + u" (2)"), nullptr);
}

// Inserting and then deleting a sheet from the ribbon brings the count back to where it started.
TEST_F(StructureCommandsTest, SheetsAreInsertedAndDeletedFromTheRibbon) {
  Workbook& book = window_->workbook();
  int count = book.sheet_count();
  Trigger("ActionInsertSheet");
  EXPECT_EQ(book.sheet_count(), count + 1);
  Trigger("ActionDeleteSheet");
  EXPECT_EQ(book.sheet_count(), count);
}

}  // namespace
}  // namespace numira
