// Information functions: tests of a value's kind or of an evaluation error.
// Several of them must not fail when their argument does: they run with the
// argument's error value and decide from it.
#include <cmath>

#include "formula/evaluator.h"
#include "functions/registration.h"

namespace numira {
namespace {

// VAL.ERRORE, VAL.ERR and VAL.NON.DISP: only the argument's error matters.
template <bool (*kVerdict)(ErrorCode)>
void ErrorTest(FormulaResult& r) {
  if (r.ArgumentCount() == 0) return r.PushError(ErrorCode::kNA);
  Variant v = r.GetArgument(0);
  r.PushValue(Variant(kVerdict(v.IsError() ? v.AsError() : ErrorCode::kNone)));
}
bool AnyError(ErrorCode e) { return e != ErrorCode::kNone; }
bool ErrorButNa(ErrorCode e) {
  return e != ErrorCode::kNone && e != ErrorCode::kNA;
}
bool IsNaError(ErrorCode e) { return e == ErrorCode::kNA; }

// The kind tests read the value as it is; an error value is of no kind
// they test, so each answers it with its fixed verdict (a call without its
// argument gives #N/A).
enum class OnError { kFalse, kTrue };

template <OnError kOnError, bool (*kTest)(const Variant&)>
void KindTest(FormulaResult& r) {
  if (r.ArgumentCount() == 0) return r.PushError(ErrorCode::kNA);
  Variant v = r.GetArgument(0);
  if (v.IsError()) return r.PushValue(Variant(kOnError == OnError::kTrue));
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
  OrError<double> d = r.GetStrictNumber(0);
  if (!d) return r.PushError(d.error());
  bool odd = std::fmod(std::trunc(*d), 2.0) != 0;
  r.PushValue(Variant(odd == kOdd));
}

void N(FormulaResult& r) {
  Variant v = r.GetArgument(0);
  if (v.IsError()) return r.PushValue(std::move(v));
  // Numbers and booleans as numbers; texts, empty cells and omitted
  // arguments 0.
  r.PushValue(Variant(v.IsNumber() || v.IsBoolean() ? v.ToDouble() : 0.0));
}

void Na(FormulaResult& r) { r.PushError(ErrorCode::kNA); }

}  // namespace

void RegisterInformationFunctions(FunctionsRepository& repository) {
  repository.SetImplementation(u"ISBLANK", KindTest<OnError::kFalse, Blank>,
                               "V", ArgumentErrors::kPassToFunction);
  repository.SetImplementation(u"ISERR", ErrorTest<ErrorButNa>, "V",
                               ArgumentErrors::kPassToFunction);
  repository.SetImplementation(u"ISERROR", ErrorTest<AnyError>, "V",
                               ArgumentErrors::kPassToFunction);
  repository.SetImplementation(u"ISEVEN", ParityTest<false>, "V");
  repository.SetImplementation(u"ISLOGICAL", KindTest<OnError::kFalse, Logical>,
                               "V", ArgumentErrors::kPassToFunction);
  repository.SetImplementation(u"ISNA", ErrorTest<IsNaError>, "V",
                               ArgumentErrors::kPassToFunction);
  repository.SetImplementation(u"ISNONTEXT", KindTest<OnError::kTrue, NonText>,
                               "V", ArgumentErrors::kPassToFunction);
  repository.SetImplementation(u"ISNUMBER", KindTest<OnError::kFalse, Number>,
                               "V", ArgumentErrors::kPassToFunction);
  repository.SetImplementation(u"ISODD", ParityTest<true>, "V");
  repository.SetImplementation(u"ISTEXT", KindTest<OnError::kFalse, Text>, "V",
                               ArgumentErrors::kPassToFunction);
  repository.SetImplementation(u"N", N, "V");
  repository.SetImplementation(u"NA", Na, "");
}

}  // namespace numira
