/*
 * Matches cell values against criteria. ParseCriterion splits an optional operator prefix off a
 * text and converts the rest as typed input, keeping an upper-cased text when it does not convert.
 * Prepare builds the wildcard pattern once, so Matches can test many cells with it. Matches
 * settles error cells first, then empty values, then equality through text matching or
 * CompareValues. It orders only values of the same kind.
 */
#include "formula/criterion.h"

#include "formula/coercion.h"
#include "platform/resources.h"
#include "platform/text.h"

namespace numira {

void Criterion::Prepare() {
  // Every field is reset first, so re-preparing after the operand changed drops the old pattern.
  prepared_ = true;
  wildcards_ = false;
  pattern_ = WildcardPattern();
  // A non-text operand gets no pattern; it matches through CompareValues.
  if (!operand.IsString()) return;
  wildcards_ = HasWildcards(operand.AsString());
  pattern_ = WildcardPattern(operand.AsString());
}

bool Criterion::MatchesText(std::u16string_view t) const {
  // Without wildcards this is plain equality with the literal; both sides are upper-cased already.
  if (!wildcards_) return pattern_.literal() == t;
  return pattern_.Matches(t);
}

namespace {

// Whether the criterion's operand names the error: the error value itself,
// or its text in either language ("#N/D", "#N/A").
bool NamesError(const Variant& operand, ErrorCode code) {
  if (operand.IsError()) return operand.AsError() == code;
  if (!operand.IsString()) return false;
  const std::u16string& text = operand.AsString();
  // Compared with upper-cased error texts, because ParseCriterion upper-cases text operands.
  return text == UpperCase(ErrorText(code)) ||
         text == UpperCase(EnglishErrorText(code));
}

}  // namespace

bool Criterion::Matches(const Variant& value) const {
  if (value.IsError()) {
    // An error cell equals only the criterion that names its error; it
    // differs from everything else.
    bool named = NamesError(operand, value.AsError());
    if (op == FormulaOperator::kEqual) return named;
    if (op == FormulaOperator::kNotEqual) return !named;
    // Ordering operators never match an error cell.
    return false;
  }
  // An empty text counts as empty, the same as an empty cell.
  bool ve =
      value.IsEmptyOrNull() || (value.IsString() && value.AsString().empty());
  bool oe = operand.IsEmptyOrNull() ||
            (operand.IsString() && operand.AsString().empty());
  // When either side is empty, only the equality-like operators can hold, and only when both sides
  // are empty. E.g. the criterion "<=" parses to an empty text and matches an empty cell, while
  // "<" never matches one.
  if (ve || oe) {
    switch (op) {
      case FormulaOperator::kLessEqual:
      case FormulaOperator::kEqual:
      case FormulaOperator::kGreaterEqual:
        return ve && oe;
      case FormulaOperator::kNotEqual:
        return !(ve && oe);
      default:
        return false;
    }
  }
  if (op == FormulaOperator::kEqual || op == FormulaOperator::kNotEqual) {
    bool equal;
    if (value.IsString()) {
      // Texts: folded once into a reused buffer, then equal or matching the
      // pattern; a text never equals a number, but may equal the
      // criterion's text as written.
      if (!prepared_) const_cast<Criterion*>(this)->Prepare();
      // A per-thread buffer is reused across calls instead of allocating a text for each cell.
      thread_local std::u16string upper;
      UpperCaseKeepingPositions(value.AsString(), &upper);
      // A converted operand still matches a text cell through `written`, e.g. "=12" read as the
      // number 12 also matches a cell holding the text "12".
      equal = operand.IsString() ? MatchesText(upper)
                                 : !written.empty() && upper == written;
    } else {
      // Non-text values compare by the formula rules, so a number never equals a text operand.
      equal = CompareValues(value, operand) == 0;
    }
    return op == FormulaOperator::kEqual ? equal : !equal;
  }
  // Ordering only between comparable values: numbers with numbers, texts
  // with texts.
  bool vs = value.IsString(), os = operand.IsString();
  // A text and a non-text never order, e.g. ">5" does not match a cell holding "abc".
  if (vs != os) return false;
  // Booleans order only against booleans.
  if (!vs && (value.IsBoolean() != operand.IsBoolean())) return false;
  int c = CompareValues(value, operand);
  switch (op) {
    case FormulaOperator::kLess:
      return c < 0;
    case FormulaOperator::kLessEqual:
      return c <= 0;
    case FormulaOperator::kGreaterEqual:
      return c >= 0;
    case FormulaOperator::kGreater:
      return c > 0;
    default:
      return false;
  }
}

Criterion ParseCriterion(const Variant& value) {
  Criterion criterion;
  // An empty criterion means equal to the number 0.
  Variant v = value.IsEmptyOrNull() ? Variant(0.0) : value;
  if (!v.IsString()) {
    criterion.operand = v;
    return criterion;
  }
  static const struct {
    const char16_t* prefix;
    FormulaOperator op;
  } kPrefixes[] = {{u"<=", FormulaOperator::kLessEqual},
                   {u">=", FormulaOperator::kGreaterEqual},
                   {u"<>", FormulaOperator::kNotEqual},
                   {u"<", FormulaOperator::kLess},
                   {u">", FormulaOperator::kGreater},
                   {u"=", FormulaOperator::kEqual}};
  std::u16string_view rest = v.AsString();
  // The two-character prefixes come first in the table, so "<=5" is not read as "<" followed by
  // "=5".
  for (const auto& p : kPrefixes) {
    std::u16string_view prefix(p.prefix);
    if (rest.substr(0, prefix.size()) == prefix) {
      criterion.op = p.op;
      rest.remove_prefix(prefix.size());
      break;
    }
  }
  Variant converted;
  // An empty rest (a bare operator) stays an empty text, which Matches treats as empty.
  if (!rest.empty() && ConvertTypedText(std::u16string(rest), &converted)) {
    criterion.operand = converted;
    criterion.written = UpperCaseKeepingPositions(rest);
  } else {
    // An unconverted text is upper-cased once here, so matching only has to fold the cell side.
    criterion.operand = Variant(UpperCase(rest));
  }
  criterion.Prepare();
  return criterion;
}

}  // namespace numira
