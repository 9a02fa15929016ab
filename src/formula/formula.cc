// Interim formula seam: until the parser exists, typed formulas stay text.
#include "model/formula_link.h"

namespace numira {

void DestroyFormula(SpreadSheetFormula*) {}
void AttachFormula(SpreadSheetFormula*, SpreadSheetCell*) {}
Variant FormulaValue(SpreadSheetFormula*, ErrorCode* error) {
  *error = ErrorCode::kName;
  return Variant();
}
std::u16string FormulaText(const SpreadSheetFormula*) { return {}; }
bool FormulaArrayArea(const SpreadSheetFormula*, CellArea*) { return false; }
SpreadSheetFormula* ParseFormulaForCell(SpreadSheetCell*, std::u16string_view) {
  return nullptr;
}

}  // namespace numira
