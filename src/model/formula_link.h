// The narrow seam between cells and the formula engine: what the model asks
// of a formula it owns. Implemented by the formula engine.
#ifndef NUMIRA_MODEL_FORMULA_LINK_H_
#define NUMIRA_MODEL_FORMULA_LINK_H_

#include <string>
#include <string_view>

#include "model/types.h"
#include "platform/variant.h"

namespace numira {

class SpreadSheetCell;
class SpreadSheetFormula;
class SpreadSheetTableView;

// Frees a formula the cell owned (detaching it from the recalculation list).
void DestroyFormula(SpreadSheetFormula* formula);
// Tells a formula the cell that now owns it.
void AttachFormula(SpreadSheetFormula* formula, SpreadSheetCell* cell);
// The computed value of the formula and its error code.
Variant FormulaResultValue(SpreadSheetFormula* formula, ErrorCode* error);
// The formula text as typed in the workbook's syntax, without the "=".
std::u16string FormulaText(const SpreadSheetFormula* formula);
// A copy of a formula for another cell: with `keep_targets` its relative
// references still point at the same cells, otherwise they move with it.
SpreadSheetFormula* CloneFormulaFor(const SpreadSheetFormula* formula,
                                    SpreadSheetCell* target, bool keep_targets);
// The area an array formula spans; false for an ordinary formula.
bool FormulaArrayArea(const SpreadSheetFormula* formula, CellArea* area);
// When (row, column) lies inside an array formula's area (other than its
// own cell), the element of its result shown there.
bool ArrayElementAt(SpreadSheetTableView* sheet, int32_t row, int32_t column,
                    Variant* value, ErrorCode* error);
// Parses typed text for a cell; nullptr when the parser rejects it.
SpreadSheetFormula* ParseFormulaForCell(SpreadSheetCell* cell,
                                        std::u16string_view text);

}  // namespace numira

#endif  // NUMIRA_MODEL_FORMULA_LINK_H_
