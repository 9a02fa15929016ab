#include <gtest/gtest.h>

#include "formula/controller.h"
#include "formula_fixture.h"

namespace numira {
namespace {

class RecalculationTest : public FormulaTest {
 protected:
  RecalculationTest() { seen.circular_warnings = 0; }
};

TEST_F(RecalculationTest, ACycleShowsZeroAndWarnsOnce) {
  Enter("A1", u"=B1+1");
  Enter("B1", u"=A1+1");
  EXPECT_EQ(Number("A1"), 0);
  EXPECT_EQ(Number("B1"), 0);
  EXPECT_EQ(seen.circular_warnings, 1);
  Enter("D5", u"7");  // an unrelated edit does not warn again
  EXPECT_EQ(seen.circular_warnings, 1);
  Enter("B1", u"3");  // the cycle goes
  EXPECT_EQ(Number("A1"), 4);
  Enter("B1", u"=A1+1");  // and comes back
  EXPECT_EQ(seen.circular_warnings, 2);
}

TEST_F(RecalculationTest, IterationFollowsTheCycleNTimes) {
  book->behavior_options().iterative_calculation = true;
  book->behavior_options().iterative_calculation_max_count = 100;
  Enter("A1", u"=A1+1");
  EXPECT_EQ(Number("A1"), 100);
  EXPECT_EQ(seen.circular_warnings, 0);
  book->behavior_options().iterative_calculation_max_count = 0;
  book->Recalculate();
  EXPECT_EQ(Number("A1"), 0);
}

TEST_F(RecalculationTest, ManualModeWaitsForF9) {
  book->behavior_options().automatic_calculation = false;
  Enter("A1", u"=1+1");
  EXPECT_EQ(Number("A1"), 0);
  book->Recalculate();
  EXPECT_EQ(Number("A1"), 2);
}

TEST_F(RecalculationTest, AComputedCellIsNotEvaluatedTwiceInOnePass) {
  Enter("A1", u"=CASUALE()");
  Enter("B1", u"=A1");
  Enter("C1", u"=A1");
  EXPECT_EQ(Number("B1"), Number("A1"));
  EXPECT_EQ(Number("C1"), Number("A1"));
}

TEST_F(RecalculationTest, LongChainsDoNotExhaustTheStack) {
  // B(n) = B(n-1) + A(n), entered last cell first so the first pass must
  // walk the whole chain from its end.
  const int kRows = 100000;
  book->BeginUpdate();
  for (int r = kRows - 1; r >= 1; --r) {
    sheet->CreateCell(r, 0)->SetFloat(1);
    sheet->CreateCell(r, 1)->EnterText(u"=B" + AsciiToUtf16(std::to_string(r)) +
                                       u"+A" +
                                       AsciiToUtf16(std::to_string(r + 1)));
  }
  sheet->CreateCell(0, 1)->SetFloat(0);
  book->EndUpdate();
  EXPECT_EQ(sheet->cell(kRows - 1, 1)->GetFloat(), kRows - 1);
  EXPECT_EQ(seen.circular_warnings, 0);
  // A cycle longer than the nesting limit is still found.
  sheet->cell(0, 1)->EnterText(u"=B100000");
  EXPECT_EQ(seen.circular_warnings, 1);
}

}  // namespace
}  // namespace numira
