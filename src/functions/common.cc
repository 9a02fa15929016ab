/*
 * Shared helpers for aggregate worksheet functions: a date serial adjustment, a guard against bad
 * aggregate calls, and CollectValues. CollectValues visits each value of a range of arguments
 * through ForEachValue, sorts values by type and by source, updates a ValueTally and hands
 * accepted numbers to a callback. Only constant arguments convert texts to numbers or dates;
 * values from cells and arrays never do.
 */
#include "functions/common.h"

#include "formula/coercion.h"

namespace numira {

double SerialValue(const Variant& v) {
  double d = v.ToDouble();
  if (v.type() == Variant::Type::kDateTime && d >= 0 && d <= 60) d -= 1;
  return d;
}

bool RejectBadAggregateCall(FormulaResult& r) {
  // More than 255 tokens in the first argument also gives #N/A, pushed as the result.
  if (r.ArgumentCount() == 0 || r.ArgumentSpan(0) > 255) {
    r.PushError(ErrorCode::kNA);
    return true;
  }
  return false;
}

ErrorCode CollectValues(FormulaResult& r, CollectMode mode, int first, int last,
                        ValueTally* tally, FunctionRef<void(double)> take) {
  // Any negative `last` means through the final argument.
  if (last < 0) last = r.ArgumentCount() - 1;
  auto accept = [&](double d) {
    ++tally->numbers;
    take(d);
  };
  ErrorCode failed = ErrorCode::kNone;
  // The loop stops at the first argument that reports an error or makes the callback fail.
  for (int i = first; i <= last && failed == ErrorCode::kNone; ++i) {
    ErrorCode e = r.ForEachValue(
        i,
        [&](const Variant& v, ValueSource source) {
          if (source == ValueSource::kReference) ++tally->from_cells;
          if (v.IsError()) return true;  // only counting asks for them
          ++tally->visited;
          if (v.IsEmpty()) {
            ++tally->empty;
            return true;
          }
          // From cells and arrays only numbers are taken outright; booleans, and texts as 0, only
          // in kA mode.
          if (source != ValueSource::kConstant) {
            if (v.IsNull()) {
              ++tally->rejected;
            } else if (v.IsNumber()) {
              accept(SerialValue(v));
            } else if (v.IsBoolean()) {
              if (mode == CollectMode::kA) accept(v.AsBoolean() ? 1 : 0);
            } else if (v.IsString()) {
              ++tally->texts;
              if (mode == CollectMode::kA) accept(0);
            }
            return true;
          }
          if (v.IsNull()) {  // an omitted argument
            accept(0);
            return true;
          }
          if (v.IsNumber() || v.IsBoolean()) {
            accept(SerialValue(v));
            return true;
          }
          if (v.IsString()) {
            Variant converted;
            double serial;
            // A constant text that reads as a boolean is not taken here; it falls through to the
            // date attempt and then counts as text.
            if (ConvertTypedText(v.AsString(), &converted) &&
                !converted.IsBoolean()) {
              accept(SerialValue(converted));
              return true;
            }
            if (TextToDateSerial(v.AsString(), &serial)) {
              accept(serial);
              return true;
            }
            ++tally->texts;
            if (mode == CollectMode::kCount) return true;
            // Returning false ends the visit, and `failed` takes precedence over the error
            // ForEachValue returns.
            failed = ErrorCode::kValue;
            return false;
          }
          return true;
        },
        false, mode == CollectMode::kCount);
    // An error from ForEachValue itself counts only when the callback set none.
    if (failed == ErrorCode::kNone) failed = e;
  }
  return failed;
}

}  // namespace numira
