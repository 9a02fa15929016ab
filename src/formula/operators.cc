/*
 * Evaluates one formula operator on single values. An error operand is passed through before any
 * conversion. Comparisons and concatenation use the operands as they are, while arithmetic
 * converts both to numbers and computes in long double. A zero divisor, 0^0, 0 to a negative power
 * and non-finite results become error values.
 */
#include "formula/operators.h"

#include <cfloat>
#include <cmath>

#include "formula/coercion.h"

namespace numira {

Variant ApplyUnaryOperator(FormulaOperator op, const Variant& v) {
  if (v.IsError()) return v;
  double x;
  if (!ValueToNumber(v, &x)) return Variant(ErrorCode::kValue);
  // A number operand is returned as it is; text that converts, such as "5", comes back as the
  // number 5.
  if (op == FormulaOperator::kUnaryPlus) return v.IsNumber() ? v : Variant(x);
  // Percent divides by 100: 50% gives 0.5.
  return Variant(op == FormulaOperator::kUnaryMinus ? -x : x / 100.0);
}

Variant ApplyBinaryOperator(FormulaOperator op, const Variant& a,
                            const Variant& b) {
  // Two empty operands of +, - or * give 0 before the error checks run; / and ^ go on to the
  // number conversion.
  if (a.IsEmptyOrNull() && b.IsEmptyOrNull() &&
      (op == FormulaOperator::kAdd || op == FormulaOperator::kSubtract ||
       op == FormulaOperator::kMultiply)) {
    return Variant(0.0);
  }
  // When both operands are errors, the left one wins.
  if (a.IsError()) return a;
  if (b.IsError()) return b;
  switch (op) {
    case FormulaOperator::kConcat:
      return Variant(ValueToText(a) + ValueToText(b));
    case FormulaOperator::kLess:
      return Variant(CompareValues(a, b) < 0);
    case FormulaOperator::kLessEqual:
      return Variant(CompareValues(a, b) <= 0);
    case FormulaOperator::kEqual:
      return Variant(CompareValues(a, b) == 0);
    case FormulaOperator::kGreaterEqual:
      return Variant(CompareValues(a, b) >= 0);
    case FormulaOperator::kGreater:
      return Variant(CompareValues(a, b) > 0);
    case FormulaOperator::kNotEqual:
      return Variant(CompareValues(a, b) != 0);
    default:
      break;
  }
  double x, y;
  if (!ValueToNumber(a, &x) || !ValueToNumber(b, &y))
    return Variant(ErrorCode::kValue);
  long double r = 0;
  switch (op) {
    case FormulaOperator::kAdd:
      r = static_cast<long double>(x) + y;
      break;
    case FormulaOperator::kSubtract:
      r = static_cast<long double>(x) - y;
      break;
    case FormulaOperator::kMultiply:
      r = static_cast<long double>(x) * y;
      break;
    case FormulaOperator::kDivide:
      // Any divisor whose magnitude is at most DBL_MIN, subnormals included, counts as zero.
      if (std::fabs(y) <= DBL_MIN) return Variant(ErrorCode::kDiv0);
      r = static_cast<long double>(x) / y;
      break;
    case FormulaOperator::kPower:
      if (x == 0 && y == 0) return Variant(ErrorCode::kNum);
      if (x == 0 && y < 0) return Variant(ErrorCode::kDiv0);
      r = std::pow(static_cast<long double>(x), static_cast<long double>(y));
      break;
    default:
      return Variant(ErrorCode::kValue);
  }
  // Narrowing to double turns a result beyond double range, such as 1e308*10, into infinity, which
  // gives #NUM!.
  double d = static_cast<double>(r);
  if (!std::isfinite(d)) return Variant(ErrorCode::kNum);
  return Variant(d);
}

}  // namespace numira
