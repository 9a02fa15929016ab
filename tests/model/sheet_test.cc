/*
 * Checks basic sheet and workbook behaviour on the fixture's one-sheet book: naming (numbering,
 * case-insensitive lookup, cutting to 31 characters, quoting), which sheet is current, row and
 * column geometry, and iteration over cells. It also covers how clearing frees cells and respects
 * locking, and how deleting the active sheet moves the selection. Each test starts from a fresh
 * WorkbookTest fixture, so no state carries between them.
 */
#include <gtest/gtest.h>

#include "model/cell_style.h"
#include "model/table_items.h"
#include "model_fixture.h"
#include "platform/errors.h"

namespace numira {
namespace {

using SheetTest = WorkbookTest;

TEST_F(SheetTest, NewWorkbookHasFoglio1) {
  EXPECT_EQ(book->sheet_count(), 1);
  EXPECT_EQ(sheet->Caption(), u"Foglio1");
  EXPECT_EQ(book->current_sheet_index(), 0);
}

TEST_F(SheetTest, AppendSheetFillsTheSmallestFreeNumber) {
  book->AppendSheet(u"Foglio3");
  // Foglio3 is taken, so an unnamed append gets the smallest free number, 2.
  EXPECT_EQ(book->AppendSheet()->Caption(), u"Foglio2");
  // Lookup ignores case, and appending an existing name in another case returns that sheet instead
  // of adding one, so the count stays 3.
  Sheet* third = book->FindSheet(u"FOGLIO3");
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(book->AppendSheet(u"foglio3"), third);
  EXPECT_EQ(book->sheet_count(), 3);
}

TEST_F(SheetTest, LongNamesAreCutAndKeptUnique) {
  std::u16string forty(40, u'x');
  Sheet* a = book->AppendSheet(forty);
  EXPECT_EQ(a->Caption(), std::u16string(31, u'x'));
  // A second name cutting to the same 31 characters gets a number.
  Sheet* b = book->AppendSheet(forty + u"y");
  // Forty-one characters cut to the same 31 x's as sheet a, so the last one is replaced by a
  // number and the length stays 31.
  EXPECT_EQ(b->Caption(), std::u16string(30, u'x') + u"1");
}

TEST_F(SheetTest, RenamingToAnotherSheetsNameKeepsTheOldName) {
  Sheet* second = book->AppendSheet(u"Dati");
  // A name already used by another sheet, in any case, throws SilentAbort and leaves the old
  // caption.
  EXPECT_THROW(second->SetCaption(u"FOGLIO1"), SilentAbort);
  EXPECT_EQ(second->Caption(), u"Dati");
  second->SetCaption(std::u16string(40, u'a'));
  EXPECT_EQ(second->Caption().size(), 31u);
}

TEST_F(SheetTest, NamesWithBlanksOrSeparatorsNeedQuotes) {
  struct Case {
    const char16_t* name;
    bool quotes;
  } cases[] = {{u"Dati", false}, {u"Q1 Q2", true}, {u"1,5", true},
               {u"a-b", true},   {u"a_b", false},  {u"a&b", true}};
  for (const Case& c : cases) {
    sheet->SetCaption(c.name);
    // The trace message keeps only the first three characters, and every name here has at least
    // three. Blanks, commas, hyphens and ampersands need quotes, underscores do not.
    EXPECT_EQ(sheet->NeedsQuotes(), c.quotes)
        << std::string(c.name, c.name + 3);
  }
}

TEST_F(SheetTest, CurrentSheetSnapsToAVisibleSheet) {
  book->AppendSheet();
  book->AppendSheet();
  book->AppendSheet();  // Foglio1..4
  seen = CountingObserver();
  // Counters are reset just before, so exactly one active-sheet change is expected from the snap
  // below.
  book->sheet(2)->SetVisible(false);
  // Index 2 is hidden, so the selection falls back to the nearest visible sheet before it, index
  // 1.
  book->SetCurrentSheetIndex(2);
  EXPECT_EQ(book->current_sheet_index(), 1);
  EXPECT_EQ(seen.active_sheet_changes, 1);
  book->sheet(0)->SetVisible(false);
  book->sheet(1)->SetVisible(false);
  // Indices 0–2 are now hidden and none is visible before 0, so the selection moves forward to
  // index 3.
  book->SetCurrentSheetIndex(0);
  EXPECT_EQ(book->current_sheet_index(),
            3);  // none before it: the first visible
  EXPECT_EQ(book->visible_sheet_count(), 1);
}

TEST_F(SheetTest, InsertSheetAtRespectsStructureProtection) {
  Sheet* s = book->InsertSheetAt(0, u"Primo");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Index(), 0);
  EXPECT_EQ(book->current_sheet(), s);
  // With the structure protected, insertion is refused by returning null instead of throwing.
  book->behavior_options().protected_structure = true;
  EXPECT_EQ(book->InsertSheetAt(0, u"Secondo"), nullptr);
}

// Names are letters counted from A: 26 one-letter names (0–25), then 676 two-letter ones (26–701),
// so 702 is AAA. The last index, 16383, is XFD.
TEST_F(SheetTest, ColumnNames) {
  struct Case {
    int32_t index;
    const char16_t* name;
  } cases[] = {{0, u"A"},    {25, u"Z"},    {26, u"AA"},
               {701, u"ZZ"}, {702, u"AAA"}, {16383, u"XFD"}};
  for (const Case& c : cases) {
    EXPECT_EQ(ColumnName(c.index), c.name);
    EXPECT_EQ(sheet->columns().GetItemName(c.index), c.name);
  }
  // In R1C1 mode a column is named by its 1-based number.
  book->view_options().r1c1_reference = true;
  EXPECT_EQ(sheet->columns().GetItemName(0), u"1");
}

TEST_F(SheetTest, RowSizesAndVisibility) {
  auto* row = sheet->rows().GetOrCreateItem(4);
  // A hidden row reports size 0, and setting a size shows it again.
  row->SetVisible(false);
  EXPECT_EQ(row->Size(), 0);
  row->SetSize(30);
  EXPECT_TRUE(row->Visible());
  EXPECT_EQ(row->Size(), 30);
  // A stored size of 0 is not kept when the row is shown again; it reverts to the default of 20.
  row->SetSize(0);
  row->SetVisible(false);
  row->SetVisible(true);  // a stored size of 0 goes back to the default
  EXPECT_EQ(row->Size(), 20);
  EXPECT_EQ(sheet->rows().GetItemSize(100), 20);
  // Distance counts both ends: rows 0–9 are 10 rows of 20 = 200. Position 5 sums rows 0–4, which
  // after row 2 becomes 50 gives 4*20 + 50 = 130. A reversed range gives 0.
  EXPECT_EQ(sheet->rows().GetDistance(0, 9), 200);
  sheet->rows().GetOrCreateItem(2)->SetSize(50);
  EXPECT_EQ(sheet->rows().GetPosition(5), 4 * 20 + 50);
  EXPECT_EQ(sheet->rows().GetDistance(5, 4), 0);
}

TEST_F(SheetTest, UsedAreaCountsRowsWithoutCells) {
  // A row item with only a size counts toward the used area, so the bottom reaches 9 with no cells
  // at all.
  sheet->rows().GetOrCreateItem(9)->SetSize(40);
  EXPECT_EQ(sheet->UsedArea(), CellArea::Of(0, 0, 0, 9));
  CellAt(3, 7)->SetFloat(1);
  EXPECT_EQ(sheet->UsedArea(), CellArea::Of(0, 0, 7, 9));
}

TEST_F(SheetTest, FrozenPanesAreClamped) {
  // Negative indices clamp to -1 (nothing frozen) and oversized ones to the sheet's last row and
  // column.
  sheet->FreezePanes(5, -7);
  EXPECT_EQ(sheet->FrozenRow(), 5);
  EXPECT_EQ(sheet->FrozenColumn(), -1);
  sheet->FreezePanes(5000000, 20000);
  EXPECT_EQ(sheet->FrozenRow(), kMaxRow);
  EXPECT_EQ(sheet->FrozenColumn(), kMaxColumn);
  sheet->UnfreezePanes();
  EXPECT_EQ(sheet->FrozenRow(), -1);
}

TEST_F(SheetTest, ForEachCellWalksRowByRowAndAllowsFreeing) {
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 5; c += 2) CellAt(r, c)->SetInteger(r * 10 + c);
  }
  std::vector<int> seen;
  // Cells exist only in columns 0, 2 and 4, holding r*10 + c. Columns 1–4 of rows 1–3 yield 12,
  // 14, 22, 24, 32, 34, row by row.
  sheet->ForEachCell(CellArea::Of(1, 1, 4, 3),
                     [&](Cell* cell) { seen.push_back(cell->GetInteger()); });
  EXPECT_EQ(seen, (std::vector<int>{12, 14, 22, 24, 32, 34}));
  seen.clear();
  // With false as the third argument the same walk runs backwards: row 1 right to left, then row
  // 0.
  sheet->ForEachCell(
      CellArea::Of(0, 0, 4, 1),
      [&](Cell* cell) { seen.push_back(cell->GetInteger()); }, false);
  EXPECT_EQ(seen, (std::vector<int>{14, 12, 10, 4, 2, 0}));
  // Freeing each visited cell inside the callback is allowed while the walk goes on.
  sheet->ForEachCell(CellArea::Whole(),
                     [&](Cell* cell) { sheet->FreeCell(cell); });
  EXPECT_EQ(sheet->cell(2, 2), nullptr);
}

TEST_F(SheetTest, ClearingValuesPacksCellsThatOnlyRepeatInheritedStyles) {
  CellAt(0, 0)->SetFloat(1);
  CellAt(0, 1)->SetFloat(2);
  CellAt(0, 1)->Style().Font().SetStyleBit(kFontBold, true);
  CellAt(2, 0)->SetString(u"x");
  // Values are cleared in A1:B3. A cell left blank with nothing but inherited style is freed, and
  // so is a row item left empty with default settings.
  sheet->ClearCells(CellArea::Of(0, 0, 1, 2), kClearValues);
  EXPECT_EQ(sheet->cell(0, 0), nullptr);  // blank with the default style: gone
  ASSERT_NE(sheet->cell(0, 1), nullptr);  // keeps its bold font
  EXPECT_TRUE(sheet->cell(0, 1)->IsBlank());
  EXPECT_EQ(sheet->cell(2, 0), nullptr);
  EXPECT_EQ(sheet->row(2), nullptr);  // an empty default row goes too
  EXPECT_NE(sheet->row(0), nullptr);
}

TEST_F(SheetTest, ClearingAProtectedSheetSkipsLockedCells) {
  Cell* locked = CellAt(0, 0);
  locked->SetFloat(1);
  Cell* open = CellAt(0, 1);
  open->SetFloat(2);
  open->Style().SetLocked(false);
  sheet->SetProtected(true);
  // Only unlocked cells are touched on a protected sheet. B1 loses its value, but its unlocked
  // flag is not reset by clearing formats.
  sheet->ClearCells(CellArea::Of(0, 0, 1, 0), kClearValues | kClearFormats);
  EXPECT_EQ(locked->GetFloat(), 1);
  ASSERT_NE(sheet->cell(0, 1), nullptr);
  EXPECT_TRUE(sheet->cell(0, 1)->IsBlank());
  EXPECT_FALSE(sheet->cell(0, 1)->Style().Locked());  // stays editable
  // Nothing happens when every cell of the area is locked.
  sheet->ClearCells(CellArea::Of(0, 0, 0, 0), kClearValues);
  EXPECT_EQ(locked->GetFloat(), 1);
}

TEST_F(SheetTest, LockedStateOfAnArea) {
  CellAt(0, 0)->Style().SetLocked(false);
  // 0 means every cell is unlocked and 2 a mix. Cells never created count as locked, so the empty
  // F6:G7 gives 1.
  EXPECT_EQ(sheet->GetLockedStateOfCellsInArea(CellArea::Of(0, 0, 0, 0)), 0);
  EXPECT_EQ(sheet->GetLockedStateOfCellsInArea(CellArea::Of(0, 0, 1, 0)), 2);
  EXPECT_EQ(sheet->GetLockedStateOfCellsInArea(CellArea::Of(5, 5, 6, 6)), 1);
}

TEST_F(SheetTest, DeletingTheActiveSheetSelectsANeighbour) {
  Sheet* second = book->AppendSheet();
  book->SetCurrentSheetIndex(1);
  // The active sheet at index 1 is removed, so the current sheet becomes the remaining neighbour,
  // Foglio1.
  book->DeleteSheet(second);
  EXPECT_EQ(book->sheet_count(), 1);
  EXPECT_EQ(book->current_sheet(), sheet);
}

}  // namespace
}  // namespace numira
