// Financial functions: the time value of money for a constant rate and
// constant payments, and the net present value of a series. Money paid out
// is negative, money received positive; for rate != 0 and
// q = (1 + rate)^nper,
//   pv * q + pmt * (1 + rate * t) * (q - 1) / rate + fv = 0
// where t is 1 for payments at the start of each period. Computed in
// extended precision.
#include <array>
#include <cmath>

#include "formula/evaluator.h"
#include "functions/common.h"
#include "functions/registration.h"

namespace numira {
namespace {

using Real = long double;

// Reads arguments 0..count-1 as numbers, those from `first_optional` on
// defaulting to 0 when missing or empty. False, with the error pushed as
// the call's value, when one fails.
bool ReadNumbers(FormulaResult& r, int count, int first_optional, Real* out) {
  for (int i = 0; i < count; ++i) {
    double d;
    if (!r.Take(
            i < first_optional ? r.GetNumber(i) : r.GetOptionalNumber(i, 0, 0),
            &d)) {
      return false;
    }
    out[i] = d;
  }
  return true;
}

void Push(FormulaResult& r, Real value) {
  r.PushNumber(static_cast<double>(value));
}

// (1 + rate)^nper with the platform's real power: a negative base with a
// fractional exponent has no real value (NaN, reported as #NUM!).
Real Growth(Real rate, Real nper) { return std::pow(1 + rate, nper); }

void FutureValue(FormulaResult& r) {
  Real a[5];
  if (!ReadNumbers(r, 5, 3, a)) return;
  Real rate = a[0], nper = a[1], pmt = a[2], pv = a[3];
  Real t = a[4] != 0 ? 1 : 0;
  if (rate == -1 && nper <= 0) {
    r.PushError(nper == 0 ? ErrorCode::kNum : ErrorCode::kDiv0);
    return;
  }
  if (rate < -1 && nper != std::trunc(nper)) {
    r.PushError(ErrorCode::kNum);
    return;
  }
  if (rate == 0) {
    Push(r, -pmt * nper - pv);
    return;
  }
  Real q = Growth(rate, nper);
  Push(r, -(pmt * (q - 1) / rate * (1 + rate * t) + pv * q));
}

void PresentValue(FormulaResult& r) {
  Real a[5];
  if (!ReadNumbers(r, 5, 3, a)) return;
  Real rate = a[0], nper = a[1], pmt = a[2], fv = a[3];
  // The type enters with its value here, not only as "is it 0".
  Real type = a[4];
  if (rate == 0) {
    Push(r, -fv - pmt * nper);
    return;
  }
  if (rate == -1) {
    r.PushError(ErrorCode::kDiv0);
    return;
  }
  Real q = Growth(rate, nper);
  if (q == 0 || std::isnan(q)) {
    r.PushError(ErrorCode::kNum);
    return;
  }
  Push(r, (-fv - pmt * (1 + rate * type) * (q - 1) / rate) / q);
}

void Payment(FormulaResult& r) {
  Real a[5];
  if (!ReadNumbers(r, 5, 3, a)) return;
  Real rate = a[0], nper = a[1], pv = a[2], fv = a[3];
  // A rate of -100% or less wipes out or flips the capital each period: no
  // constant payment repays it.
  if (nper == 0 || rate <= -1) {
    r.PushError(ErrorCode::kNum);
    return;
  }
  if (rate == 0) {
    Push(r, -(fv + pv) / nper);
    return;
  }
  Real q = Growth(rate, nper);
  if (q == 1 || std::isnan(q)) {
    r.PushError(ErrorCode::kNum);
    return;
  }
  Real p = rate * ((fv + pv) / (1 - q) - pv);
  if (a[4] != 0) p /= 1 + rate;
  Push(r, p);
}

// INTERESSI and P.RATA: the interest and the principal part of the payment
// of period `per`.
void PaymentPart(FormulaResult& r, bool interest) {
  Real a[6];
  if (!ReadNumbers(r, 6, 4, a)) return;
  Real rate = a[0], per = a[1], nper = a[2], pv = a[3], fv = a[4];
  Real t = a[5] != 0 ? 1 : 0;
  if (rate <= -1 || per < 1 || nper <= 0) {
    r.PushError(ErrorCode::kNum);
    return;
  }
  if (interest && (rate == 0 || (per == 1 && t == 1))) {
    Push(r, 0);
    return;
  }
  if (!interest && rate == 0) {
    Push(r, -(fv + pv) / nper);
    return;
  }
  Real q = Growth(rate, nper);
  if (q == 1) {
    r.PushError(ErrorCode::kNum);
    return;
  }
  Real h = rate / (rate * t + 1);
  Real l = Growth(rate, per - 1);
  if (interest) {
    Push(r, h * ((fv + pv) * (1 - l) / (1 - q) - pv));
  } else if (per == 1 && t == 1) {
    Push(r, h * ((fv + pv) / (1 - q) - pv));
  } else {
    Push(r, l * (fv + pv) * h / (1 - q));
  }
}
void InterestPayment(FormulaResult& r) { PaymentPart(r, true); }
void PrincipalPayment(FormulaResult& r) { PaymentPart(r, false); }

void NumberOfPeriods(FormulaResult& r) {
  Real a[5];
  if (!ReadNumbers(r, 5, 3, a)) return;
  Real rate = a[0], pmt = a[1], pv = a[2], fv = a[3];
  Real t = a[4] != 0 ? 1 : 0;
  if (rate <= -1) {
    r.PushError(ErrorCode::kNum);
    return;
  }
  if (rate == 0 && pmt == 0) {
    r.PushError(ErrorCode::kDiv0);
    return;
  }
  Real h = pmt * (1 + rate * t) + pv * rate;
  if (h == 0) {
    r.PushError(ErrorCode::kNum);
    return;
  }
  if (rate == 0) {
    Push(r, -(pv + fv) / pmt);
    return;
  }
  Real x = (h - (pv + fv) * rate) / h;
  if (x <= 0) {
    r.PushError(ErrorCode::kNum);
    return;
  }
  Push(r, std::log10(x) / std::log10(1 + rate));
}

void NetPresentValue(FormulaResult& r) {
  double rate;
  if (!r.Take(r.GetNumber(0), &rate)) return;
  if (rate == -1) {
    r.PushError(ErrorCode::kDiv0);
    return;
  }
  Real sum = 0;
  Real i = 0;
  ValueTally tally;
  if (r.ArgumentCount() > 1) {
    ErrorCode e = CollectValues(
        r, CollectMode::kPlain, 1, -1, &tally,
        [&](double x) { sum += x / std::pow(Real{1} + rate, ++i); });
    if (e != ErrorCode::kNone) return r.PushError(e);
  }
  Push(r, sum);
}

// VAN's values are lists: an array given as any of them takes part as a
// whole instead of making the call run once per element.
constexpr auto kRateAndValueLists = [] {
  std::array<char, 256> params{};
  params[0] = 'V';
  for (size_t i = 1; i + 1 < params.size(); ++i) params[i] = 'U';
  return params;
}();

}  // namespace

void RegisterFinancialFunctions(FunctionsRepository& repository) {
  repository.SetImplementation(u"FV", FutureValue, "VVVvv");
  repository.SetImplementation(u"IPMT", InterestPayment, "VVVVvv");
  repository.SetImplementation(u"NPER", NumberOfPeriods, "VVVvv");
  repository.SetImplementation(u"NPV", NetPresentValue,
                               kRateAndValueLists.data());
  repository.SetImplementation(u"PMT", Payment, "VVVvv");
  repository.SetImplementation(u"PPMT", PrincipalPayment, "VVVVvv");
  repository.SetImplementation(u"PV", PresentValue, "VVVvv");
}

}  // namespace numira
