// Math and trigonometry functions.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>

#include "formula/criterion.h"
#include "formula/evaluator.h"
#include "functions/common.h"
#include "functions/registration.h"
#include "functions/stat_math.h"
#include "functions/statistical.h"
#include "model/sheet.h"
#include "model/table_items.h"
#include "platform/text.h"

namespace numira {
namespace {

using Ld = long double;

// Turns a StatResult into exactly one entry on r: its error when one is set, otherwise its value,
// which is then not looked at.
void Push(FormulaResult& r, const StatResult& s) {
  if (s.error != ErrorCode::kNone) {
    r.PushError(s.error);
  } else {
    r.PushNumber(s.value);
  }
}

// Returns -1, 0 or 1. A NaN fails both comparisons and so gives 0.
double Sign(double x) { return x > 0 ? 1 : (x < 0 ? -1 : 0); }

// One number argument, a function of it that may set a domain error.
template <double (*kFunction)(double, ErrorCode*)>
void Unary(FormulaResult& r) {
  double x;
  // When Take fails, the function returns without pushing a result of its own. Every reader below
  // follows the same pattern.
  if (!r.Take(r.GetNumber(0), &x)) return;
  ErrorCode e = ErrorCode::kNone;
  // The helper may still return a value (often NaN) after setting e. The error check below takes
  // precedence, so that value is never pushed.
  double v = kFunction(x, &e);
  if (e != ErrorCode::kNone) {
    r.PushError(e);
    return;
  }
  r.PushNumber(v);
}

double AbsOf(double x, ErrorCode*) { return std::fabs(x); }

double AcosOf(double x, ErrorCode* e) {
  // acos and asin are defined only on [-1, 1], so any larger magnitude is reported as #NUM.
  if (std::fabs(x) > 1) *e = ErrorCode::kNum;
  return std::acos(x);
}

double AcoshOf(double x, ErrorCode* e) {
  if (x < 1) *e = ErrorCode::kNum;
  return std::acosh(x);
}

double AcotOf(double x, ErrorCode*) {
  // Computed as pi/2 - atan(x), so results lie in (0, pi). For example, ACOT(0) = pi/2 and ACOT(1)
  // = pi/4.
  return std::numbers::pi / 2 - std::atan(x);
}

double AcothOf(double x, ErrorCode* e) {
  if (std::fabs(x) <= 1) *e = ErrorCode::kNum;
  // For example, x = 3 gives 0.5 * ln(4 / 2) = 0.5 * ln 2 ≈ 0.3466. The check above rejects |x| <=
  // 1, which covers the pole at x = 1.
  return 0.5 * std::log((x + 1) / (x - 1));
}

double AsinOf(double x, ErrorCode* e) {
  if (std::fabs(x) > 1) *e = ErrorCode::kNum;
  return std::asin(x);
}

double AsinhOf(double x, ErrorCode*) { return std::asinh(x); }

double AtanOf(double x, ErrorCode*) { return std::atan(x); }

double AtanhOf(double x, ErrorCode* e) {
  // atanh is finite only strictly inside (-1, 1), so the endpoints are rejected as well.
  if (std::fabs(x) >= 1) *e = ErrorCode::kNum;
  return std::atanh(x);
}

double CosOf(double x, ErrorCode*) { return std::cos(x); }

double CoshOf(double x, ErrorCode*) { return std::cosh(x); }

double SinOf(double x, ErrorCode*) { return std::sin(x); }

double SinhOf(double x, ErrorCode*) { return std::sinh(x); }

double TanOf(double x, ErrorCode*) { return std::tan(x); }

double TanhOf(double x, ErrorCode*) { return std::tanh(x); }

double CotOf(double x, ErrorCode* e) {
  // Only an exact zero is reported. Arguments near other multiples of pi are not checked and give
  // large finite values.
  if (x == 0) *e = ErrorCode::kDiv0;
  return 1 / std::tan(x);
}

double CothOf(double x, ErrorCode* e) {
  if (x == 0) *e = ErrorCode::kDiv0;
  return 1 / std::tanh(x);
}

double CscOf(double x, ErrorCode* e) {
  if (x == 0) *e = ErrorCode::kDiv0;
  return 1 / std::sin(x);
}

double CschOf(double x, ErrorCode* e) {
  if (x == 0) *e = ErrorCode::kDiv0;
  return 1 / std::sinh(x);
}

double SecOf(double x, ErrorCode*) { return 1 / std::cos(x); }

double SechOf(double x, ErrorCode*) { return 1 / std::cosh(x); }

double DegreesOf(double x, ErrorCode*) {
  // The multiply and divide are done in long double before narrowing, so DEGREES(pi) comes back as
  // 180.
  return static_cast<double>(static_cast<Ld>(x) * 180 / std::numbers::pi);
}

double RadiansOf(double x, ErrorCode*) {
  return static_cast<double>(static_cast<Ld>(x) * std::numbers::pi / 180);
}

double ExpOf(double x, ErrorCode*) { return std::exp(x); }

// INT floors rather than truncates: INT(-2.5) = -3, while TRUNC(-2.5) = -2.
double IntOf(double x, ErrorCode*) { return std::floor(x); }

double LnOf(double x, ErrorCode* e) {
  if (x <= 0) *e = ErrorCode::kNum;
  return std::log(x);
}

double Log10Of(double x, ErrorCode* e) {
  if (x <= 0) *e = ErrorCode::kNum;
  return std::log10(x);
}

double SqrtOf(double x, ErrorCode* e) {
  if (x < 0) *e = ErrorCode::kNum;
  return std::sqrt(x);
}

void Sign(FormulaResult& r) {
  double x;
  if (!r.Take(r.GetNumber(0), &x)) return;
  // SIGN pushes an int32 Variant, not a double.
  r.PushValue(Variant(static_cast<int32_t>(Sign(x))));
}

void Pi(FormulaResult& r) { r.PushNumber(std::numbers::pi); }

void SqrtPi(FormulaResult& r) {
  double x;
  // For example, SQRTPI(1) = sqrt(pi) ≈ 1.7725. A negative argument is rejected before the square
  // root is taken.
  if (!r.Take(r.GetStrictNumber(0), &x)) return;
  if (x < 0) {
    r.PushError(ErrorCode::kNum);
    return;
  }
  r.PushNumber(std::sqrt(x * std::numbers::pi));
}

void Fact(FormulaResult& r) {
  double x;
  if (!r.Take(r.GetNumber(0), &x)) return;
  Push(r, numira::Fact(x));
}

void FactDouble(FormulaResult& r) {
  double x;
  if (!r.Take(r.GetNumber(0), &x)) return;
  // Arguments in [-1, 2) skip the loop and give 1, so FACTDOUBLE(-1) and FACTDOUBLE(0) are both 1.
  if (x < -1) {
    r.PushError(ErrorCode::kNum);
    return;
  }
  Ld product = 1;
  // Steps down by 2 from the truncated argument. For example, 7.9 gives 7 * 5 * 3 = 105. The loop
  // also stops as soon as the product no longer fits a finite double.
  for (double n = std::trunc(x);
       n > 1 && std::isfinite(static_cast<double>(product)); n -= 2) {
    product *= n;
  }
  r.PushNumber(static_cast<double>(product));
}

void Combin(FormulaResult& r) {
  double n;
  if (!r.Take(r.GetNumber(0), &n)) return;
  double k;
  if (!r.Take(r.GetNumber(1), &k)) return;
  Push(r, numira::Combin(n, k));
}

void Combina(FormulaResult& r) {
  double n;
  if (!r.Take(r.GetNumber(0), &n)) return;
  n = std::trunc(n);
  double k;
  if (!r.Take(r.GetNumber(1), &k)) return;
  k = std::trunc(k);
  // Both arguments are truncated first. n = 0 is allowed only with k = 0, which gives 1 / 0! = 1.
  if (n < 0 || k < 0 || (n == 0 && k > 0)) {
    r.PushError(ErrorCode::kNum);
    return;
  }
  Ld product = 1;
  // Builds the rising product n (n+1) ... (n+k-1) and divides it by k!. For example, n = 4, k = 3
  // gives 4 * 5 * 6 / 6 = 20.
  for (double i = 0; i < k && std::isfinite(static_cast<double>(product));
       ++i) {
    // Truncating each partial product keeps it a whole number.
    product = std::trunc(product * (n + i));
  }
  StatResult fact = numira::Fact(k);
  if (!fact.ok()) {
    r.PushError(fact.error);
    return;
  }
  r.PushNumber(static_cast<double>(product / fact.value));
}

void Atan2(FormulaResult& r) {
  double x;
  if (!r.Take(r.GetNumber(0), &x)) return;
  double y;
  if (!r.Take(r.GetNumber(1), &y)) return;
  // Both zero has no angle and is reported as #DIV/0!.
  if (x == 0 && y == 0) {
    r.PushError(ErrorCode::kDiv0);
    return;
  }
  // The first argument is x and the second is y, and they are passed to atan2 in (y, x) order. For
  // example, ATAN2(1, 1) = pi/4.
  r.PushNumber(std::atan2(y, x));
}

void Log(FormulaResult& r) {
  double x;
  if (!r.Take(r.GetNumber(0), &x)) return;
  double base;
  // When the second argument is absent, the base comes back as 10 through GetOptionalNumber's
  // defaults.
  if (!r.Take(r.GetOptionalNumber(1, 10, 10), &base)) return;
  if (x <= 0 || base <= 0) {
    r.PushError(ErrorCode::kNum);
    return;
  }
  // ln 1 = 0 would be the divisor below, so base 1 is reported as #DIV/0!.
  if (base == 1) {
    r.PushError(ErrorCode::kDiv0);
    return;
  }
  // Change of base in long double. For example, LOG(8, 2) = ln 8 / ln 2 = 3.
  r.PushNumber(static_cast<double>(std::log(static_cast<Ld>(x)) /
                                   std::log(static_cast<Ld>(base))));
}

void Mod(FormulaResult& r) {
  double x;
  if (!r.Take(r.GetNumber(0), &x)) return;
  double d;
  if (!r.Take(r.GetNumber(1), &d)) return;
  if (d == 0) {
    r.PushError(ErrorCode::kDiv0);
    return;
  }
  // A floored quotient gives the result the divisor's sign. MOD(-7, 3) uses q = -3, so -7 + 9 = 2.
  // MOD(7, -3) uses q = -3, so 7 - 9 = -2.
  Ld q = std::floor(static_cast<Ld>(x) / d);
  r.PushNumber(static_cast<double>(x - d * q));
}

void Power(FormulaResult& r) {
  double b;
  if (!r.Take(r.GetNumber(0), &b)) return;
  double e;
  if (!r.Take(r.GetNumber(1), &e)) return;
  // 0^0 is #NUM and 0 to a negative power is #DIV/0!. Both are checked before pow is reached.
  if (b == 0 && e == 0) {
    r.PushError(ErrorCode::kNum);
    return;
  }
  if (b == 0 && e < 0) {
    r.PushError(ErrorCode::kDiv0);
    return;
  }
  // A negative base with a fractional exponent has no real result. For example, POWER(-8, 0.5)
  // gives #VALUE and POWER(-8, -0.5) gives #NUM.
  if (b < 0 && e != std::trunc(e)) {
    r.PushError(e < 0 ? ErrorCode::kNum : ErrorCode::kValue);
    return;
  }
  r.PushNumber(
      static_cast<double>(std::pow(static_cast<Ld>(b), static_cast<Ld>(e))));
}

// Both arguments required: an omitted one gives #N/A.
bool RequireTwo(FormulaResult& r) {
  // Fails if there are fewer than two arguments or if either of the first two is written but left
  // empty.
  if (r.ArgumentCount() < 2 || r.ArgumentIsOmitted(0) ||
      r.ArgumentIsOmitted(1)) {
    r.PushError(ErrorCode::kNA);
    return false;
  }
  return true;
}

void Quotient(FormulaResult& r) {
  if (!RequireTwo(r)) return;
  double x;
  if (!r.Take(r.GetNumber(0), &x)) return;
  double d;
  if (!r.Take(r.GetStrictNumber(1), &d)) return;
  if (d == 0) {
    r.PushError(ErrorCode::kDiv0);
    return;
  }
  // Truncates toward zero, so QUOTIENT(-7, 2) = -3 and not -4. The magnitude check runs before the
  // int64_t cast below.
  Ld q = std::trunc(static_cast<Ld>(x) / d);
  if (std::fabs(q) > 9.2e18) {
    r.PushError(ErrorCode::kNum);
    return;
  }
  r.PushNumber(static_cast<double>(static_cast<int64_t>(q)));
}

// --- Rounding ----------------------------------------------------------------

enum class RoundMode { kHalfAway, kTowardZero, kAwayFromZero };

void RoundTo(FormulaResult& r, RoundMode mode, double digits_if_absent) {
  double x;
  if (!r.Take(r.GetNumber(0), &x)) return;
  double digits = digits_if_absent;
  // The digit count is read only when a second argument exists, so TRUNC(x) uses digits_if_absent.
  if (r.ArgumentExists(1) && !r.Take(r.GetNumber(1), &digits)) return;
  // Digits are clamped to ±1e6 and then truncated. For example, 2.9 becomes 2 and -1.5 becomes -1.
  int64_t n = static_cast<int64_t>(std::trunc(std::clamp(digits, -1e6, 1e6)));
  Ld scale = 1;
  // Builds 10^|n| one factor at a time. If it overflows to infinity, #NUM is pushed instead of a
  // scaled value.
  for (int64_t i = 0; i < std::llabs(n); ++i) {
    scale *= 10;
    if (!std::isfinite(scale)) {
      r.PushError(ErrorCode::kNum);
      return;
    }
  }
  // Shifts the digit to round at onto the units place. For example, ROUND(2.345, 2) works on v =
  // 234.5, and ROUND(1234, -2) works on v = 12.34.
  Ld v = n >= 0 ? static_cast<Ld>(x) * scale : static_cast<Ld>(x) / scale;
  Ld s = Sign(x);
  Ld result;
  switch (mode) {
    case RoundMode::kHalfAway: {
      Ld t = std::trunc(v);
      // half is the magnitude of the midpoint between t and the next integer away from zero. v
      // rounds outward once it reaches that midpoint within the tolerance. For example, v = 234.5
      // gives t = 234, half = 234.5, result 235. For v = -2.5 it gives t = -2, s = -1, result -3.
      Ld half = std::fabs(t + s * 0.5L);
      Ld av = std::fabs(v);
      // The relative tolerance lets midpoints that land a hair low in binary still round outward.
      // The 1e-15 floor covers values near zero.
      Ld tolerance = std::max(1e-15L, 1e-15L * std::min(half, av));
      result = (half <= av + tolerance) ? t + s : t;
      break;
    }
    case RoundMode::kTowardZero: {
      Ld av = std::fabs(v);
      Ld c = std::trunc(av);
      // A fraction within 1e-10 of a whole step is treated as that step. So 2.99999999999 rounds
      // down to 3, while ROUNDDOWN(3.7, 0) = 3.
      if (std::fabs((av - c) - 1) <= 1e-10L) c += 1;
      result = s * c;
      break;
    }
    case RoundMode::kAwayFromZero: {
      Ld av = std::fabs(v);
      Ld c = std::trunc(av);
      // Any fraction above 1e-15 moves outward. ROUNDUP(3.2, 0) = 4 and ROUNDUP(-3.2, 0) = -4.
      // Binary noise below that amount does not trigger a step.
      if (av - c > 1e-15L) c += 1;
      result = s * c;
      break;
    }
  }
  // Undoes the scaling from above. For example, 235 / 100 = 2.35.
  result = n >= 0 ? result / scale : result * scale;
  r.PushNumber(static_cast<double>(result));
}

void Round(FormulaResult& r) { RoundTo(r, RoundMode::kHalfAway, 0); }
void RoundDown(FormulaResult& r) { RoundTo(r, RoundMode::kTowardZero, 0); }
void RoundUp(FormulaResult& r) { RoundTo(r, RoundMode::kAwayFromZero, 0); }
// TRUNC shares ROUNDDOWN's truncate-toward-zero path. Both default to 0 digits.
void Trunc(FormulaResult& r) { RoundTo(r, RoundMode::kTowardZero, 0); }

// The CEILING and FLOOR family: sign(x) |s| (t + step).
enum class Multiple {
  kCeiling,
  kFloor,
  kCeilingMath,
  kFloorMath,
  kCeilingPrecise,
  kFloorPrecise,
};

// x / m, snapped to the nearest whole number when within a few units in
// the last place of it: decimal inputs are not exact in binary, so 0,3 / 0,1
// lands a hair below 3 and 10 / 0,1 a hair below 100, though both name
// exact multiples.
Ld SnappedQuotient(double x, double m) {
  Ld q = static_cast<Ld>(x) / m;
  Ld whole = std::nearbyint(q);
  // About four units in the last place of q, and never less than that at q = 1. For example, q ≈ 3
  // tolerates a gap of about 2.7e-15.
  Ld tolerance = 4 * DBL_EPSILON * std::max<Ld>(1, std::fabs(q));
  return std::fabs(q - whole) <= tolerance ? whole : q;
}

void ToMultiple(FormulaResult& r, Multiple kind) {
  double x;
  if (!r.Take(r.GetNumber(0), &x)) return;
  // The CEILING.PRECISE and FLOOR.PRECISE kinds never read a mode, so mode stays 0 for them. The
  // significance s stays 1 unless it is read.
  double s = 1, mode = 0;
  bool read = true;
  switch (kind) {
    case Multiple::kCeiling:
    case Multiple::kFloor:
      // The plain CEILING and FLOOR kinds require a significance. The other kinds default it to 1.
      read = r.Take(r.GetNumber(1), &s);
      break;
    case Multiple::kCeilingMath:
    case Multiple::kFloorMath:
      read = r.Take(r.GetOptionalNumber(1, 1, 1), &s) &&
             r.Take(r.GetOptionalNumber(2, 0, 0), &mode);
      break;
    default:
      read = r.Take(r.GetOptionalNumber(1, 1, 1), &s);
  }
  if (!read) return;
  // Only the plain forms reject a positive number with a negative significance. A negative number
  // with a positive significance is accepted.
  if ((kind == Multiple::kCeiling || kind == Multiple::kFloor) && x > 0 &&
      s < 0) {
    r.PushError(ErrorCode::kNum);
    return;
  }
  // A zero significance gives 0 for every kind except FLOOR, which reports #DIV/0!.
  if (s == 0) {
    if (kind == Multiple::kFloor) {
      r.PushError(ErrorCode::kDiv0);
    } else {
      r.PushNumber(0);
    }
    return;
  }
  if (x == 0) {
    r.PushNumber(0);
    return;
  }
  // Works on magnitudes. The result is sign(x) * |s| * t, plus one extra |s| when step is set. For
  // example, CEILING(2.3, 0.5) has q = 4.6 and t = 4; it steps, giving 2.5.
  Ld q = std::fabs(SnappedQuotient(x, s));
  Ld t = std::trunc(q);
  bool fraction = q != t;
  bool step = false;
  switch (kind) {
    case Multiple::kCeiling:
      // Steps away from zero when x and s share a sign. CEILING(-2.5, -1) = -3, but CEILING(-2.5,
      // 1) = -2.
      step = fraction && x * s > 0;
      break;
    case Multiple::kFloor:
      // Steps only for a negative x with a positive s. FLOOR(-2.5, 1) = -3 and FLOOR(-2.5, -1) =
      // -2.
      step = fraction && x < 0 && s > 0;
      break;
    case Multiple::kCeilingMath:
      // A nonzero mode also pushes negative numbers away from zero. CEILING.MATH(-2.5, 1, 1) = -3,
      // while mode 0 gives -2.
      step = fraction && (x > 0 || mode != 0);
      break;
    case Multiple::kFloorMath:
      // FLOOR.MATH(-2.5) = -3, and any nonzero mode gives -2 instead.
      step = fraction && x < 0 && mode == 0;
      break;
    case Multiple::kCeilingPrecise:
      // Only the sign of x matters here, because the significance enters only as |s|.
      step = fraction && x > 0;
      break;
    case Multiple::kFloorPrecise:
      step = fraction && x < 0;
      break;
  }
  r.PushNumber(static_cast<double>(Sign(x) * std::fabs(static_cast<Ld>(s)) *
                                   (t + (step ? 1 : 0))));
}

void Ceiling(FormulaResult& r) { ToMultiple(r, Multiple::kCeiling); }
void Floor(FormulaResult& r) { ToMultiple(r, Multiple::kFloor); }
void CeilingMath(FormulaResult& r) { ToMultiple(r, Multiple::kCeilingMath); }
void FloorMath(FormulaResult& r) { ToMultiple(r, Multiple::kFloorMath); }
void CeilingPrecise(FormulaResult& r) {
  ToMultiple(r, Multiple::kCeilingPrecise);
}
void FloorPrecise(FormulaResult& r) { ToMultiple(r, Multiple::kFloorPrecise); }

void MRound(FormulaResult& r) {
  if (!RequireTwo(r)) return;
  double x;
  if (!r.Take(r.GetNumber(0), &x)) return;
  double m;
  if (!r.Take(r.GetNumber(1), &m)) return;
  // x and m must not have opposite signs. After this check, q below is never negative.
  if (x * m < 0) {
    r.PushError(ErrorCode::kNum);
    return;
  }
  if (x == 0 || m == 0) {
    r.PushNumber(0);
    return;
  }
  Ld q = static_cast<Ld>(x) / m;
  // Rounds q half away from zero in units of m. For example, MROUND(10, 3) has q = 3.33, giving 9,
  // and MROUND(-10, -3) gives -9.
  Ld t = std::trunc(q);
  // Halves computed from decimal inputs can land a hair below 0.5 (1,3 / 0,2).
  if (q - t >= 0.5L - 1e-12L * std::max<Ld>(1, q)) t += 1;
  r.PushNumber(static_cast<double>(m * t));
}

void Even(FormulaResult& r) {
  double x;
  if (!r.Take(r.GetNumber(0), &x)) return;
  // n is the magnitude of the integer part.
  double n = std::fabs(std::trunc(x));
  bool fractional = x != std::trunc(x);
  // An odd n moves up to the next even number. An even n moves two further only if there was a
  // fraction. EVEN(1.5) = 2, EVEN(2.5) = 4, EVEN(0.5) = 2 and EVEN(-1) = -2. EVEN(0) = 0 because
  // Sign(0) is 0.
  if (std::fmod(n, 2) == 1) {
    n += 1;
  } else if (fractional) {
    n += 2;
  }
  r.PushNumber(Sign(x) * n);
}

void Odd(FormulaResult& r) {
  double x;
  if (!r.Take(r.GetNumber(0), &x)) return;
  // A fraction first moves x to the next integer away from zero. The line after it then bumps even
  // values outward. So ODD(1.5) = 3, ODD(0) = 1 and ODD(-2) = -3.
  if (x != std::trunc(x)) x = x >= 0 ? std::trunc(x + 1) : std::trunc(x - 1);
  if (std::fmod(std::fabs(x), 2) == 0) x += x >= 0 ? 1 : -1;
  r.PushNumber(x);
}

// --- Random numbers
// ------------------------------------------------------------

std::mt19937_64& Generator() {
  // Seeded once from std::random_device on the first call. RAND and RANDBETWEEN share this one
  // engine.
  static std::mt19937_64 generator(std::random_device{}());
  return generator;
}

void Rand(FormulaResult& r) {
  // The draw lies in [0, 1).
  r.PushNumber(std::uniform_real_distribution<double>(0.0, 1.0)(Generator()));
}

void RandBetween(FormulaResult& r) {
  if (!RequireTwo(r)) return;
  double bottom;
  if (!r.Take(r.GetStrictNumber(0), &bottom)) return;
  double top;
  if (!r.Take(r.GetStrictNumber(1), &top)) return;
  if (bottom > top) {
    r.PushError(ErrorCode::kNum);
    return;
  }
  // Picks one of 101 evenly spaced points from bottom to top, then rounds it to an integer.
  int k = std::uniform_int_distribution<int>(0, 100)(Generator());
  double v =
      std::nearbyint(bottom + k / 100.0 * (top - bottom));  // halves to even
  // A rounded value that falls below bottom is raised to the first integer above it. For example,
  // bottom 1.2 with k = 0 gives 1, which is raised to 2.
  if (v < bottom) v = std::trunc(bottom) + 1;
  // When the range spans at least 1, the value is capped at trunc(top). A narrower range such as
  // [1.2, 1.6] can only yield 2, which lies above top.
  if (top - bottom >= 1) {
    v = std::min(v, std::trunc(top));
  } else if (v > top) {
    v = std::min(std::trunc(top) + 1, v);
  }
  r.PushNumber(v);
}

// --- Number bases
// ----------------------------------------------------------------

constexpr char16_t kDigits[] = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

void Base(FormulaResult& r) {
  double number;
  if (!r.Take(r.GetNumber(0), &number)) return;
  number = std::trunc(number);
  double radix;
  if (!r.Take(r.GetNumber(1), &radix)) return;
  radix = std::trunc(radix);
  double min_length;
  if (!r.Take(r.GetOptionalNumber(2, 0, 0), &min_length)) return;
  // All three arguments are truncated toward zero before the range checks.
  min_length = std::trunc(min_length);
  // Results are texts of at most 255 characters.
  if (number < 0 || number >= 9007199254740992.0 || radix < 2 || radix > 36 ||
      min_length < 0 || min_length > 255) {
    r.PushError(ErrorCode::kNum);
    return;
  }
  auto n = static_cast<uint64_t>(number);
  auto b = static_cast<uint64_t>(radix);
  std::u16string digits;
  // Emits digits least significant first, each inserted at the front, so 0 still gives "0".
  // BASE(255, 16) gives "FF".
  do {
    digits.insert(digits.begin(), kDigits[n % b]);
    n /= b;
  } while (n > 0);
  // Pads on the left with zeros. BASE(5, 2, 8) gives "00000101".
  if (digits.size() < static_cast<size_t>(min_length)) {
    digits.insert(0, static_cast<size_t>(min_length) - digits.size(), u'0');
  }
  r.PushValue(Variant(std::move(digits)));
}

void Decimal(FormulaResult& r) {
  std::u16string text;
  if (!r.Take(r.GetString(0), &text)) return;
  double radix;
  if (!r.Take(r.GetNumber(1), &radix)) return;
  radix = std::trunc(radix);
  if (radix < 2 || radix > 36) {
    r.PushError(ErrorCode::kNum);
    return;
  }
  auto b = static_cast<int64_t>(radix);
  Ld value = 0;
  // Letters are matched case-insensitively. Empty text skips the loop and gives 0. DECIMAL("ff",
  // 16) gives 255.
  for (char16_t c : text) {
    c = AsciiUpper(c);
    int d = -1;
    if (c >= u'0' && c <= u'9') d = c - u'0';
    if (c >= u'A' && c <= u'Z') d = c - u'A' + 10;
    // Any character that is not a digit of the radix is rejected. For example, "2" in radix 2
    // gives #NUM.
    if (d < 0 || d >= b) {
      r.PushError(ErrorCode::kNum);
      return;
    }
    value = value * b + d;
    // The bound is checked after every digit, before the int64_t cast at the end.
    if (value > 9.2e18L) {
      r.PushError(ErrorCode::kNum);
      return;
    }
  }
  r.PushNumber(static_cast<double>(static_cast<int64_t>(value)));
}

// --- Aggregates
// ----------------------------------------------------------------

void SumOf(FormulaResult& r, bool squares) {
  // Returns early whenever RejectBadAggregateCall reports true.
  if (RejectBadAggregateCall(r)) return;
  ValueTally tally;
  Ld total = 0;
  ErrorCode e = CollectValues(
      r, CollectMode::kPlain, 0, -1, &tally,
      [&](double v) { total += squares ? static_cast<Ld>(v) * v : v; });
  // Collection stops the sum with the error it reports.
  if (e != ErrorCode::kNone) return r.PushError(e);
  r.PushNumber(static_cast<double>(total));
}

void Sum(FormulaResult& r) { SumOf(r, false); }
void SumSq(FormulaResult& r) { SumOf(r, true); }

// The product of the numbers taken from arguments first.. (0 when none).
void ProductFrom(FormulaResult& r, int first) {
  // first lets SUBTOTAL start after its code argument.
  ValueTally tally;
  Ld product = 1;
  ErrorCode e = CollectValues(r, CollectMode::kPlain, first, -1, &tally,
                              [&](double v) { product *= v; });
  if (e != ErrorCode::kNone) return r.PushError(e);
  // With no numbers collected the result is 0, not the empty product 1.
  r.PushNumber(tally.numbers == 0 ? 0 : static_cast<double>(product));
}

void Product(FormulaResult& r) {
  if (RejectBadAggregateCall(r)) return;
  ProductFrom(r, 0);
}

// Numbers of referenced cells count in conditional sums; the rest not.
bool SummableCell(const Variant& v, double* out) {
  // Only number cells count. Text, logicals and blanks are skipped, and SerialValue gives the
  // number to add.
  if (!v.IsNumber()) return false;
  *out = SerialValue(v);
  return true;
}

void SumIf(FormulaResult& r) {
  if (r.ArgumentCount() > 3) {
    r.PushError(ErrorCode::kValue);
    return;
  }
  RefValue range;
  // The criteria range must be a reference. GetReference is given kNA as its error code.
  if (!r.Take(r.GetReference(0, ErrorCode::kNA), &range)) return;
  Criterion criterion;
  if (!r.Take(r.GetCriteria(1), &criterion)) return;
  // Without a third argument the criteria range is summed itself.
  RefValue sum = range;
  if (r.ArgumentExists(2) && !r.ArgumentIsOmitted(2) &&
      !r.Take(r.GetReference(2, ErrorCode::kNA), &sum)) {
    return;
  }
  if (range.sheet == nullptr || sum.sheet == nullptr || range.area.left < 0 ||
      sum.area.left < 0) {
    r.PushError(ErrorCode::kRef);
    return;
  }
  // The sum range takes the criteria range's size from its top-left cell.
  RefValue target{sum.sheet,
                  {sum.area.left, sum.area.top,
                   std::min(kMaxColumn, sum.area.left + range.area.Width() - 1),
                   std::min(kMaxRow, sum.area.top + range.area.Height() - 1)}};
  // The example for the clipped sum range: criteria range A1:A3 with sum range C5 is summed over
  // C5:C7.
  Ld total = 0;
  ErrorCode failed = ErrorCode::kNone;
  r.ForEachCellValue(
      target, false, [&](int32_t row, int32_t column, const Variant& v) {
        double d = 0;
        if (!v.IsError() && !SummableCell(v, &d)) return true;
        Variant test =
            r.ReadCell(range.sheet, range.area.top + (row - target.area.top),
                       range.area.left + (column - target.area.left));
        if (!criterion.Matches(test)) return true;
        // An error in a cell to be summed is the sum's.
        if (v.IsError()) {
          failed = v.AsError();
          return false;
        }
        total += d;
        return true;
      });
  if (failed != ErrorCode::kNone) return r.PushError(failed);
  r.PushNumber(static_cast<double>(total));
}

void SumIfs(FormulaResult& r) {
  int count = r.ArgumentCount();
  // Needs the sum range plus whole range–criteria pairs. For example, 5 arguments means two pairs,
  // while 4 arguments is rejected.
  if (count < 3 || count % 2 == 0) {
    r.PushError(ErrorCode::kNA);
    return;
  }
  RefValue sum;
  if (!r.Take(r.GetReference(0, ErrorCode::kValue), &sum)) return;
  struct Test {
    RefValue range;
    Criterion criterion;
  };
  std::vector<Test> tests;
  for (int i = 1; i + 1 < count; i += 2) {
    Test t;
    if (!r.Take(r.GetReference(i, ErrorCode::kValue), &t.range)) return;
    // Every criteria range must match the sum range in both width and height.
    if (t.range.area.Width() != sum.area.Width() ||
        t.range.area.Height() != sum.area.Height()) {
      r.PushError(ErrorCode::kValue);
      return;
    }
    if (!r.Take(r.GetCriteria(i + 1), &t.criterion)) return;
    tests.push_back(std::move(t));
  }
  Ld total = 0;
  ErrorCode failed = ErrorCode::kNone;
  r.ForEachCellValue(
      sum, false, [&](int32_t row, int32_t column, const Variant& v) {
        double d = 0;
        if (!v.IsError() && !SummableCell(v, &d)) return true;
        // All criteria must match. The first miss skips the cell.
        for (const Test& t : tests) {
          Variant test =
              r.ReadCell(t.range.sheet, t.range.area.top + (row - sum.area.top),
                         t.range.area.left + (column - sum.area.left));
          if (!t.criterion.Matches(test)) return true;
        }
        // An error in a cell to be summed is the sum's.
        if (v.IsError()) {
          failed = v.AsError();
          return false;
        }
        total += d;
        return true;
      });
  if (failed != ErrorCode::kNone) return r.PushError(failed);
  r.PushNumber(static_cast<double>(total));
}

// SUBTOTALE(code; ranges...): the aggregate of the code over the ranges;
// codes above 100 leave out hidden rows.
void Subtotal(FormulaResult& r) {
  double code_value;
  if (!r.Take(r.GetNumber(0), &code_value)) return;
  code_value = std::trunc(code_value);
  // Clamping before the int cast keeps huge codes in range. Valid codes are 1–11 and 101–111. For
  // example, 109 gives base 9 with hidden rows skipped.
  int code = static_cast<int>(std::clamp(code_value, -1.0, 1000.0));
  int base = code > 100 ? code - 100 : code;
  if (base < 1 || base > 11 || (code > 11 && code < 101)) {
    r.PushError(ErrorCode::kValue);
    return;
  }
  if (r.ArgumentCount() < 2) {
    r.PushError(ErrorCode::kNA);
    return;
  }
  // The two flags on r are saved here and restored after every branch. Without the restore, they
  // would still apply to later evaluation through r.
  bool saved_hidden = r.skip_hidden_rows;
  bool saved_subtotals = r.skip_subtotal_cells;
  r.skip_hidden_rows = code > 100;
  r.skip_subtotal_cells = true;
  // Base 6 is a product and base 9 a sum, both over the arguments from index 1. Every other base
  // goes to StatisticalSubtotal.
  if (base == 6) {
    ProductFrom(r, 1);
  } else if (base == 9) {
    ValueTally tally;
    Ld total = 0;
    ErrorCode e = CollectValues(r, CollectMode::kPlain, 1, -1, &tally,
                                [&](double v) { total += v; });
    if (e != ErrorCode::kNone) {
      r.PushError(e);
    } else {
      r.PushNumber(static_cast<double>(total));
    }
  } else {
    StatisticalSubtotal(r, code, 1);
  }
  r.skip_hidden_rows = saved_hidden;
  r.skip_subtotal_cells = saved_subtotals;
}

void MMult(FormulaResult& r) {
  std::shared_ptr<const ValueArray> a, b;
  for (int i = 0; i < 2; ++i) {
    // Each argument is evaluated into its own result first, to check its kind. A plain scalar
    // gives #VALUE instead of being read as a matrix.
    FormulaResult sub(r.formula(), r.array_mode());
    if (ErrorCode e = r.EvaluateArgument(i, &sub); e != ErrorCode::kNone) {
      return r.PushError(e);
    }
    if (sub.empty() || (sub.Top().kind != StackEntry::Kind::kReference &&
                        sub.Top().kind != StackEntry::Kind::kArray)) {
      r.PushError(ErrorCode::kValue);
      return;
    }
    if (!r.Take(r.GetMatrix(i), i == 0 ? &a : &b)) return;
  }
  // The inner dimensions must agree. A 2×3 matrix times a 3×4 gives 2×4, and a 3×2 times a 3×4 is
  // rejected.
  if (a->columns() != b->rows()) {
    r.PushError(ErrorCode::kValue);
    return;
  }
  auto number = [](const Variant& v) { return v.IsNumber(); };
  // Every entry of both matrices must be a number before any product is formed.
  for (const ValueArray* m : {a.get(), b.get()}) {
    for (int32_t i = 0; i < m->rows(); ++i) {
      for (int32_t j = 0; j < m->columns(); ++j) {
        if (!number(m->At(i, j))) {
          r.PushError(ErrorCode::kValue);
          return;
        }
      }
    }
  }
  auto out = std::make_shared<ValueArray>(b->columns(), a->rows());
  for (int32_t i = 0; i < a->rows(); ++i) {
    for (int32_t j = 0; j < b->columns(); ++j) {
      Ld s = 0;
      for (int32_t k = 0; k < a->columns(); ++k) {
        s += static_cast<Ld>(a->At(i, k).ToDouble()) * b->At(k, j).ToDouble();
      }
      double d = static_cast<double>(s);
      // A non-finite sum becomes #NUM in that cell only. The rest of the array is still returned.
      out->At(i, j) = std::isfinite(d) ? Variant(d) : Variant(ErrorCode::kNum);
    }
  }
  r.PushArray(std::move(out));
}

}  // namespace

void RegisterMathFunctions(FunctionsRepository& repository) {
  struct Entry {
    const char16_t* name;
    FunctionProc proc;
    const char* params;
  };
  // Each entry binds a function name to its handler and parameter string. ISO.CEILING and
  // CEILING.PRECISE share one handler.
  static const Entry kEntries[] = {
      {u"ABS", Unary<AbsOf>, "V"},
      {u"ACOS", Unary<AcosOf>, "V"},
      {u"ACOSH", Unary<AcoshOf>, "V"},
      {u"ACOT", Unary<AcotOf>, "V"},
      {u"ACOTH", Unary<AcothOf>, "V"},
      {u"ASIN", Unary<AsinOf>, "V"},
      {u"ASINH", Unary<AsinhOf>, "V"},
      {u"ATAN", Unary<AtanOf>, "V"},
      {u"ATAN2", Atan2, "VV"},
      {u"ATANH", Unary<AtanhOf>, "V"},
      {u"BASE", Base, "VVv"},
      {u"CEILING", Ceiling, "VV"},
      {u"CEILING.MATH", CeilingMath, "Vvv"},
      {u"CEILING.PRECISE", CeilingPrecise, "Vv"},
      {u"ISO.CEILING", CeilingPrecise, "Vv"},
      {u"FLOOR", Floor, "VV"},
      {u"FLOOR.MATH", FloorMath, "VVV"},
      {u"FLOOR.PRECISE", FloorPrecise, "Vv"},
      {u"COMBIN", Combin, "VV"},
      {u"COMBINA", Combina, "VV"},
      {u"COS", Unary<CosOf>, "V"},
      {u"COSH", Unary<CoshOf>, "V"},
      {u"SIN", Unary<SinOf>, "V"},
      {u"SINH", Unary<SinhOf>, "V"},
      {u"TAN", Unary<TanOf>, "V"},
      {u"TANH", Unary<TanhOf>, "V"},
      {u"COT", Unary<CotOf>, "V"},
      {u"COTH", Unary<CothOf>, "V"},
      {u"CSC", Unary<CscOf>, "V"},
      {u"CSCH", Unary<CschOf>, "V"},
      {u"SEC", Unary<SecOf>, "V"},
      {u"SECH", Unary<SechOf>, "V"},
      {u"DECIMAL", Decimal, "VV"},
      {u"DEGREES", Unary<DegreesOf>, "V"},
      {u"RADIANS", Unary<RadiansOf>, "V"},
      {u"EXP", Unary<ExpOf>, "V"},
      {u"EVEN", Even, "V"},
      {u"ODD", Odd, "V"},
      {u"FACT", Fact, "V"},
      {u"FACTDOUBLE", FactDouble, "V"},
      {u"INT", Unary<IntOf>, "V"},
      {u"LN", Unary<LnOf>, "V"},
      {u"LOG", Log, "Vv"},
      {u"LOG10", Unary<Log10Of>, "V"},
      {u"MMULT", MMult, "AA"},
      {u"MOD", Mod, "VV"},
      {u"MROUND", MRound, "VV"},
      {u"PI", Pi, ""},
      {u"POWER", Power, "VV"},
      {u"PRODUCT", Product, "U"},
      {u"QUOTIENT", Quotient, "VV"},
      {u"RAND", Rand, ""},
      {u"RANDBETWEEN", RandBetween, "VV"},
      {u"ROUND", Round, "VV"},
      {u"ROUNDDOWN", RoundDown, "VV"},
      {u"ROUNDUP", RoundUp, "VV"},
      {u"SIGN", Sign, "V"},
      {u"SQRT", Unary<SqrtOf>, "V"},
      {u"SQRTPI", SqrtPi, "V"},
      {u"SUBTOTAL", Subtotal, "VU"},
      {u"SUM", Sum, "U"},
      {u"SUMIF", SumIf, "AVa"},
      {u"SUMIFS", SumIfs, "AAVu"},
      {u"SUMSQ", SumSq, "U"},
      {u"TRUNC", Trunc, "Vv"},
  };
  for (const Entry& e : kEntries)
    repository.SetImplementation(e.name, e.proc, e.params);
  // Applied only to SUMIF and SUMIFS, the two functions here that read criteria through
  // GetCriteria.
  repository.SetCriteriaArrays(u"SUMIF");
  repository.SetCriteriaArrays(u"SUMIFS");
}

}  // namespace numira
