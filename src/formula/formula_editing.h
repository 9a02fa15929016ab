// What the formula editor needs to know about the text being typed (in the
// workbook's own syntax, "=" included): the references in it, where a
// reference may be pointed at, the absolute markers F4 cycles through, the
// function call around the caret and the function name being typed.
#ifndef NUMIRA_FORMULA_FORMULA_EDITING_H_
#define NUMIRA_FORMULA_FORMULA_EDITING_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/types.h"

namespace numira {

class Workbook;
class FormatSettings;
class Sheet;

// A reference written in a formula text.
struct ReferenceSpan {
  size_t start = 0;  // in the text
  size_t length = 0;
  // The sheet its prefix names; nullptr when it has none (the formula's
  // own sheet).
  Sheet* sheet = nullptr;
  CellArea area;  // absolute; whole rows and columns span the sheet
  size_t end() const { return start + length; }
};

// The A1 references of a formula text, in order; texts in quotes, names
// and function names are skipped. Nothing for a text that is no formula.
std::vector<ReferenceSpan> FindReferenceSpans(std::u16string_view text,
                                              const Workbook& workbook);

// What a go-to text names: a reference in the workbook's syntax ("B3",
// "$A$1:C5", "3:5", "Foglio2!A1", "'Dati 2024'!B:B") or a defined name
// naming cells (the current sheet's own names first, then the workbook's).
// `sheet` is set to the sheet the area lies on. Nothing when the text is
// neither.
std::optional<ReferenceSpan> ResolveGoToText(std::u16string_view text,
                                             const Workbook& workbook,
                                             Sheet* current);

// True when a reference may be inserted at `caret`: the text is a formula,
// the caret is outside texts in quotes, what stands before it (blanks
// aside) is the "=", an opening parenthesis, the list separator or an
// operator, and what follows it ends an operand.
bool CanPointAt(std::u16string_view text, size_t caret,
                const FormatSettings& settings);

// The reference text of an area as pointing inserts it: relative A1 cells
// ("B3", "B3:C5"), prefixed by the sheet's name when `sheet` is given.
std::u16string PointedReferenceText(const Sheet* sheet, const CellArea& area);

// The next form of a reference in the cycle of F4: A1, $A$1, A$1, $A1,
// and A1 again; every corner of an area takes the first corner's next
// form. A sheet prefix is kept. The text is returned unchanged when it is
// no reference.
std::u16string CycleAbsolute(std::u16string_view reference);

// The innermost function call whose argument list holds the caret.
struct CallAtCaret {
  std::u16string name;  // as typed
  size_t argument = 0;  // 0-based index of the argument the caret is in
};
std::optional<CallAtCaret> FindCallAtCaret(std::u16string_view text,
                                           size_t caret,
                                           const FormatSettings& settings);

// Where the name being typed before the caret starts (a letter after a
// delimiter or the "="); `caret` itself when no name is being typed there.
size_t NameStartBefore(std::u16string_view text, size_t caret,
                       const FormatSettings& settings);

// The text with the parentheses it leaves open closed at its end (users
// expect =SOMMA(A1:A3 to enter as =SOMMA(A1:A3)); unchanged when none are
// open or a closing one has no opening one.
std::u16string WithOpenCallsClosed(std::u16string_view text);

}  // namespace numira

#endif  // NUMIRA_FORMULA_FORMULA_EDITING_H_
