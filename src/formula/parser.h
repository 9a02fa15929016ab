// Formula text to token chains: the interactive syntax (Italian names, ";"
// between arguments, "," decimals) and the file syntax (English, ",", ".").
#ifndef NUMIRA_FORMULA_PARSER_H_
#define NUMIRA_FORMULA_PARSER_H_

#include <optional>
#include <string>
#include <string_view>

namespace numira {

class Workbook;
class Formula;
class FormatSettings;

// Parses `text` (starting with "=") into `formula`. Returns false when the
// text is not a formula (empty, or no leading "="); a syntax error still
// returns true and leaves the formula with its text, error position and no
// tokens.
bool ParseFormulaText(std::u16string_view text, Formula* formula,
                      const FormatSettings& settings);

// The most characters a formula's text may hold after its "=": the limit
// the file formats set. A longer text is refused whole, never cut: it
// parses to a syntax error at its first character past the limit.
constexpr size_t kMaxFormulaLength = 8192;

// Whether `text`, a formula with or without its leading "=", is longer
// than kMaxFormulaLength. It tells this syntax error from the others, as a
// file reader needs to keep the value the file holds for a formula it
// cannot take.
bool IsFormulaTooLong(std::u16string_view text);

// Where, in `text` as typed ("=" included), its syntax error lies: the
// index of the character the parse stopped at, or text.size() when it
// stopped at the end. Nothing when the text parses or is no formula.
std::optional<size_t> FindSyntaxError(std::u16string_view text,
                                      Workbook* workbook);

// Nesting of parentheses, calls and arrays deeper than this is a syntax
// error, so that no input exhausts the stack.
constexpr int kMaxFormulaNesting = 200;

}  // namespace numira

#endif  // NUMIRA_FORMULA_PARSER_H_
