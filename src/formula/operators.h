// The operators of formulas on single values.
#ifndef NUMIRA_FORMULA_OPERATORS_H_
#define NUMIRA_FORMULA_OPERATORS_H_

#include "model/format_settings.h"
#include "platform/variant.h"

namespace numira {

inline bool IsUnaryOperator(FormulaOperator op) {
  return op == FormulaOperator::kUnaryPlus ||
         op == FormulaOperator::kUnaryMinus || op == FormulaOperator::kPercent;
}

// Arithmetic, concatenation and comparison of two values; an error operand
// or a failed operation gives Variant(ErrorCode).
[[nodiscard]] Variant ApplyBinaryOperator(FormulaOperator op, const Variant& a,
                                          const Variant& b);
// Unary plus, minus and percent of a value; errors as Variant(ErrorCode).
[[nodiscard]] Variant ApplyUnaryOperator(FormulaOperator op, const Variant& v);

}  // namespace numira

#endif  // NUMIRA_FORMULA_OPERATORS_H_
