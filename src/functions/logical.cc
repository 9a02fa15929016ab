// Logical functions. SE, SE.ERRORE and SE.NON.DISP. look at errors of their
// arguments without failing themselves: they run with an argument's error
// value instead of failing with it.
#include <array>
#include <string>

#include "formula/evaluator.h"
#include "functions/registration.h"
#include "platform/convert.h"
#include "platform/locale.h"
#include "platform/resources.h"
#include "platform/text.h"

namespace numira {
namespace {

void If(FormulaResult& r) {
  OrError<double> condition = r.GetNumber(0);
  if (!condition) return r.PushError(condition.error());
  r.PushValue(*condition != 0 ? r.GetOptionalValue(1, Variant(true), 0.0)
                              : r.GetOptionalValue(2, Variant(false), 0.0));
}

// SE.ERRORE (any error) and SE.NON.DISP. (only #N/A).
void IfError(FormulaResult& r, bool only_na) {
  if (r.ArgumentCount() == 0) return r.PushError(ErrorCode::kNA);
  Variant v = r.GetOptionalValue(0, 0.0, 0.0);
  if (v.IsError() && (!only_na || v.AsError() == ErrorCode::kNA)) {
    v = r.GetOptionalValue(1, 0.0, 0.0);
  }
  r.PushValue(std::move(v));
}
void IfError(FormulaResult& r) { IfError(r, false); }
void IfNa(FormulaResult& r) { IfError(r, true); }

// E, O and XOR declare every argument a list of values, so that an array
// given as a later argument takes part as a whole, as it does in the first
// place, instead of making the call run once per element.
constexpr auto kValueLists = [] {
  std::array<char, 256> params{};
  for (size_t i = 0; i + 1 < params.size(); ++i) params[i] = 'U';
  return params;
}();

enum class Combine { kAnd, kOr, kXor };

// E, O and XOR: every value of every argument taken as a truth value.
// Empty cells and texts of cells and arrays do not take part; a constant
// text must read "True" or "False".
void Logical(FormulaResult& r, Combine combine) {
  if (r.ArgumentCount() == 0) return r.PushError(ErrorCode::kNA);
  const std::u16string true_word(GetEnglishText(sTrue));
  const std::u16string false_word(GetEnglishText(sFalse));
  bool accumulator = combine == Combine::kAnd;
  int64_t taking_part = 0, true_count = 0;
  ErrorCode failed = ErrorCode::kNone;
  for (int i = 0; i < r.ArgumentCount() && failed == ErrorCode::kNone; ++i) {
    ErrorCode e = r.ForEachValue(i, [&](const Variant& v, ValueSource source) {
      bool truth;
      if (v.IsBoolean()) {
        truth = v.AsBoolean();
      } else if (v.IsNumber()) {
        truth = v.ToDouble() != 0;
      } else if (v.IsEmpty()) {
        return true;
      } else if (v.IsNull()) {
        if (source != ValueSource::kConstant) {
          failed = ErrorCode::kValue;
          return false;
        }
        truth = false;
      } else if (v.IsString()) {
        if (source != ValueSource::kConstant) return true;
        if (SameText(v.AsString(), true_word)) {
          truth = true;
        } else if (SameText(v.AsString(), false_word)) {
          truth = false;
        } else {
          failed = ErrorCode::kValue;
          return false;
        }
      } else {
        return true;
      }
      ++taking_part;
      if (truth) ++true_count;
      accumulator = combine == Combine::kAnd ? accumulator && truth
                                             : accumulator || truth;
      return true;
    });
    if (failed == ErrorCode::kNone) failed = e;
  }
  if (failed != ErrorCode::kNone) return r.PushError(failed);
  if (taking_part == 0) return r.PushError(ErrorCode::kValue);
  if (combine == Combine::kXor) accumulator = accumulator && true_count % 2;
  r.PushValue(Variant(accumulator));
}
void And(FormulaResult& r) { Logical(r, Combine::kAnd); }
void Or(FormulaResult& r) { Logical(r, Combine::kOr); }
void Xor(FormulaResult& r) { Logical(r, Combine::kXor); }

void Not(FormulaResult& r) {
  Variant v = r.GetArgument(0);
  if (v.IsError()) return r.PushValue(std::move(v));
  bool zero;
  if (v.IsBoolean()) {
    zero = !v.AsBoolean();
  } else if (v.IsNumber() || v.IsEmptyOrNull()) {
    zero = v.ToDouble() == 0;
  } else if (v.IsString()) {
    // A text converts to a number or to a boolean word.
    double d;
    if (TryTextToFloat(v.AsString(), TypedNumberSyntax(UserSettings()), &d)) {
      zero = d == 0;
    } else if (SameText(v.AsString(), GetEnglishText(sTrue))) {
      zero = false;
    } else if (SameText(v.AsString(), GetEnglishText(sFalse))) {
      zero = true;
    } else {
      return r.PushError(ErrorCode::kValue);
    }
  } else {
    return r.PushError(ErrorCode::kValue);
  }
  r.PushValue(Variant(zero));
}

void True(FormulaResult& r) { r.PushValue(Variant(true)); }
void False(FormulaResult& r) { r.PushValue(Variant(false)); }

}  // namespace

void RegisterLogicalFunctions(FunctionsRepository& repository) {
  repository.SetImplementation(u"AND", And, kValueLists.data());
  repository.SetImplementation(u"FALSE", False, "");
  repository.SetImplementation(u"IF", If, "Vvv",
                               ArgumentErrors::kPassToFunction);
  repository.SetImplementation(u"IFERROR", IfError, "VV",
                               ArgumentErrors::kPassToFunction);
  repository.SetImplementation(u"IFNA", IfNa, "VV",
                               ArgumentErrors::kPassToFunction);
  repository.SetImplementation(u"NOT", Not, "V");
  repository.SetImplementation(u"OR", Or, kValueLists.data());
  repository.SetImplementation(u"TRUE", True, "");
  repository.SetImplementation(u"XOR", Xor, kValueLists.data());
}

}  // namespace numira
