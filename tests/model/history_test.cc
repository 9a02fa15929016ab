/*
 * Tests of the undo history: how edits are grouped into steps, what undo and redo restore, when
 * the lists are cleared and when history events are sent. The fixture turns history on and zeroes
 * its observer's count of history changes. A randomized run at the end applies the same random
 * edits to a workbook with history and to a plain copy. It then checks that undoing everything
 * returns to an untouched copy and redoing everything reaches the plain copy again.
 */
#include "model/history.h"

#include <gtest/gtest.h>

#include <random>

#include "model/cell_style.h"
#include "model/containers.h"
#include "model/defined_names.h"
#include "model/hyperlinks.h"
#include "model/merged_cells.h"
#include "model_fixture.h"
#include "platform/text.h"
#include "workbook_compare.h"

namespace numira {
namespace {

class HistoryTest : public WorkbookTest {
 protected:
  HistoryTest() {
    book->SetHistoryEnabled(true);
    seen.history_changes = 0;
  }
  History& history() { return book->history(); }
};

TEST_F(HistoryTest, EditsOfOneCellInANewRowFormOneStep) {
  // Creating the cell also creates its row and column records; the value and the bold font form
  // one Cell Editing step, so undo removes the cell, the row and the column.
  Cell* cell = CellAt(4, 2);
  cell->SetFloat(7);
  cell->Style().Font().SetStyleBit(kFontBold, true);
  EXPECT_EQ(history().UndoCount(), 1);
  EXPECT_EQ(history().UndoActions(0)->Description(), u"Cell Editing");
  history().Undo();
  EXPECT_EQ(sheet->cell(4, 2), nullptr);
  EXPECT_EQ(sheet->row(4), nullptr);
  EXPECT_EQ(sheet->column(2), nullptr);
  history().Redo();
  ASSERT_NE(sheet->cell(4, 2), nullptr);
  EXPECT_EQ(sheet->cell(4, 2)->GetFloat(), 7);
  EXPECT_TRUE(sheet->cell(4, 2)->Style().Font().Style() & kFontBold);
}

TEST_F(HistoryTest, EditingACellOfAnExistingRowLeavesABlankCell) {
  CellAt(0, 0);
  // Turning history off and on clears the lists, so only the edit below is recorded.
  book->SetHistoryEnabled(false);
  book->SetHistoryEnabled(true);
  CellAt(0, 1)->SetString(u"x");
  history().Undo();
  ASSERT_NE(sheet->cell(0, 1), nullptr);
  // Row 0 existed before the edit, so undo keeps B1 as a blank cell rather than removing it.
  EXPECT_TRUE(sheet->cell(0, 1)->IsBlank());
}

TEST_F(HistoryTest, StepsFollowTheEditedCells) {
  CellAt(0, 0)->SetFloat(1);
  CellAt(0, 0)->SetFloat(2);
  CellAt(0, 1)->SetFloat(3);
  CellAt(0, 0)->SetFloat(4);
  // Consecutive edits of A1 merge into one step; editing B1 starts another and A1 again a third,
  // giving 3.
  EXPECT_EQ(history().UndoCount(), 3);
  // Undoing two steps returns to the end of the first, where A1 was 2.
  history().Undo(2);
  EXPECT_EQ(sheet->cell(0, 0)->GetFloat(), 2);
  EXPECT_EQ(history().RedoCount(), 2);
  CellAt(5, 5)->SetFloat(9);  // a new edit clears the redo list
  EXPECT_EQ(history().RedoCount(), 0);
  int before = seen.history_changes;
  // Undoing zero steps sends no event, and asking for more steps than there are undoes them all.
  history().Undo(0);
  EXPECT_EQ(seen.history_changes, before);
  history().Undo(100);
  EXPECT_EQ(history().UndoCount(), 0);
  int after = seen.history_changes;
  history().Undo();  // empty: nothing, no event
  EXPECT_EQ(seen.history_changes, after);
}

TEST_F(HistoryTest, ActionsNestAndEmptyOnesVanish) {
  // An action that records nothing leaves no step.
  book->OpenAction(HistoryActionKind::kFormatCells);
  book->CloseAction();
  EXPECT_EQ(history().UndoCount(), 0);
  book->OpenAction(HistoryActionKind::kFormatCells);
  CellAt(0, 0)->SetFloat(1);
  // A nested action becomes part of the outer one, and the step takes the outer action's
  // description.
  book->OpenAction(HistoryActionKind::kClearCells);
  CellAt(3, 3)->SetFloat(2);
  book->CloseAction();
  book->CloseAction();
  ASSERT_EQ(history().UndoCount(), 1);
  EXPECT_EQ(history().UndoActions(0)->Description(), u"Format Cells");
  history().Undo();
  EXPECT_EQ(sheet->cell(3, 3), nullptr);
}

TEST_F(HistoryTest, UndoGoesBackToTheSheetAndItsSelection) {
  Sheet* second = book->AppendSheet(u"Altro");
  EXPECT_EQ(history().UndoCount(), 0);  // adding a sheet is not undoable
  book->SetCurrentSheetIndex(1);
  second->selection().focused_row = 7;
  second->CreateCell(7, 0)->SetFloat(1);
  book->SetCurrentSheetIndex(0);
  second->selection().focused_row = 2;
  // Undo makes the edited sheet current again and restores the selection from the time of the
  // edit; redo restores the selection from the time of the undo.
  history().Undo();
  EXPECT_EQ(book->current_sheet(), second);
  EXPECT_EQ(second->selection().focused_row, 7);
  history().Redo();
  EXPECT_EQ(second->selection().focused_row, 2);
}

TEST_F(HistoryTest, AppendingSheetsAndLoadingClearTheLists) {
  CellAt(0, 0)->SetFloat(1);
  // Appending a sheet clears the undo list, and so does disabling history; edits made while it is
  // disabled are not recorded.
  book->AppendSheet();
  EXPECT_EQ(history().UndoCount(), 0);
  CellAt(0, 0)->SetFloat(3);
  book->SetHistoryEnabled(false);
  EXPECT_EQ(history().UndoCount(), 0);
  CellAt(0, 0)->SetFloat(4);
  book->SetHistoryEnabled(true);
  EXPECT_EQ(history().UndoCount(), 0);
}

TEST_F(HistoryTest, DeletedCellsComeBackWithStyleAndValue) {
  Cell* cell = CellAt(2, 2);
  cell->SetString(u"valore");
  cell->Style().Brush().SetBackgroundColor(RgbColor(1, 2, 3));
  // Toggling history clears the lists, so freeing the cell is the only step.
  book->SetHistoryEnabled(false);
  book->SetHistoryEnabled(true);
  sheet->FreeCell(cell);
  EXPECT_EQ(sheet->cell(2, 2), nullptr);
  history().Undo();
  ASSERT_NE(sheet->cell(2, 2), nullptr);
  EXPECT_EQ(sheet->cell(2, 2)->GetText(), u"valore");
  EXPECT_EQ(sheet->cell(2, 2)->Style().Brush().BackgroundColor(),
            RgbColor(1, 2, 3));
  history().Redo();
  EXPECT_EQ(sheet->cell(2, 2), nullptr);
}

TEST_F(HistoryTest, MergesAndCommentsComeBack) {
  CellAt(0, 0)->SetFloat(1);
  sheet->merged_areas().Add(CellArea::Of(0, 0, 1, 1));
  sheet->merged_areas().Add(CellArea::Of(1, 1, 2, 2));  // frees the first
  EXPECT_EQ(sheet->merged_areas().Count(), 1);
  // Undo restores the first merge in place of the second.
  history().Undo();
  ASSERT_EQ(sheet->merged_areas().Count(), 1);
  EXPECT_EQ(sheet->merged_areas().item(0)->area(), CellArea::Of(0, 0, 1, 1));
  // Freeing a commented cell frees the comment; undo restores both.
  Cell* c = CellAt(6, 6);
  c->SetString(u"nota");
  sheet->drawing_objects().AddComment(c);
  // Freeing the cell inside one action takes the comment with it; one undo brings both back, with
  // the comment attached to the cell again.
  book->OpenAction(HistoryActionKind::kClearCells);
  sheet->FreeCell(c);
  book->CloseAction();
  EXPECT_EQ(sheet->drawing_objects().CommentOf(6, 6), nullptr);
  history().Undo();
  ASSERT_NE(sheet->cell(6, 6), nullptr);
  EXPECT_EQ(sheet->cell(6, 6)->GetText(), u"nota");
  DrawingObject* back = sheet->drawing_objects().CommentOf(6, 6);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->cell(), sheet->cell(6, 6));
}

// A scripted run of random edits: undoing all gives the initial workbook,
// redoing all gives the final one.
class RandomEditor {
 public:
  explicit RandomEditor(unsigned seed) : rng_(seed) {}
  // Picks a sheet, a row from 0 to 11, a column from 0 to 5 and one of 11 edits; 10 falls to the
  // default, which clears the value only if the cell exists.
  void Edit(Workbook& book) {
    Sheet* sheet = book.sheet(static_cast<int>(Pick(book.sheet_count())));
    int32_t row = static_cast<int32_t>(Pick(12)),
            column = static_cast<int32_t>(Pick(6));
    switch (Pick(11)) {
      case 0:
        sheet->CreateCell(row, column)
            ->SetFloat(static_cast<double>(Pick(1000)) / 4);
        break;
      case 1:
        sheet->CreateCell(row, column)
            ->SetString(u"testo " + AsciiToUtf16(std::to_string(Pick(20))));
        break;
      case 2:
        sheet->CreateCell(row, column)
            ->EnterText(u"=A1+" + AsciiToUtf16(std::to_string(Pick(9))));
        break;
      case 3:
        sheet->CreateCell(row, column)
            ->Style()
            .Font()
            .SetStyleBit(kFontBold, Pick(2));
        break;
      case 4:
        sheet->CreateCell(row, column)
            ->Style()
            .Borders(static_cast<BorderSide>(Pick(4)))
            .SetStyle(Pick(2) ? BorderStyle::kThick : BorderStyle::kThin);
        break;
      case 5:
        sheet->rows().GetOrCreateItem(row)->SetSize(
            static_cast<int32_t>(15 + Pick(30)));
        break;
      case 6:
        // Of takes column, row, column, row, so this merge is two columns wide and one or two rows
        // tall.
        sheet->merged_areas().Add(CellArea::Of(
            column, row, column + 1, row + static_cast<int32_t>(Pick(2))));
        break;
      case 7: {
        std::u16string name = u"Nome" + AsciiToUtf16(std::to_string(Pick(4)));
        book.defined_names()->AddOrSet(
            name, u"=Foglio1!$A$" + AsciiToUtf16(std::to_string(1 + Pick(9))));
        break;
      }
      case 8: {
        Hyperlink* link = sheet->hyperlinks().Add(row, column);
        link->SetValue(u"https://esempio.it/" +
                       AsciiToUtf16(std::to_string(Pick(50))));
        break;
      }
      case 9: {
        Cell* cell = sheet->CreateCell(row, column);
        // Only one comment per cell is allowed, so an existing one is kept.
        if (!sheet->drawing_objects().CommentOf(row, column))
          sheet->drawing_objects().AddComment(cell);
        break;
      }
      default:
        if (Cell* cell = sheet->cell(row, column)) cell->ClearValue();
    }
  }

 private:
  // Each edit draws the same count of numbers whatever the workbook holds, so two editors with one
  // seed make the same edits.
  uint64_t Pick(uint64_t n) { return rng_() % n; }
  std::mt19937_64 rng_;
};

// Gives each compared workbook the same starting content: a second sheet and two cells on the
// first.
void Prepare(Workbook& book) {
  book.AppendSheet(u"Secondo");
  book.sheet(0)->CreateCell(0, 0)->SetFloat(10);
  book.sheet(0)->CreateCell(1, 1)->SetString(u"iniziale");
}

TEST_F(HistoryTest, ThousandRandomEditsUndoAndRedoExactly) {
  for (unsigned seed : {12345u, 777u, 4242u}) {
    SCOPED_TRACE(seed);
    auto edited = std::make_unique<Workbook>();
    Workbook initial, final_state;
    Prepare(*edited);
    Prepare(initial);
    Prepare(final_state);
    edited->SetHistoryEnabled(true);
    RandomEditor editor(seed), replay(seed);
    for (int i = 0; i < 1000; ++i) {
      // Each edit gets its own action on the workbook with history, while final_state replays the
      // same edits without history.
      edited->OpenAction(HistoryActionKind::kEditCell);
      editor.Edit(*edited);
      edited->CloseAction();
      replay.Edit(final_state);
    }
    // CompareWorkbooks returns an empty string when the workbooks match.
    ASSERT_EQ(CompareWorkbooks(*edited, final_state), "");
    History& h = edited->history();
    int steps = h.UndoCount();
    // More than 500 of the 1000 actions must remain as undo steps.
    EXPECT_GT(steps, 500);
    h.Undo(steps);
    EXPECT_EQ(CompareWorkbooks(*edited, initial), "");
    h.Redo(steps);
    EXPECT_EQ(CompareWorkbooks(*edited, final_state), "");
    // One step at a time as well.
    for (int i = 0; i < steps; ++i) h.Undo();
    EXPECT_EQ(CompareWorkbooks(*edited, initial), "");
  }
}

}  // namespace
}  // namespace numira
