// Tables of formulas typed into cells under Italian settings, with what the
// cell shows or the number it holds.
#ifndef NUMIRA_TESTS_FUNCTIONS_FUNCTION_CASES_H_
#define NUMIRA_TESTS_FUNCTIONS_FUNCTION_CASES_H_

#include <cmath>
#include <span>

#include "formula_fixture.h"
#include "model/formula_link.h"

namespace numira {

struct ShownCase {
  const char16_t* formula;
  const char16_t* shown;  // the cell's plain text
};

struct NumberCase {
  const char16_t* formula;
  double value;
  double tolerance;  // absolute
};

class FunctionTest : public FormulaTest {
 protected:
  // The scratch cell with a fresh formula (a cell keeps its formula when the
  // new text differs from it only by case).
  Cell* EnterFresh(std::u16string_view formula) {
    Cell* cell = sheet->CreateCell(999, 99);
    cell->EnterText(u"");
    cell->EnterText(formula);
    return cell;
  }
  void ExpectShown(std::span<const ShownCase> cases) {
    for (const ShownCase& c : cases) {
      EXPECT_EQ(U8(EnterFresh(c.formula)->GetText()), U8(c.shown))
          << U8(c.formula);
    }
  }
  void ExpectNumbers(std::span<const NumberCase> cases) {
    for (const NumberCase& c : cases) {
      Cell* cell = EnterFresh(c.formula);
      Variant v = FormulaResultValue(cell->GetFormula());
      EXPECT_FALSE(v.IsError()) << U8(c.formula);
      EXPECT_TRUE(v.IsNumber()) << U8(c.formula);
      EXPECT_NEAR(v.ToDouble(), c.value, c.tolerance) << U8(c.formula);
    }
  }
};

}  // namespace numira

#endif  // NUMIRA_TESTS_FUNCTIONS_FUNCTION_CASES_H_
