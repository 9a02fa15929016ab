// Find and replace, go to and paste special from the window, with real
// keys and clicks: Ctrl+F, Ctrl+H, F5, Ctrl+Alt+V and the dialogs' buttons.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>

#include "app/grid_view.h"
#include "app/qt_text.h"
#include "app_test_support.h"
#include "model/cell.h"
#include "model/defined_names.h"
#include "model/history.h"
#include "model/sheet.h"
#include "model/workbook.h"

namespace numira {
namespace {

// Every search that finds nothing shows this same information message, so a test expects one copy
// of it per failed search.
const QString kNotFound = QStringLiteral(
    "Non è possibile trovare i dati cercati. Fare clic su Opzioni per "
    "visualizzare altri modi per eseguire la ricerca.");

// The history is switched on at setup, so replace and paste special leave undo steps that
// UndoCount can count before and after a command.
class FindCommandsTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    CreateWindow();
    window_->workbook().SetHistoryEnabled(true);
  }
  template <class W>
  static W* Child(QDialog* dialog, const char* name) {
    W* w = dialog->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  static void Click(QWidget* widget) {
    // The click lands on the widget's centre. Pending events are then processed, so the slots
    // behind the click have run before the next expectation reads the sheet or the dialog.
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    QApplication::processEvents();
  }
  static void Type(QWidget* widget, const QString& text) {
    // Ctrl+A selects whatever is already in the field, so the typed keys replace it instead of
    // being appended. This is why typing "Foglio2!C5" after the refused "nessuno" leaves only the
    // new reference.
    widget->setFocus();
    QTest::keyClick(widget, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(widget, text);
  }
  // This reads the focused cell of the sheet that is current now. After a find jumps to another
  // sheet, it reports the focus on that sheet.
  CellArea Focus() {
    const Selection& s = window_->workbook().current_sheet()->selection();
    return CellArea::Cell(s.focused_row, s.focused_column);
  }
  // The next modal dialog runs `act` while it is shown, then closes.
  void Answer(std::function<void(QDialog*)> act,
              int result = QDialog::Rejected) {
    // Each queued action serves exactly one modal dialog. The dialog is shown first so that
    // isVisible checks and synthetic clicks reach real widgets. The act runs, and the returned
    // result stands in for exec's answer, Rejected unless the caller passes another.
    dialogs_.dialog_actions.push_back([this, act, result](QDialog* dialog) {
      dialog->show();
      QApplication::processEvents();
      act(dialog);
      dialog->hide();
      // As the window system does when a dialog closes.
      window_->activateWindow();
      QApplication::processEvents();
      return result;
    });
  }
  int UndoCount() { return window_->workbook().history().UndoCount(); }
  // ASSERT_NE returns from this void helper when the action is missing, so nothing is triggered.
  // Flush lets the dialog and its queued work finish before the test goes on.
  void Trigger(const char* name) {
    QAction* action = Action(name);
    ASSERT_NE(action, nullptr) << name;
    action->trigger();
    Flush();
  }
};

TEST_F(FindCommandsTest, CtrlFFindsNextAndAllAndAHitIsSelectedByClick) {
  // "ross?" is expected to hit Rossi (A1), rossini (B3) and ROSSO (F6) but not Bianchi. So case is
  // ignored, and the pattern need only match part of a cell's text.
  TypeInto(0, 0, "Rossi");
  TypeInto(2, 1, "rossini");
  TypeInto(4, 0, "Bianchi");
  TypeInto(5, 2, "ROSSO");
  ClickCell(0, 0);
  Answer([&](QDialog* dialog) {
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Trova e sostituisci"));
    auto* tabs = Child<QTabBar>(dialog, "FindTabs");
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Trova"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Sostituisci"));
    EXPECT_FALSE(Child<QWidget>(dialog, "ReplaceWith")->isVisible());
    Type(Child<QComboBox>(dialog, "FindWhat")->lineEdit(), "ross?");
    auto* next = Child<QPushButton>(dialog, "FindNextButton");
    // The search starts from the focused A1 and moves on to B3, then F6. A third click goes past
    // the last hit and comes back to A1.
    Click(next);
    EXPECT_EQ(Focus(), CellArea::Cell(2, 1));
    Click(next);
    EXPECT_EQ(Focus(), CellArea::Cell(5, 2));
    Click(next);  // round to the start
    EXPECT_EQ(Focus(), CellArea::Cell(0, 0));
    // Enter is the find-next button's.
    QTest::keyClick(Child<QComboBox>(dialog, "FindWhat")->lineEdit(),
                    Qt::Key_Return);
    EXPECT_EQ(Focus(), CellArea::Cell(2, 1));

    // Find all lists the three hits. Columns 1 to 3 hold the sheet, the absolute address and the
    // value, so the second hit, row 2 column 1, reads $B$3.
    Click(Child<QPushButton>(dialog, "FindAllButton"));
    auto* list = Child<QTreeWidget>(dialog, "FoundList");
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->topLevelItem(1)->text(1), QStringLiteral("Foglio1"));
    EXPECT_EQ(list->topLevelItem(1)->text(2), QStringLiteral("$B$3"));
    EXPECT_EQ(list->topLevelItem(1)->text(3), QStringLiteral("rossini"));
    EXPECT_EQ(Child<QLabel>(dialog, "FoundCount")->text(),
              QStringLiteral(" 3 celle trovate"));
    // Clicking the third listed hit selects its cell, F6 at row 5, column 2.
    QRect row = list->visualItemRect(list->topLevelItem(2));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(Focus(), CellArea::Cell(5, 2));
  });
  // Ctrl+F on the grid opens the find dialog, which runs the action queued by Answer above.
  QTest::keyClick(Grid(), Qt::Key_F, Qt::ControlModifier);
  Flush();
  // Only one dialog was opened. Every search found something, so no information message was shown.
  EXPECT_EQ(dialogs_.dialogs,
            QStringList{QStringLiteral("Trova e sostituisci")});
  EXPECT_TRUE(dialogs_.informations.isEmpty());
}

TEST_F(FindCommandsTest, NothingFoundIsToldInItalian) {
  TypeInto(0, 0, "Roma");
  Answer([&](QDialog* dialog) {
    Type(Child<QComboBox>(dialog, "FindWhat")->lineEdit(), "Milano");
    // Find next for "Milano" gives the first not-found message. Find all then gives the second
    // message and also sets the count label to 0.
    Click(Child<QPushButton>(dialog, "FindNextButton"));
    Click(Child<QPushButton>(dialog, "FindAllButton"));
    EXPECT_EQ(Child<QLabel>(dialog, "FoundCount")->text(),
              QStringLiteral(" 0 celle trovate"));
    // Whole cell: "rom" is no longer found.
    Click(Child<QPushButton>(dialog, "OptionsButton"));
    auto* whole = Child<QCheckBox>(dialog, "MatchEntireCell");
    ASSERT_TRUE(whole->isVisible());
    // With "match entire cell" on, "rom" no longer matches "Roma", which yields the third message.
    Click(whole);
    Type(Child<QComboBox>(dialog, "FindWhat")->lineEdit(), "rom");
    Click(Child<QPushButton>(dialog, "FindNextButton"));
  });
  QTest::keyClick(Grid(), Qt::Key_F, Qt::ControlModifier);
  Flush();
  EXPECT_EQ(dialogs_.informations,
            (QStringList{kNotFound, kNotFound, kNotFound}));
}

TEST_F(FindCommandsTest, WithinTheWorkbookAHitOnAnotherSheetShowsThatSheet) {
  Workbook& book = window_->workbook();
  Sheet* second = book.AppendSheet(u"Dati");
  second->CreateCell(3, 3)->EnterText(u"perché");
  book.SetCurrentSheetIndex(0);
  Flush();
  Answer([&](QDialog* dialog) {
    // "PERCHÉ" is expected to find "perché", so the case of accented letters is ignored too.
    Type(Child<QComboBox>(dialog, "FindWhat")->lineEdit(), "PERCHÉ");
    Click(Child<QPushButton>(dialog, "OptionsButton"));
    auto* within = Child<QComboBox>(dialog, "Within");
    EXPECT_EQ(within->itemText(0), QStringLiteral("Foglio"));
    EXPECT_EQ(within->itemText(1), QStringLiteral("Cartella di lavoro"));
    within->setFocus();
    // The Down key moves Within from "Foglio" to "Cartella di lavoro", so find next also searches
    // the appended sheet and makes it current.
    QTest::keyClick(within, Qt::Key_Down);
    EXPECT_EQ(within->currentIndex(), 1);
    Click(Child<QPushButton>(dialog, "FindNextButton"));
    EXPECT_EQ(book.current_sheet(), second);
    EXPECT_EQ(Focus(), CellArea::Cell(3, 3));
  });
  // The menu action opens the same find dialog that Ctrl+F opens.
  Trigger("ActionFind");
  EXPECT_TRUE(dialogs_.informations.isEmpty());
}

TEST_F(FindCommandsTest, CtrlHReplacesOneThenAllAsOneUndoStep) {
  TypeInto(0, 0, "5");
  TypeInto(1, 0, "=SOMMA(A1;1)");
  TypeInto(2, 0, "somma totale");
  TypeInto(3, 0, "x");
  // A1 holds 5, so A2 shows 6 before the replace.
  ClickCell(1, 0);
  int before = UndoCount();
  Answer([&](QDialog* dialog) {
    // Ctrl+H opens the dialog on its Sostituisci tab, index 1, where the replace field is visible.
    EXPECT_EQ(Child<QTabBar>(dialog, "FindTabs")->currentIndex(), 1);
    EXPECT_TRUE(Child<QWidget>(dialog, "ReplaceWith")->isVisible());
    Type(Child<QComboBox>(dialog, "FindWhat")->lineEdit(), "somma");
    Type(Child<QComboBox>(dialog, "ReplaceWith")->lineEdit(), "MEDIA");
    // The focused cell matches: it is replaced, and the next is selected.
    Click(Child<QPushButton>(dialog, "ReplaceButton"));
    EXPECT_EQ(Focus(), CellArea::Cell(2, 0));
    EXPECT_EQ(Shown(1, 0), QStringLiteral("3"));
    // The first Replace all changes A3 and reports one replacement. The second finds nothing left
    // and shows the not-found message.
    Click(Child<QPushButton>(dialog, "ReplaceAllButton"));
    Click(Child<QPushButton>(dialog, "ReplaceAllButton"));  // none left
  });
  QTest::keyClick(Grid(), Qt::Key_H, Qt::ControlModifier);
  Flush();
  EXPECT_EQ(Shown(2, 0), QStringLiteral("MEDIA totale"));
  EXPECT_EQ(CellAt(2, 0)->ValueKind(), CellValueKind::kString);
  EXPECT_EQ(dialogs_.informations,
            (QStringList{
                QStringLiteral("Fatto. Sono state effettuate 1 sostituzioni."),
                kNotFound}));
  // Two steps are expected: the single replace and the first Replace all. The empty Replace all
  // adds none. The first undo restores A3 and the second restores A2's formula, which shows 6
  // again.
  EXPECT_EQ(UndoCount(), before + 2);
  EXPECT_TRUE(Action("ActionUNDO")->isEnabled());
  QTest::keyClick(Grid(), Qt::Key_Z, Qt::ControlModifier);
  Flush();
  EXPECT_EQ(Shown(2, 0), QStringLiteral("somma totale"));
  EXPECT_EQ(Shown(1, 0), QStringLiteral("3"));
  QTest::keyClick(Grid(), Qt::Key_Z, Qt::ControlModifier);
  Flush();
  EXPECT_EQ(Shown(1, 0), QStringLiteral("6"));
}

TEST_F(FindCommandsTest, AReplacementThatBreaksAFormulaIsRefused) {
  TypeInto(0, 0, "=SOMMA(1;2)");
  Answer([&](QDialog* dialog) {
    // Replacing ")" with "(" turns the formula into =SOMMA(1;2(. That text does not parse, so one
    // error names A1 and the cell keeps showing 3.
    Type(Child<QComboBox>(dialog, "FindWhat")->lineEdit(), ")");
    Type(Child<QComboBox>(dialog, "ReplaceWith")->lineEdit(), "(");
    Click(Child<QPushButton>(dialog, "ReplaceAllButton"));
  });
  Trigger("ActionReplace");
  ASSERT_EQ(dialogs_.errors.size(), 1);
  EXPECT_TRUE(dialogs_.errors.front().contains(QStringLiteral("A1")));
  EXPECT_EQ(Shown(0, 0), QStringLiteral("3"));
}

TEST_F(FindCommandsTest, F5GoesToAReferenceOrAName) {
  Workbook& book = window_->workbook();
  book.AppendSheet(u"Foglio2");
  // The name covers B2:C3 on Foglio1, which is the area F5 later selects through the list.
  book.defined_names()->Add(u"Totale", u"=Foglio1!$B$2:$C$3");
  book.SetCurrentSheetIndex(0);
  Flush();
  Answer(
      [&](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Vai a"));
        auto* edit = Child<QLineEdit>(dialog, "GoToReference");
        Type(edit, "nessuno");
        // An invalid reference shows an error and leaves the dialog open, so the same field can be
        // typed into again.
        QTest::keyClick(edit, Qt::Key_Return);  // refused: the dialog stays
        EXPECT_EQ(dialogs_.errors,
                  QStringList{QStringLiteral(
                      "Il riferimento \"nessuno\" non è valido.")});
        Type(edit, "Foglio2!C5");
        QTest::keyClick(edit, Qt::Key_Return);
      },
      QDialog::Accepted);
  PressKey(Qt::Key_F5);
  Flush();
  EXPECT_EQ(book.current_sheet()->Caption(), u"Foglio2");
  // C5 is row 4, column 2 on Foglio2.
  EXPECT_EQ(Focus(), CellArea::Cell(4, 2));

  Answer(
      [&](QDialog* dialog) {
        // The list holds the one defined name. Clicking it copies the name into the reference
        // field, and the first button of the box then accepts.
        auto* list = Child<QListWidget>(dialog, "GoToList");
        ASSERT_EQ(list->count(), 1);
        QRect row = list->visualItemRect(list->item(0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
        EXPECT_EQ(Child<QLineEdit>(dialog, "GoToReference")->text(),
                  QStringLiteral("Totale"));
        auto* box = dialog->findChild<QDialogButtonBox*>();
        Click(box->buttons().front());
      },
      QDialog::Accepted);
  PressKey(Qt::Key_F5);
  Flush();
  EXPECT_EQ(book.current_sheet()->Caption(), u"Foglio1");
  // The name's B2:C3 becomes the selection CellArea::Of(1, 1, 2, 2), back on Foglio1.
  EXPECT_EQ(book.current_sheet()->selection().areas.front(),
            CellArea::Of(1, 1, 2, 2));
}

TEST_F(FindCommandsTest, CtrlAltVPastesValuesAddedTransposedInOneStep) {
  TypeInto(0, 0, "1");
  TypeInto(0, 1, "=A1*2");
  TypeInto(4, 3, "10");
  TypeInto(5, 3, "20");
  // CellArea::Of takes left, top, right, bottom here, so this copies the row A1:B1, which holds 1
  // and the formula's 2.
  window_->grid()->SelectArea(CellArea::Of(0, 0, 1, 0), 0, 0);
  QTest::keyClick(Grid(), Qt::Key_C, Qt::ControlModifier);
  ClickCell(4, 3);
  int before = UndoCount();
  Answer(
      [&](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Incolla speciale"));
        Click(Child<QRadioButton>(dialog, "PasteValues"));
        Click(Child<QRadioButton>(dialog, "OperationAdd"));
        Click(Child<QCheckBox>(dialog, "Transpose"));
      },
      QDialog::Accepted);
  // Transposed, the copied row lands down column D from D5. Added as values, it gives 10+1 = 11
  // and 20+2 = 22. The formula's result is used, and the whole paste is one undo step.
  QTest::keyClick(Grid(), Qt::Key_V, Qt::ControlModifier | Qt::AltModifier);
  Flush();
  EXPECT_EQ(Shown(4, 3), QStringLiteral("11"));
  EXPECT_EQ(Shown(5, 3), QStringLiteral("22"));
  EXPECT_EQ(UndoCount(), before + 1);
  QTest::keyClick(Grid(), Qt::Key_Z, Qt::ControlModifier);
  Flush();
  EXPECT_EQ(Shown(4, 3), QStringLiteral("10"));
  EXPECT_EQ(Shown(5, 3), QStringLiteral("20"));
  // The Paste button's menu offers it too.
  EXPECT_NE(Action("ActionPasteSpecial"), nullptr);
}

}  // namespace
}  // namespace numira
