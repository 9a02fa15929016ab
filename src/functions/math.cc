// Math and trigonometry functions.
#include <cmath>

#include "formula/evaluator.h"
#include "functions/repository.h"

namespace numira {
namespace {

// Date-times count as serials, those from 0 to 60 one less (the 1900 quirk).
double SerialValue(const Variant& v) {
  double d = v.ToDouble();
  if (v.type() == Variant::Type::kDateTime && d >= 0 && d <= 60) d -= 1;
  return d;
}

void Sum(FormulaResult& r) {
  if (r.ArgumentCount() == 0) {
    r.SetError(ErrorCode::kNA);
    return;
  }
  long double total = 0;
  for (int i = 0; i < r.ArgumentCount() && r.NoError(); ++i) {
    r.ForEachValue(i, [&](const Variant& v, ValueSource source) {
      if (v.IsEmpty()) return true;
      if (v.IsNull()) return true;
      if (source != ValueSource::kConstant) {
        if (v.IsNumber()) total += SerialValue(v);
        return true;
      }
      double d;
      if (v.IsBoolean() || v.IsNumber()) {
        total += SerialValue(v);
        return true;
      }
      if (v.IsString()) {
        Variant c;
        if (ConvertTypedText(v.AsString(), &c) && !c.IsBoolean()) {
          total += SerialValue(c);
          return true;
        }
        if (TextToDateSerial(v.AsString(), &d)) {
          total += d;
          return true;
        }
        r.SetError(ErrorCode::kValue);
        return false;
      }
      return true;
    });
  }
  if (r.NoError()) r.PushNumber(static_cast<double>(total));
}

}  // namespace

void RegisterMathFunctions(FunctionsRepository& repository) {
  repository.SetImplementation(u"SUM", Sum, "U");
}

}  // namespace numira
