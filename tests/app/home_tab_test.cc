// The Home tab's commands through the real ribbon actions: formatting on
// multi-area selections as one undo step, borders shared with neighbours,
// merging, the clipboard, clearing, rows and columns, zoom and frozen panes.
#include "app/home_tab.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include "app/clipboard.h"
#include "app/grid_view.h"
#include "app/qt_text.h"
#include "app/ribbon.h"
#include "app_test_support.h"
#include "formula/formula.h"
#include "model/cell.h"
#include "model/cell_style.h"
#include "model/formula_link.h"
#include "model/history.h"
#include "model/merged_cells.h"
#include "model/sheet.h"
#include "model/workbook.h"

namespace numira {
namespace {

class HomeTest : public AppTest {
 protected:
  // Clears the system clipboard so that a paste in one test cannot pick up what an earlier test
  // copied.
  void SetUp() override {
    AppTest::SetUp();
    CreateWindow();
    QApplication::clipboard()->clear();
  }

  // Fails the test if no action has this name, triggers it, then flushes so that its effects on
  // the model and the ribbon state are visible to the checks that follow. The ASSERT only returns
  // from this helper, so the caller goes on after a failure.
  void Trigger(const char* name) {
    QAction* action = Action(name);
    ASSERT_NE(action, nullptr) << name;
    action->trigger();
    Flush();
  }
  // Puts the focus on the area's top-left cell. With add set, the area joins the current selection
  // as one more area, so the focus moves to the area added last.
  void Select(const CellArea& area, bool add = false) {
    Grid()->SelectArea(area, area.top, area.left, add);
    Flush();
  }
  int UndoCount() { return window_->workbook().history().UndoCount(); }
  void Undo() { Trigger("ActionUNDO"); }
  // Dereferences the style pointer with no null check, so this relies on the sheet returning a
  // style for any cell, blank ones included.
  const CellStyleHandle& StyleAt(int row, int column) {
    return *sheet()->GetCellStyle(row, column);
  }
  bool Bold(int row, int column) {
    return StyleAt(row, column).font()->style & kFontBold;
  }
  BorderLine Border(int row, int column, BorderSide side) {
    return StyleAt(row, column).borders()->sides[side];
  }
  // Gives an empty string both for a missing cell and for a cell with no formula. Otherwise it
  // gives the formula's text with a leading "=", which makes it comparable to what was typed.
  QString FormulaOf(int row, int column) {
    Cell* cell = CellAt(row, column);
    if (cell == nullptr || cell->GetFormula() == nullptr) return {};
    return QStringLiteral("=") + ToQString(FormulaText(cell->GetFormula()));
  }
};

// Groups are compared in order, so reordering the ribbon groups fails this test as well as
// renaming them.
TEST_F(HomeTest, GroupsAndItalianCaptions) {
  QStringList groups;
  for (RibbonGroup* group : window_->HomeTab()->Groups()) {
    groups << group->Caption();
  }
  QStringList expected = {"Appunti", "Carattere", "Allineamento",
                          "Celle",   "Modifica",  "Finestra"};
  EXPECT_EQ(groups, expected);
  struct Case {
    const char* action;
    const char* text;
  } cases[] = {
      {"ActionPaste", "Incolla"},
      {"ActionCut", "Taglia"},
      {"ActionCopy", "Copia"},
      {"ActionShrinkFont", "Riduci dimensioni carattere"},
      {"ActionGrowFont", "Aumenta dimensioni carattere"},
      {"ActionWrapText", "Testo a capo"},
      {"ActionMergeMenu", "Unisci celle"},
      {"ActionMergeAndCenter", "Unisci e allinea al centro"},
      {"ActionZoomIn", "Zoom +"},
      {"ActionZoomOut", "Zoom -"},
      {"ActionFreezeTopRow", "Blocca riga superiore"},
      {"ActionClearAll", "Cancella tutto"},
      {"ActionBorderThickBox", "Bordo casella spesso"},
      {"ActionBorderMore", "Altri bordi..."},
  };
  for (const Case& c : cases) {
    QAction* action = Action(c.action);
    ASSERT_NE(action, nullptr) << c.action;
    EXPECT_EQ(action->text(), QString::fromUtf8(c.text)) << c.action;
  }
  EXPECT_EQ(Action("ActionShrinkFont")->toolTip(),
            QStringLiteral("Riduci dimensioni carattere"));
}

// CellArea::Of takes left, top, right, bottom, while Cell and the helpers take row then column.
// Of(0, 0, 1, 1) is A1:B2, and Cell(5, 3) is D6.
TEST_F(HomeTest, BoldOnAMultiAreaSelectionIsOneUndoStep) {
  TypeInto(0, 0, "uno");
  TypeInto(5, 3, "due");
  Select(CellArea::Of(0, 0, 1, 1));
  Select(CellArea::Cell(5, 3), true);
  int before = UndoCount();
  Trigger("ActionBold");
  EXPECT_EQ(UndoCount(), before + 1);
  // (0, 1) is inside A1:B2 but was never typed into, so blank cells of an area get the format too.
  for (auto [row, column] : {std::pair{0, 0}, {1, 1}, {0, 1}, {5, 3}}) {
    EXPECT_TRUE(Bold(row, column)) << row << "," << column;
  }
  // C3 lies outside both areas. C6 is beside D6 and must not be reached by the second area.
  EXPECT_FALSE(Bold(2, 2));
  EXPECT_FALSE(Bold(5, 2));
  // The focused cell (D6) is bold: the button shows it.
  EXPECT_TRUE(Action("ActionBold")->isChecked());
  // An empty cell outside the selection unchecks the button, so the checked state follows the
  // focused cell, not the selection.
  ClickCell(4, 4);
  Flush();
  EXPECT_FALSE(Action("ActionBold")->isChecked());
  ClickCell(0, 0);
  Flush();
  EXPECT_TRUE(Action("ActionBold")->isChecked());

  Undo();
  EXPECT_EQ(UndoCount(), before);
  // One undo reverts every area at once, which matches the single step counted above. The value of
  // D6 is kept.
  for (auto [row, column] : {std::pair{0, 0}, {1, 1}, {5, 3}}) {
    EXPECT_FALSE(Bold(row, column)) << row << "," << column;
  }
  EXPECT_EQ(Shown(5, 3), QStringLiteral("due"));
}

TEST_F(HomeTest, BoldTogglesOffWhenTheFocusedCellIsBold) {
  // A1:C1. The first trigger makes all three cells bold. The second finds the focused A1 already
  // bold, so it clears bold on every cell instead of leaving them bold.
  Select(CellArea::Of(0, 0, 2, 0));
  Trigger("ActionBold");
  ASSERT_TRUE(Bold(0, 2));
  Trigger("ActionBold");
  EXPECT_FALSE(Bold(0, 0));
  EXPECT_FALSE(Bold(0, 2));
}

TEST_F(HomeTest, ThickBoxBorderIsSharedWithTheNeighbours) {
  // Neighbours below and to the right of A1:C3.
  TypeInto(3, 0, "a4");
  TypeInto(3, 2, "c4");
  TypeInto(0, 3, "d1");
  TypeInto(2, 3, "d3");
  Select(CellArea::Of(0, 0, 2, 2));
  int before = UndoCount();
  // Box around A1:C3 in kMedium, which is what "thick" means here. Only the outer edges are drawn,
  // and the inner edges of B2 stay default.
  Trigger("ActionBorderThickBox");
  EXPECT_EQ(UndoCount(), before + 1);
  const BorderStyle thick = BorderStyle::kMedium;
  EXPECT_EQ(Border(0, 0, BorderSide::kLeft).style, thick);
  EXPECT_EQ(Border(0, 0, BorderSide::kTop).style, thick);
  EXPECT_EQ(Border(0, 0, BorderSide::kRight).style, BorderStyle::kDefault);
  EXPECT_EQ(Border(1, 1, BorderSide::kLeft).style, BorderStyle::kDefault);
  EXPECT_EQ(Border(1, 1, BorderSide::kBottom).style, BorderStyle::kDefault);
  EXPECT_EQ(Border(2, 2, BorderSide::kRight).style, thick);
  EXPECT_EQ(Border(2, 2, BorderSide::kBottom).style, thick);
  EXPECT_EQ(Border(2, 1, BorderSide::kBottom).style, thick);
  // The facing edges of the neighbours.
  EXPECT_EQ(Border(3, 0, BorderSide::kTop).style, thick);
  EXPECT_EQ(Border(3, 2, BorderSide::kTop).style, thick);
  EXPECT_EQ(Border(0, 3, BorderSide::kLeft).style, thick);
  EXPECT_EQ(Border(2, 3, BorderSide::kLeft).style, thick);
  EXPECT_EQ(Border(3, 0, BorderSide::kBottom).style, BorderStyle::kDefault);

  Undo();
  EXPECT_EQ(Border(0, 0, BorderSide::kLeft).style, BorderStyle::kDefault);
  EXPECT_EQ(Border(3, 0, BorderSide::kTop).style, BorderStyle::kDefault);
  EXPECT_EQ(Border(0, 3, BorderSide::kLeft).style, BorderStyle::kDefault);
}

// Which sides of the four cells of B2:C3 each preset draws.
TEST_F(HomeTest, BorderPresets) {
  using S = BorderStyle;
  // Each row of sides gives one cell's left, top, right and bottom, in the order of the BorderSide
  // values cast in the loop.
  struct Case {
    const char* action;
    // [cell: B2, C2, B3, C3][side: left, top, right, bottom]
    S sides[4][4];
  };
  const S o = BorderStyle::kDefault, t = BorderStyle::kThin,
          m = BorderStyle::kMedium, d = BorderStyle::kDouble;
  const Case cases[] = {
      {"ActionBorderAll",
       {{t, t, t, t}, {t, t, t, t}, {t, t, t, t}, {t, t, t, t}}},
      {"ActionBorderOutside",
       {{t, t, o, o}, {o, t, t, o}, {t, o, o, t}, {o, o, t, t}}},
      {"ActionBorderBottom",
       {{o, o, o, o}, {o, o, o, o}, {o, o, o, t}, {o, o, o, t}}},
      {"ActionBorderTop",
       {{o, t, o, o}, {o, t, o, o}, {o, o, o, o}, {o, o, o, o}}},
      {"ActionBorderLeft",
       {{t, o, o, o}, {o, o, o, o}, {t, o, o, o}, {o, o, o, o}}},
      {"ActionBorderRight",
       {{o, o, o, o}, {o, o, t, o}, {o, o, o, o}, {o, o, t, o}}},
      {"ActionBorderBottomDouble",
       {{o, o, o, o}, {o, o, o, o}, {o, o, o, d}, {o, o, o, d}}},
      {"ActionBorderThickBottom",
       {{o, o, o, o}, {o, o, o, o}, {o, o, o, m}, {o, o, o, m}}},
      {"ActionBorderTopAndBottom",
       {{o, t, o, o}, {o, t, o, o}, {o, o, o, t}, {o, o, o, t}}},
      {"ActionBorderTopAndThickBottom",
       {{o, t, o, o}, {o, t, o, o}, {o, o, o, m}, {o, o, o, m}}},
      {"ActionBorderTopAndDoubleBottom",
       {{o, t, o, o}, {o, t, o, o}, {o, o, o, d}, {o, o, o, d}}},
  };
  const std::pair<int, int> cells[4] = {{1, 1}, {1, 2}, {2, 1}, {2, 2}};
  // ActionBorderNone runs before each preset so that the sides from the previous case cannot be
  // mistaken for this one's.
  for (const Case& c : cases) {
    Select(CellArea::Of(1, 1, 2, 2));
    Trigger("ActionBorderNone");
    Trigger(c.action);
    for (int i = 0; i < 4; ++i) {
      for (int side = 0; side < 4; ++side) {
        EXPECT_EQ(Border(cells[i].first, cells[i].second,
                         static_cast<BorderSide>(side))
                      .style,
                  c.sides[i][side])
            << c.action << " cell " << i << " side " << side;
      }
    }
  }
  // The button repeats the last preset chosen from the menu.
  Select(CellArea::Of(5, 5, 5, 5));
  // The last case in the table was ActionBorderTopAndDoubleBottom, so the plain button now draws a
  // thin top and a double bottom on F6.
  Trigger("ActionBorders");
  EXPECT_EQ(Border(5, 5, BorderSide::kTop).style, BorderStyle::kThin);
  EXPECT_EQ(Border(5, 5, BorderSide::kBottom).style, BorderStyle::kDouble);
}

TEST_F(HomeTest, MergeAndCenterThenUndoRestoresTheValues) {
  TypeInto(0, 0, "primo");
  TypeInto(0, 1, "secondo");
  TypeInto(0, 2, "3");
  // A1:C1 holds three values. Merging drops all but the top-left one, so the command asks once
  // before going on.
  Select(CellArea::Of(0, 0, 2, 0));
  dialogs_.answers.push_back(UiDialogs::Answer::kYes);  // lose the others
  int before = UndoCount();
  Trigger("ActionMergeAndCenter");
  ASSERT_EQ(dialogs_.questions.size(), 1);
  EXPECT_EQ(UndoCount(), before + 1);
  ASSERT_EQ(sheet()->merged_areas().Count(), 1);
  // The merged area is exactly the selection. A1 keeps "primo", B1 is emptied and the horizontal
  // alignment becomes centre.
  EXPECT_EQ(sheet()->merged_areas().item(0)->area(), CellArea::Of(0, 0, 2, 0));
  EXPECT_EQ(Shown(0, 0), QStringLiteral("primo"));
  EXPECT_TRUE(CellAt(0, 1) == nullptr || CellAt(0, 1)->IsBlank());
  EXPECT_EQ(StyleAt(0, 0).align_horz, HorzAlign::kCenter);

  // Undo brings back the dropped values of B1 and C1 and the general alignment, all in one step.
  Undo();
  EXPECT_EQ(sheet()->merged_areas().Count(), 0);
  EXPECT_EQ(Shown(0, 0), QStringLiteral("primo"));
  EXPECT_EQ(Shown(0, 1), QStringLiteral("secondo"));
  EXPECT_EQ(Shown(0, 2), QStringLiteral("3"));
  EXPECT_EQ(StyleAt(0, 0).align_horz, HorzAlign::kGeneral);
}

// A1:A2 with two values. Answering no must leave no merge and no undo step, and must not be
// reported as an error.
TEST_F(HomeTest, MergeRefusedKeepsEverything) {
  TypeInto(0, 0, "primo");
  TypeInto(1, 0, "secondo");
  Select(CellArea::Of(0, 0, 0, 1));
  dialogs_.answers.push_back(UiDialogs::Answer::kNo);
  int before = UndoCount();
  Trigger("ActionMergeCells");
  EXPECT_EQ(sheet()->merged_areas().Count(), 0);
  EXPECT_EQ(UndoCount(), before);
  EXPECT_TRUE(dialogs_.exceptions.isEmpty());
}

// B2:D4 becomes three merges, one per row. Each one covers column C of its row.
TEST_F(HomeTest, MergeAcrossMergesEachRowAndUnmergeSplits) {
  Select(CellArea::Of(1, 1, 3, 3));
  Trigger("ActionMergeAcross");
  ASSERT_EQ(sheet()->merged_areas().Count(), 3);
  for (int row = 1; row <= 3; ++row) {
    EXPECT_NE(sheet()->merged_areas().FindCell(row, 2), nullptr);
  }
  Trigger("ActionUnmergeCells");
  EXPECT_EQ(sheet()->merged_areas().Count(), 0);
}

// A1=1, A2=2, B1=A1*2, B2=SOMMA(A$1:A2)+$A$1. Bold is set on B1:B2 before copying so that the
// paste can be seen to carry styles as well as formulas.
TEST_F(HomeTest, CopyAndPasteMovesRelativeReferences) {
  TypeInto(0, 0, "1");
  TypeInto(1, 0, "2");
  TypeInto(0, 1, "=A1*2");
  TypeInto(1, 1, "=SOMMA(A$1:A2)+$A$1");
  Select(CellArea::Of(1, 0, 1, 1));
  Trigger("ActionBold");
  Trigger("ActionCopy");
  // The clipboard text holds the computed values of B1 and B2 (2 and 1+2+1=4), one per line ending
  // in CRLF.
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("2\r\n4\r\n"));
  Select(CellArea::Cell(4, 3));
  int before = UndoCount();
  Trigger("ActionPaste");
  EXPECT_EQ(UndoCount(), before + 1);
  // B1 pasted into D5 moves 2 columns right and 4 rows down, so A1 becomes C5. In D6, A$1 keeps
  // its row as C$1, A2 becomes C6, and $A$1 does not change.
  EXPECT_EQ(FormulaOf(4, 3), QStringLiteral("=C5*2"));
  EXPECT_EQ(FormulaOf(5, 3), QStringLiteral("=SOMMA(C$1:C6)+$A$1"));
  EXPECT_TRUE(Bold(4, 3));
  EXPECT_TRUE(Bold(5, 3));
  // The pasted block is selected.
  EXPECT_EQ(sheet()->selection().areas.front(), CellArea::Of(3, 4, 3, 5));
  // A reference pushed off the grid becomes an error.
  Select(CellArea::Of(1, 0, 1, 0));
  Trigger("ActionCopy");
  Select(CellArea::Cell(0, 0));
  Trigger("ActionPaste");
  EXPECT_TRUE(FormulaOf(0, 0).contains(QStringLiteral("#R")))
      << FormulaOf(0, 0).toStdString();
}

// A1:B1 is merged and copied, then pasted into two separate areas, A5 and E5. Each paste brings
// its own merge, which gives the original plus two.
TEST_F(HomeTest, CopyKeepsMergedAreasAndPastesIntoEveryArea) {
  TypeInto(0, 0, "x");
  Select(CellArea::Of(0, 0, 1, 0));
  Trigger("ActionMergeCells");
  Trigger("ActionCopy");
  Select(CellArea::Cell(4, 0));
  Select(CellArea::Cell(4, 4), true);
  Trigger("ActionPaste");
  ASSERT_EQ(sheet()->merged_areas().Count(), 3);
  EXPECT_NE(sheet()->merged_areas().FindCell(4, 1), nullptr);
  EXPECT_NE(sheet()->merged_areas().FindCell(4, 5), nullptr);
  EXPECT_EQ(Shown(4, 0), QStringLiteral("x"));
  EXPECT_EQ(Shown(4, 4), QStringLiteral("x"));
}

// A1=5, B1=A1+1 and G7=A1*2 outside the cut range. A1:B1 is cut and pasted at D4.
TEST_F(HomeTest, CutThenPasteMoves) {
  TypeInto(0, 0, "5");
  TypeInto(0, 1, "=A1+1");
  TypeInto(6, 6, "=A1*2");
  Select(CellArea::Of(0, 0, 1, 0));
  Trigger("ActionCut");
  Select(CellArea::Cell(3, 3));
  int before = UndoCount();
  Trigger("ActionPaste");
  EXPECT_EQ(UndoCount(), before + 1);
  // Cut then paste is one undo step and leaves the source cells blank.
  EXPECT_TRUE(CellAt(0, 0) == nullptr || CellAt(0, 0)->IsBlank());
  EXPECT_TRUE(CellAt(0, 1) == nullptr || CellAt(0, 1)->IsBlank());
  EXPECT_EQ(Shown(3, 3), QStringLiteral("5"));
  // A moved formula keeps pointing at the cell it pointed at, which moved
  // along; a formula elsewhere follows the moved cell too.
  EXPECT_EQ(FormulaOf(3, 4), QStringLiteral("=D4+1"));
  EXPECT_EQ(FormulaOf(6, 6), QStringLiteral("=D4*2"));
  // G7 now reads D4, which holds 5, so it shows 10.
  EXPECT_EQ(Shown(6, 6), QStringLiteral("10"));
  Undo();
  EXPECT_EQ(Shown(0, 0), QStringLiteral("5"));
  EXPECT_EQ(FormulaOf(0, 1), QStringLiteral("=A1+1"));
  EXPECT_EQ(FormulaOf(6, 6), QStringLiteral("=A1*2"));
  EXPECT_TRUE(CellAt(3, 3) == nullptr || CellAt(3, 3)->IsBlank());
}

// Tabs split columns and CRLF splits rows. "1,5" is read with a decimal comma as the float 1.5,
// "=1+1" becomes a formula, and the quoted "a\tb" stays one text cell with its tab.
TEST_F(HomeTest, PastedTextGoesThroughTheTypedConversion) {
  QApplication::clipboard()->setText(
      QStringLiteral("1,5\ttesto\r\n2\t=1+1\r\n\"a\tb\"\tVERO\r\n"));
  Select(CellArea::Cell(2, 2));
  int before = UndoCount();
  Trigger("ActionPaste");
  EXPECT_EQ(UndoCount(), before + 1);
  ASSERT_NE(CellAt(2, 2), nullptr);
  EXPECT_EQ(CellAt(2, 2)->ValueKind(), CellValueKind::kFloat);
  EXPECT_DOUBLE_EQ(CellAt(2, 2)->GetFloat(), 1.5);
  EXPECT_EQ(CellAt(2, 3)->ValueKind(), CellValueKind::kString);
  EXPECT_EQ(Shown(2, 3), QStringLiteral("testo"));
  EXPECT_DOUBLE_EQ(CellAt(3, 2)->GetVariant().ToDouble(), 2.0);
  EXPECT_EQ(FormulaOf(3, 3), QStringLiteral("=1+1"));
  EXPECT_EQ(ToQString(CellAt(4, 2)->GetText()), QStringLiteral("a\tb"));
  Undo();
  EXPECT_TRUE(CellAt(2, 2) == nullptr || CellAt(2, 2)->IsBlank());
}

// The array formula is anchored at A10 and spans one column by two rows. A11 is therefore part of
// it, and pasting A1's copy there is refused with the array message.
TEST_F(HomeTest, PasteOntoProtectedOrArrayCellsShowsTheMessage) {
  TypeInto(0, 0, "7");
  // An array formula over A10:A11.
  Cell* anchor = sheet()->CreateCell(9, 0);
  anchor->SetFormula(ParseFormulaForCell(anchor, u"=A1*2"));
  anchor->GetFormula()->SetArrayArea(1, 2);
  Select(CellArea::Cell(0, 0));
  Trigger("ActionCopy");
  Select(CellArea::Cell(10, 0));
  Trigger("ActionPaste");
  ASSERT_EQ(dialogs_.exceptions.size(), 1);
  EXPECT_TRUE(dialogs_.exceptions[0].endsWith(
      QStringLiteral("You cannot change part of an array.")))
      << dialogs_.exceptions[0].toStdString();

  // The clipboard still holds A1. With the sheet protected, pasting into B1 is refused with the
  // protection message, and B1 is left untouched.
  sheet()->SetProtected(true);
  Select(CellArea::Cell(0, 1));
  Trigger("ActionPaste");
  ASSERT_EQ(dialogs_.exceptions.size(), 2);
  EXPECT_TRUE(dialogs_.exceptions[1].endsWith(QStringLiteral(
      "The cell that you are trying to change is protected and therefore "
      "read-only.")))
      << dialogs_.exceptions[1].toStdString();
  EXPECT_TRUE(CellAt(0, 1) == nullptr || CellAt(0, 1)->IsBlank());
}

TEST_F(HomeTest, ClearCommands) {
  struct Case {
    const char* action;
    bool value_stays;
    bool bold_stays;
  } cases[] = {
      {"ActionClearContents", false, true},
      {"ActionClearFormats", true, false},
      {"ActionClearAll", false, false},
  };
  // Each case retypes both values, because the previous case may have cleared them.
  for (const Case& c : cases) {
    TypeInto(0, 0, "9");
    TypeInto(1, 1, "8");
    Select(CellArea::Cell(0, 0));
    Select(CellArea::Cell(1, 1), true);
    // Bold toggles on the focused cell, which is B2 after the add-select. After
    // ActionClearContents, bold stays, so triggering again would switch it off. The guard only
    // bolds when it is missing.
    if (!Bold(1, 1)) Trigger("ActionBold");
    ASSERT_TRUE(Bold(0, 0) && Bold(1, 1)) << c.action;
    int before = UndoCount();
    Trigger(c.action);
    // Each clear command is one undo step, even across two areas.
    EXPECT_EQ(UndoCount(), before + 1) << c.action;
    for (auto [row, column] : {std::pair{0, 0}, {1, 1}}) {
      EXPECT_EQ(!Shown(row, column).isEmpty(), c.value_stays) << c.action;
      EXPECT_EQ(Bold(row, column), c.bold_stays) << c.action;
    }
  }
}

// A1:B2 with focus on A1. Top, centre and wrap are applied to every cell and checked on B2. The
// buttons' checked states follow the focused cell.
TEST_F(HomeTest, AlignmentWrapAndIndentFollowTheFocusedCell) {
  Select(CellArea::Of(0, 0, 1, 1));
  Trigger("ActionAlignTop");
  Trigger("ActionAlignCenter");
  Trigger("ActionWrapText");
  EXPECT_EQ(StyleAt(1, 1).align_vert, VertAlign::kTop);
  EXPECT_EQ(StyleAt(1, 1).align_horz, HorzAlign::kCenter);
  EXPECT_TRUE(StyleAt(1, 1).flags & kStyleWordWrap);
  EXPECT_TRUE(Action("ActionAlignTop")->isChecked());
  EXPECT_FALSE(Action("ActionAlignBottom")->isChecked());
  EXPECT_TRUE(Action("ActionAlignCenter")->isChecked());
  EXPECT_TRUE(Action("ActionWrapText")->isChecked());
  // Centre again: back to the general alignment.
  Trigger("ActionAlignCenter");
  EXPECT_EQ(StyleAt(0, 0).align_horz, HorzAlign::kGeneral);
  // Indenting switches the horizontal alignment to left. Decreasing once from two steps leaves a
  // positive indent that is smaller than before.
  Trigger("ActionIncreaseIndent");
  Trigger("ActionIncreaseIndent");
  int two = StyleAt(0, 0).indent;
  EXPECT_GT(two, 0);
  EXPECT_EQ(StyleAt(0, 0).align_horz, HorzAlign::kLeft);
  Trigger("ActionDecreaseIndent");
  EXPECT_GT(StyleAt(0, 0).indent, 0);
  EXPECT_LT(StyleAt(0, 0).indent, two);
}

// Each case steps to the next size up or down among the sizes NextFontSize knows. 13 is not a
// listed size, so it goes to 14 up and 12 down. 72 goes up to 80 and down to 48, 405 grows to 409,
// and 1 cannot shrink further.
TEST(FontSizeSteps, FollowTheSizeList) {
  struct Case {
    int size;
    bool grow;
    int next;
  } cases[] = {{11, true, 12},  {11, false, 10},  {12, true, 14},
               {8, false, 7},   {72, true, 80},   {72, false, 48},
               {80, false, 72}, {405, true, 409}, {1, false, 1},
               {13, true, 14},  {13, false, 12}};
  for (const Case& c : cases) {
    EXPECT_EQ(HomeCommands::NextFontSize(c.size, c.grow), c.next)
        << c.size << (c.grow ? " up" : " down");
  }
}

// Cell A1 and C3 are separate areas. Growing the font once gives 12 on both cells, and the size
// combo box shows the new size of the focused cell.
TEST_F(HomeTest, FontSizeAndColoursReachEveryArea) {
  Select(CellArea::Cell(0, 0));
  Select(CellArea::Cell(2, 2), true);
  Trigger("ActionGrowFont");
  EXPECT_EQ(StyleAt(0, 0).font()->size, 12);
  EXPECT_EQ(StyleAt(2, 2).font()->size, 12);
  auto* size = window_->findChild<QComboBox*>(QStringLiteral("FontSizeCombo"));
  ASSERT_NE(size, nullptr);
  EXPECT_EQ(size->currentText(), QStringLiteral("12"));
  // Triggered without picking from their menus, the fill button applies the yellow checked below
  // and the font colour button the red.
  Trigger("ActionFillColor");
  Trigger("ActionFontColor");
  EXPECT_EQ(StyleAt(2, 2).brush()->background_color, RgbColor(255, 255, 0));
  EXPECT_EQ(StyleAt(2, 2).font()->color, RgbColor(255, 0, 0));
  Trigger("ActionNoFill");
  EXPECT_TRUE(StyleAt(0, 0).brush()->IsEmpty());
}

// Answers the dialogs of the format menu with given field values.
class FieldDialogs : public ScriptedDialogs {
 public:
  // Fills the dialog's first spin box with number or, if there is none, its first line edit with
  // text. The scripted base then decides how the dialog is closed.
  int ExecDialog(QDialog* dialog) override {
    if (auto* spin = dialog->findChild<QSpinBox*>()) {
      spin->setValue(number);
    } else if (auto* edit = dialog->findChild<QLineEdit*>()) {
      edit->setText(text);
    }
    return ScriptedDialogs::ExecDialog(dialog);
  }
  int number = 0;
  QString text;
};

TEST_F(HomeTest, RowsColumnsAndSheetsFromTheFormatMenu) {
  FieldDialogs fields;
  SetDialogs(&fields);
  fields.number = 40;
  // Rows 2–3 and row 6 in two areas. A height of 40 goes on exactly those rows, in one undo step,
  // and row 4 between them is not touched.
  Select(CellArea::Of(0, 1, 0, 2));
  Select(CellArea::Cell(5, 0), true);
  int before = UndoCount();
  Trigger("ActionRowHeight");
  EXPECT_EQ(UndoCount(), before + 1);
  for (int row : {1, 2, 5}) EXPECT_EQ(sheet()->rows().GetItemSize(row), 40);
  EXPECT_NE(sheet()->rows().GetItemSize(3), 40);

  // B1:C1 selects columns B and C, which then get width 100.
  Select(CellArea::Of(1, 0, 2, 0));
  fields.number = 100;
  Trigger("ActionColumnWidth");
  EXPECT_EQ(sheet()->columns().GetItemSize(1), 100);
  EXPECT_EQ(sheet()->columns().GetItemSize(2), 100);

  // Hiding sets the width to 0. Unhiding through A1:D1, which spans the hidden columns, brings
  // back the earlier width of 100 rather than a default.
  Trigger("ActionHideColumns");
  EXPECT_EQ(sheet()->columns().GetItemSize(1), 0);
  Select(CellArea::Of(0, 0, 3, 0));
  Trigger("ActionUnhideColumns");
  EXPECT_EQ(sheet()->columns().GetItemSize(1), 100);

  fields.text = QStringLiteral("Dati");
  Trigger("ActionRenameSheet");
  EXPECT_EQ(ToQString(sheet()->Caption()), QStringLiteral("Dati"));
  // The only visible sheet stays.
  Trigger("ActionHideSheet");
  EXPECT_TRUE(sheet()->Visible());
  EXPECT_EQ(fields.errors.size(), 1);
  // Puts the fixture's dialogs back before the local fields goes out of scope.
  SetDialogs(&dialogs_);
}

// Zoom moves in steps of 10 from 100: in once gives 110, out twice gives 90, and ActionZoom100
// resets to 100.
TEST_F(HomeTest, ZoomSteps) {
  Trigger("ActionZoomIn");
  EXPECT_EQ(sheet()->options().zoom_factor, 110);
  Trigger("ActionZoomOut");
  Trigger("ActionZoomOut");
  EXPECT_EQ(sheet()->options().zoom_factor, 90);
  Trigger("ActionZoom100");
  EXPECT_EQ(sheet()->options().zoom_factor, 100);
}

TEST_F(HomeTest, FreezeTopRowSurvivesXlsxSaveAndReload) {
  struct Case {
    const char* action;
    int32_t row;
    int32_t column;
  } cases[] = {
      {"ActionFreezeTopRow", 0, -1},
      {"ActionFreezeFirstColumn", -1, 0},
      {"ActionUnfreezePanes", -1, -1},
  };
  // Each freeze replaces the previous one rather than adding to it. -1 means nothing is frozen on
  // that axis, so freezing the first column also drops the frozen top row.
  for (const Case& c : cases) {
    Trigger(c.action);
    EXPECT_EQ(sheet()->FrozenRow(), c.row) << c.action;
    EXPECT_EQ(sheet()->FrozenColumn(), c.column) << c.action;
  }
  // With D3 focused, the freeze is just above and left of it: frozen row 1 and frozen column 2 in
  // zero-based terms.
  ClickCell(2, 3);
  Trigger("ActionFreezePanes");
  EXPECT_EQ(sheet()->FrozenRow(), 1);
  EXPECT_EQ(sheet()->FrozenColumn(), 2);

  Trigger("ActionFreezeTopRow");
  EXPECT_TRUE(window_->Modified());
  QString path = TempPath(QStringLiteral("bloccata.xlsx"));
  // The scripted save dialog answers with the temporary path, so Save As writes xlsx without
  // prompting.
  dialogs_.save_names.push_back(path);
  Trigger("ActionSALVACONNOME");
  ASSERT_TRUE(dialogs_.exceptions.isEmpty())
      << dialogs_.exceptions.join(u'\n').toStdString();
  // The file is read into a separate workbook so the checks see what was saved, not the window's
  // copy in memory.
  Workbook reloaded;
  reloaded.LoadFromFile(ToFileName(path));
  EXPECT_EQ(reloaded.sheet(0)->FrozenRow(), 0);
  EXPECT_EQ(reloaded.sheet(0)->FrozenColumn(), -1);
}

}  // namespace
}  // namespace numira
