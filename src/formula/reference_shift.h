// Formula references following the cells of a structural edit: deleted and
// inserted lines, moved blocks. Relative references keep pointing at the
// cells they pointed at, wherever the formula itself goes.
#ifndef NUMIRA_FORMULA_REFERENCE_SHIFT_H_
#define NUMIRA_FORMULA_REFERENCE_SHIFT_H_

#include <vector>

#include "formula/formula.h"
#include "model/grid_shift.h"

namespace numira {

// The references of a formula after an edit of `sheet`, when any of them
// changes (false: nothing to do). The formula's own cell, when it lies on
// that sheet, moves as the shift says; references to cells that go away
// become invalid (#REF!).
bool ShiftedReferences(const Formula& formula, const Sheet* sheet,
                       const GridShift& shift,
                       std::vector<FormulaReference>* refs);

// Every cell formula of the workbook and every defined name's formula
// follow the edit, each change recorded for undo first. Call before the
// cells move.
void ShiftReferences(Workbook* workbook, Sheet* sheet, const GridShift& shift);

}  // namespace numira

#endif  // NUMIRA_FORMULA_REFERENCE_SHIFT_H_
