// A block of cells taken and written back: all of it or a part, skipping
// blanks, transposed, combined with the target by an operation.
#include "model/cell_block.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "model/cell_style.h"
#include "model_fixture.h"

namespace numira {
namespace {

class CellBlockTest : public WorkbookTest {
 protected:
  // The block A1:B2: A1 2 (bold), B1 =A1*3, A2 blank, B2 "x"; the target
  // D1:E2: D1 =5*2, E1 12, D2 7, E2 4.
  CellBlockTest() { Fill(); }
  // A new workbook holding the block and the target again.
  void Refill() {
    book = std::make_unique<Workbook>();
    book->SetObserver(&seen);
    sheet = book->sheet(0);
    Fill();
  }
  void Fill() {
    CellAt(0, 0)->EnterText(u"2");
    CellAt(0, 0)->Style().Font().SetStyle(kFontBold);
    CellAt(0, 1)->EnterText(u"=A1*3");
    CellAt(1, 1)->EnterText(u"x");
    CellAt(0, 3)->EnterText(u"=5*2");
    CellAt(0, 4)->EnterText(u"12");
    CellAt(1, 3)->EnterText(u"7");
    CellAt(1, 4)->EnterText(u"4");
  }
  std::u16string Text(int32_t row, int32_t column) {
    Cell* cell = sheet->cell(row, column);
    return cell ? cell->EditText() : u"";
  }
  std::u16string Shown(int32_t row, int32_t column) {
    Cell* cell = sheet->cell(row, column);
    return cell ? cell->GetDisplayValue().text : u"";
  }
  bool Bold(int32_t row, int32_t column) {
    return sheet->GetCellStyle(row, column)->font()->style & kFontBold;
  }
};

struct PasteCase {
  const char* name;
  PasteSpecial how;
  // D1, E1, D2, E2 as typed afterwards.
  std::array<const char16_t*, 4> typed;
  bool d1_bold;
};

TEST_F(CellBlockTest, PasteSpecialCases) {
  using W = PasteWhat;
  using O = PasteOperation;
  const PasteCase kCases[] = {
      {"all", {}, {u"2", u"=D1*3", u"", u"x"}, true},
      {"values", {W::kValues}, {u"2", u"6", u"", u"x"}, false},
      {"formulas", {W::kFormulas}, {u"2", u"=D1*3", u"", u"x"}, false},
      {"formats", {W::kFormats}, {u"=5*2", u"12", u"7", u"4"}, true},
      {"skip blanks",
       {W::kAll, O::kNone, true},
       {u"2", u"=D1*3", u"7", u"x"},
       true},
      // A blank of the block counts as 0; a text is pasted as it is; a
      // target formula takes the operation around it.
      {"add", {W::kAll, O::kAdd}, {u"=(5*2)+2", u"18", u"7", u"x"}, true},
      {"subtract",
       {W::kValues, O::kSubtract},
       {u"=(5*2)-2", u"6", u"7", u"x"},
       false},
      {"multiply",
       {W::kValues, O::kMultiply},
       {u"=(5*2)*2", u"72", u"0", u"x"},
       false},
      {"multiply skipping blanks",
       {W::kValues, O::kMultiply, true},
       {u"=(5*2)*2", u"72", u"7", u"x"},
       false},
      {"divide",
       {W::kValues, O::kDivide},
       {u"=(5*2)/2", u"2", u"#DIV/0!", u"x"},
       false},
      // Rows become columns; a relative reference turns with them.
      {"transpose",
       {W::kAll, O::kNone, false, true},
       {u"2", u"", u"=D1*3", u"x"},
       true},
  };
  CellBlock block = TakeCellBlock(*sheet, CellArea::Of(0, 0, 1, 1), false);
  EXPECT_EQ(block.cells.size(), 3u);
  for (const PasteCase& c : kCases) {
    Refill();
    CellBlock again = TakeCellBlock(*sheet, CellArea::Of(0, 0, 1, 1), false);
    PasteCellBlock(*sheet, again, 0, 3, c.how);
    EXPECT_EQ(Text(0, 3), c.typed[0]) << c.name;
    EXPECT_EQ(Text(0, 4), c.typed[1]) << c.name;
    EXPECT_EQ(Text(1, 3), c.typed[2]) << c.name;
    EXPECT_EQ(Text(1, 4), c.typed[3]) << c.name;
    EXPECT_EQ(Bold(0, 3), c.d1_bold) << c.name;
  }
}

TEST_F(CellBlockTest, OperationsComputeAndPastedFormulasFollowTheTarget) {
  CellBlock block = TakeCellBlock(*sheet, CellArea::Of(0, 0, 1, 1), false);
  PasteCellBlock(*sheet, block, 0, 3,
                 {PasteWhat::kValues, PasteOperation::kAdd});
  EXPECT_EQ(Shown(0, 3), u"12");
  EXPECT_EQ(Shown(0, 4), u"18");
  // A copy pasted elsewhere points at its new neighbours.
  PasteCellBlock(*sheet, block, 5, 0);
  EXPECT_EQ(Text(5, 1), u"=A6*3");
  EXPECT_EQ(Shown(5, 1), u"6");
  EXPECT_TRUE(Bold(5, 0));
  // A cut block's formulas keep their cells.
  CellBlock cut = TakeCellBlock(*sheet, CellArea::Of(0, 0, 1, 1), true);
  PasteCellBlock(*sheet, cut, 8, 0);
  EXPECT_EQ(Text(8, 1), u"=A1*3");
}

TEST_F(CellBlockTest, PastedAreaTurnsWithTheBlock) {
  CellBlock block = TakeCellBlock(*sheet, CellArea::Of(0, 0, 2, 0), false);
  EXPECT_EQ(PastedArea(block, 4, 1, false), CellArea::Of(1, 4, 3, 4));
  EXPECT_EQ(PastedArea(block, 4, 1, true), CellArea::Of(1, 4, 1, 6));
}

}  // namespace
}  // namespace numira
