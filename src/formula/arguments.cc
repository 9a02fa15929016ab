// The arguments of the function being called, read as the functions need
// them: values, numbers by the lenient or strict rule, texts, criteria and
// references.
#include "formula/coercion.h"
#include "formula/criterion.h"
#include "formula/evaluator.h"
#include "formula/function_repository.h"
#include "platform/convert.h"
#include "platform/locale.h"

namespace numira {
namespace {

// The kinds typed directly as values. GetArgument uses them to mark an argument as constant, and
// only constant texts convert to numbers.
bool IsLiteralKind(TokenKind k) {
  switch (k) {
    case TokenKind::kString:
    case TokenKind::kBoolean:
    case TokenKind::kInteger:
    case TokenKind::kFloat:
    case TokenKind::kCurrency:
    case TokenKind::kDateTime:
    case TokenKind::kError:
    case TokenKind::kNull:
      return true;
    default:
      return false;
  }
}

}  // namespace

const FormulaToken* FormulaResult::ArgumentToken(int i) const {
  if (!ArgumentExists(i)) return nullptr;
  // The container token comes first; the argument's own tokens follow it.
  return &formula_->tokens()[args_[i].container + 1];
}

uint32_t FormulaResult::ArgumentSpan(int i) const {
  if (!ArgumentExists(i)) return 0;
  // The container's span counts the container itself, so removing one leaves the number of
  // argument tokens.
  return formula_->tokens()[args_[i].container].span - 1;
}

bool FormulaResult::ArgumentStandsAlone(int i) const {
  const FormulaToken* first = ArgumentToken(i);
  // True when the first token's subtree covers the whole argument, with no further token after it.
  return first != nullptr && ArgumentSpan(i) == first->span;
}

bool FormulaResult::TakesArrayExpression(int i) const {
  const FunctionInfo* info = formula_->tokens()[function_token_].function;
  // Applies only to functions flagged array_expressions whose parameter at i, given the argument
  // count, is an array kind.
  if (info == nullptr || !info->array_expressions) return false;
  FunctionParamKind kind = info->ParamKind(i, ArgumentCount());
  return kind == FunctionParamKind::kArray ||
         kind == FunctionParamKind::kOptionalArray;
}

ErrorCode FormulaResult::EvaluateArgument(int i, FormulaResult* sub) {
  if (!ArgumentExists(i)) return ErrorCode::kNA;
  const ArgSlot& slot = args_[i];
  // A slot replaced by CallElementWise is not evaluated again. An error replacement fails the
  // argument, and any other replacement is pushed as one value.
  if (slot.replaced) {
    if (slot.replacement.IsError()) return slot.replacement.AsError();
    sub->PushValue(slot.replacement);
    return ErrorCode::kNone;
  }
  const FormulaToken& container = formula_->tokens()[slot.container];
  // Array mode must be set before EvaluateChain, because it decides how the argument's tokens are
  // evaluated.
  if (TakesArrayExpression(i)) sub->array_mode_ = true;
  sub->EvaluateChain(slot.container + 1, slot.container + container.span);
  return sub->FailedWith();
}

Variant FormulaResult::GetArgument(int i, bool* is_constant) {
  if (ArgumentCount() == 0 || !ArgumentExists(i)) {
    return Variant(ErrorCode::kNA);
  }
  // Constancy is judged from the argument's first token before any evaluation.
  if (is_constant) {
    const FormulaToken& first = *ArgumentToken(i);
    *is_constant = IsLiteralKind(first.kind);
  }
  FormulaResult sub(formula_, array_mode_);
  if (ErrorCode e = EvaluateArgument(i, &sub); e != ErrorCode::kNone) {
    return Variant(e);
  }
  if (sub.empty()) return Variant::Null();
  // EntryValue reduces an array to its first element and an area to the cell that intersects the
  // formula.
  return sub.EntryValue(sub.Top());
}

bool FormulaResult::ArgumentIsOmitted(int i) {
  if (!ArgumentExists(i)) return false;
  // An argument typed as nothing is a container holding one Null token (span 2). Any other
  // argument counts as omitted only if it evaluates to Null.
  if (!args_[i].replaced && ArgumentToken(i)->kind == TokenKind::kNull &&
      formula_->tokens()[args_[i].container].span == 2) {
    return true;
  }
  return GetArgument(i).IsNull();
}

namespace {

// A number from a value: texts only from constants (as typed numbers, then
// as dates), booleans unless `strict`.
OrError<double> ConvertNumber(const Variant& v, bool is_constant, bool strict) {
  // Texts from cells or formulas give #VALUE. A constant text is tried as a plain number in the
  // user's settings, then as a date. TRUE gives 1 unless strict, in which case it gives #VALUE.
  switch (v.type()) {
    case Variant::Type::kString: {
      if (!is_constant) return ErrorCode::kValue;
      double d;
      if (TryTextToFloat(v.AsString(), PlainNumberSyntax(UserSettings()), &d))
        return d;
      if (TextToDateSerial(v.AsString(), &d)) return d;
      return ErrorCode::kValue;
    }
    case Variant::Type::kEmpty:
    case Variant::Type::kNull:
      // Empty and Null count as 0.
      return 0.0;
    case Variant::Type::kBoolean:
      if (strict) return ErrorCode::kValue;
      return v.AsBoolean() ? 1.0 : 0.0;
    case Variant::Type::kInteger:
    case Variant::Type::kFloat:
    case Variant::Type::kCurrency:
    case Variant::Type::kDateTime:
      return v.ToDouble();
    case Variant::Type::kError:
      // An error value passes through as the result's error.
      return v.AsError();
  }
  return ErrorCode::kValue;
}

}  // namespace

OrError<double> FormulaResult::GetNumber(int i) {
  bool constant = false;
  Variant v = GetArgument(i, &constant);
  return ConvertNumber(v, constant, false);
}

OrError<double> FormulaResult::GetStrictNumber(int i) {
  bool constant = false;
  Variant v = GetArgument(i, &constant);
  return ConvertNumber(v, constant, true);
}

namespace {
OrError<double> NonNegative(FormulaResult& r, int i, bool strict) {
  bool constant = false;
  Variant v = r.GetArgument(i, &constant);
  // Texts use TypedNumberSyntax here rather than the plain syntax, and a numeric text from a cell
  // is #VALUE. A negative number text is #NUM, and any other text must parse as a date.
  if (v.IsString()) {
    // Texts are read as dates: a text that is a number is no date.
    double d;
    if (TryTextToFloat(v.AsString(), TypedNumberSyntax(UserSettings()), &d)) {
      if (!constant) return ErrorCode::kValue;
      if (d < 0) return ErrorCode::kNum;
      return d;
    }
    if (TextToDateSerial(v.AsString(), &d)) return d;
    return ErrorCode::kValue;
  }
  OrError<double> d = ConvertNumber(v, constant, strict);
  // A failed conversion is returned with its error; only a negative success becomes #NUM.
  if (d && *d < 0) return ErrorCode::kNum;
  return d;
}
}  // namespace

OrError<double> FormulaResult::GetNonNegativeNumber(int i) {
  return NonNegative(*this, i, false);
}
OrError<double> FormulaResult::GetNonNegativeStrictNumber(int i) {
  return NonNegative(*this, i, true);
}

OrError<double> FormulaResult::OptionalNumber(int i, double if_absent,
                                              double if_omitted, bool strict) {
  // Absent means beyond the argument count, and omitted means present but Null. In F(1;) the
  // second argument gets if_omitted and the third gets if_absent.
  if (!ArgumentExists(i)) return if_absent;
  bool constant = false;
  Variant v = GetArgument(i, &constant);
  if (v.IsNull()) return if_omitted;
  return ConvertNumber(v, constant, strict);
}

OrError<double> FormulaResult::GetOptionalNumber(int i, double if_absent,
                                                 double if_omitted) {
  return OptionalNumber(i, if_absent, if_omitted, false);
}

OrError<double> FormulaResult::GetOptionalStrictNumber(int i, double if_absent,
                                                       double if_omitted) {
  return OptionalNumber(i, if_absent, if_omitted, true);
}

Variant FormulaResult::GetOptionalValue(int i, const Variant& if_absent,
                                        const Variant& if_omitted) {
  if (!ArgumentExists(i)) return if_absent;
  Variant v = GetArgument(i);
  if (v.IsNull()) return if_omitted;
  return v;
}

OrError<std::u16string> FormulaResult::GetString(int i) {
  Variant v = GetArgument(i);
  if (v.IsError()) return v.AsError();
  return ValueToText(v);
}

OrError<Criterion> FormulaResult::GetCriteria(int i) {
  Variant v = GetArgument(i);
  if (v.IsError()) return v.AsError();
  return ParseCriterion(v);
}

OrError<RefValue> FormulaResult::GetReference(int i,
                                              ErrorCode if_not_reference) {
  FormulaResult sub(formula_, array_mode_);
  if (ErrorCode e = EvaluateArgument(i, &sub); e != ErrorCode::kNone) {
    return e;
  }
  // The argument is evaluated like any other, so a function that returns a reference also counts.
  // Otherwise the caller's error is returned.
  if (sub.empty() || sub.Top().kind != StackEntry::Kind::kReference)
    return if_not_reference;
  return sub.Top().ref;
}

}  // namespace numira
