// The arguments of the function being called, read as the functions need
// them: values, numbers by the lenient or strict rule, texts, criteria and
// references.
#include "formula/coercion.h"
#include "formula/criterion.h"
#include "formula/evaluator.h"
#include "platform/convert.h"
#include "platform/locale.h"

namespace numira {
namespace {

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
  return &formula_->tokens()[args_[i].container + 1];
}

uint32_t FormulaResult::ArgumentSpan(int i) const {
  if (!ArgumentExists(i)) return 0;
  return formula_->tokens()[args_[i].container].span - 1;
}

bool FormulaResult::ArgumentStandsAlone(int i) const {
  const FormulaToken* first = ArgumentToken(i);
  return first != nullptr && ArgumentSpan(i) == first->span;
}

bool FormulaResult::EvaluateArgument(int i, FormulaResult* sub) {
  if (!ArgumentExists(i)) {
    SetError(ErrorCode::kNA);
    return false;
  }
  const ArgSlot& slot = args_[i];
  if (slot.replaced) {
    if (slot.replacement.IsError()) {
      SetError(slot.replacement.AsError());
      return false;
    }
    sub->PushValue(slot.replacement);
    return true;
  }
  const FormulaToken& container = formula_->tokens()[slot.container];
  sub->EvaluateChain(slot.container + 1, slot.container + container.span);
  if (!sub->NoError()) {
    SetError(sub->error());
    return false;
  }
  return true;
}

bool FormulaResult::GetArgument(int i, Variant* value, bool* is_constant) {
  if (ArgumentCount() == 0 || !ArgumentExists(i)) {
    SetError(ErrorCode::kNA);
    return false;
  }
  if (is_constant) {
    const FormulaToken& first = *ArgumentToken(i);
    *is_constant = IsLiteralKind(first.kind);
  }
  FormulaResult sub(formula_);
  if (!EvaluateArgument(i, &sub)) return false;
  if (sub.empty()) {
    *value = Variant::Null();
    return true;
  }
  *value = sub.EntryValue(sub.Top());
  if (value->IsError()) {
    SetError(value->AsError());
    return false;
  }
  return true;
}

bool FormulaResult::ArgumentIsOmitted(int i) {
  if (!ArgumentExists(i)) return false;
  if (!args_[i].replaced && ArgumentToken(i)->kind == TokenKind::kNull &&
      formula_->tokens()[args_[i].container].span == 2) {
    return true;
  }
  Variant v;
  ErrorCode saved = error_;
  bool ok = GetArgument(i, &v);
  error_ = saved;
  return ok && v.IsNull();
}

bool FormulaResult::ConvertNumber(const Variant& v, bool is_constant,
                                  bool strict, double* out) {
  switch (v.type()) {
    case Variant::Type::kString: {
      if (!is_constant) {
        SetError(ErrorCode::kValue);
        return false;
      }
      if (TryTextToFloat(v.AsString(), PlainNumberSyntax(UserSettings()), out))
        return true;
      double serial;
      if (TextToDateSerial(v.AsString(), &serial)) {
        *out = serial;
        return true;
      }
      SetError(ErrorCode::kValue);
      return false;
    }
    case Variant::Type::kEmpty:
    case Variant::Type::kNull:
      *out = 0;
      return true;
    case Variant::Type::kBoolean:
      if (strict) {
        SetError(ErrorCode::kValue);
        return false;
      }
      *out = v.AsBoolean() ? 1 : 0;
      return true;
    case Variant::Type::kInteger:
    case Variant::Type::kFloat:
    case Variant::Type::kCurrency:
    case Variant::Type::kDateTime:
      *out = v.ToDouble();
      return true;
    case Variant::Type::kError:
      SetError(v.AsError());
      return false;
  }
  SetError(ErrorCode::kValue);
  return false;
}

double FormulaResult::GetNumber(int i) {
  Variant v;
  bool constant = false;
  if (!GetArgument(i, &v, &constant)) return 0;
  double d = 0;
  return ConvertNumber(v, constant, false, &d) ? d : 0;
}

double FormulaResult::GetStrictNumber(int i) {
  Variant v;
  bool constant = false;
  if (!GetArgument(i, &v, &constant)) return 0;
  double d = 0;
  return ConvertNumber(v, constant, true, &d) ? d : 0;
}

namespace {
double NonNegative(FormulaResult& r, int i, bool strict) {
  Variant v;
  bool constant = false;
  if (!r.GetArgument(i, &v, &constant)) return 0;
  if (v.IsString()) {
    // Texts are read as dates: a text that is a number is no date.
    double d;
    if (TryTextToFloat(v.AsString(), TypedNumberSyntax(UserSettings()), &d)) {
      if (constant) {
        if (d < 0) r.SetError(ErrorCode::kNum);
        return d;
      }
      r.SetError(ErrorCode::kValue);
      return 0;
    }
    double serial;
    if (TextToDateSerial(v.AsString(), &serial)) return serial;
    r.SetError(ErrorCode::kValue);
    return 0;
  }
  double d = strict ? r.GetStrictNumber(i) : r.GetNumber(i);
  if (r.NoError() && d < 0) r.SetError(ErrorCode::kNum);
  return d;
}
}  // namespace

double FormulaResult::GetNonNegativeNumber(int i) {
  return NonNegative(*this, i, false);
}
double FormulaResult::GetNonNegativeStrictNumber(int i) {
  return NonNegative(*this, i, true);
}

double FormulaResult::OptionalNumber(int i, double if_absent, double if_omitted,
                                     bool strict) {
  if (!ArgumentExists(i)) return if_absent;
  Variant v;
  bool constant = false;
  if (!GetArgument(i, &v, &constant)) return 0;
  if (v.IsNull()) return if_omitted;
  double d = 0;
  return ConvertNumber(v, constant, strict, &d) ? d : 0;
}

double FormulaResult::GetOptionalNumber(int i, double if_absent,
                                        double if_omitted) {
  return OptionalNumber(i, if_absent, if_omitted, false);
}

double FormulaResult::GetOptionalStrictNumber(int i, double if_absent,
                                              double if_omitted) {
  return OptionalNumber(i, if_absent, if_omitted, true);
}

Variant FormulaResult::GetOptionalValue(int i, const Variant& if_absent,
                                        const Variant& if_omitted) {
  if (!ArgumentExists(i)) return if_absent;
  Variant v;
  if (!GetArgument(i, &v)) return Variant();
  if (v.IsNull()) return if_omitted;
  return v;
}

std::u16string FormulaResult::GetString(int i) {
  Variant v;
  if (!GetArgument(i, &v)) return {};
  return ValueToText(v);
}

bool FormulaResult::GetCriteria(int i, Criterion* criterion) {
  Variant v;
  if (!GetArgument(i, &v)) return false;
  *criterion = ParseCriterion(v);
  return true;
}

bool FormulaResult::GetReference(int i, RefValue* ref) {
  FormulaResult sub(formula_);
  if (!EvaluateArgument(i, &sub)) return false;
  if (sub.empty() || sub.Top().kind != StackEntry::Kind::kReference)
    return false;
  *ref = sub.Top().ref;
  return true;
}

}  // namespace numira
