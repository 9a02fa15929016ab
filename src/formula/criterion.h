// The tests of the criteria functions (CONTA.SE, SOMMA.SE...): a comparison
// operator and an operand, read from a text such as ">=10" or "a*".
#ifndef NUMIRA_FORMULA_CRITERION_H_
#define NUMIRA_FORMULA_CRITERION_H_

#include <string>
#include <string_view>

#include "formula/wildcard.h"
#include "model/format_settings.h"
#include "platform/variant.h"

namespace numira {

struct Criterion {
  FormulaOperator op = FormulaOperator::kEqual;
  Variant operand;  // a converted value, or an upper-cased text
  // When the criterion was a text that converted (the "12" of "=12"): that
  // text, upper-cased; a text cell equal to it matches too.
  std::u16string written;
  // Whether a cell value satisfies the criterion.
  [[nodiscard]] bool Matches(const Variant& value) const;
  // Readies a text operand for matching many cells (ParseCriterion does it).
  void Prepare();

 private:
  // `upper_text` is upper-cased by UpperCaseKeepingPositions.
  bool MatchesText(std::u16string_view upper_text) const;
  bool prepared_ = false;
  bool wildcards_ = false;
  WildcardPattern pattern_;
};

// The criterion a value states: an operator prefix ("<=", "<>", "=", ...)
// and the rest converted as typed input, else kept as an upper-cased text.
[[nodiscard]] Criterion ParseCriterion(const Variant& value);

}  // namespace numira

#endif  // NUMIRA_FORMULA_CRITERION_H_
