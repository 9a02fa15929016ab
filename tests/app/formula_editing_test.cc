// Writing formulas as users do: references pointed with clicks, drags and
// arrows (on other sheets too), F4, references in colour, the list of
// function names, the argument tip, and formulas with syntax errors.
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include "app/formula_bar.h"
#include "app/formula_pointing.h"
#include "app/function_tips.h"
#include "app/grid_renderer.h"
#include "app/grid_view.h"
#include "app/qt_text.h"
#include "app/sheet_tabs.h"
#include "app_test_support.h"
#include "formula/formula.h"
#include "model/cell.h"
#include "model/sheet.h"
#include "model/workbook.h"

namespace numira {
namespace {

// Every test gets a window with a second sheet, Foglio2, so references can be pointed on another
// sheet.
class FormulaEditingTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    CreateWindow();
    window_->workbook().AppendSheet(u"Foglio2");
    Flush();
  }
  // Sends the key to whichever widget has focus, the in-cell editor or the formula bar, as a
  // user's keyboard would.
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    Flush();
  }
  // Reads the in-cell editor. The formula-bar test shows it mirrors the bar while the bar has
  // focus.
  QString EditText() const { return Grid()->Editor()->text(); }
  // Returns the edit text only when the cell holds a formula and an empty string otherwise, so a
  // formula that was stored as a plain value fails the comparison.
  QString FormulaOf(int row, int column) const {
    Cell* cell = CellAt(row, column);
    return cell && cell->GetFormula() ? Grid()->CellEditText(row, column)
                                      : QString();
  }
  // Press, move and release are separate helpers so a drag can pass through in-between cells, as a
  // real drag does.
  void Press(int row, int column) {
    QTest::mousePress(Grid()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      Grid()->CellCenter(row, column));
    Flush();
  }
  void MoveTo(int row, int column) {
    QTest::mouseMove(Grid()->viewport(), Grid()->CellCenter(row, column));
    Flush();
  }
  void Release(int row, int column) {
    QTest::mouseRelease(Grid()->viewport(), Qt::LeftButton, Qt::NoModifier,
                        Grid()->CellCenter(row, column));
    Flush();
  }
  // Clicks the centre of the tab's rectangle, the way a user switches sheets.
  void ClickTab(int index) {
    SheetTabs* tabs = window_->sheet_tabs();
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier,
                      tabs->tabRect(index).center());
    Flush();
  }
  // Stores the number directly, without typing, so the data is in place before any editing starts.
  void Number(Sheet* sheet, int row, int column, double v) {
    sheet->CreateCell(row, column)->SetFloat(v);
  }
};

TEST_F(FormulaEditingTest, PointingByClicksAndDragsAcrossSheets) {
  Workbook& book = window_->workbook();
  Sheet* first = book.sheet(0);
  // A1:A3 sum to 6 and B1:B3 to 30. With the 1000 in Foglio2!C4, the finished formula gives 36 +
  // 1000 = 1036.
  for (int r = 0; r < 3; ++r) {
    Number(first, r, 0, r + 1);  // A1:A3 1 2 3
    Number(first, r, 1, 10);     // B1:B3 10
  }
  Number(book.sheet(1), 3, 2, 1000);  // Foglio2!C4
  Flush();
  ClickCell(5, 0);  // A6
  TypeItalian(QStringLiteral("=SOMMA("));
  // Pressing A1 and dragging through B2 to B3 grows the pointed reference to the area A1:B3 while
  // the mouse moves.
  Press(0, 0);
  MoveTo(1, 1);
  MoveTo(2, 1);
  Release(2, 1);
  EXPECT_EQ(EditText(), QStringLiteral("=SOMMA(A1:B3"));
  // The keyboard stays in the editor.
  EXPECT_EQ(QApplication::focusWidget(), Grid()->Editor());
  // A second click replaces the reference just pointed.
  Press(0, 0);
  // The second drag from A1 to B3 yields the same text, so it replaced the reference instead of
  // adding another after it.
  MoveTo(2, 1);
  Release(2, 1);
  EXPECT_EQ(EditText(), QStringLiteral("=SOMMA(A1:B3"));
  // After the operator a new reference may stand, so the click on the other sheet below adds one.
  TypeItalian(QStringLiteral(")+"));
  // Switching sheets does not end the edit. The formula keeps being built on Foglio2.
  ClickTab(1);
  EXPECT_EQ(book.current_sheet(), book.sheet(1));
  ASSERT_TRUE(Grid()->IsEditing());
  // On another sheet the formula bar carries the edit.
  EXPECT_EQ(QApplication::focusWidget(), window_->formula_bar()->FormulaEdit());
  // A click on C4 of Foglio2 inserts a reference qualified with that sheet's name.
  QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, Qt::NoModifier,
                    Grid()->CellCenter(3, 2));
  Flush();
  EXPECT_EQ(window_->formula_bar()->FormulaEdit()->text(),
            QStringLiteral("=SOMMA(A1:B3)+Foglio2!C4"));
  // Return commits the formula to A6 of the first sheet, not to the sheet being shown.
  Key(Qt::Key_Return);
  EXPECT_FALSE(Grid()->IsEditing());
  // Back where the formula was typed, one cell down.
  EXPECT_EQ(book.current_sheet(), first);
  EXPECT_EQ(FormulaOf(5, 0), QStringLiteral("=SOMMA(A1:B3)+Foglio2!C4"));
  EXPECT_EQ(Shown(5, 0), QStringLiteral("1036"));
  // Row 6 is A7, one below A6 where the formula was typed.
  EXPECT_EQ(Grid()->FocusedRow(), 6);
  EXPECT_EQ(Grid()->FocusedColumn(), 0);
}

TEST_F(FormulaEditingTest, ClickWhereNoReferenceMayStandEntersTheFormula) {
  ClickCell(0, 0);
  // The text ends in a number, where no reference may follow, so the click below commits the
  // formula instead of pointing at D4.
  TypeItalian(QStringLiteral("=1+2"));
  ClickCell(3, 3);
  EXPECT_FALSE(Grid()->IsEditing());
  EXPECT_EQ(Shown(0, 0), QStringLiteral("3"));
  // The commit also moves the focus to the clicked cell, D4.
  EXPECT_EQ(Grid()->FocusedRow(), 3);
}

TEST_F(FormulaEditingTest, ArrowsPointAndF4CyclesTheMarkers) {
  ClickCell(1, 1);  // B2
  TypeItalian(QStringLiteral("="));
  // The edit starts in B2, so the first Down points to the cell below it, B3.
  Key(Qt::Key_Down);
  EXPECT_EQ(EditText(), QStringLiteral("=B3"));
  Key(Qt::Key_Down);
  // Down moves the pointed cell to B4, and Shift+Right stretches it into the area B4:C4.
  Key(Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(EditText(), QStringLiteral("=B4:C4"));
  TypeItalian(QStringLiteral("+"));
  // After "+" a fresh reference starts again from the edited cell B2, so Left points to A2.
  Key(Qt::Key_Left);
  EXPECT_EQ(EditText(), QStringLiteral("=B4:C4+A2"));
  const char* cycle[] = {"=B4:C4+$A$2", "=B4:C4+A$2", "=B4:C4+$A2",
                         "=B4:C4+A2"};
  // Four presses walk through absolute, row-absolute and column-absolute, then back to relative.
  for (const char* expected : cycle) {
    Key(Qt::Key_F4);
    EXPECT_EQ(EditText().toStdString(), expected);
  }
  // F4 on the area before it, with the caret inside the text.
  Grid()->Editor()->setCursorPosition(3);
  Key(Qt::Key_F4);
  EXPECT_EQ(EditText(), QStringLiteral("=$B$4:$C$4+A2"));
  // After F2 the arrows move the caret again.
  Grid()->Editor()->end(false);
  // Before F2 the caret sits at the end. After F2, Left moves it in front of "2", so the typed "1"
  // gives A12.
  Key(Qt::Key_F2);
  Key(Qt::Key_Left);
  TypeItalian(QStringLiteral("1"));
  EXPECT_EQ(EditText(), QStringLiteral("=$B$4:$C$4+A12"));
  Key(Qt::Key_Return);
  EXPECT_EQ(FormulaOf(1, 1), QStringLiteral("=$B$4:$C$4+A12"));
}

TEST_F(FormulaEditingTest, ReferencesInTheColoursOfTheirFrames) {
  ClickCell(4, 4);
  TypeItalian(QStringLiteral("=A1+SOMMA(B2:C3)*a1"));
  const auto& frames = Grid()->renderer().reference_highlights();
  // Three references give three frames. The lowercase a1 is still a reference to A1.
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_TRUE(frames[0].area == CellArea::Cell(0, 0));
  EXPECT_TRUE(frames[1].area == CellArea::Of(1, 1, 2, 2));
  // The same cell twice keeps one colour; another area has another.
  EXPECT_EQ(frames[0].color, frames[2].color);
  EXPECT_NE(frames[0].color, frames[1].color);
  EXPECT_EQ(frames[0].color, ReferenceColor(0));
  // The editor draws each reference's text in its colour.
  QImage picture = Grid()->Editor()->grab().toImage();
  // Looks for any pixel within 40 of the wanted colour on each channel, which allows for
  // anti-aliased text. Pure white is left out so the background never matches.
  auto has_colour = [&](const QColor& want) {
    for (int y = 0; y < picture.height(); ++y) {
      for (int x = 0; x < picture.width(); ++x) {
        QColor c = picture.pixelColor(x, y);
        if (std::abs(c.red() - want.red()) < 40 &&
            std::abs(c.green() - want.green()) < 40 &&
            std::abs(c.blue() - want.blue()) < 40 && c != QColor(Qt::white))
          return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(has_colour(ReferenceColor(0)));
  EXPECT_TRUE(has_colour(ReferenceColor(1)));
  Key(Qt::Key_Escape);
  // Escape cancels the edit, and the frames disappear with it.
  EXPECT_TRUE(Grid()->renderer().reference_highlights().empty());
}

TEST_F(FormulaEditingTest, FunctionNamesByCompletionAndTheArgumentTip) {
  FunctionTips& tips = Grid()->tips();
  ClickCell(0, 0);
  // Typing "som" after "=" opens the list. Its first entry is SOMMA, and each entry starts with
  // the typed letters in capitals.
  TypeItalian(QStringLiteral("=som"));
  ASSERT_TRUE(tips.List()->isVisible());
  EXPECT_EQ(tips.List()->currentItem()->text(), QStringLiteral("SOMMA"));
  for (int i = 0; i < tips.List()->count(); ++i)
    EXPECT_TRUE(tips.List()->item(i)->text().startsWith("SOM"));
  Key(Qt::Key_Down);
  // Down and then Up come back to the first entry, so Tab takes SOMMA and adds the open
  // parenthesis.
  Key(Qt::Key_Up);
  Key(Qt::Key_Tab);
  EXPECT_TRUE(Grid()->IsEditing());
  EXPECT_EQ(EditText(), QStringLiteral("=SOMMA("));
  EXPECT_FALSE(tips.List()->isVisible());
  ASSERT_TRUE(tips.ArgumentTip()->isVisible());
  // The bold part marks the argument the caret is in. After "1;" it moves to the second argument.
  EXPECT_EQ(tips.ArgumentTipText(),
            QStringLiteral("SOMMA(<b>num1</b>; [num2]; ...)"));
  TypeItalian(QStringLiteral("1;"));
  EXPECT_EQ(tips.ArgumentTipText(),
            QStringLiteral("SOMMA(num1; <b>[num2]</b>; ...)"));
  // Starting a new name reopens the list and hides the argument tip until a name is taken.
  TypeItalian(QStringLiteral("cerca.v"));
  ASSERT_TRUE(tips.List()->isVisible());
  EXPECT_FALSE(tips.ArgumentTip()->isVisible());
  // Enter takes the name as Tab does; Esc closes only the list.
  Key(Qt::Key_Return);
  EXPECT_EQ(EditText(), QStringLiteral("=SOMMA(1;CERCA.VERT("));
  EXPECT_TRUE(tips.ArgumentTipText().startsWith(
      QStringLiteral("CERCA.VERT(<b>valore</b>;")));
  // The text closes CERCA.VERT's call, then starts "ma", which opens the list again.
  TypeItalian(QStringLiteral("3;A1:B2;2);ma"));
  ASSERT_TRUE(tips.List()->isVisible());
  Key(Qt::Key_Escape);
  EXPECT_FALSE(tips.List()->isVisible());
  EXPECT_TRUE(Grid()->IsEditing());
  // With the list closed, "x(5" completes MAX(5 by hand. SOMMA and MAX are both still open.
  TypeItalian(QStringLiteral("x(5"));
  // Enter closes the call left open.
  Key(Qt::Key_Return);
  EXPECT_FALSE(Grid()->IsEditing());
  EXPECT_FALSE(tips.ArgumentTip()->isVisible());
  // Both open calls were closed, so "))" was appended.
  EXPECT_EQ(FormulaOf(0, 0),
            QStringLiteral("=SOMMA(1;CERCA.VERT(3;A1:B2;2);MAX(5))"));
}

TEST_F(FormulaEditingTest, SyntaxErrorsAreShownWhereTheyAre) {
  ClickCell(0, 0);
  TypeItalian(QStringLiteral("=SE(A1>2;\"alto;1)"));
  Key(Qt::Key_Return);
  // The failed commit reports one error through the scripted dialogs and keeps the text in the
  // editor.
  ASSERT_EQ(dialogs_.errors.size(), 1);
  // The text ends in an open quote: the error is after its 17 characters.
  EXPECT_EQ(dialogs_.errors[0].toStdString(),
            "La formula digitata contiene un errore al carattere 18.");
  EXPECT_TRUE(Grid()->IsEditing());
  EXPECT_EQ(QApplication::focusWidget(), Grid()->Editor());
  // The caret is put at the error, here the end of the text.
  EXPECT_EQ(Grid()->Editor()->cursorPosition(), EditText().size());
  // A click elsewhere does not slip it in either.
  ClickCell(5, 5);
  EXPECT_TRUE(Grid()->IsEditing());
  // The click that would have committed the formula raises the same error again, a second one.
  EXPECT_EQ(dialogs_.errors.size(), 2);
  Key(Qt::Key_Escape);
  EXPECT_FALSE(Grid()->IsEditing());
  // Escape throws the text away, so A1 never received a value.
  EXPECT_TRUE(CellAt(0, 0) == nullptr || CellAt(0, 0)->IsBlank());

  // In the formula bar the caret goes to the error as well.
  QLineEdit* bar = window_->formula_bar()->FormulaEdit();
  ClickCell(1, 0);
  QTest::mouseClick(bar, Qt::LeftButton);
  TypeItalian(QStringLiteral("=1+(2*]3)"));
  Key(Qt::Key_Return);
  EXPECT_EQ(dialogs_.errors.size(), 3);
  EXPECT_TRUE(Grid()->IsEditing());
  EXPECT_EQ(QApplication::focusWidget(), bar);
  // In "=1+(2*]3)" the characters "=1+(2*" take positions 0 to 5, so position 6 is just before the
  // "]" that breaks the syntax.
  EXPECT_EQ(bar->cursorPosition(), 6);
  Key(Qt::Key_Escape);
  EXPECT_FALSE(Grid()->IsEditing());
}

TEST_F(FormulaEditingTest, TheGalleryCallThenAClickPointsIntoIt) {
  ClickCell(3, 2);
  // Inserting a function leaves the cell in editing with the open call, where a reference may
  // stand.
  window_->InsertFunction(QStringLiteral("SOMMA"));
  Flush();
  ASSERT_TRUE(Grid()->IsEditing());
  ClickCell(0, 0);
  // The click on A1 points into the call instead of committing it.
  EXPECT_EQ(EditText(), QStringLiteral("=SOMMA(A1"));
  Key(Qt::Key_Return);
  // Return closes the open parenthesis on commit.
  EXPECT_EQ(FormulaOf(3, 2), QStringLiteral("=SOMMA(A1)"));
}

TEST_F(FormulaEditingTest, PointingFromTheFormulaBar) {
  QLineEdit* bar = window_->formula_bar()->FormulaEdit();
  ClickCell(2, 2);
  QTest::mouseClick(bar, Qt::LeftButton);
  TypeItalian(QStringLiteral("=2*"));
  // A click on the grid while typing in the bar inserts B2 at the bar's caret.
  ClickCell(1, 1);
  EXPECT_EQ(bar->text(), QStringLiteral("=2*B2"));
  EXPECT_EQ(EditText(), QStringLiteral("=2*B2"));
  // The bar and the in-cell editor hold the same text, and the keyboard stays in the bar.
  EXPECT_EQ(QApplication::focusWidget(), bar);
  // F4 works from the bar just as in the cell.
  Key(Qt::Key_F4);
  EXPECT_EQ(bar->text(), QStringLiteral("=2*$B$2"));
  Key(Qt::Key_Return);
  EXPECT_EQ(FormulaOf(2, 2), QStringLiteral("=2*$B$2"));
}

}  // namespace
}  // namespace numira
