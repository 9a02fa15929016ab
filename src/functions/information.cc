// Information functions: tests of a value's kind or of an evaluation error.
// Several of them must not fail when their argument does; the evaluator
// may already have set the argument's error on the call (while it measured
// the argument), so those clear it and decide from their own reading.
#include <cmath>

#include "formula/evaluator.h"
#include "functions/registration.h"

namespace numira {
namespace {

// VAL.ERRORE, VAL.ERR and VAL.NON.DISP: only the argument's error matters.
template <bool (*kVerdict)(ErrorCode)>
void ErrorTest(FormulaResult& r) {
  if (r.ArgumentCount() == 0) {
    r.SetError(ErrorCode::kNA);
    return;
  }
  r.ClearError();
  // Only the error of the argument matters: the value it gives is unused.
  Variant v;
  static_cast<void>(r.GetArgument(0, &v));
  ErrorCode e = r.error();
  r.ClearError();
  r.PushValue(Variant(kVerdict(e)));
}
bool AnyError(ErrorCode e) { return e != ErrorCode::kNone; }
bool ErrorButNa(ErrorCode e) {
  return e != ErrorCode::kNone && e != ErrorCode::kNA;
}
bool IsNaError(ErrorCode e) { return e == ErrorCode::kNA; }

// The kind tests read the value as it is. Some return an argument's error,
// others answer with a fixed verdict.
enum class OnError { kReturn, kFalse, kTrue };

template <OnError kOnError, bool (*kTest)(const Variant&)>
void KindTest(FormulaResult& r) {
  if (kOnError != OnError::kReturn) r.ClearError();
  Variant v;
  if (!r.GetArgument(0, &v)) {
    if (kOnError == OnError::kReturn || r.ArgumentCount() == 0) return;
    r.ClearError();
    r.PushValue(Variant(kOnError == OnError::kTrue));
    return;
  }
  r.PushValue(Variant(kTest(v)));
}
bool Blank(const Variant& v) { return v.IsEmptyOrNull(); }
bool Logical(const Variant& v) { return v.IsBoolean(); }
bool Number(const Variant& v) { return v.IsNumber(); }
bool Text(const Variant& v) { return v.IsString(); }
bool NonText(const Variant& v) { return !v.IsString(); }

// VAL.PARI and VAL.DISPARI: the lowest bit of the number truncated toward
// zero (negative odd numbers are odd).
template <bool kOdd>
void ParityTest(FormulaResult& r) {
  double d = r.GetStrictNumber(0);
  if (!r.NoError()) return;
  bool odd = std::fmod(std::trunc(d), 2.0) != 0;
  r.PushValue(Variant(odd == kOdd));
}

void N(FormulaResult& r) {
  Variant v;
  if (!r.GetArgument(0, &v)) return;
  if (v.IsNumber() || v.IsBoolean()) {
    r.PushValue(Variant(v.ToDouble()));
  } else if (v.IsString()) {
    r.PushValue(Variant(0.0));
  } else {
    r.SetError(ErrorCode::kValue);  // an empty value has no number
  }
}

void Na(FormulaResult& r) { r.SetError(ErrorCode::kNA); }

}  // namespace

void RegisterInformationFunctions(FunctionsRepository& repository) {
  repository.SetImplementation(u"ISBLANK", KindTest<OnError::kReturn, Blank>,
                               "V");
  repository.SetImplementation(u"ISERR", ErrorTest<ErrorButNa>, "V");
  repository.SetImplementation(u"ISERROR", ErrorTest<AnyError>, "V");
  repository.SetImplementation(u"ISEVEN", ParityTest<false>, "V");
  repository.SetImplementation(u"ISLOGICAL",
                               KindTest<OnError::kReturn, Logical>, "V");
  repository.SetImplementation(u"ISNA", ErrorTest<IsNaError>, "V");
  repository.SetImplementation(u"ISNONTEXT", KindTest<OnError::kTrue, NonText>,
                               "V");
  repository.SetImplementation(u"ISNUMBER", KindTest<OnError::kFalse, Number>,
                               "V");
  repository.SetImplementation(u"ISODD", ParityTest<true>, "V");
  repository.SetImplementation(u"ISTEXT", KindTest<OnError::kFalse, Text>, "V");
  repository.SetImplementation(u"N", N, "V");
  repository.SetImplementation(u"NA", Na, "");
}

}  // namespace numira
