// Helpers for formula tests: typing into cells and reading what they show.
#ifndef NUMIRA_TESTS_FORMULA_FIXTURE_H_
#define NUMIRA_TESTS_FORMULA_FIXTURE_H_

#include <string>

#include "formula/formula.h"
#include "formula/parser.h"
#include "model_fixture.h"
#include "platform/text.h"

namespace numira {

class FormulaTest : public WorkbookTest {
 protected:
  // Types text into a cell given in A1 form ("B3").
  Cell* Enter(const char* a1, std::u16string_view text) {
    Cell* cell = At(a1);
    cell->EnterText(text);
    return cell;
  }
  Cell* At(const char* a1) {
    int column = 0, i = 0;
    while (a1[i] >= 'A' && a1[i] <= 'Z')
      column = column * 26 + (a1[i++] - 'A' + 1);
    int row = std::atoi(a1 + i);
    return sheet->CreateCell(row - 1, column - 1);
  }
  // The cell's plain text (the value of a formula).
  std::u16string Text(const char* a1) { return At(a1)->GetText(); }
  double Number(const char* a1) { return At(a1)->GetFloat(); }
  // Evaluates a formula typed into a scratch cell and returns its text.
  std::u16string Eval(std::u16string_view formula) {
    Cell* cell = sheet->CreateCell(999, 99);
    cell->EnterText(formula);
    return cell->GetText();
  }
  // Parses and prints back under the given settings (in a scratch cell at
  // A1 for anchoring).
  std::u16string RoundTrip(std::u16string_view text,
                           const FormatSettings& settings,
                           uint32_t* error_position = nullptr) {
    Formula f(book.get(), sheet->CreateCell(0, 0));
    if (!ParseFormulaText(text, &f, settings)) return u"<not a formula>";
    if (error_position) *error_position = f.error_position();
    return f.AsText(settings);
  }
};

inline std::string U8(std::u16string_view s) { return ToUtf8(s); }

}  // namespace numira

#endif  // NUMIRA_TESTS_FORMULA_FIXTURE_H_
