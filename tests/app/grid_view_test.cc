// The grid view driven like a user: typing, in-place editing, keyboard and
// mouse selection, undo and redo, resizing, recalculation; and the painter.
#include "app/grid_view.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

#include "app/formula_bar.h"
#include "app/grid_layout.h"
#include "app/grid_navigation.h"
#include "app/grid_renderer.h"
#include "app/qt_text.h"
#include "app_test_support.h"
#include "model/cell.h"
#include "model/cell_style.h"
#include "model/history.h"
#include "model/merged_cells.h"
#include "model/sheet.h"
#include "model/workbook.h"

namespace numira {
namespace {

// Every grid test starts with a window, its grid and the current sheet.
class GridTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    CreateWindow();
  }
  // The current sheet's selection: its areas and its focused cell.
  const auto& selection() const { return sheet()->selection(); }
  // Takes an int so the test tables can hold keys as plain numbers. Sends the key to whichever
  // widget has focus and flushes events.
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key),
                    modifiers);
    Flush();
  }
};

TEST_F(GridTest, TypedValuesShowInItalian) {
  struct Case {
    const char* typed;
    const char* shown;
  } cases[] = {
      {"1,5", "1,5"},
      {"=A1*2", "3"},
      {"=1/0", "#DIV/0!"},
      {"=\"a\"+1", "#VALORE!"},
      {"=SOMMA(1;2)", "3"},
      {"=NONESISTE(1)", "#NOME?"},
      {"true", "TRUE"},
      {"=SE(A1>1;\"sì\";\"no\")", "sì"},
      {"testo libero", "testo libero"},
      {"=RIF.RIGA()", "10"},
  };
  // The row a case is typed into matters. "=A1*2" in A2 reads the 1,5 typed in A1 and shows 3.
  // "=RIF.RIGA()" in the tenth row shows 10. "=SE(A1>1;...)" shows "sì" because 1,5 is greater
  // than 1.
  int row = 0;
  for (const Case& c : cases) {
    TypeInto(row, 0, QString::fromUtf8(c.typed));
    EXPECT_EQ(Shown(row, 0).toStdString(), c.shown) << c.typed;
    // Enter moves down.
    EXPECT_EQ(Grid()->FocusedRow(), row + 1) << c.typed;
    // Each case goes one row lower, matching the move down that Enter makes.
    ++row;
  }
  // "1,5" is stored as the number 1.5, so the comma is read as the decimal mark.
  EXPECT_DOUBLE_EQ(CellAt(0, 0)->GetFloat(), 1.5);
  EXPECT_TRUE(window_->Modified());
  EXPECT_EQ(Grid()->CellEditText(1, 0), QStringLiteral("=A1*2"));
  // "true" is stored as a boolean and edits back as TRUE.
  EXPECT_EQ(Grid()->CellEditText(6, 0), QStringLiteral("TRUE"));
}

TEST_F(GridTest, FormulaBarFollowsAndEdits) {
  TypeInto(0, 0, QStringLiteral("=2+3"));
  ClickCell(0, 0);
  FormulaBar* bar = window_->formula_bar();
  EXPECT_EQ(bar->NameBox()->text(), QStringLiteral("A1"));
  EXPECT_EQ(bar->FormulaEdit()->text(), QStringLiteral("=2+3"));
  // Typing in the formula bar edits the cell.
  bar->FormulaEdit()->setFocus();
  bar->FormulaEdit()->selectAll();
  QTest::keyClicks(bar->FormulaEdit(), QStringLiteral("=4*5"));
  EXPECT_TRUE(Grid()->IsEditing());
  EXPECT_EQ(Grid()->Editor()->text(), QStringLiteral("=4*5"));
  QTest::keyClick(bar->FormulaEdit(), Qt::Key_Return);
  Flush();
  EXPECT_EQ(Shown(0, 0), QStringLiteral("20"));
  // The name box selects what is typed in it.
  bar->NameBox()->setFocus();
  bar->NameBox()->selectAll();
  // The name box accepts lowercase. "c12" selects C12, which is row 11 and column 2 counted from
  // zero.
  QTest::keyClicks(bar->NameBox(), QStringLiteral("c12"));
  QTest::keyClick(bar->NameBox(), Qt::Key_Return);
  Flush();
  EXPECT_EQ(Grid()->FocusedRow(), 11);
  EXPECT_EQ(Grid()->FocusedColumn(), 2);
}

TEST_F(GridTest, EscapeCancelsAndF2Edits) {
  TypeInto(0, 0, QStringLiteral("7"));
  ClickCell(0, 0);
  // A key typed on a selected cell starts editing with fresh text.
  Key(Qt::Key_9);
  EXPECT_TRUE(Grid()->IsEditing());
  // Escape drops the typed 9 and keeps the stored 7.
  Key(Qt::Key_Escape);
  EXPECT_FALSE(Grid()->IsEditing());
  EXPECT_EQ(Shown(0, 0), QStringLiteral("7"));
  Key(Qt::Key_F2);
  ASSERT_TRUE(Grid()->IsEditing());
  EXPECT_EQ(Grid()->Editor()->text(), QStringLiteral("7"));
  // In F2 editing the arrows move the caret.
  Key(Qt::Key_Left);
  // Left put the caret in front of the 7, so the typed 1 gives 17.
  Key(Qt::Key_1);
  EXPECT_EQ(Grid()->Editor()->text(), QStringLiteral("17"));
  // Tab commits and moves right, to B1.
  Key(Qt::Key_Tab);
  EXPECT_EQ(Shown(0, 0), QStringLiteral("17"));
  EXPECT_EQ(Grid()->FocusedColumn(), 1);
  // Typing starts a fresh text; an arrow enters it and moves.
  Key(Qt::Key_4);
  // Typing "4" began a fresh edit of B1. Down commits it and moves to B2.
  Key(Qt::Key_Down);
  EXPECT_EQ(Shown(0, 1), QStringLiteral("4"));
  EXPECT_EQ(Grid()->FocusedRow(), 1);
  // An empty entry clears the cell.
  ClickCell(0, 1);
  // Backspace starts an edit with empty text. Committing empty text clears the cell.
  Key(Qt::Key_Backspace);
  Key(Qt::Key_Return);
  EXPECT_TRUE(CellAt(0, 1) == nullptr || CellAt(0, 1)->IsBlank());
}

TEST_F(GridTest, UndoAndRedoOfAnEdit) {
  TypeInto(1, 1, QStringLiteral("5"));
  TypeInto(1, 1, QStringLiteral("6"));
  EXPECT_EQ(Shown(1, 1), QStringLiteral("6"));
  QAction* undo = Action("ActionUNDO");
  QAction* redo = Action("ActionREDO");
  ASSERT_TRUE(undo->isEnabled());
  undo->trigger();
  Flush();
  EXPECT_EQ(Shown(1, 1), QStringLiteral("5"));
  // Two undos: the first restores 5, the second removes the first entry.
  undo->trigger();
  Flush();
  EXPECT_TRUE(CellAt(1, 1) == nullptr || CellAt(1, 1)->IsBlank());
  // Nothing is left to undo, so the undo action is disabled while redo becomes available.
  EXPECT_FALSE(undo->isEnabled());
  ASSERT_TRUE(redo->isEnabled());
  redo->trigger();
  Flush();
  EXPECT_EQ(Shown(1, 1), QStringLiteral("5"));
  // The keyboard reaches the same commands.
  ClickCell(4, 4);
  // With the grid focused, Ctrl+Z and Ctrl+Y reach the same commands as the actions.
  QTest::keyClick(Grid(), Qt::Key_Z, Qt::ControlModifier);
  Flush();
  EXPECT_TRUE(CellAt(1, 1) == nullptr || CellAt(1, 1)->IsBlank());
  QTest::keyClick(Grid(), Qt::Key_Y, Qt::ControlModifier);
  Flush();
  EXPECT_EQ(Shown(1, 1), QStringLiteral("5"));
}

TEST_F(GridTest, UndoWhileEditingUndoesTheTyping) {
  TypeInto(0, 0, QStringLiteral("1"));
  ClickCell(0, 0);
  Key(Qt::Key_F2);
  Key(Qt::Key_2);
  EXPECT_EQ(Grid()->Editor()->text(), QStringLiteral("12"));
  // Undo during an edit takes back the typed "2" and keeps the editor open.
  Action("ActionUNDO")->trigger();
  Flush();
  EXPECT_TRUE(Grid()->IsEditing());
  EXPECT_EQ(Grid()->Editor()->text(), QStringLiteral("1"));
  // The cell history still holds only the entry that stored "1".
  EXPECT_EQ(window_->workbook().history().UndoCount(), 1);
}

TEST_F(GridTest, KeyboardNavigation) {
  // A block of data in B2:B5 and D2.
  for (int row = 1; row <= 4; ++row) TypeInto(row, 1, QStringLiteral("1"));
  // Together with B2:B5 this sets the data edges the Ctrl moves stop at.
  TypeInto(1, 3, QStringLiteral("x"));
  // A start cell, a key with its modifiers, and the focused cell expected afterwards. Ctrl+arrows
  // stop at the edges of data blocks: from B2 to the end of the block, B5, and from the empty B1
  // to B2. From B2, Ctrl+Right skips the empty C2 to D2. Ctrl+End goes to D5, which combines the
  // last used row with the last used column. Up and Left from A1 stay put.
  struct Case {
    int start_row, start_column;
    int key;
    Qt::KeyboardModifiers modifiers;
    int row, column;
  } cases[] = {
      {1, 1, Qt::Key_Down, Qt::ControlModifier, 4, 1},
      {4, 1, Qt::Key_Down, Qt::ControlModifier, 1048575, 1},
      {0, 1, Qt::Key_Down, Qt::ControlModifier, 1, 1},
      {1, 1, Qt::Key_Right, Qt::ControlModifier, 1, 3},
      {1, 3, Qt::Key_Right, Qt::ControlModifier, 1, 16383},
      {4, 1, Qt::Key_Up, Qt::ControlModifier, 1, 1},
      {3, 3, Qt::Key_Home, Qt::NoModifier, 3, 0},
      {3, 3, Qt::Key_Home, Qt::ControlModifier, 0, 0},
      {0, 0, Qt::Key_End, Qt::ControlModifier, 4, 3},
      {2, 2, Qt::Key_Tab, Qt::NoModifier, 2, 3},
      {2, 2, Qt::Key_Backtab, Qt::ShiftModifier, 2, 1},
      {2, 2, Qt::Key_Return, Qt::NoModifier, 3, 2},
      {2, 2, Qt::Key_Return, Qt::ShiftModifier, 1, 2},
      {0, 0, Qt::Key_Up, Qt::NoModifier, 0, 0},
      {0, 0, Qt::Key_Left, Qt::NoModifier, 0, 0},
  };
  for (const Case& c : cases) {
    Grid()->SelectCell(c.start_row, c.start_column);
    Grid()->setFocus();
    // The grid is focused on the line above, so the key goes to the grid itself and not to an
    // editor.
    QTest::keyClick(Grid(), static_cast<Qt::Key>(c.key), c.modifiers);
    EXPECT_EQ(Grid()->FocusedRow(), c.row) << c.key << " from " << c.start_row;
    EXPECT_EQ(Grid()->FocusedColumn(), c.column)
        << c.key << " from " << c.start_column;
  }
  // Page Down moves by a page and keeps the focused cell in view.
  Grid()->SelectCell(0, 0);
  QTest::keyClick(Grid(), Qt::Key_PageDown);
  // Page Down moves by more than ten rows, scrolls the top row away from zero, and leaves the
  // focused row among the rows laid out.
  EXPECT_GT(Grid()->FocusedRow(), 10);
  EXPECT_GT(Grid()->TopRow(), 0);
  EXPECT_NE(Grid()->renderer().rows().Find(Grid()->FocusedRow()), nullptr);
}

TEST_F(GridTest, HiddenRowsAreSkipped) {
  // A row made invisible and a column sized to 0 are both skipped by the arrows below.
  sheet()->rows().GetOrCreateItem(1)->SetVisible(false);
  sheet()->columns().GetOrCreateItem(1)->SetSize(0);
  Flush();
  Grid()->SelectCell(0, 0);
  QTest::keyClick(Grid(), Qt::Key_Down);
  EXPECT_EQ(Grid()->FocusedRow(), 2);
  QTest::keyClick(Grid(), Qt::Key_Right);
  EXPECT_EQ(Grid()->FocusedColumn(), 2);
  // The hidden row takes no place in the laid-out rows.
  EXPECT_EQ(Grid()->renderer().rows().Find(1), nullptr);
}

TEST_F(GridTest, MouseSelection) {
  ClickCell(1, 1);
  // CellArea's fields run left column, top row, right column, bottom row. B2 to C4 therefore gives
  // {1, 1, 2, 3}.
  ClickCell(3, 2, Qt::ShiftModifier);
  ASSERT_EQ(selection().areas.size(), 1u);
  EXPECT_EQ(selection().areas[0], (CellArea{1, 1, 2, 3}));
  // The shift-click keeps the focus on the anchor, B2.
  EXPECT_EQ(selection().focused_row, 1);
  // Ctrl adds an area.
  ClickCell(6, 5, Qt::ControlModifier);
  // Ctrl+click adds a second area and moves the focus to it.
  ASSERT_EQ(selection().areas.size(), 2u);
  EXPECT_EQ(selection().areas[1], CellArea::Cell(6, 5));
  EXPECT_EQ(selection().focused_row, 6);
  // Dragging from B2 to D4.
  QPoint from = Grid()->CellCenter(1, 1);
  QPoint to = Grid()->CellCenter(3, 3);
  // The drag from B2 to D4 replaces both earlier areas with one.
  QTest::mousePress(Grid()->viewport(), Qt::LeftButton, Qt::NoModifier, from);
  QTest::mouseMove(Grid()->viewport(), to);
  QTest::mouseRelease(Grid()->viewport(), Qt::LeftButton, Qt::NoModifier, to);
  ASSERT_EQ(selection().areas.size(), 1u);
  EXPECT_EQ(selection().areas[0], (CellArea{1, 1, 3, 3}));
  // A column header selects the column, the corner everything.
  const GridRenderer& r = Grid()->renderer();
  const AxisEntry* column = r.columns().Find(2);
  ASSERT_NE(column, nullptr);
  // The click is half a header high inside column C's header, which selects the whole column: {2,
  // 0, 2, kMaxRow}.
  QTest::mouseClick(
      Grid()->viewport(), Qt::LeftButton, Qt::NoModifier,
      QPoint(column->pos + column->size / 2, r.HeaderHeight() / 2));
  EXPECT_EQ(selection().areas[0], (CellArea{2, 0, 2, kMaxRow}));
  const AxisEntry* row = r.rows().Find(4);
  ASSERT_NE(row, nullptr);
  // Half the row-header width inside row 5's header selects the whole row, from column 0 to
  // kMaxColumn.
  QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, Qt::NoModifier,
                    QPoint(r.HeaderWidth() / 2, row->pos + row->size / 2));
  EXPECT_EQ(selection().areas[0], (CellArea{0, 4, kMaxColumn, 4}));
  // The point (2, 2) lies in the header corner, where both headers meet.
  QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, Qt::NoModifier,
                    QPoint(2, 2));
  EXPECT_EQ(selection().areas[0], CellArea::Whole());
  // Shift+arrows grow the selection.
  Grid()->SelectCell(2, 2);
  // From C3, Shift+Right then Shift+Down grows the selection to C3:D4, {2, 2, 3, 3}.
  QTest::keyClick(Grid(), Qt::Key_Right, Qt::ShiftModifier);
  QTest::keyClick(Grid(), Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(selection().areas.back(), (CellArea{2, 2, 3, 3}));
  // Ctrl+A replaces the selection with the whole sheet.
  QTest::keyClick(Grid(), Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(selection().areas.back(), CellArea::Whole());
}

TEST_F(GridTest, MergedAreaIsOneCell) {
  // Columns 1 to 3 and rows 1 to 2 are merged into one cell.
  sheet()->merged_areas().Add(CellArea{1, 1, 3, 2});  // B2:D3
  TypeInto(1, 1, QStringLiteral("unite"));
  Flush();
  Grid()->SelectCell(1, 0);
  // From A2, the first Right lands on B2, the merged cell. The second jumps past D to E, column 4.
  QTest::keyClick(Grid(), Qt::Key_Right);
  EXPECT_EQ(Grid()->FocusedColumn(), 1);
  QTest::keyClick(Grid(), Qt::Key_Right);
  EXPECT_EQ(Grid()->FocusedColumn(), 4);
  // A click inside selects the whole area with its top-left focused.
  ClickCell(2, 2);
  // A click on C3 inside the merge selects the whole merged area, with the focus on its top-left
  // cell.
  EXPECT_EQ(selection().areas[0], (CellArea{1, 1, 3, 2}));
  EXPECT_EQ(selection().focused_row, 1);
  EXPECT_EQ(selection().focused_column, 1);
  // Any cell inside the merge, here D3, reports the rect of the whole merged cell.
  QRect rect = Grid()->renderer().CellRect(2, 3);
  EXPECT_EQ(rect, Grid()->renderer().CellRect(1, 1));
  // F2 with the focus inside the area edits the top-left cell's content:
  // Enter keeps it.
  Grid()->SelectArea(CellArea{1, 1, 3, 2}, 2, 3);
  // The focus is set to D3 inside the area, yet F2 shows the text stored in B2.
  Key(Qt::Key_F2);
  ASSERT_TRUE(Grid()->IsEditing());
  EXPECT_EQ(Grid()->Editor()->text(), QStringLiteral("unite"));
  Key(Qt::Key_Return);
  EXPECT_EQ(Shown(1, 1), QStringLiteral("unite"));
}

TEST_F(GridTest, ResizeAndAutofitColumns) {
  const GridRenderer& r = Grid()->renderer();
  const AxisEntry* b = r.columns().Find(1);
  ASSERT_NE(b, nullptr);
  // The drag starts on the right edge of column B's header.
  int edge = b->end();
  int y = r.HeaderHeight() / 2;
  QTest::mousePress(Grid()->viewport(), Qt::LeftButton, Qt::NoModifier,
                    QPoint(edge, y));
  QTest::mouseMove(Grid()->viewport(), QPoint(edge + 40, y));
  QTest::mouseRelease(Grid()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(edge + 40, y));
  Flush();
  // Dragging the edge 40 pixels to the right adds exactly 40 to the starting width of 64.
  EXPECT_EQ(sheet()->columns().GetItemSize(1), 64 + 40);
  Action("ActionUNDO")->trigger();
  Flush();
  // One undo restores the starting width of 64.
  EXPECT_EQ(sheet()->columns().GetItemSize(1), 64);
  // A double click on the edge fits the column to its texts.
  TypeInto(0, 1, QStringLiteral("un testo piuttosto lungo da misurare"));
  // The layout may have changed after the typing, so the entry is looked up again before the
  // double click.
  b = r.columns().Find(1);
  QTest::mouseDClick(Grid()->viewport(), Qt::LeftButton, Qt::NoModifier,
                     QPoint(b->end(), y));
  Flush();
  // The double click fits the column to the long text in B1, far wider than 64.
  EXPECT_GT(sheet()->columns().GetItemSize(1), 150);
  // Rows likewise.
  const AxisEntry* row = r.rows().Find(3);
  ASSERT_NE(row, nullptr);
  int x = r.HeaderWidth() / 2;
  // The drag starts on the bottom edge of row 4 in the row header.
  QTest::mousePress(Grid()->viewport(), Qt::LeftButton, Qt::NoModifier,
                    QPoint(x, row->end()));
  QTest::mouseMove(Grid()->viewport(), QPoint(x, row->end() + 15));
  QTest::mouseRelease(Grid()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(x, row->end() + 15));
  Flush();
  // The row is dragged 15 pixels, so 35 is the starting height the test expects, 20, plus 15.
  EXPECT_EQ(sheet()->rows().GetItemSize(3), 35);
}

TEST_F(GridTest, F9RecalculatesInManualMode) {
  // With automatic calculation off, a typed formula is stored but not computed. It shows 0 until
  // F9.
  window_->workbook().behavior_options().automatic_calculation = false;
  TypeInto(0, 0, QStringLiteral("=1+1"));
  EXPECT_EQ(Shown(0, 0), QStringLiteral("0"));
  Grid()->setFocus();
  QTest::keyClick(Grid(), Qt::Key_F9);
  Flush();
  EXPECT_EQ(Shown(0, 0), QStringLiteral("2"));
}

TEST_F(GridTest, DeleteClearsTheSelection) {
  TypeInto(0, 0, QStringLiteral("1"));
  TypeInto(1, 0, QStringLiteral("2"));
  ClickCell(0, 0);
  // Shift+click makes A1:A2 the selection, so Delete clears both cells.
  ClickCell(1, 0, Qt::ShiftModifier);
  QTest::keyClick(Grid(), Qt::Key_Delete);
  Flush();
  EXPECT_EQ(Shown(0, 0), QString());
  EXPECT_EQ(Shown(1, 0), QString());
  // A single undo brings back the cleared value.
  Action("ActionUNDO")->trigger();
  Flush();
  EXPECT_EQ(Shown(1, 0), QStringLiteral("2"));
}

TEST_F(GridTest, ZoomAndFrozenPanes) {
  // The rows before and the columns before the given split stay fixed on screen while the rest
  // scrolls.
  sheet()->FreezePanes(1, 0);  // row 1-2 and column A frozen
  Flush();
  // The scroll starts at row 100 and column 10.
  Grid()->ScrollTo(100, 10);
  const GridRenderer& r = Grid()->renderer();
  ASSERT_GE(r.rows().entries().size(), 3u);
  // The first two rows laid out are the frozen 0 and 1. Row 100, where the scroll starts, comes
  // next, and the rows in between are not laid out. Columns likewise: frozen A, then column 10.
  EXPECT_EQ(r.rows().entries()[0].index, 0);
  EXPECT_EQ(r.rows().entries()[1].index, 1);
  EXPECT_EQ(r.rows().entries()[2].index, 100);
  EXPECT_EQ(r.columns().entries()[0].index, 0);
  EXPECT_EQ(r.columns().entries()[1].index, 10);
  // A zoom of 200 doubles each size: rows of 20 become 40 and columns of 64 become 128.
  sheet()->options().zoom_factor = 200;
  // Refresh is needed for the layout to take the new zoom.
  Grid()->Refresh();
  EXPECT_EQ(r.rows().entries()[0].size, 40);
  EXPECT_EQ(r.columns().entries()[0].size, 128);
}

// The painter on its own: styles become pixels.
TEST(GridRendererTest, PaintsFillsBordersAndText) {
  // The renderer is tested on a workbook without a window, drawing into an image.
  Workbook book;
  Sheet* sheet = book.current_sheet();
  Cell* filled = sheet->CreateCell(1, 1);
  filled->Style().Brush().SetBackgroundColor(RgbColor(255, 0, 0));
  Cell* framed = sheet->CreateCell(3, 3);
  framed->Style().Borders(BorderSide::kBottom).SetStyle(BorderStyle::kThick);
  framed->Style().Borders(BorderSide::kBottom).SetColor(RgbColor(0, 0, 255));
  Cell* text = sheet->CreateCell(5, 0);
  text->SetString(u"un testo che deborda nelle celle accanto");
  text->Style().Font().SetColor(RgbColor(0, 128, 0));
  GridRenderer renderer;
  QImage image(800, 400, QImage::Format_ARGB32_Premultiplied);
  // Lays out the sheet for an 800 by 400 picture scrolled to the top-left corner.
  renderer.Layout(sheet, image.size(), 0, 0);
  {
    // The painter is scoped so that painting ends when it is destroyed, before any pixel is read.
    QPainter p(&image);
    renderer.Paint(p, image.rect());
  }
  QRect fill = renderer.CellRect(1, 1);
  EXPECT_EQ(image.pixelColor(fill.center()), QColor(255, 0, 0));
  QRect frame = renderer.CellRect(3, 3);
  // The thick blue border is drawn on the bottom pixel row of D4. The centre stays white because
  // the cell has no fill.
  EXPECT_EQ(image.pixelColor(frame.center().x(), frame.bottom()),
            QColor(0, 0, 255));
  EXPECT_EQ(image.pixelColor(frame.center()), QColor(Qt::white));
  // The text runs over B6 and C6, whose grid lines give way.
  QRect a6 = renderer.CellRect(5, 0);
  // The long green text in A6 runs over the empty B6 and C6.
  QRect c6 = renderer.CellRect(5, 2);
  bool green_in_c6 = false;
  for (int x = c6.left(); x <= c6.right(); ++x) {
    for (int y = c6.top(); y <= c6.bottom(); ++y) {
      QColor c = image.pixelColor(x, y);
      // Counts a pixel as green when green beats red and blue by more than 40, which allows for
      // anti-aliasing.
      if (c.green() > c.red() + 40 && c.green() > c.blue() + 40)
        green_in_c6 = true;
    }
  }
  EXPECT_TRUE(green_in_c6);
  // A6's right edge near the top is white because the grid line between A6 and B6 is not drawn
  // under the overflowing text.
  EXPECT_EQ(image.pixelColor(a6.right(), a6.top() + 1), QColor(Qt::white));
}

TEST(GridRendererTest, GeneralNumbersFitTheColumn) {
  QFont font(QStringLiteral("Calibri"));
  font.setPixelSize(15);
  QFontMetricsF metrics(font);
  // Each value in a column just wide enough for the text expected.
  struct Case {
    // The room given is exactly the width of the expected text, so the case checks that the widest
    // text that fits is chosen. The same value becomes "3,141593" or "3,1" depending on the room.
    // 2.5 with room for one digit becomes "3". Large and tiny values switch to exponent form.
    double value;
    const char* shown;
  } cases[] = {
      {3.14159265358979, "3,141593"},
      {3.14159265358979, "3,1"},
      {2.5, "3"},
      {-1234.5678, "-1234,6"},
      {123456789012.0, "1,2E+11"},
      {0.000012345, "1,2E-05"},
      {1500000000000000.0, "2E+15"},
  };
  for (const Case& c : cases) {
    QString shown = QString::fromUtf8(c.shown);
    // The extra 0.1 keeps floating-point rounding from making the exact width too narrow.
    qreal room = metrics.horizontalAdvance(shown) + 0.1;
    EXPECT_EQ(FitGeneralNumber(c.value, room, metrics).toStdString(), c.shown);
  }
  // 10 pixels cannot hold even the shortest form, so an empty string is returned.
  EXPECT_EQ(FitGeneralNumber(123456789.0, 10, metrics), QString());
}

TEST(GridLayoutTest, WalksOnlyWhatIsVisible) {
  Workbook book;
  Sheet* sheet = book.current_sheet();
  // Row 500001 is 40 high and row 500002 is hidden, so the walk has both cases to handle.
  sheet->rows().GetOrCreateItem(500001)->SetSize(40);
  sheet->rows().GetOrCreateItem(500002)->SetVisible(false);
  AxisLayout rows;
  rows.Build(&sheet->rows(), -1, 500000, 20, 220, 100, 1);
  // Row 500000 at 20, then 500001 at 40, then seven rows of 20 after skipping the hidden 500002.
  ASSERT_EQ(rows.entries().size(), 9u);  // 20 + 40 + 7 * 20 covers 200
  EXPECT_EQ(rows.entries()[0].index, 500000);
  EXPECT_EQ(rows.entries()[1].size, 40);
  EXPECT_EQ(rows.entries()[2].index, 500003);
  // Position 45 falls in the second entry, the 40-high row.
  EXPECT_EQ(rows.EntryAt(45)->index, 500001);
  int64_t begin, end;
  // The test expects 0 to 20 for row 499999, just before the first row walked.
  rows.Span(499999, &begin, &end);
  EXPECT_EQ(begin, 0);
  EXPECT_EQ(end, 20);
  // The hidden row has an empty span: begin equals end.
  rows.Span(500002, &begin, &end);
  EXPECT_EQ(begin, end);
  // Stepping down from 500001 passes over the hidden 500002. Stepping up from row 0 stays at 0.
  EXPECT_EQ(StepVisible(sheet->rows(), 500001, 1), 500003);
  EXPECT_EQ(StepVisible(sheet->rows(), 0, -1), 0);
}

}  // namespace
}  // namespace numira
