// Composition of a workbook from a variables file, and the insertion of a
// variable's name by hand from the "Variabili" ribbon tab.
#ifndef NUMIRA_COMPOSE_COMPOSITION_H_
#define NUMIRA_COMPOSE_COMPOSITION_H_

#include <cstddef>
#include <string_view>

#include "compose/variables.h"

namespace numira {

class Workbook;
class Cell;
class Sheet;

// Composes the workbook from the file's sections, in file order:
//
// - The first sheet becomes the active sheet.
// - TABELLE: each variable in turn replaces every occurrence of its name
//   (compared exactly, case included) in the text of every cell of the
//   active sheet, row by row; a cell whose text held the name becomes a text
//   cell (a number 2024 with the variable 20 -> 19 becomes the text "1924").
//   A later variable works on the texts earlier ones made. The occurrences
//   are replaced again while replacing makes new ones, except that a value
//   containing its own name is replaced in one pass.
// - CELLE: each sheet element makes the sheet of that name (compared with
//   a to z upper-cased) the active sheet; then each entry with a VALORE
//   writes that number (decimal
//   separator of the user's regional settings) into the cell at RIGA,
//   COLONNA (counted from 0) of the active sheet. An empty VALORE writes
//   nothing and creates no cell.
// - The first sheet is made the active sheet again.
//
// "Active" is the sheet the file addresses; the workbook's current sheet
// follows it, except that a hidden sheet cannot be the current one (it is
// composed and written to all the same).
//
// Every entry is checked before anything changes, so a bad file leaves the
// workbook as it was. Throws VariablesError with
//   "'TEXT' is not a valid integer value"        (RIGA or COLONNA)
//   "'TEXT' is not a valid floating point value" (VALORE under CELLE)
// or a message naming the entry when its sheet element names no sheet of
// the template (its numbers would land on another sheet), when RIGA or
// COLONNA lie outside the sheet (an empty VALORE included), or the cell
// lies in an array formula's area (where the number would be hidden by the
// formula's result and lost).
// While composing, a cell text that would grow beyond 32767 characters, or a
// replacement that keeps making new occurrences, stops the composition with
// a message naming the variable and the cell; what was composed stays (it is
// one undo step when the history is on).
//
// All of it is one update of the workbook (recalculation runs once, at the
// end) and one undo step.
void ComposeWorkbook(Workbook& workbook, const VariablesFile& file);

// A click on a variable of the "Variabili" tab: writes the name as a text
// into the sheet's focused cell, created when missing, or into the top-left
// cell of the merged area that holds it. Returns the cell written; the
// caller then focuses the grid and starts editing the focused cell.
Cell* InsertVariableName(Sheet& sheet, std::u16string_view name);

// The most a composed cell text may hold, in UTF-16 units.
inline constexpr size_t kMaxComposedTextLength = 32767;
// Passes over one cell for one variable whose replacements keep making new
// occurrences of its name.
inline constexpr int kMaxReplacementPasses = 100;

}  // namespace numira

#endif  // NUMIRA_COMPOSE_COMPOSITION_H_
