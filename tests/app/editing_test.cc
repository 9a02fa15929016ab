// Typing into the grid as a user does: real key events with the modifiers
// an Italian keyboard needs, keys that mean nothing to the editor, input
// methods, and where the keyboard is after start, open and dialogs.
#include <QAction>
#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include "app/backstage.h"
#include "app/formula_bar.h"
#include "app/grid_view.h"
#include "app_test_support.h"
#include "model/cell.h"
#include "model/history.h"
#include "model/sheet.h"
#include "model/workbook.h"

namespace numira {
namespace {

class EditingTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    CreateWindow();
  }
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    Flush();
  }
  // Clicks the cell, types on the Italian keyboard and presses Enter.
  void Enter(int row, int column, const QString& text) {
    ClickCell(row, column);
    TypeItalian(text);
    Key(Qt::Key_Return);
  }
};

TEST_F(EditingTest, FormulasTypedKeyByKey) {
  Enter(0, 0, QStringLiteral("1"));
  Enter(1, 0, QStringLiteral("2,5"));
  Enter(2, 0, QStringLiteral("3"));
  Enter(0, 1, QStringLiteral("=SE(A1>2;\"alto\";\"basso\")"));
  Enter(1, 1, QStringLiteral("=SE(A3>2;\"alto\";\"basso\")"));
  Enter(2, 1, QStringLiteral("=SOMMA(A1:A3)"));
  Enter(3, 1, QStringLiteral("=somma(a1:a3)*2"));
  EXPECT_EQ(Shown(0, 1), QStringLiteral("basso"));
  EXPECT_EQ(Shown(1, 1), QStringLiteral("alto"));
  EXPECT_EQ(Shown(2, 1), QStringLiteral("6,5"));
  EXPECT_EQ(Shown(3, 1), QStringLiteral("13"));
  EXPECT_EQ(Grid()->CellEditText(3, 1), QStringLiteral("=SOMMA(A1:A3)*2"));
}

TEST_F(EditingTest, CapitalsAndAltGrCharacters) {
  // AltGr reaches programs either as its own modifier or as Ctrl+Alt.
  for (bool ctrl_alt : {false, true}) {
    int row = ctrl_alt ? 1 : 0;
    ClickCell(row, 0);
    TypeItalian(QStringLiteral("Ab 5€ x@y.it [1] #z"), ctrl_alt);
    Key(Qt::Key_Return);
    EXPECT_EQ(Shown(row, 0), QStringLiteral("Ab 5€ x@y.it [1] #z")) << ctrl_alt;
  }
}

// Keys that the line does not use arrived back at the grid, which handed
// them to the line again, until the stack overflowed.
TEST_F(EditingTest, KeysWithoutTextDuringAnEdit) {
  const Qt::Key keys[] = {Qt::Key_Shift,   Qt::Key_Control, Qt::Key_Alt,
                          Qt::Key_AltGr,   Qt::Key_Meta,    Qt::Key_CapsLock,
                          Qt::Key_F5,      Qt::Key_F9,      Qt::Key_F12,
                          Qt::Key_Insert,  Qt::Key_Pause,   Qt::Key_Menu,
                          Qt::Key_NumLock, Qt::Key_F1,      Qt::Key_unknown};
  // An edit started by typing, by F2 and by a double click.
  for (int how = 0; how < 3; ++how) {
    SCOPED_TRACE(how);
    ClickCell(0, 0);
    if (how == 0) {
      TypeItalian(QStringLiteral("ab"));
    } else if (how == 1) {
      Key(Qt::Key_F2);
      TypeItalian(QStringLiteral("ab"));
    } else {
      QTest::mouseDClick(Grid()->viewport(), Qt::LeftButton, Qt::NoModifier,
                         Grid()->CellCenter(0, 0));
      Flush();
      TypeItalian(QStringLiteral("ab"));
    }
    ASSERT_TRUE(Grid()->IsEditing());
    for (Qt::Key key : keys) {
      PressKey(key);
      PressKey(key, Qt::ShiftModifier);
      PressKey(key, Qt::ControlModifier);
    }
    // The same keys delivered to the grid itself (it hands them to the
    // editor), and the grid never keeps the keyboard during an edit.
    for (Qt::Key key : keys) {
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
      QApplication::sendEvent(Grid(), &press);
    }
    Grid()->setFocus();
    Flush();
    EXPECT_EQ(QApplication::focusWidget(), Grid()->Editor());
    EXPECT_TRUE(Grid()->IsEditing());
    EXPECT_EQ(Grid()->Editor()->text(), QStringLiteral("ab"));
    Key(Qt::Key_Escape);
    EXPECT_FALSE(Grid()->IsEditing());
    EXPECT_TRUE(CellAt(0, 0) == nullptr || CellAt(0, 0)->IsBlank());
  }
}

TEST_F(EditingTest, KeysThatEndAnEdit) {
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int row, column;  // where the focus goes from B2
  } cases[] = {
      {Qt::Key_Return, Qt::NoModifier, 2, 1},
      {Qt::Key_Enter, Qt::KeypadModifier, 2, 1},
      {Qt::Key_Return, Qt::ShiftModifier, 0, 1},
      {Qt::Key_Tab, Qt::NoModifier, 1, 2},
      {Qt::Key_Tab, Qt::ShiftModifier, 1, 0},
      {Qt::Key_Down, Qt::NoModifier, 2, 1},
      {Qt::Key_Up, Qt::NoModifier, 0, 1},
      {Qt::Key_Left, Qt::NoModifier, 1, 0},
      {Qt::Key_Right, Qt::NoModifier, 1, 2},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    ClickCell(1, 1);
    TypeItalian(QString::number(++n));
    Key(c.key, c.modifiers);
    EXPECT_FALSE(Grid()->IsEditing());
    EXPECT_EQ(Shown(1, 1), QString::number(n));
    EXPECT_EQ(Grid()->FocusedRow(), c.row);
    EXPECT_EQ(Grid()->FocusedColumn(), c.column);
  }
  // After F2 the arrows move the caret instead.
  ClickCell(1, 1);
  Key(Qt::Key_F2);
  Key(Qt::Key_Left);
  TypeItalian(QStringLiteral("1"));
  Key(Qt::Key_Home);
  TypeItalian(QStringLiteral("-"));
  Key(Qt::Key_Return);
  EXPECT_EQ(Shown(1, 1), QStringLiteral("-19"));  // the 9 of the last case
}

TEST_F(EditingTest, UndoInsideTheEditorUndoesTheTyping) {
  Enter(0, 0, QStringLiteral("1"));
  int before = window_->workbook().history().UndoCount();
  ClickCell(0, 0);
  Key(Qt::Key_F2);
  TypeItalian(QStringLiteral("23"));
  EXPECT_EQ(Grid()->Editor()->text(), QStringLiteral("123"));
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(Grid()->IsEditing());
  EXPECT_NE(Grid()->Editor()->text(), QStringLiteral("123"));
  EXPECT_TRUE(Grid()->Editor()->text().startsWith(u'1'));
  EXPECT_EQ(window_->workbook().history().UndoCount(), before);
  Key(Qt::Key_Escape);
  EXPECT_EQ(Shown(0, 0), QStringLiteral("1"));
}

// Dead keys and input methods deliver composed text; on the grid it starts
// an edit like a typed character.
TEST_F(EditingTest, ComposedTextStartsAndContinuesAnEdit) {
  ClickCell(2, 2);
  {
    QInputMethodEvent preedit(QStringLiteral("`"), {});
    QApplication::sendEvent(QApplication::focusWidget(), &preedit);
  }
  ASSERT_TRUE(Grid()->IsEditing());
  {
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("è"));
    QApplication::sendEvent(QApplication::focusWidget(), &commit);
  }
  TypeItalian(QStringLiteral(" blu"));
  {
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("ù"));
    QApplication::sendEvent(QApplication::focusWidget(), &commit);
  }
  Key(Qt::Key_Return);
  EXPECT_EQ(Shown(2, 2), QStringLiteral("è bluù"));
}

TEST_F(EditingTest, FormulaBarEntersLikeTheCell) {
  QLineEdit* bar = window_->formula_bar()->FormulaEdit();
  ClickCell(0, 0);
  QTest::mouseClick(bar, Qt::LeftButton);
  TypeItalian(QStringLiteral("=2*3"));
  EXPECT_TRUE(Grid()->IsEditing());
  Key(Qt::Key_Return);
  EXPECT_EQ(Shown(0, 0), QStringLiteral("6"));
  EXPECT_EQ(Grid()->FocusedRow(), 1);
  EXPECT_EQ(QApplication::focusWidget(), Grid());
  // Esc abandons the entry.
  QTest::mouseClick(bar, Qt::LeftButton);
  TypeItalian(QStringLiteral("9"));
  ASSERT_TRUE(Grid()->IsEditing());
  Key(Qt::Key_Escape);
  EXPECT_FALSE(Grid()->IsEditing());
  EXPECT_TRUE(CellAt(1, 0) == nullptr || CellAt(1, 0)->IsBlank());
  EXPECT_EQ(QApplication::focusWidget(), Grid());
  // Tab enters and moves right.
  QTest::mouseClick(bar, Qt::LeftButton);
  TypeItalian(QStringLiteral("7"));
  Key(Qt::Key_Tab);
  EXPECT_EQ(Shown(1, 0), QStringLiteral("7"));
  EXPECT_EQ(Grid()->FocusedColumn(), 1);
}

// The keyboard is on the grid whenever the user would type into it.
TEST_F(AppTest, GridHasTheKeyboardAfterStartOpenAndDialogs) {
  window_ = std::make_unique<MainWindow>();
  window_->show();
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get(), 2000));
  Flush();
  EXPECT_EQ(QApplication::focusWidget(), Grid());
  // Typing goes straight into A1.
  TypeItalian(QStringLiteral("12"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  Flush();
  EXPECT_EQ(Shown(0, 0), QStringLiteral("12"));

  // The backstage, closed again.
  window_->ShowBackstage();
  Flush();
  EXPECT_NE(QApplication::focusWidget(), Grid());
  window_->HideBackstage();
  Flush();
  EXPECT_EQ(QApplication::focusWidget(), Grid());

  // Saved, then a new document from a command started while the keyboard
  // was in the name box.
  QString path = TempPath(QStringLiteral("aperto.xlsx"));
  dialogs_.save_names.push_back(path);
  Action("ActionSALVACONNOME")->trigger();
  Flush();
  window_->formula_bar()->NameBox()->setFocus();
  Action("ActionNUOVO")->trigger();
  Flush();
  EXPECT_EQ(QApplication::focusWidget(), Grid());
  EXPECT_TRUE(CellAt(0, 0) == nullptr);

  // An opened file.
  window_->formula_bar()->NameBox()->setFocus();
  dialogs_.open_names.push_back(path);
  Action("ActionAPRI")->trigger();
  Flush();
  EXPECT_EQ(Shown(0, 0), QStringLiteral("12"));
  EXPECT_EQ(QApplication::focusWidget(), Grid());
}

}  // namespace
}  // namespace numira
