// Inserting, deleting and copying sheets, each one undo step: references to
// a deleted sheet become #RIF! and come back exactly with it; a copy's
// formulas that named the original name the copy.
#include <gtest/gtest.h>

#include "model/cell_style.h"
#include "model/column_width.h"
#include "model/defined_names.h"
#include "model/history.h"
#include "model/merged_cells.h"
#include "model/table_items.h"
#include "model_fixture.h"

namespace numira {
namespace {

// Fixture with a second sheet named Foglio2 and undo history switched on. Typed and Shown return
// an empty string for a cell that was never created, so checks need no null test.
class SheetOperationsTest : public WorkbookTest {
 protected:
  SheetOperationsTest() {
    // The sheet is appended before history is enabled, so it records no step: the first test
    // counts exactly one step for one insert.
    second = book->AppendSheet(u"Foglio2");
    book->SetHistoryEnabled(true);
  }
  std::u16string Typed(Sheet* s, int32_t row, int32_t column) {
    Cell* cell = s->cell(row, column);
    return cell ? cell->EditText() : u"";
  }
  std::u16string Shown(Sheet* s, int32_t row, int32_t column) {
    Cell* cell = s->cell(row, column);
    return cell ? cell->GetDisplayValue().text : u"";
  }
  History& history() { return book->history(); }
  Sheet* second;
};

TEST_F(SheetOperationsTest, InsertingASheetIsOneStep) {
  Sheet* added = book->InsertSheetAt(1, u"Nuovo");
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(book->sheet_count(), 3);
  EXPECT_EQ(book->sheet(1), added);
  // A single insert is exactly one undo step, and Redo brings back the same Sheet object at index
  // 1 with its caption.
  EXPECT_EQ(history().UndoCount(), 1);
  history().Undo();
  EXPECT_EQ(book->sheet_count(), 2);
  EXPECT_EQ(book->FindSheet(u"Nuovo"), nullptr);
  history().Redo();
  EXPECT_EQ(book->sheet(1), added);
  EXPECT_EQ(added->Caption(), u"Nuovo");
}

TEST_F(SheetOperationsTest, DeletingASheetAndItsUndo) {
  // Foglio2 gets A1 = 4 and B2 = 6. Its A3 refers to its own A1 both by sheet name and plainly, so
  // undo must restore both forms.
  second->CreateCell(0, 0)->EnterText(u"4");
  second->CreateCell(1, 1)->EnterText(u"6");
  second->CreateCell(2, 0)->EnterText(u"=Foglio2!A1+A1");
  book->defined_names()->Add(u"Totale", u"=Foglio2!$B$2");
  // Locale is scoped to the second sheet, so it has to vanish with that sheet and come back on
  // undo.
  book->defined_names()->Add(u"Locale", u"=$A$1", second);
  CellAt(0, 0)->EnterText(u"=Foglio2!A1*2");
  CellAt(1, 0)->EnterText(u"=SOMMA(Foglio2!A1:B2)+1");
  CellAt(2, 0)->EnterText(u"=Totale");
  sheet->CreateCell(3, 0)->EnterText(u"7");
  // Steps are counted from here, so whatever the setup recorded does not matter.
  int steps = history().UndoCount();

  book->DeleteSheet(second);
  EXPECT_EQ(book->sheet_count(), 1);
  EXPECT_EQ(history().UndoCount(), steps + 1);
  // References to the removed sheet become #RIF! in both the typed text and the value, while row 3
  // refers to nothing and is untouched. Row 2 (=Totale) names no sheet in its text, so only its
  // value is checked.
  const struct {
    int32_t row;
    const char16_t* typed;
    const char16_t* shown;
  } kDeleted[] = {
      {0, u"=#RIF!A1*2", u"#RIF!"},
      {1, u"=SOMMA(#RIF!A1:B2)+1", u"#RIF!"},
      {3, u"7", u"7"},
  };
  for (const auto& c : kDeleted) {
    EXPECT_EQ(Typed(sheet, c.row, 0), c.typed) << c.row;
    EXPECT_EQ(Shown(sheet, c.row, 0), c.shown) << c.row;
  }
  EXPECT_EQ(Shown(sheet, 2, 0), u"#RIF!");
  EXPECT_EQ(book->defined_names()->Find(u"Locale", second), nullptr);

  history().Undo();
  ASSERT_EQ(book->sheet_count(), 2);
  EXPECT_EQ(book->sheet(1), second);
  // The original texts return exactly. Their values are 4*2 = 8, then 4 + 6 + 1 = 11 from the
  // filled cells of A1:B2, then B2 = 6 through Totale, and A3 on Foglio2 is 4 + 4 = 8.
  const struct {
    Sheet* s;
    int32_t row;
    const char16_t* typed;
    const char16_t* shown;
  } kBack[] = {
      {sheet, 0, u"=Foglio2!A1*2", u"8"},
      {sheet, 1, u"=SOMMA(Foglio2!A1:B2)+1", u"11"},
      {sheet, 2, u"=Totale", u"6"},
      {second, 2, u"=Foglio2!A1+A1", u"8"},
  };
  for (const auto& c : kBack) {
    EXPECT_EQ(Typed(c.s, c.row, 0), c.typed) << c.row;
    EXPECT_EQ(Shown(c.s, c.row, 0), c.shown) << c.row;
  }
  ASSERT_NE(book->defined_names()->Find(u"Totale", nullptr), nullptr);
  EXPECT_EQ(book->defined_names()->Find(u"Totale", nullptr)->Reference(),
            u"=Foglio2!$B$2");
  EXPECT_NE(book->defined_names()->Find(u"Locale", second), nullptr);

  // Redo deletes again and a second Undo restores again, so the step can be replayed in both
  // directions.
  history().Redo();
  EXPECT_EQ(book->sheet_count(), 1);
  EXPECT_EQ(Typed(sheet, 0, 0), u"=#RIF!A1*2");
  history().Undo();
  EXPECT_EQ(Typed(sheet, 0, 0), u"=Foglio2!A1*2");
}

TEST_F(SheetOperationsTest, ACopyIsOneStepAndItsFormulasNameTheCopy) {
  CellAt(0, 0)->EnterText(u"5");
  // The bold font, the merged area and the width of column C let the checks below show that style,
  // merges and sizes are carried into the copy.
  CellAt(0, 0)->Style().Font().SetStyle(kFontBold);
  CellAt(0, 1)->EnterText(u"=A1*2");
  CellAt(0, 2)->EnterText(u"=Foglio1!A1+Foglio2!A1");
  second->CreateCell(0, 0)->EnterText(u"1");
  CellAt(1, 0)->EnterText(u"testo");
  sheet->merged_areas().Add(CellArea::Of(3, 3, 4, 4));
  sheet->columns().GetOrCreateItem(2)->SetSize(150);
  int steps = history().UndoCount();

  // The copy goes right after the original, is named with a " (2)" suffix and becomes the current
  // sheet.
  Sheet* copy = book->CopySheet(sheet);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(history().UndoCount(), steps + 1);
  EXPECT_EQ(book->sheet(1), copy);
  EXPECT_EQ(copy->Caption(), u"Foglio1 (2)");
  EXPECT_EQ(book->current_sheet(), copy);
  EXPECT_EQ(Typed(copy, 0, 1), u"=A1*2");
  // A reference to the original by name is rewritten to the copy, and the new name holds a blank,
  // so it is quoted. Its value is 5 + 1 = 6.
  EXPECT_EQ(Typed(copy, 0, 2), u"='Foglio1 (2)'!A1+Foglio2!A1");
  EXPECT_EQ(Shown(copy, 0, 2), u"6");
  EXPECT_EQ(Typed(copy, 1, 0), u"testo");
  EXPECT_TRUE(copy->GetCellStyle(0, 0)->font()->style & kFontBold);
  EXPECT_EQ(copy->column(2)->Size(), 150);
  EXPECT_NE(copy->merged_areas().FindCell(3, 3), nullptr);
  // The copy is its own: changing it leaves the original.
  copy->cell(0, 0)->EnterText(u"10");
  // Only the copy's A1 changed, so 10 + 1 = 11 there while the original still shows 6. This proves
  // the copy's references point at the copy itself.
  EXPECT_EQ(Shown(copy, 0, 2), u"11");
  EXPECT_EQ(Shown(sheet, 0, 2), u"6");
  history().Undo();  // the change
  history().Undo();  // the copy
  EXPECT_EQ(book->sheet_count(), 2);
  EXPECT_EQ(book->FindSheet(u"Foglio1 (2)"), nullptr);
  EXPECT_EQ(Shown(sheet, 0, 2), u"6");
  // Redo restores the very same Sheet object, with its rewritten formula.
  history().Redo();
  EXPECT_EQ(book->sheet(1), copy);
  EXPECT_EQ(Typed(copy, 0, 2), u"='Foglio1 (2)'!A1+Foglio2!A1");
}

}  // namespace
}  // namespace numira
