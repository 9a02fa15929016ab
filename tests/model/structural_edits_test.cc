// Deleting and inserting cells, rows and columns, and everything that
// follows the cells.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "formula/formula.h"
#include "model/cell_style.h"
#include "model/containers.h"
#include "model/defined_names.h"
#include "model/history.h"
#include "model/hyperlinks.h"
#include "model/merged_cells.h"
#include "model/print_options.h"
#include "model_fixture.h"
#include "platform/errors.h"
#include "platform/text.h"
#include "workbook_compare.h"

namespace numira {
namespace {

// An edit as the cases name it.
struct Edit {
  // Direction in which neighbouring cells move to close or open the gap.
  ShiftMode mode;
  // True removes the area, false inserts it.
  bool deleting;
  CellArea area;  // left, top, right, bottom (0-based)
};

// These helpers take inclusive first and last indices, while Sheet::DeleteRows, InsertRows,
// InsertColumns and DeleteColumns, called directly in later tests, take a first index and a count.
// DeleteRows(4, 6) here and sheet->DeleteRows(4, 3) both remove rows 5–7. Whole-line edits span
// every column (or row) up to kMaxColumn (or kMaxRow).
constexpr Edit DeleteRows(int32_t first, int32_t last) {
  return {ShiftMode::kEntireRows, true, {0, first, kMaxColumn, last}};
}
constexpr Edit InsertRows(int32_t first, int32_t last) {
  return {ShiftMode::kEntireRows, false, {0, first, kMaxColumn, last}};
}
constexpr Edit DeleteColumns(int32_t first, int32_t last) {
  return {ShiftMode::kEntireColumns, true, {first, 0, last, kMaxRow}};
}
constexpr Edit InsertColumns(int32_t first, int32_t last) {
  return {ShiftMode::kEntireColumns, false, {first, 0, last, kMaxRow}};
}
// Band edits keep the given area as is; only the mode decides whether cells below or to the right
// follow.
constexpr Edit DeleteUp(CellArea a) {
  return {ShiftMode::kVertically, true, a};
}
constexpr Edit DeleteLeft(CellArea a) {
  return {ShiftMode::kHorizontally, true, a};
}
constexpr Edit InsertDown(CellArea a) {
  return {ShiftMode::kVertically, false, a};
}
constexpr Edit InsertRight(CellArea a) {
  return {ShiftMode::kHorizontally, false, a};
}

// Routes an Edit to DeleteCells or InsertCells. Under the default kFail policy, an edit that would
// cut a merged area throws, as TearingAMergedAreaFailsUnderTheFailPolicy shows.
void Apply(Sheet* sheet, const Edit& e,
           MergedCellsPolicy policy = MergedCellsPolicy::kFail) {
  if (e.deleting) {
    sheet->DeleteCells(e.area, e.mode, policy);
  } else {
    sheet->InsertCells(e.area, e.mode, policy);
  }
}

// Adds Altro as the second sheet so cross-sheet references have a home. FormulaAt renders with the
// book's format settings so it can be compared with typed text, and gives "(none)" for a missing
// cell or a cell without formula.
class StructuralEditTest : public WorkbookTest {
 protected:
  StructuralEditTest() { other = book->AppendSheet(u"Altro"); }
  std::u16string FormulaAt(Sheet* s, int32_t row, int32_t column) {
    Cell* c = s->cell(row, column);
    if (!c || !c->GetFormula()) return u"(none)";
    return c->GetFormula()->AsText(book->format_settings());
  }
  Sheet* other;
};

// A formula typed at (row, column) on Foglio1 or Altro, an edit always applied to Foglio1, and the
// cell and text expected afterwards.
struct ReferenceCase {
  const char* name;
  Edit edit;
  bool on_other_sheet;  // the formula stands on the second sheet
  int32_t row, column;  // where the formula is typed
  const char16_t* formula;
  int32_t new_row, new_column;  // where it is after the edit
  const char16_t* expected;
};

// Read the cases with inclusive bounds. DeleteRows(4, 6) removes rows 5–7, so A10 becomes A7 and
// A6 becomes #RIF!. DeleteUp({1, 4, 2, 6}) removes B5:C7 and lifts only columns B and C, so B8
// becomes B5 while A8 stays. A formula on row 10 moved by that delete lands on row 7 and keeps its
// targets: =A1 stays and =B10 becomes =B7.
const ReferenceCase kReferenceCases[] = {
    // Rows deleted and inserted: single cells.
    {"row below deleted rows moves up", DeleteRows(4, 6), false, 0, 2, u"=A10",
     0, 2, u"=A7"},
    {"deleted row becomes invalid", DeleteRows(4, 6), false, 0, 2, u"=A6", 0, 2,
     u"=#RIF!"},
    {"row above deleted rows stays", DeleteRows(4, 6), false, 0, 2, u"=A4", 0,
     2, u"=A4"},
    {"inserted rows push a reference down", InsertRows(4, 6), false, 0, 2,
     u"=A5", 0, 2, u"=A8"},
    {"row above inserted rows stays", InsertRows(4, 6), false, 0, 2, u"=A4", 0,
     2, u"=A4"},
    {"absolute reference follows", DeleteRows(4, 6), false, 0, 2,
     u"=$A$10+A$10+$A10", 0, 2, u"=$A$7+A$7+$A7"},
    // Areas shrink, grow or go.
    {"area shrinks at its end", DeleteRows(4, 5), false, 0, 2, u"=SOMMA(A3:A6)",
     0, 2, u"=SOMMA(A3:A4)"},
    {"area wholly deleted", DeleteRows(4, 5), false, 0, 2, u"=SOMMA(A5:A6)", 0,
     2, u"=SOMMA(#RIF!)"},
    {"area shrinks at its start", DeleteRows(2, 4), false, 0, 2,
     u"=SOMMA(A4:A8)", 0, 2, u"=SOMMA(A3:A5)"},
    {"insert at an area's first row moves it", InsertRows(2, 2), false, 0, 2,
     u"=SOMMA(A3:A6)", 0, 2, u"=SOMMA(A4:A7)"},
    {"insert inside an area grows it", InsertRows(3, 3), false, 0, 2,
     u"=SOMMA(A3:A6)", 0, 2, u"=SOMMA(A3:A7)"},
    {"insert after an area leaves it", InsertRows(6, 6), false, 0, 2,
     u"=SOMMA(A3:A6)", 0, 2, u"=SOMMA(A3:A6)"},
    // Whole rows and columns.
    {"whole column stays on row delete", DeleteRows(4, 6), false, 0, 2,
     u"=SOMMA(A:A)", 0, 2, u"=SOMMA(A:A)"},
    {"whole columns shrink", DeleteColumns(1, 1), false, 0, 5, u"=SOMMA(B:C)",
     0, 4, u"=SOMMA(B:B)"},
    {"whole columns deleted", DeleteColumns(1, 2), false, 0, 5, u"=SOMMA(B:C)",
     0, 3, u"=SOMMA(#RIF!)"},
    {"whole rows shrink", DeleteRows(5, 5), false, 0, 2, u"=SOMMA(5:7)", 0, 2,
     u"=SOMMA(5:6)"},
    // Columns.
    {"inserted column pushes right", InsertColumns(1, 1), false, 0, 0, u"=D1",
     0, 0, u"=E1"},
    {"deleted column pulls left", DeleteColumns(1, 1), false, 0, 0, u"=$C$1+C1",
     0, 0, u"=$B$1+B1"},
    // The formula's own cell moves.
    {"moving formula keeps pointing above", DeleteRows(4, 6), false, 9, 0,
     u"=A1", 6, 0, u"=A1"},
    {"moving formula keeps its row", DeleteRows(4, 6), false, 9, 0, u"=B10", 6,
     0, u"=B7"},
    {"formula below insert keeps its targets", InsertRows(0, 1), false, 5, 0,
     u"=B6+B1", 7, 0, u"=B8+B3"},
    // Cells shifted within a band.
    {"shift up moves the column band", DeleteUp({1, 4, 2, 6}), false, 0, 4,
     u"=B8", 0, 4, u"=B5"},
    {"shift up leaves other columns", DeleteUp({1, 4, 2, 6}), false, 0, 4,
     u"=A8", 0, 4, u"=A8"},
    {"shift up deletes the area's cells", DeleteUp({1, 4, 2, 6}), false, 0, 4,
     u"=C5", 0, 4, u"=#RIF!"},
    {"shift left moves the row band", DeleteLeft({1, 1, 1, 2}), false, 9, 0,
     u"=C2", 9, 0, u"=B2"},
    {"shift left leaves other rows", DeleteLeft({1, 1, 1, 2}), false, 9, 0,
     u"=C4", 9, 0, u"=C4"},
    {"area inside the band follows", DeleteLeft({1, 1, 1, 2}), false, 9, 0,
     u"=SOMMA(C2:D3)", 9, 0, u"=SOMMA(B2:C3)"},
    {"area across the band stays", DeleteLeft({1, 1, 1, 2}), false, 9, 0,
     u"=SOMMA(C1:D3)", 9, 0, u"=SOMMA(C1:D3)"},
    {"shift right", InsertRight({1, 1, 1, 1}), false, 9, 0, u"=B2+B3", 9, 0,
     u"=C2+B3"},
    {"shift down", InsertDown({1, 1, 1, 1}), false, 9, 0, u"=B5+C5", 9, 0,
     u"=B6+C5"},
    // Other sheets.
    {"reference from another sheet follows", DeleteRows(4, 6), true, 0, 2,
     u"=Foglio1!A10", 0, 2, u"=Foglio1!A7"},
    {"other sheet's own references stay", DeleteRows(4, 6), true, 9, 2,
     u"=A10+Foglio1!B10", 9, 2, u"=A10+Foglio1!B7"},
    {"other sheet's reference deleted", DeleteRows(4, 6), true, 0, 2,
     u"=Foglio1!A5", 0, 2, u"=Foglio1!#RIF!"},
    {"other sheet's area grows", InsertRows(3, 4), true, 0, 2,
     u"=SOMMA(Foglio1!A1:B4)", 0, 2, u"=SOMMA(Foglio1!A1:B6)"},
};

class ReferenceTest : public StructuralEditTest,
                      public ::testing::WithParamInterface<ReferenceCase> {};

TEST_P(ReferenceTest, FormulaFollowsTheCells) {
  const ReferenceCase& c = GetParam();
  Sheet* home = c.on_other_sheet ? other : sheet;
  home->CreateCell(c.row, c.column)->EnterText(c.formula);
  // Checking the typed text first makes a parse that rewrites the formula fail here, not as a
  // misleading edit mismatch.
  ASSERT_EQ(FormulaAt(home, c.row, c.column), c.formula);
  // The edit always hits Foglio1, even when the formula stands on Altro.
  Apply(sheet, c.edit);
  EXPECT_EQ(FormulaAt(home, c.new_row, c.new_column), c.expected);
}

// Test parameter names may hold only letters, digits and underscores, so every other character of
// the case name becomes '_'.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReferenceTest, ::testing::ValuesIn(kReferenceCases),
    [](const ::testing::TestParamInfo<ReferenceCase>& info) {
      std::string name;
      for (char ch : std::string(info.param.name))
        name.push_back(std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_');
      return name;
    });

// Sheet::DeleteRows(4, 3) removes rows 5–7. The 5 in A10 lands on A7, and B1, rewritten to =A7*2,
// still computes 10.
TEST_F(StructuralEditTest, FormulaValuesFollowAfterRecalculation) {
  sheet->CreateCell(9, 0)->SetFloat(5);
  sheet->CreateCell(0, 1)->EnterText(u"=A10*2");
  sheet->DeleteRows(4, 3);
  EXPECT_EQ(sheet->cell(6, 0)->GetFloat(), 5);
  EXPECT_EQ(sheet->cell(0, 1)->GetVariant().ToDouble(), 10);
}

// A workbook-level name's reference before and after an edit on Foglio1.
struct NameCase {
  Edit edit;
  const char16_t* reference;
  const char16_t* expected;
};

class NameTest : public StructuralEditTest,
                 public ::testing::WithParamInterface<NameCase> {};

TEST_P(NameTest, DefinedNameFollowsTheCells) {
  DefinedName* name =
      book->defined_names()->Add(u"Totale", GetParam().reference);
  Apply(sheet, GetParam().edit);
  EXPECT_EQ(name->Reference(), GetParam().expected);
}

// $A$10 moves to $A$7. $A$5:$B$12 loses rows 5–7 inside it and ends at row 9. $A$6 lies inside the
// deleted rows and becomes #RIF!. Two columns inserted at A shift A:C to C:E. A name on Altro
// ignores edits to Foglio1.
INSTANTIATE_TEST_SUITE_P(
    Cases, NameTest,
    ::testing::Values(
        NameCase{DeleteRows(4, 6), u"=Foglio1!$A$10", u"=Foglio1!$A$7"},
        NameCase{DeleteRows(4, 6), u"=Foglio1!$A$5:$B$12",
                 u"=Foglio1!$A$5:$B$9"},
        NameCase{DeleteRows(4, 6), u"=Foglio1!$A$6", u"=Foglio1!#RIF!"},
        NameCase{InsertColumns(0, 1), u"=Foglio1!$A$1:$C$3",
                 u"=Foglio1!$C$1:$E$3"},
        NameCase{DeleteRows(4, 6), u"=Altro!$A$10", u"=Altro!$A$10"}));

struct MergeCase {
  const char* name;
  Edit edit;
  // An area such as {0, 0, -1, -1}, with right before left, fails IsValid.
  CellArea expected;  // invalid: the merged area is gone
};

class MergeTest : public StructuralEditTest,
                  public ::testing::WithParamInterface<MergeCase> {};

// kUnmerge lets edits that would cut the area unmerge it instead of throwing, so every case runs
// to the check.
TEST_P(MergeTest, MergedAreaFollowsTheCells) {
  // B5:C8
  sheet->merged_areas().Add({1, 4, 2, 7});
  Apply(sheet, GetParam().edit, MergedCellsPolicy::kUnmerge);
  const CellArea& want = GetParam().expected;
  if (!want.IsValid()) {
    EXPECT_EQ(sheet->merged_areas().Count(), 0);
    return;
  }
  ASSERT_EQ(sheet->merged_areas().Count(), 1);
  EXPECT_EQ(sheet->merged_areas().item(0)->area(), want);
  // The index finds it where it now is.
  EXPECT_EQ(sheet->merged_areas().FindCell(want.bottom, want.right),
            sheet->merged_areas().item(0));
}

// The area is B5:C8. Deleting row 6 leaves B5:C7, deleting rows 5–8 removes it, and deleting row 2
// lifts it to B4:C7. Shifting B2:C2 up moves both of its columns together, so it stays merged one
// row higher; shifting only B2 up would split it, so it is unmerged. Inserting at A1 to the right
// touches none of its rows.
INSTANTIATE_TEST_SUITE_P(
    Cases, MergeTest,
    ::testing::Values(
        MergeCase{"row inside shrinks", DeleteRows(5, 5), {1, 4, 2, 6}},
        MergeCase{"all rows deleted", DeleteRows(4, 7), {0, 0, -1, -1}},
        MergeCase{"row inserted inside grows", InsertRows(5, 5), {1, 4, 2, 8}},
        MergeCase{"row above moves it", DeleteRows(1, 1), {1, 3, 2, 6}},
        MergeCase{"column before moves it", InsertColumns(0, 0), {2, 4, 3, 7}},
        MergeCase{
            "shift up of its columns", DeleteUp({1, 1, 2, 1}), {1, 3, 2, 6}},
        MergeCase{"shift up of one column unmerges",
                  DeleteUp({1, 1, 1, 1}),
                  {0, 0, -1, -1}},
        MergeCase{"shift right beside it stays",
                  InsertRight({0, 0, 0, 0}),
                  {1, 4, 2, 7}}),
    [](const ::testing::TestParamInfo<MergeCase>& info) {
      std::string name;
      for (char ch : std::string(info.param.name))
        name.push_back(std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_');
      return name;
    });

// Shifting B2 up would move only column B of B5:C8. Under kFail this throws, and the merge and
// B2's value stay as they were.
TEST_F(StructuralEditTest, TearingAMergedAreaFailsUnderTheFailPolicy) {
  sheet->merged_areas().Add({1, 4, 2, 7});
  CellAt(1, 1)->SetFloat(3);
  EXPECT_THROW(sheet->DeleteCells({1, 1, 1, 1}, ShiftMode::kVertically,
                                  MergedCellsPolicy::kFail),
               Error);
  EXPECT_EQ(sheet->merged_areas().Count(), 1);
  EXPECT_EQ(sheet->cell(1, 1)->GetFloat(), 3);
}

TEST_F(StructuralEditTest, AskingForUnmergeCanBeDeclined) {
  // An observer that declines every confirmation and counts how often it was asked.
  struct Refusing : CountingObserver {
    bool Confirm(std::u16string_view) override {
      ++asked;
      return false;
    }
    int asked = 0;
  } refusing;
  book->SetObserver(&refusing);
  sheet->merged_areas().Add({1, 4, 2, 7});
  // kAsk asks the observer exactly once, and the refusal throws SilentAbort with the merge left in
  // place.
  EXPECT_THROW(sheet->DeleteCells({1, 1, 1, 1}, ShiftMode::kVertically,
                                  MergedCellsPolicy::kAsk),
               SilentAbort);
  EXPECT_EQ(refusing.asked, 1);
  EXPECT_EQ(sheet->merged_areas().Count(), 1);
  // Points the book back at the fixture's observer before the local refusing observer goes out of
  // scope.
  book->SetObserver(&seen);
}

TEST_F(StructuralEditTest, HyperlinksMoveAndGo) {
  sheet->hyperlinks().Add(9, 3)->SetValue(u"https://esempio.it/a");
  sheet->hyperlinks().Add(5, 3)->SetValue(u"https://esempio.it/b");
  // Rows 5–7 go. The link on row 10 moves to row 7, the one on row 6 lies inside and is removed,
  // and FindAt shows the lookup follows the move.
  sheet->DeleteRows(4, 3);
  ASSERT_EQ(sheet->hyperlinks().Count(), 1);
  EXPECT_EQ(sheet->hyperlinks().item(0)->Area(), CellArea::Cell(6, 3));
  EXPECT_EQ(sheet->hyperlinks().FindAt(6, 3), sheet->hyperlinks().item(0));
}

TEST_F(StructuralEditTest, CommentsFollowTheirCells) {
  sheet->drawing_objects().AddComment(CellAt(9, 3))->SetText(u"resta");
  sheet->drawing_objects().AddComment(CellAt(5, 3))->SetText(u"va via");
  sheet->DeleteRows(4, 3);
  ASSERT_EQ(sheet->drawing_objects().CommentCount(), 1);
  DrawingObject* kept = sheet->drawing_objects().CommentOf(6, 3);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->PlainText(), u"resta");
  // Two columns inserted at A move the kept comment from D7 to F7.
  sheet->InsertColumns(0, 2);
  EXPECT_NE(sheet->drawing_objects().CommentOf(6, 5), nullptr);
}

// The last frozen row and column expected after the edit; -1 means none.
struct LineCase {
  Edit edit;
  int32_t frozen_row, frozen_column;  // after the edit
};

class FrozenPanesTest : public StructuralEditTest,
                        public ::testing::WithParamInterface<LineCase> {};

TEST_P(FrozenPanesTest, FrozenPanesFollowTheLines) {
  sheet->FreezePanes(4, 2);  // rows 1-5 and columns A-C stay in view
  Apply(sheet, GetParam().edit);
  EXPECT_EQ(sheet->FrozenRow(), GetParam().frozen_row);
  EXPECT_EQ(sheet->FrozenColumn(), GetParam().frozen_column);
}

// With rows 1–5 and columns A–C frozen: deleting rows 2–3 inside gives 2, and inserting a row at
// the top gives 5. Inserting row 6, just past the line, leaves 4. Deleting rows 4–10 takes only
// rows 4–5 of the frozen part, giving 2. Shifting A1 up alone changes nothing.
INSTANTIATE_TEST_SUITE_P(Cases, FrozenPanesTest,
                         ::testing::Values(LineCase{DeleteRows(1, 2), 2, 2},
                                           LineCase{InsertRows(0, 0), 5, 2},
                                           LineCase{InsertRows(5, 5), 4, 2},
                                           LineCase{DeleteRows(3, 9), 2, 2},
                                           LineCase{DeleteColumns(0, 0), 4, 1},
                                           LineCase{InsertColumns(1, 2), 4, 4},
                                           LineCase{DeleteUp({0, 0, 0, 0}), 4,
                                                    2}));

TEST_F(StructuralEditTest, PrintAreaAndPageBreaksFollow) {
  PrintOptions& print = sheet->print_options();
  print.source.area.Set({0, 0, 3, 19});
  print.pagination.row_breaks = {5, 10};
  print.pagination.column_breaks = {2};
  // Rows 5–7 go, so the print area's bottom goes from 19 to 16. The break at 5 falls inside and is
  // dropped, and the break at 10 becomes 7.
  sheet->DeleteRows(4, 3);
  EXPECT_EQ(print.source.area.area(), CellArea::Of(0, 0, 3, 16));
  EXPECT_EQ(print.pagination.row_breaks, (std::vector<uint32_t>{7}));
  // One column inserted at A shifts the area to B:E and the column break from 2 to 3.
  sheet->InsertColumns(0, 1);
  EXPECT_EQ(print.source.area.area(), CellArea::Of(1, 0, 4, 16));
  EXPECT_EQ(print.pagination.column_breaks, (std::vector<uint32_t>{3}));
  // Columns A:E are removed, covering every column of the area, so the print area is unassigned.
  sheet->DeleteColumns(0, 5);
  EXPECT_FALSE(print.source.area.assigned());
}

TEST_F(StructuralEditTest, InsertedRowTakesTheStyleOfTheRowAbove) {
  SheetItem* row = sheet->rows().GetOrCreateItem(3);
  row->Style().Font().SetStyleBit(kFontBold, true);
  row->SetSize(40);
  CellAt(3, 2)->Style().Brush().SetBackgroundColor(0x00FF00);
  // Rows 5 and 6 are inserted under the styled row 4 and each copies its bold font, its height of
  // 40 and the style of its cell in column C. What was row 5 had no row item, so its new place,
  // index 6, has none either.
  sheet->InsertRows(4, 2);
  for (int32_t r : {4, 5}) {
    SCOPED_TRACE(r);
    ASSERT_NE(sheet->row(r), nullptr);
    EXPECT_TRUE(sheet->row(r)->Style().Font().Style() & kFontBold);
    EXPECT_EQ(sheet->rows().GetItemSize(r), 40);
    EXPECT_EQ(sheet->GetCellStyle(r, 2), sheet->GetCellStyle(3, 2));
  }
  EXPECT_EQ(sheet->row(6), nullptr);
}

TEST_F(StructuralEditTest, InsertedColumnTakesTheStyleOfTheColumnBefore) {
  SheetItem* column = sheet->columns().GetOrCreateItem(1);
  column->Style().Font().SetStyleBit(kFontItalic, true);
  // One column inserted at C copies the italic style of column B before it.
  sheet->InsertColumns(2, 1);
  ASSERT_NE(sheet->column(2), nullptr);
  EXPECT_TRUE(sheet->column(2)->Style().Font().Style() & kFontItalic);
}

TEST_F(StructuralEditTest, InsertPushingContentOffTheSheetFails) {
  CellAt(0, kMaxColumn)->SetFloat(1);
  CellAt(0, 0)->SetFloat(2);
  // The value in the last column cannot move right, so inserting throws and no cell moves. The
  // last row is empty, so inserting rows succeeds.
  EXPECT_THROW(sheet->InsertColumns(0, 1), Error);
  EXPECT_EQ(sheet->cell(0, 0)->GetFloat(), 2);
  EXPECT_EQ(sheet->cell(0, kMaxColumn)->GetFloat(), 1);
  // Rows are free at the end: inserting rows is fine.
  sheet->InsertRows(0, 1);
  EXPECT_EQ(sheet->cell(1, 0)->GetFloat(), 2);
}

// SetArrayArea(2, 3) gives the A5:B7 of its comment. Deleting or inserting a row inside, or
// shifting column B up from B1, would cut the block and throws PartOfArrayError. Deleting two rows
// above moves it whole to A3:B5.
TEST_F(StructuralEditTest, ArrayFormulasAreNotCut) {
  Cell* c = CellAt(4, 0);
  c->EnterText(u"={1;2}");
  c->GetFormula()->SetArrayArea(2, 3);  // A5:B7
  EXPECT_THROW(sheet->DeleteRows(5, 1), PartOfArrayError);
  EXPECT_THROW(sheet->InsertRows(5, 1), PartOfArrayError);
  EXPECT_THROW(sheet->DeleteCells({1, 0, 1, 0}, ShiftMode::kVertically),
               PartOfArrayError);
  sheet->DeleteRows(0, 2);
  ASSERT_NE(sheet->cell(2, 0), nullptr);
  EXPECT_EQ(sheet->cell(2, 0)->GetFormula()->ArrayArea(),
            CellArea::Of(0, 2, 1, 4));
}

// No exception here: with deleting switched off, or the sheet protected, the call just returns and
// A6 stays.
TEST_F(StructuralEditTest, NothingHappensWithoutPermission) {
  CellAt(5, 0)->SetFloat(1);
  book->behavior_options().deleting = false;
  sheet->DeleteRows(0, 1);
  EXPECT_NE(sheet->cell(5, 0), nullptr);
  book->behavior_options().deleting = true;
  sheet->SetProtected(true);
  sheet->DeleteRows(0, 1);
  EXPECT_NE(sheet->cell(5, 0), nullptr);
}

TEST_F(StructuralEditTest, ShiftModesMoveTheRightCells) {
  // B5:C7 deleted with shift up: B8 comes to B5, A8 stays.
  CellAt(7, 1)->SetFloat(8);
  CellAt(7, 0)->SetFloat(1);
  CellAt(7, 3)->SetFloat(4);
  sheet->DeleteCells({1, 4, 2, 6}, ShiftMode::kVertically);
  ASSERT_NE(sheet->cell(4, 1), nullptr);
  EXPECT_EQ(sheet->cell(4, 1)->GetFloat(), 8);
  EXPECT_EQ(sheet->cell(7, 1), nullptr);
  EXPECT_EQ(sheet->cell(7, 0)->GetFloat(), 1);
  EXPECT_EQ(sheet->cell(7, 3)->GetFloat(), 4);
  // Shift right within row 8 only.
  sheet->InsertCells({0, 7, 1, 7}, ShiftMode::kHorizontally);
  // A8:B8 inserted with shift right moves A8 (1) to C8 and D8 (4) to F8, and column F now has an
  // item.
  EXPECT_EQ(sheet->cell(7, 2)->GetFloat(), 1);
  EXPECT_EQ(sheet->cell(7, 5)->GetFloat(), 4);
  EXPECT_NE(sheet->column(5), nullptr);
  // An area spanning every column shifted up deletes whole rows.
  sheet->DeleteCells({0, 0, kMaxColumn, 3}, ShiftMode::kVertically);
  // An area covering every column is treated as whole rows. Rows 1–4 go, so C8 moves to C4.
  EXPECT_EQ(sheet->cell(3, 2)->GetFloat(), 1);
}

// --- Moving a block
// ------------------------------------------------------------

TEST_F(StructuralEditTest, MovedBlockTakesReferencesAlong) {
  // MoveCells takes the target's top row, then its left column, so A1:B2 goes to D4:E5. References
  // into the block follow it, C3 outside stays, and D4, which is overwritten, becomes #RIF!.
  CellAt(0, 0)->SetFloat(1);          // A1
  CellAt(1, 1)->SetFloat(2);          // B2
  CellAt(0, 1)->EnterText(u"=A1*3");  // B1 moves with the block
  CellAt(3, 3)->SetFloat(9);          // D4 is covered
  CellAt(9, 0)->EnterText(u"=A1+B2+SOMMA(A1:B2)+C3");
  CellAt(9, 1)->EnterText(u"=D4");
  other->CreateCell(0, 0)->EnterText(u"=Foglio1!B2");
  sheet->MoveCells({0, 0, 1, 1}, 3, 3);  // A1:B2 to D4
  EXPECT_EQ(FormulaAt(sheet, 9, 0), u"=D4+E5+SOMMA(D4:E5)+C3");
  EXPECT_EQ(FormulaAt(sheet, 9, 1), u"=#RIF!");
  EXPECT_EQ(FormulaAt(other, 0, 0), u"=Foglio1!E5");
  // The moved formula keeps pointing at the moved cell.
  EXPECT_EQ(FormulaAt(sheet, 3, 4), u"=D4*3");
  EXPECT_EQ(sheet->cell(0, 0), nullptr);
  EXPECT_EQ(sheet->cell(3, 3)->GetFloat(), 1);
  // The moved formula now reads D4, which holds 1, so it shows 1*3 = 3.
  EXPECT_EQ(sheet->cell(3, 4)->GetVariant().ToDouble(), 3);
}

// Source and target share rows 3–4, yet every value arrives two rows lower and the vacated A1 is
// empty. The move back up checks the reverse overlap.
TEST_F(StructuralEditTest, OverlappingMoveKeepsEveryCell) {
  for (int32_t r = 0; r < 4; ++r) CellAt(r, 0)->SetFloat(r + 1);
  sheet->MoveCells({0, 0, 0, 3}, 2, 0);  // A1:A4 to A3:A6
  for (int32_t r = 0; r < 4; ++r)
    EXPECT_EQ(sheet->cell(r + 2, 0)->GetFloat(), r + 1);
  EXPECT_EQ(sheet->cell(0, 0), nullptr);
  sheet->MoveCells({0, 2, 0, 5}, 0, 0);  // and back up
  for (int32_t r = 0; r < 4; ++r)
    EXPECT_EQ(sheet->cell(r, 0)->GetFloat(), r + 1);
}

TEST_F(StructuralEditTest, MoveTakesMergedAreasHyperlinksAndComments) {
  sheet->merged_areas().Add({0, 0, 1, 0});
  sheet->hyperlinks().Add(1, 1)->SetValue(u"https://esempio.it/");
  sheet->drawing_objects().AddComment(CellAt(1, 0))->SetText(u"nota");
  // The block moves to row 6, column C. The merge A1:B1 becomes C6:D6, the link on B2 goes to D7,
  // and the comment on A2 to C7.
  sheet->MoveCells({0, 0, 1, 1}, 5, 2);
  ASSERT_EQ(sheet->merged_areas().Count(), 1);
  EXPECT_EQ(sheet->merged_areas().item(0)->area(), CellArea::Of(2, 5, 3, 5));
  EXPECT_EQ(sheet->hyperlinks().item(0)->Area(), CellArea::Cell(6, 3));
  EXPECT_NE(sheet->drawing_objects().CommentOf(6, 2), nullptr);
}

// --- Sorting
// ------------------------------------------------------------------

class SortTest : public StructuralEditTest {
 protected:
  // Column A of rows first..last as texts.
  std::vector<std::u16string> ColumnTexts(int32_t column, int32_t first,
                                          int32_t last) {
    std::vector<std::u16string> out;
    for (int32_t r = first; r <= last; ++r) {
      Cell* c = sheet->cell(r, column);
      // A missing cell yields an empty string, so gaps show up in the expected lists.
      out.push_back(c ? c->GetText() : u"");
    }
    return out;
  }
  using Texts = std::vector<std::u16string>;
};

TEST_F(SortTest, EqualKeysKeepTheirOrder) {
  const double keys[] = {3, 1, 3, 2, 1};
  const char16_t* tags[] = {u"b", u"a", u"a", u"c", u"z"};
  for (int32_t r = 0; r < 5; ++r) {
    CellAt(r, 0)->SetFloat(keys[r]);
    CellAt(r, 1)->SetString(tags[r]);
  }
  // Sorting is stable. Keys 3,1,3,2,1 give 1(a), 1(z), 2(c), 3(b), 3(a), so rows with equal keys
  // keep their input order.
  sheet->Sort({0, 0, 1, 4}, {{0, SortOrder::kAscending}});
  EXPECT_EQ(ColumnTexts(0, 0, 4), (Texts{u"1", u"1", u"2", u"3", u"3"}));
  EXPECT_EQ(ColumnTexts(1, 0, 4), (Texts{u"a", u"z", u"c", u"b", u"a"}));
  // A second key orders the equal ones.
  sheet->Sort({0, 0, 1, 4},
              {{0, SortOrder::kDescending}, {1, SortOrder::kAscending}});
  // Key A descending, then tag ascending: 3 gives a, b, then 2 gives c, then 1 gives a, z.
  EXPECT_EQ(ColumnTexts(1, 0, 4), (Texts{u"a", u"b", u"c", u"a", u"z"}));
}

TEST_F(SortTest, MixedKindsInTheirOrder) {
  CellAt(0, 0)->SetString(u"testo");
  CellAt(1, 0)->SetFloat(5);
  CellAt(2, 0)->SetBoolean(true);
  CellAt(3, 0)->SetErrorCode(ErrorCode::kNA);
  CellAt(4, 1)->SetString(u"chiave vuota");  // row 5 has no key
  CellAt(5, 0)->SetFloat(2);
  for (int32_t r = 0; r < 6; ++r) CellAt(r, 2)->SetFloat(r);  // origin
  // Column C records each row's original index. Ascending puts the row with a blank key (row 4,
  // whose cells are in B and C) first, then the numbers 2 and 5, then text, boolean and error.
  // Descending is the exact reverse.
  sheet->Sort({0, 0, 2, 5}, {{0, SortOrder::kAscending}});
  EXPECT_EQ(ColumnTexts(2, 0, 5), (Texts{u"4", u"5", u"1", u"0", u"2", u"3"}));
  sheet->Sort({0, 0, 2, 5}, {{0, SortOrder::kDescending}});
  EXPECT_EQ(ColumnTexts(2, 0, 5), (Texts{u"3", u"2", u"0", u"1", u"5", u"4"}));
}

TEST_F(SortTest, ItalianCollationAndCase) {
  const char16_t* words[] = {u"zebra", u"àncora", u"Ancora", u"abete",
                             u"ancora"};
  for (int32_t r = 0; r < 5; ++r) CellAt(r, 0)->SetString(words[r]);
  // By default Ancora and ancora stay in their input order and the accented form comes after both.
  // With case_sensitive, lower case comes before upper.
  sheet->Sort({0, 0, 0, 4}, {{0, SortOrder::kAscending}});
  EXPECT_EQ(ColumnTexts(0, 0, 4),
            (Texts{u"abete", u"Ancora", u"ancora", u"àncora", u"zebra"}));
  SortOptions case_sensitive;
  case_sensitive.case_sensitive = true;
  sheet->Sort({0, 0, 0, 4}, {{0, SortOrder::kAscending}}, case_sensitive);
  EXPECT_EQ(ColumnTexts(0, 0, 4),
            (Texts{u"abete", u"ancora", u"Ancora", u"àncora", u"zebra"}));
}

TEST_F(SortTest, HeaderRowStaysAndEmptyRowsGoLast) {
  CellAt(0, 0)->SetString(u"Valore");
  CellAt(1, 0)->SetFloat(9);
  CellAt(3, 0)->SetFloat(4);  // row 3 is empty
  CellAt(4, 0)->SetFloat(7);
  SortOptions header;
  header.header = true;
  // The header row stays in place. A row with no cells at all sorts last even in ascending order,
  // unlike the blank key in the mixed-kinds test.
  sheet->Sort({0, 0, 0, 4}, {{0, SortOrder::kAscending}}, header);
  EXPECT_EQ(ColumnTexts(0, 0, 4), (Texts{u"Valore", u"4", u"7", u"9", u""}));
}

TEST_F(SortTest, FormulasKeepPointingAtTheirOwnRowAndUndoRestores) {
  book->SetHistoryEnabled(true);
  const double keys[] = {30, 10, 20};
  for (int32_t r = 0; r < 3; ++r) {
    CellAt(r, 0)->SetFloat(keys[r]);
    std::u16string n = AsciiToUtf16(std::to_string(r + 1));
    // Each B cell is =A<row>*2+$D$1, with D1 = 1.
    CellAt(r, 1)->EnterText(u"=A" + n + u"*2+$D$1");
  }
  CellAt(0, 3)->SetFloat(1);
  CellAt(5, 0)->EnterText(u"=A1");  // outside: keeps its cell
  int before = book->history().UndoCount();
  // With an empty key list the rows are still ordered by column A ascending, as the expectations
  // show. Whole rows move, so each relative reference keeps pointing at its own row: 10*2 + 1 =
  // 21. The step is recorded as one undo step.
  sheet->Sort({0, 0, 1, 2}, {});
  EXPECT_EQ(book->history().UndoCount(), before + 1);
  EXPECT_EQ(ColumnTexts(0, 0, 2), (Texts{u"10", u"20", u"30"}));
  EXPECT_EQ(ColumnTexts(1, 0, 2), (Texts{u"21", u"41", u"61"}));
  EXPECT_EQ(FormulaAt(sheet, 0, 1), u"=A1*2+$D$1");
  EXPECT_EQ(FormulaAt(sheet, 5, 0), u"=A1");
  // A6 lies outside the sorted area, so it still reads A1, which now holds 10.
  EXPECT_EQ(sheet->cell(5, 0)->GetVariant().ToDouble(), 10);
  book->history().Undo();
  EXPECT_EQ(ColumnTexts(0, 0, 2), (Texts{u"30", u"10", u"20"}));
  EXPECT_EQ(ColumnTexts(1, 0, 2), (Texts{u"61", u"21", u"41"}));
  book->history().Redo();
  EXPECT_EQ(ColumnTexts(0, 0, 2), (Texts{u"10", u"20", u"30"}));
}

TEST_F(SortTest, ColumnsSortByARow) {
  const double keys[] = {3, 1, 2};
  for (int32_t c = 0; c < 3; ++c) {
    CellAt(0, c)->SetFloat(keys[c]);
    CellAt(1, c)->SetFloat(keys[c] * 10);
  }
  SortOptions columns;
  columns.columns = true;
  // With columns set, key 0 is row 1. The columns are reordered by 3,1,2, and row 2 follows as 10,
  // 20, 30.
  sheet->Sort({0, 0, 2, 1}, {{0, SortOrder::kAscending}}, columns);
  EXPECT_EQ(sheet->cell(1, 0)->GetFloat(), 10);
  EXPECT_EQ(sheet->cell(1, 1)->GetFloat(), 20);
  EXPECT_EQ(sheet->cell(1, 2)->GetFloat(), 30);
}

TEST_F(SortTest, MergedCellsInTheAreaAreRefused) {
  CellAt(0, 0)->SetFloat(2);
  CellAt(1, 0)->SetFloat(1);
  sheet->merged_areas().Add({0, 1, 1, 1});
  // A merged A2:B2 inside the area makes the sort throw, leaving the cells unsorted.
  EXPECT_THROW(sheet->Sort({0, 0, 1, 1}, {}), Error);
  EXPECT_EQ(sheet->cell(0, 0)->GetFloat(), 2);
}

// --- Undo and redo
// -------------------------------------------------------------

// A workbook with a little of everything that follows cells; `row_style`
// gives row 6 a fill of its own.
void Build(Workbook& book, bool row_style = true) {
  // A 12x5 grid of r*10+c with formulas on both sheets, styles, sizes, the merge F7:G9, a link, a
  // comment, a defined name, frozen panes, a print area and a row break. These are the things
  // structural edits move and undo must restore.
  Sheet* s = book.sheet(0);
  Sheet* t = book.AppendSheet(u"Altro");
  for (int32_t r = 0; r < 12; ++r) {
    for (int32_t c = 0; c < 5; ++c) {
      s->CreateCell(r, c)->SetFloat(r * 10 + c);
    }
  }
  s->CreateCell(12, 0)->EnterText(u"=SOMMA(A1:A12)");
  s->CreateCell(12, 1)->EnterText(u"=B6+$C$9");
  s->CreateCell(12, 2)->EnterText(u"=SOMMA(A:A)/2");
  s->CreateCell(3, 6)->EnterText(u"=A4*2");
  t->CreateCell(0, 0)->EnterText(u"=Foglio1!C6+Foglio1!D11");
  t->CreateCell(1, 0)->EnterText(u"=SOMMA(Foglio1!B2:C8)");
  s->CreateCell(2, 1)->Style().Font().SetStyleBit(kFontBold, true);
  s->rows().GetOrCreateItem(5)->SetSize(33);
  // Row index 5 is row 6. The thousand-edit test passes false to leave it without a fill.
  if (row_style)
    s->rows().GetOrCreateItem(5)->Style().Brush().SetBackgroundColor(0xFF);
  s->columns().GetOrCreateItem(3)->SetSize(120);
  s->merged_areas().Add({5, 6, 6, 8});
  s->hyperlinks().Add(9, 2)->SetValue(u"https://esempio.it/");
  s->drawing_objects().AddComment(s->CreateCell(10, 1))->SetText(u"nota");
  book.defined_names()->Add(u"Base", u"=Foglio1!$B$3:$C$7");
  s->FreezePanes(2, 1);
  s->print_options().source.area.Set({0, 0, 4, 11});
  s->print_options().pagination.row_breaks = {6};
}

// For each target, three identical books are built. final_state receives the move without history
// and edited with history, and CompareWorkbooks returns an empty string when they match. The
// source is B3:D5; the target at D9 is apart from it, while those at C4 and A1 overlap it.
TEST_F(ItalianTest, MoveUndoesAndRedoesExactly) {
  for (CellArea target : {CellArea::Of(3, 8, 5, 10), CellArea::Of(2, 3, 4, 5),
                          CellArea::Of(0, 0, 2, 2)}) {
    Workbook edited, initial, final_state;
    Build(edited);
    Build(initial);
    Build(final_state);
    CellArea source{1, 2, 3, 4};
    final_state.sheet(0)->MoveCells(source, target.top, target.left);
    edited.SetHistoryEnabled(true);
    edited.sheet(0)->MoveCells(source, target.top, target.left);
    ASSERT_EQ(edited.history().UndoCount(), 1);
    ASSERT_EQ(CompareWorkbooks(edited, final_state), "");
    edited.history().Undo();
    EXPECT_EQ(CompareWorkbooks(edited, initial), "");
    edited.history().Redo();
    EXPECT_EQ(CompareWorkbooks(edited, final_state), "");
  }
}

// Whole-line and band edits, several of which cut Build's merge F7:G9; Apply with kUnmerge
// unmerges it instead of failing.
const Edit kUndoEdits[] = {
    DeleteRows(4, 6),          InsertRows(4, 6),
    DeleteRows(0, 0),          DeleteColumns(1, 2),
    InsertColumns(0, 1),       DeleteUp({1, 2, 2, 4}),
    DeleteLeft({0, 5, 1, 7}),  InsertDown({1, 5, 3, 5}),
    InsertRight({2, 0, 2, 9}), DeleteRows(6, 8),
};

class UndoTest : public ItalianTest,
                 public ::testing::WithParamInterface<Edit> {};

TEST_P(UndoTest, OneStepUndoesAndRedoesExactly) {
  Workbook edited, initial, final_state;
  Build(edited);
  Build(initial);
  Build(final_state);
  Apply(final_state.sheet(0), GetParam(), MergedCellsPolicy::kUnmerge);
  edited.SetHistoryEnabled(true);
  Apply(edited.sheet(0), GetParam(), MergedCellsPolicy::kUnmerge);
  ASSERT_EQ(edited.history().UndoCount(), 1);
  ASSERT_EQ(CompareWorkbooks(edited, final_state), "");
  edited.history().Undo();
  EXPECT_EQ(CompareWorkbooks(edited, initial), "");
  edited.history().Redo();
  EXPECT_EQ(CompareWorkbooks(edited, final_state), "");
  // Undoing once more after Redo checks that the step can be undone a second time.
  edited.history().Undo();
  EXPECT_EQ(CompareWorkbooks(edited, initial), "");
}

INSTANTIATE_TEST_SUITE_P(Edits, UndoTest, ::testing::ValuesIn(kUndoEdits));

// Random structural and value edits: undoing them all gives the initial
// workbook, redoing them all the final one.
class RandomStructureEditor {
 public:
  // Each Edit draws a sheet, a start cell, a size and a kind, plus two targets for a move or one
  // more number for cases 0–2. The count of draws depends only on the drawn kind, so two editors
  // with the same seed give the same sequence on two books that start equal.
  explicit RandomStructureEditor(unsigned seed) : rng_(seed) {}
  void Edit(Workbook& book) {
    Sheet* sheet = book.sheet(static_cast<int>(Pick(book.sheet_count())));
    int32_t row = static_cast<int32_t>(Pick(14)),
            column = static_cast<int32_t>(Pick(7));
    int32_t rows = 1 + static_cast<int32_t>(Pick(3)),
            columns = 1 + static_cast<int32_t>(Pick(2));
    // The area is 1–3 rows by 1–2 columns, starting within rows 0–13 and columns 0–6.
    CellArea area{column, row, column + columns - 1, row + rows - 1};
    auto policy = MergedCellsPolicy::kUnmerge;
    // Pick(13) yields 0–12. Case 12 moves a block, 0–3 set a value, a formula, a bold bit or a
    // two-cell merge, 4–10 make structural edits, and 11 falls to the default.
    switch (Pick(13)) {
      case 12: {
        int32_t to_row = static_cast<int32_t>(Pick(14));
        int32_t to_column = static_cast<int32_t>(Pick(7));
        sheet->MoveCells(area, to_row, to_column);
        break;
      }
      case 0:
        sheet->CreateCell(row, column)
            ->SetFloat(static_cast<double>(Pick(1000)) / 4);
        break;
      case 1:
        sheet->CreateCell(row, column)
            ->EnterText(u"=A" + AsciiToUtf16(std::to_string(1 + Pick(14))) +
                        u"+SOMMA(B" +
                        AsciiToUtf16(std::to_string(1 + Pick(7))) + u":C" +
                        AsciiToUtf16(std::to_string(8 + Pick(7))) + u")");
        break;
      case 2:
        sheet->CreateCell(row, column)
            ->Style()
            .Font()
            .SetStyleBit(kFontBold, Pick(2));
        break;
      case 3:
        sheet->merged_areas().Add(CellArea::Of(column, row, column + 1, row));
        break;
      case 4:
        sheet->DeleteCells(area, ShiftMode::kEntireRows, policy);
        break;
      case 5:
        sheet->InsertCells(area, ShiftMode::kEntireRows, policy);
        break;
      case 6:
        sheet->DeleteCells(area, ShiftMode::kEntireColumns, policy);
        break;
      case 7:
        sheet->InsertCells(area, ShiftMode::kEntireColumns, policy);
        break;
      case 8:
        sheet->DeleteCells(area, ShiftMode::kVertically, policy);
        break;
      case 9:
        sheet->InsertCells(area, ShiftMode::kHorizontally, policy);
        break;
      case 10:
        sheet->DeleteCells(area, ShiftMode::kHorizontally, policy);
        break;
      default:
        sheet->InsertCells(area, ShiftMode::kVertically, policy);
    }
  }

 private:
  // Returns a number in [0, n).
  uint64_t Pick(uint64_t n) { return rng_() % n; }
  std::mt19937_64 rng_;
};

// Each edit is wrapped in OpenAction/CloseAction to group what it records, while replay applies
// the same sequence to final_state without history. The seeds are fixed, so a failure repeats.
TEST_F(ItalianTest, ThousandRandomStructuralEditsUndoAndRedoExactly) {
  for (unsigned seed : {1u, 2024u, 99991u}) {
    SCOPED_TRACE(seed);
    // Undoing a cell edit in an existing row leaves a blank cell behind (the
    // history keeps it by design); a structural undo may carry it into a
    // row with a fill of its own, where it shows. Rows without fills here.
    Workbook edited, initial, final_state;
    Build(edited, false);
    Build(initial, false);
    Build(final_state, false);
    edited.SetHistoryEnabled(true);
    RandomStructureEditor editor(seed), replay(seed);
    for (int i = 0; i < 1000; ++i) {
      edited.OpenAction(HistoryActionKind::kEditCell);
      editor.Edit(edited);
      edited.CloseAction();
      replay.Edit(final_state);
    }
    // Formula texts, not values: random formulas may refer to their own
    // cells, and what a circular formula computes depends on the order of
    // evaluation, not on the edits.
    CompareOptions texts;
    texts.values = false;
    // Edited and final_state must already match before any undo is tried.
    ASSERT_EQ(CompareWorkbooks(edited, final_state, texts), "");
    History& h = edited.history();
    int steps = h.UndoCount();
    EXPECT_GT(steps, 500);
    // Undo and Redo take a count here, then the loop below undoes the same steps one at a time.
    h.Undo(steps);
    EXPECT_EQ(CompareWorkbooks(edited, initial, texts), "");
    h.Redo(steps);
    EXPECT_EQ(CompareWorkbooks(edited, final_state, texts), "");
    // One step at a time as well.
    for (int i = 0; i < steps; ++i) h.Undo();
    EXPECT_EQ(CompareWorkbooks(edited, initial, texts), "");
  }
}

}  // namespace
}  // namespace numira

namespace numira {
namespace {

TEST_F(StructuralEditTest, RenamingAndMovingASheetAreUndoSteps) {
  book->SetHistoryEnabled(true);
  sheet->CreateCell(0, 0)->SetFloat(4);
  other->CreateCell(0, 0)->EnterText(u"=Foglio1!A1*2");
  int before = book->history().UndoCount();
  // Renaming rewrites the reference on Altro from Foglio1!A1 to Dati!A1.
  sheet->SetCaption(u"Dati");
  EXPECT_EQ(FormulaAt(other, 0, 0), u"=Dati!A1*2");
  book->MoveSheet(sheet, 1);
  EXPECT_EQ(book->sheet(1), sheet);
  EXPECT_EQ(book->history().UndoCount(), before + 2);
  // Undo runs in reverse: first the move, then the rename, which also restores the formula text.
  // Redo(2) reapplies both.
  book->history().Undo();
  EXPECT_EQ(book->sheet(0), sheet);
  book->history().Undo();
  EXPECT_EQ(sheet->Caption(), u"Foglio1");
  EXPECT_EQ(FormulaAt(other, 0, 0), u"=Foglio1!A1*2");
  book->history().Redo(2);
  EXPECT_EQ(sheet->Caption(), u"Dati");
  EXPECT_EQ(book->sheet(1), sheet);
  // A new sheet is one more.
  book->InsertSheetAt(0);
  // Inserting an unnamed sheet at index 0 adds a third step.
  EXPECT_EQ(book->history().UndoCount(), before + 3);
}

}  // namespace
}  // namespace numira
