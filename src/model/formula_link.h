// The narrow seam between cells and the formula engine: what the model asks
// of a formula it owns. Implemented by the formula engine.
#ifndef NUMIRA_MODEL_FORMULA_LINK_H_
#define NUMIRA_MODEL_FORMULA_LINK_H_

#include <string>
#include <string_view>

#include "model/types.h"
#include "platform/variant.h"

namespace numira {

class Cell;
class Formula;
class Sheet;

// Frees a formula the cell owned (detaching it from the recalculation list).
void DestroyFormula(Formula* formula);
// Tells a formula the cell that now owns it.
void AttachFormula(Formula* formula, Cell* cell);
// The computed value of the formula; an error as Variant(ErrorCode).
Variant FormulaResultValue(Formula* formula);
// The formula text as typed in the workbook's syntax, without the "=".
std::u16string FormulaText(const Formula* formula);
// A copy of a formula for another cell: with `keep_targets` its relative
// references still point at the same cells, otherwise they move with it.
Formula* CloneFormulaFor(const Formula* formula, Cell* target,
                         bool keep_targets);
// The area an array formula spans; false for an ordinary formula.
bool FormulaArrayArea(const Formula* formula, CellArea* area);
// When (row, column) lies inside an array formula's area (other than its
// own cell), the element of its result shown there.
bool ArrayElementAt(Sheet* sheet, int32_t row, int32_t column, Variant* value);
// Parses typed text for a cell; nullptr when the parser rejects it.
Formula* ParseFormulaForCell(Cell* cell, std::u16string_view text);

}  // namespace numira

#endif  // NUMIRA_MODEL_FORMULA_LINK_H_
