#include "functions/stat_math.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <numbers>

namespace numira {
namespace {

// Everything is computed in extended precision and rounded once at the end.
using Real = long double;

constexpr Real kInfinity = std::numeric_limits<Real>::infinity();
constexpr Real kHalfLog2Pi = 0.918938533204672741780329736405617639L;
constexpr Real kInvSqrt2Pi = 0.3989422804014326779L;
constexpr Real kSqrt2Pi = 2.5066282746310005025L;
constexpr Real kSqrtHalf = 0.707106781186547524400844362104849039L;

// Limits of the double-precision special functions the algorithms come from.
constexpr Real kMachEp = 1.11022302462515654042e-16L;  // 2^-53
constexpr Real kMaxLog = 709.78271289338399674L;
constexpr Real kMinLog = -745.1332191019412076L;
constexpr Real kMaxGamma = 171.624376956302725L;
constexpr Real kBig = 4503599627370496.0L;  // 2^52
constexpr Real kBigInv = 1.0L / kBig;
// Smallest logarithm whose exponential is still a normal extended number.
constexpr Real kMinLogExtended = -11355.0L;

// Whole-number limit below which the discrete distributions are summed term
// by term from their closed forms; above it the terms are built in logarithms
// and summed from the given point toward the tail only, as long as the
// variance keeps that sum short (about ten standard deviations of terms).
constexpr Real kDirectSumLimit = 1000.0L;
constexpr Real kTailSumVariance = 1e10L;
// The hypergeometric distribution has no incomplete-beta form: its tail is
// summed up to this variance (some 10^7 terms) and approximated beyond.
constexpr Real kHypergeometricSumVariance = 1e12L;
// Shapes from which the logarithms of gamma and beta terms are taken apart
// into Stirling's form, so that the large logarithms cancel exactly.
constexpr Real kLargeShape = 10.0L;
// Shape above which the incomplete gamma function uses the uniform
// asymptotic expansion: the series and the continued fraction need about
// 8 sqrt(a) terms near the mean.
constexpr Real kAsymptoticGammaShape = 1e10L;
// The same for the incomplete beta function, on a b / (a + b): its
// continued fractions need about 2.3 (a b / (a + b))^(1/3) steps near the
// mean.
constexpr Real kAsymptoticBetaShape = 1e15L;
// IncompleteBetaLargeA serves (b + u + 1) / a up to this ratio (its error
// is then below 1e-14).
constexpr Real kSmallRatioBeta = 1e-7L;
// Degrees of freedom above which Student's quantile is taken from the
// normal one by its asymptotic series: solving for x = k / (k + t^2) would
// leave too few digits in 1 - x.
constexpr Real kStudentSeriesDegrees = 1e8L;

StatResult NumError() { return StatResult::Error(ErrorCode::kNum); }

bool AllFinite(std::initializer_list<double> values) {
  for (double v : values) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

// The two regularised incomplete gamma functions at one point.
struct GammaTails {
  Real lower;  // P(a, x)
  Real upper;  // Q(a, x)
};
GammaTails IncompleteGamma(Real a, Real x);

// ---------------------------------------------------------------------------
// Elementary helpers.

// log1p(t) - t, accurate also where the two nearly cancel.
Real Log1pmx(Real t) {
  if (std::fabs(t) < 0.5L) {
    Real power = t;
    Real sum = 0.0L;
    for (int k = 2; k < 200; ++k) {
      power *= -t;
      const Real term = power / k;
      sum += term;
      if (std::fabs(term) <= 1e-21L * std::fabs(sum)) break;
    }
    return sum;
  }
  return std::log1p(t) - t;
}

// ln x for a number in [0, 1] given with its complement xc = 1 - x.
Real LogOf(Real x, Real xc) { return x < 0.5L ? std::log(x) : std::log1p(-xc); }

// ---------------------------------------------------------------------------
// Log-gamma by Stirling's series.

// B(2k) / (2k (2k - 1)) for k = 1 to 20.
constexpr Real kStirlingCoefficients[20] = {
    0.0833333333333333333333333333L,   -0.00277777777777777777777777778L,
    0.000793650793650793650793650794L, -0.000595238095238095238095238095L,
    0.000841750841750841750841750842L, -0.00191752691752691752691752692L,
    0.00641025641025641025641025641L,  -0.0295506535947712418300653595L,
    0.179644372368830573164938490L,    -1.39243221690590111642743221L,
    13.4028640441683919944789510L,     -156.848284626002017306365132L,
    2193.10333333333333333333333L,     -36108.7712537249893571732652L,
    691472.268851313067108395250L,     -15238221.5394074161922833650L,
    382900751.391414141414141414L,     -10882266035.7843910890151515L,
    347320283765.002252252252252L,     -12369602142269.2744542517007L,
};

// The sum of Stirling's series at x >= 7, stopped once a term changes the
// sum by less than 1e-15 of itself.
Real StirlingSeries(Real x) {
  const Real x2 = x * x;
  Real power = x;
  Real sum = 0.0L;
  for (Real coefficient : kStirlingCoefficients) {
    const Real term = coefficient / power;
    sum += term;
    if (std::fabs(term) < 1e-15L * std::fabs(sum)) break;
    power *= x2;
  }
  return sum;
}

// ln Gamma(x) for x > 0: x is shifted up to at least 7 and the logarithm of
// the product of the skipped values is subtracted.
Real LogGammaReal(Real x) {
  Real product = 1.0L;
  while (x < 7.0L) {
    product *= x;
    x += 1.0L;
  }
  return (x - 0.5L) * std::log(x) - x + kHalfLog2Pi + StirlingSeries(x) -
         std::log(product);
}

// Gamma(x) for 0 < x <= kMaxGamma.
Real GammaReal(Real x) { return std::exp(LogGammaReal(x)); }

// ln Gamma(a + b) - ln Gamma(a) for a >= kLargeShape, without subtracting
// two large logarithms.
Real LogGammaRatio(Real a, Real b) {
  return b * std::log(a) + (a + b - 0.5L) * std::log1p(b / a) - b +
         StirlingSeries(a + b) - StirlingSeries(a);
}

// (a + b) x - a = x b - xc a, with the two products rounded only once
// together: for large shapes they nearly cancel.
Real MeanOffset(Real a, Real b, Real x, Real xc) {
  const Real p1 = x * b;
  const Real p2 = xc * a;
  return (p1 - p2) + (std::fma(x, b, -p1) - std::fma(xc, a, -p2));
}

// a ln(x (a + b) / a) + b ln(xc (a + b) / b), never positive, for 0 < x < 1
// and xc = 1 - x. With d = (a + b) x - a it is a log1p(d / a) +
// b log1p(-d / b): near the mean a / (a + b) the linear parts d and -d
// cancel exactly; far from it each logarithm is taken directly.
Real BetaDeviation(Real a, Real b, Real x, Real xc) {
  const Real d = MeanOffset(a, b, x, xc);
  const Real part_a = std::fabs(d) < 0.5L * a
                          ? a * Log1pmx(d / a)
                          : a * (LogOf(x, xc) + std::log1p(b / a)) - d;
  const Real part_b = std::fabs(d) < 0.5L * b
                          ? b * Log1pmx(-d / b)
                          : b * (LogOf(xc, x) + std::log1p(a / b)) + d;
  return part_a + part_b;
}

// ln(x^a (1 - x)^b / B(a, b)) for a, b > 0, 0 < x < 1, xc = 1 - x.
Real LogBetaPowerTerms(Real a, Real b, Real x, Real xc) {
  const Real log_x = LogOf(x, xc);
  const Real log_xc = LogOf(xc, x);
  if (a >= kLargeShape && b >= kLargeShape) {
    return BetaDeviation(a, b, x, xc) + 0.5L * std::log(a / (a + b) * b) -
           kHalfLog2Pi - StirlingSeries(a) - StirlingSeries(b) +
           StirlingSeries(a + b);
  }
  if (a >= kLargeShape) {
    return a * log_x + b * log_xc - LogGammaReal(b) + LogGammaRatio(a, b);
  }
  if (b >= kLargeShape) {
    return a * log_x + b * log_xc - LogGammaReal(a) + LogGammaRatio(b, a);
  }
  return a * log_x + b * log_xc -
         (LogGammaReal(a) + LogGammaReal(b) - LogGammaReal(a + b));
}

// ln(x^a e^-x / Gamma(a + 1)) for a >= 0, x >= 0.
Real LogPoissonTerm(Real a, Real x) {
  if (x == 0.0L) return a == 0.0L ? 0.0L : -kInfinity;
  if (a >= kLargeShape) {
    // a ln(x / a) + a - x with Stirling's form of ln Gamma(a + 1); near the
    // mean through log1p(t) - t, where the two parts nearly cancel.
    const Real t = (x - a) / a;
    const Real main =
        std::fabs(t) < 0.5L ? a * Log1pmx(t) : a * std::log(x / a) - (x - a);
    return main - 0.5L * std::log(a) - kHalfLog2Pi - StirlingSeries(a);
  }
  return a * std::log(x) - x - LogGammaReal(a + 1.0L);
}

// Binomial coefficient by the product (n - k + 1) / 1 * (n - k + 2) / 2 ...,
// kept a whole number at every step; n, k whole, 0 <= k <= n.
Real Combination(Real n, Real k) {
  k = std::min(k, n - k);
  Real c = 1.0L;
  for (Real i = 1.0L; i <= k && std::isfinite(c); i += 1.0L) {
    c = std::nearbyint(c * (n - k + i) / i);
  }
  return c;
}

// ---------------------------------------------------------------------------
// Normal distribution.

// Phi(c) for c = 0 .. 9.
constexpr Real kNormalTable[10] = {
    0.5L,
    0.841344746068542948585232545632L,
    0.977249868051820792799717362833L,
    0.998650101968369905473348185903L,
    0.999968328758166880078746229927L,
    0.999999713348428120806088326558L,
    0.999999999013412354962301904094L,
    0.999999999998720187456114184177L,
    0.999999999999999377903942642794L,
    0.999999999999999999887141159953L,
};

Real DensityReal(Real z) { return std::exp(-z * z / 2.0L) * kInvSqrt2Pi; }

// Integral of the density from a to b by Simpson's rule, doubling the number
// of intervals until two estimates agree within 1e-15 or the interval width
// falls to 1e-7.
Real SimpsonNormal(Real a, Real b) {
  if (a == b) return 0.0L;
  const Real ends = DensityReal(a) + DensityReal(b);
  Real inner = 0.0L;  // density at the interval bounds inside (a, b)
  Real width = b - a;
  Real middles = DensityReal(a + width / 2.0L);
  Real estimate = width / 6.0L * (ends + 4.0L * middles);
  for (int intervals = 1;; intervals *= 2) {
    inner += middles;
    width /= 2.0L;
    middles = 0.0L;
    for (int i = 0; i < 2 * intervals; ++i) {
      middles += DensityReal(a + (i + 0.5L) * width);
    }
    const Real next = width / 6.0L * (ends + 2.0L * inner + 4.0L * middles);
    const bool done =
        std::fabs(next - estimate) <= 1e-15L || std::fabs(width) <= 1e-7L;
    estimate = next;
    if (done) return estimate;
  }
}

// Phi(z) - 1/2 for z >= 0 from the table and Simpson's rule (the table
// value less 1/2 first, so that a small result keeps its digits).
Real NormalCdfAboveHalf(Real z) {
  if (z >= 9.0L) return 0.5L;
  const int c = static_cast<int>(std::nearbyint(z));
  return (kNormalTable[c] - 0.5L) + SimpsonNormal(c, z);
}

Real NormalCdfNonNegative(Real z) {
  if (z >= 9.0L) return 1.0L;
  return 0.5L + NormalCdfAboveHalf(z);
}

Real NormalCdfReal(Real z) {
  if (z >= 0.0L) return NormalCdfNonNegative(z);
  // 1 - Phi(-z) would keep only the absolute precision of the table.
  return 0.5L * std::erfc(-z * kSqrtHalf);
}

// Coefficients of the rational approximations of the inverse.
constexpr Real kQuantileP0[5] = {
    -5.99633501014107895267E1L, 9.80010754185999661536E1L,
    -5.66762857469070293439E1L, 1.39312609387279679503E1L,
    -1.23916583867381258016E0L,
};
constexpr Real kQuantileQ0[8] = {
    1.95448858338141759834E0L, 4.67627912898881538453E0L,
    8.63602421390890590575E1L, -2.25462687854119370527E2L,
    2.00260212380060660359E2L, -8.20372256168333339912E1L,
    1.59056225126211695515E1L, -1.18331621121330003142E0L,
};
constexpr Real kQuantileP1[9] = {
    4.05544892305962419923E0L,   3.15251094599893866154E1L,
    5.71628192246421288162E1L,   4.40805073893200834700E1L,
    1.46849561928858024014E1L,   2.18663306850790267539E0L,
    -1.40256079171354495875E-1L, -3.50424626827848203418E-2L,
    -8.57456785154685413611E-4L,
};
constexpr Real kQuantileQ1[8] = {
    1.57799883256466749731E1L,   4.53907635128879210584E1L,
    4.13172038254672030440E1L,   1.50425385692907503408E1L,
    2.50464946208309415979E0L,   -1.42182922854787788574E-1L,
    -3.80806407691578277194E-2L, -9.33259480895457427372E-4L,
};
constexpr Real kQuantileP2[9] = {
    3.23774891776946035970E0L,  6.91522889068984211695E0L,
    3.93881025292474443415E0L,  1.33303460815807542389E0L,
    2.01485389549179081538E-1L, 1.23716634817820021358E-2L,
    3.01581553508235416007E-4L, 2.65806974686737550832E-6L,
    6.23974539184983293730E-9L,
};
constexpr Real kQuantileQ2[8] = {
    6.02427039364742014255E0L,  3.67983563856160859403E0L,
    1.37702099489081330271E0L,  2.16236993594496635890E-1L,
    1.34204006088543189037E-2L, 3.28014464682127739104E-4L,
    2.89247864745380683936E-6L, 6.79019408009981274425E-9L,
};

template <int N>
Real Polynomial(Real x, const Real (&coefficients)[N]) {
  Real sum = coefficients[0];
  for (int i = 1; i < N; ++i) sum = sum * x + coefficients[i];
  return sum;
}

// As Polynomial with a leading coefficient 1 that the table leaves out.
template <int N>
Real MonicPolynomial(Real x, const Real (&coefficients)[N]) {
  Real sum = x + coefficients[0];
  for (int i = 1; i < N; ++i) sum = sum * x + coefficients[i];
  return sum;
}

// Inverse of Phi, 0 < p < 1.
Real NormalQuantileReal(Real p) {
  constexpr Real kExpMinus2 = 0.1353352832366126919L;
  bool lower = true;
  Real y = p;
  if (y > 1.0L - kExpMinus2) {
    y = 1.0L - y;
    lower = false;
  }
  if (y > kExpMinus2) {
    y -= 0.5L;
    const Real y2 = y * y;
    const Real x = y + y * (y2 * Polynomial(y2, kQuantileP0) /
                            MonicPolynomial(y2, kQuantileQ0));
    return x * kSqrt2Pi;
  }
  const Real x = std::sqrt(-2.0L * std::log(y));
  const Real x0 = x - std::log(x) / x;
  const Real z = 1.0L / x;
  const Real x1 =
      x < 8.0L
          ? z * Polynomial(z, kQuantileP1) / MonicPolynomial(z, kQuantileQ1)
          : z * Polynomial(z, kQuantileP2) / MonicPolynomial(z, kQuantileQ2);
  const Real result = x0 - x1;
  return lower ? -result : result;
}

// ---------------------------------------------------------------------------
// Regularised incomplete beta function.

// 1 / B(a, b) from the gamma function; a + b < kMaxGamma.
Real InverseBetaFunction(Real a, Real b) {
  return GammaReal(a + b) / (GammaReal(a) * GammaReal(b));
}

// Power series, for x (a + b) <= 1 and x <= 0.95.
Real BetaPowerSeries(Real a, Real b, Real x, Real xc) {
  const Real ai = 1.0L / a;
  Real u = (1.0L - b) * x;
  Real v = u / (a + 1.0L);
  const Real t1 = v;
  Real t = u;
  Real n = 2.0L;
  Real s = 0.0L;
  const Real z = kMachEp * ai;
  while (std::fabs(v) > z) {
    u = (n - b) * x / n;
    t *= u;
    v = t / (a + n);
    s += v;
    n += 1.0L;
  }
  s += t1;
  s += ai;
  const Real log_term = a * std::log(x);
  if (a + b < kMaxGamma && std::fabs(log_term) < kMaxLog) {
    return s * InverseBetaFunction(a, b) * std::pow(x, a);
  }
  // x^a / B(a, b) through the power terms, whose (1 - x)^b is divided out.
  const Real log_s =
      LogBetaPowerTerms(a, b, x, xc) - b * LogOf(xc, x) + std::log(s);
  return log_s < kMinLogExtended ? 0.0L : std::exp(log_s);
}

// Iterations allowed to the continued fractions. Near the mean they need
// about (a b / (a + b))^(1/3) steps times a small factor: 300 serves shapes
// up to about 10^5, this serves any shape a double can hold in practice.
constexpr int kBetaFractionIterations = 1000000;

// Continued fraction expansion #1.
Real BetaFraction1(Real a, Real b, Real x) {
  Real k1 = a, k2 = a + b, k3 = a, k4 = a + 1.0L;
  Real k5 = 1.0L, k6 = b - 1.0L, k7 = k4, k8 = a + 2.0L;
  Real pkm2 = 0.0L, qkm2 = 1.0L, pkm1 = 1.0L, qkm1 = 1.0L;
  Real answer = 1.0L, r = 1.0L;
  const Real threshold = 3.0L * kMachEp;
  for (int n = 0; n < kBetaFractionIterations; ++n) {
    Real xk = -(x * k1 * k2) / (k3 * k4);
    Real pk = pkm1 + pkm2 * xk;
    Real qk = qkm1 + qkm2 * xk;
    pkm2 = pkm1;
    pkm1 = pk;
    qkm2 = qkm1;
    qkm1 = qk;
    xk = (x * k5 * k6) / (k7 * k8);
    pk = pkm1 + pkm2 * xk;
    qk = qkm1 + qkm2 * xk;
    pkm2 = pkm1;
    pkm1 = pk;
    qkm2 = qkm1;
    qkm1 = qk;
    if (qk != 0.0L) r = pk / qk;
    Real change = 1.0L;
    if (r != 0.0L) {
      change = std::fabs((answer - r) / r);
      answer = r;
    }
    if (change < threshold) break;
    k1 += 1.0L;
    k2 += 1.0L;
    k3 += 2.0L;
    k4 += 2.0L;
    k5 += 1.0L;
    k6 -= 1.0L;
    k7 += 2.0L;
    k8 += 2.0L;
    if (std::fabs(qk) + std::fabs(pk) > kBig) {
      pkm2 *= kBigInv;
      pkm1 *= kBigInv;
      qkm2 *= kBigInv;
      qkm1 *= kBigInv;
    }
    if (std::fabs(qk) < kBigInv || std::fabs(pk) < kBigInv) {
      pkm2 *= kBig;
      pkm1 *= kBig;
      qkm2 *= kBig;
      qkm1 *= kBig;
    }
  }
  return answer;
}

// Continued fraction expansion #2.
Real BetaFraction2(Real a, Real b, Real x, Real xc) {
  Real k1 = a, k2 = b - 1.0L, k3 = a, k4 = a + 1.0L;
  Real k5 = 1.0L, k6 = a + b, k7 = a + 1.0L, k8 = a + 2.0L;
  Real pkm2 = 0.0L, qkm2 = 1.0L, pkm1 = 1.0L, qkm1 = 1.0L;
  const Real z = x / xc;
  Real answer = 1.0L, r = 1.0L;
  const Real threshold = 3.0L * kMachEp;
  for (int n = 0; n < kBetaFractionIterations; ++n) {
    Real xk = -(z * k1 * k2) / (k3 * k4);
    Real pk = pkm1 + pkm2 * xk;
    Real qk = qkm1 + qkm2 * xk;
    pkm2 = pkm1;
    pkm1 = pk;
    qkm2 = qkm1;
    qkm1 = qk;
    xk = (z * k5 * k6) / (k7 * k8);
    pk = pkm1 + pkm2 * xk;
    qk = qkm1 + qkm2 * xk;
    pkm2 = pkm1;
    pkm1 = pk;
    qkm2 = qkm1;
    qkm1 = qk;
    if (qk != 0.0L) r = pk / qk;
    Real change = 1.0L;
    if (r != 0.0L) {
      change = std::fabs((answer - r) / r);
      answer = r;
    }
    if (change < threshold) break;
    k1 += 1.0L;
    k2 -= 1.0L;
    k3 += 2.0L;
    k4 += 2.0L;
    k5 += 1.0L;
    k6 += 1.0L;
    k7 += 2.0L;
    k8 += 2.0L;
    if (std::fabs(qk) + std::fabs(pk) > kBig) {
      pkm2 *= kBigInv;
      pkm1 *= kBigInv;
      qkm2 *= kBigInv;
      qkm1 *= kBigInv;
    }
    if (std::fabs(qk) < kBigInv || std::fabs(pk) < kBigInv) {
      pkm2 *= kBig;
      pkm1 *= kBig;
      qkm2 *= kBig;
      qkm1 *= kBig;
    }
  }
  return answer;
}

// Leading terms of Temme's uniform asymptotic expansion in r = a + b:
// I_x(a, b) = erfc(-eta sqrt(r / 2)) / 2 + e^(-r eta^2 / 2) C0(eta) /
// sqrt(2 pi r), where -eta^2 / 2 = x0 ln(x / x0) + (1 - x0) ln(xc / (1 - x0))
// with x0 = a / r, eta of the sign of x - x0, and C0(eta) = 1 / eta -
// sqrt(x0 (1 - x0)) / (x - x0). The next term is below 1 / (a b / r) of
// the last one.
Real IncompleteBetaAsymptotic(Real a, Real b, Real x, Real xc) {
  const Real r = a + b;
  const Real x0 = a / r;
  const Real s = std::sqrt(x0 * (b / r));
  const Real deviation = BetaDeviation(a, b, x, xc);  // -r eta^2 / 2
  const Real u = MeanOffset(a, b, x, xc) / r;         // x - x0
  const Real eta = std::copysign(std::sqrt(-2.0L * deviation / r), u);
  // Near the mean C0 tends to (1 - 2 x0) / (3 s).
  const Real c0 =
      std::fabs(eta) < 1e-6L ? (b / r - x0) / (3.0L * s) : 1.0L / eta - s / u;
  return 0.5L * std::erfc(-eta * std::sqrt(r / 2.0L)) +
         std::exp(deviation) / std::sqrt(2.0L * std::numbers::pi_v<Real> * r) *
             c0;
}

// I_x(a, b) for a much larger than b and u = -T ln x, T = a + (b - 1) / 2:
// the first term Gamma(a + b) / (Gamma(a) T^b) Q(b, u) of the expansion of
// DiDonato and Morris, whose next terms are of relative order
// ((b + u) / a)^2. There the continued fractions lose about a * 2^-64 of
// relative precision.
Real IncompleteBetaLargeA(Real a, Real b, Real x, Real xc) {
  const Real big_t = a + (b - 1.0L) / 2.0L;
  const Real u = -big_t * LogOf(x, xc);
  const Real log_m = LogGammaRatio(a, b) - b * std::log(big_t);
  return std::exp(log_m) * IncompleteGamma(b, u).upper;
}

// I_x(a, b) for a, b > 0, given x and xc = 1 - x separately so that a value
// of x near 1 keeps the precision of its complement.
Real IncompleteBeta(Real a, Real b, Real x, Real xc) {
  if (x <= 0.0L) return 0.0L;
  if (xc <= 0.0L) return 1.0L;
  if (a * b / (a + b) > kAsymptoticBetaShape) {
    // Work out the smaller tail and take the complement if needed.
    if (x > a / (a + b)) return 1.0L - IncompleteBetaAsymptotic(b, a, xc, x);
    return IncompleteBetaAsymptotic(a, b, x, xc);
  }
  if (x * (a + b) <= 1.0L && x <= 0.95L) return BetaPowerSeries(a, b, x, xc);
  // Work on the side of the mean where the fractions converge, and take the
  // complement at the end.
  bool reflected = false;
  if (x > a / (a + b)) {
    reflected = true;
    std::swap(a, b);
    std::swap(x, xc);
  }
  Real t;
  if (reflected && x * (a + b) <= 1.0L && x <= 0.95L) {
    t = BetaPowerSeries(a, b, x, xc);
  } else if (const Real u = -(a + (b - 1.0L) / 2.0L) * LogOf(x, xc);
             b + u + 1.0L <= kSmallRatioBeta * a) {
    t = IncompleteBetaLargeA(a, b, x, xc);
  } else {
    const Real y = x * (a + b - 2.0L) - (a - 1.0L);
    const Real w =
        y < 0.0L ? BetaFraction1(a, b, x) : BetaFraction2(a, b, x, xc) / xc;
    const Real log_x = LogOf(x, xc);
    const Real log_xc = LogOf(xc, x);
    if (a + b < kMaxGamma && std::fabs(a * log_x) < kMaxLog &&
        std::fabs(b * log_xc) < kMaxLog) {
      t = std::pow(xc, b) * std::pow(x, a) / a * w * InverseBetaFunction(a, b);
    } else {
      const Real log_t = LogBetaPowerTerms(a, b, x, xc) + std::log(w / a);
      t = log_t < kMinLogExtended ? 0.0L : std::exp(log_t);
    }
  }
  if (!reflected) return t;
  return t <= kMachEp ? 1.0L - kMachEp : 1.0L - t;
}

// Density of the beta distribution at x (with xc = 1 - x), 0 < x < 1.
Real BetaDensityReal(Real a, Real b, Real x, Real xc) {
  return std::exp(LogBetaPowerTerms(a, b, x, xc) - LogOf(x, xc) - LogOf(xc, x));
}

// Targets below this are not reflected to 1 - target while solving.
constexpr Real kMinReflectedTarget = 1e-4L;

// The inverse of I_x(a, b): a first estimate, interval halving and Newton's
// method, switching between them as a small state machine.
class BetaInverseSolver {
 public:
  BetaInverseSolver(Real a, Real b, Real y) : aa_(a), bb_(b), yy0_(y) {}

  Real Solve() {
    if (yy0_ <= 0.0L) return 0.0L;
    if (yy0_ >= 1.0L) return 1.0L;
    State state = Start();
    while (state != State::kDone) {
      switch (state) {
        case State::kHalve:
          state = Halve();
          break;
        case State::kNewton:
          state = Newton();
          break;
        case State::kUnderflow:
          x_ = 0.0L;
          state = State::kDone;
          break;
        case State::kDone:
          break;
      }
    }
    if (!reflected_) return x_;
    return x_ <= kMachEp ? 1.0L - kMachEp : 1.0L - x_;
  }

 private:
  enum class State { kHalve, kNewton, kUnderflow, kDone };

  Real Evaluate(Real x) const { return IncompleteBeta(a_, b_, x, 1.0L - x); }

  // Scale of the tolerances at x0 and x1: their sum, or for points near 1
  // the sum of their complements, so that a solution near 1 is found with
  // the relative precision of 1 - x.
  static Real Scale(Real x0, Real x1) {
    return std::min(x0 + x1, 2.0L - x0 - x1);
  }

  void Orient(bool reflected) {
    reflected_ = reflected;
    a_ = reflected ? bb_ : aa_;
    b_ = reflected ? aa_ : bb_;
    y0_ = reflected ? 1.0L - yy0_ : yy0_;
  }

  State Start() {
    if (aa_ <= 1.0L || bb_ <= 1.0L) {
      threshold_ = 1e-6L;
      // Aim at the smaller tail: the relative tests on y below mean nothing
      // for a target near 1.
      Orient(yy0_ > 0.5L);
      x_ = a_ / (a_ + b_);
      y_ = Evaluate(x_);
      return State::kHalve;
    }
    threshold_ = 1e-4L;
    // Normal approximation to the inverse.
    Real yp = -NormalQuantileReal(yy0_);
    Orient(yy0_ > 0.5L);
    if (reflected_) yp = -yp;
    const Real lgm = (yp * yp - 3.0L) / 6.0L;
    Real x = 2.0L / (1.0L / (2.0L * a_ - 1.0L) + 1.0L / (2.0L * b_ - 1.0L));
    Real d = yp * std::sqrt(x + lgm) / x -
             (1.0L / (2.0L * b_ - 1.0L) - 1.0L / (2.0L * a_ - 1.0L)) *
                 (lgm + 5.0L / 6.0L - 2.0L / (3.0L * x));
    d = 2.0L * d;
    if (d < kMinLog) return State::kUnderflow;
    x_ = a_ / (a_ + b_ * std::exp(d));
    y_ = Evaluate(x_);
    if (std::fabs((y_ - y0_) / y0_) < 0.2L) return State::kNewton;
    return State::kHalve;
  }

  State Halve() {
    int dir = 0;
    Real di = 0.5L;
    for (int i = 0; i < 100; ++i) {
      if (i != 0) {
        x_ = x0_ + di * (x1_ - x0_);
        if (x_ == 1.0L) x_ = 1.0L - kMachEp;
        if (x_ == 0.0L) {
          di = 0.5L;
          x_ = x0_ + di * (x1_ - x0_);
          if (x_ == 0.0L) return State::kUnderflow;
        }
        y_ = Evaluate(x_);
        if ((x1_ - x0_) / Scale(x0_, x1_) < threshold_) return State::kNewton;
        if (std::fabs((y_ - y0_) / y0_) < threshold_) return State::kNewton;
      }
      if (y_ < y0_) {
        x0_ = x_;
        yl_ = y_;
        if (dir < 0) {
          dir = 0;
          di = 0.5L;
        } else if (dir > 3) {
          di = 1.0L - (1.0L - di) * (1.0L - di);
        } else if (dir > 1) {
          di = 0.5L * di + 0.5L;
        } else {
          di = (y0_ - y_) / (yh_ - yl_);
        }
        dir += 1;
        // Restart on the other side of the distribution, unless the
        // complement of the target would lose its precision.
        if (x0_ > 0.75L && y0_ >= kMinReflectedTarget && flips_ < 8) {
          ++flips_;
          Orient(!reflected_);
          x_ = 1.0L - x_;
          y_ = Evaluate(x_);
          x0_ = 0.0L;
          yl_ = 0.0L;
          x1_ = 1.0L;
          yh_ = 1.0L;
          return State::kHalve;
        }
      } else {
        x1_ = x_;
        if (reflected_ && x1_ < kMachEp) {
          x_ = 0.0L;
          return State::kDone;
        }
        yh_ = y_;
        if (dir > 0) {
          dir = 0;
          di = 0.5L;
        } else if (dir < -3) {
          di = di * di;
        } else if (dir < -1) {
          di = 0.5L * di;
        } else {
          di = (y_ - y0_) / (yh_ - yl_);
        }
        dir -= 1;
      }
    }
    if (x0_ >= 1.0L) {
      x_ = 1.0L - kMachEp;
      return State::kDone;
    }
    if (x_ <= 0.0L) return State::kUnderflow;
    return State::kNewton;
  }

  State Newton() {
    if (newton_tried_) return State::kDone;
    newton_tried_ = true;
    for (int i = 0; i < 8; ++i) {
      if (i != 0) y_ = Evaluate(x_);
      if (y_ < yl_) {
        x_ = x0_;
        y_ = yl_;
      } else if (y_ > yh_) {
        x_ = x1_;
        y_ = yh_;
      } else if (y_ < y0_) {
        x0_ = x_;
        yl_ = y_;
      } else {
        x1_ = x_;
        yh_ = y_;
      }
      if (x_ == 1.0L || x_ == 0.0L) break;
      // The derivative of I_x(a, b) is the beta density.
      const Real xc = 1.0L - x_;
      const Real log_density =
          LogBetaPowerTerms(a_, b_, x_, xc) - LogOf(x_, xc) - LogOf(xc, x_);
      if (log_density < kMinLogExtended) return State::kDone;
      if (log_density > kMaxLog) break;
      const Real d = (y_ - y0_) / std::exp(log_density);
      Real xt = x_ - d;
      if (xt <= x0_) {
        const Real fraction = (x_ - x0_) / (x1_ - x0_);
        xt = x0_ + 0.5L * fraction * (x_ - x0_);
        if (xt <= 0.0L) break;
      }
      if (xt >= x1_) {
        const Real fraction = (x1_ - x_) / (x1_ - x0_);
        xt = x1_ - 0.5L * fraction * (x1_ - x_);
        if (xt >= 1.0L) break;
      }
      x_ = xt;
      if (std::fabs(d) < 128.0L * kMachEp * Scale(x_, x_) / 2.0L) {
        return State::kDone;
      }
    }
    // No convergence: halve again with a tight threshold.
    threshold_ = 256.0L * kMachEp;
    return State::kHalve;
  }

  const Real aa_, bb_, yy0_;
  Real a_ = 0.0L, b_ = 0.0L, y0_ = 0.0L;
  Real x_ = 0.0L, y_ = 0.0L;
  Real x0_ = 0.0L, x1_ = 1.0L, yl_ = 0.0L, yh_ = 1.0L;
  Real threshold_ = 1e-6L;
  bool reflected_ = false;
  bool newton_tried_ = false;
  int flips_ = 0;
};

// The x with I_x(a, b) = 1 - q for a solution below 1/2 and a small q,
// known exactly: Newton's method on the complement I_{1-x}(b, a), which
// keeps its digits there, inside a shrinking bracket. The solver above works
// on 1 - x in that case and leaves a small x with only an absolute
// precision.
Real SmallBetaRootFromComplement(Real a, Real b, Real q, Real start) {
  Real low = 0.0L, high = 0.5L;  // the complement is above q at low
  Real x = start > low && start < high ? start : high / 2.0L;
  for (int i = 0; i < 200; ++i) {
    const Real complement = IncompleteBeta(b, a, 1.0L - x, x);
    if (complement > q) {
      low = x;
    } else {
      high = x;
    }
    const Real next = x + (complement - q) / BetaDensityReal(a, b, x, 1.0L - x);
    if (std::fabs(next - x) <= 1e-17L * x || high - low <= 1e-17L * high) {
      return next > low && next < high ? next : x;
    }
    if (next > low && next < high) {
      x = next;
    } else {
      // Bisect, geometrically once the bracket has a positive end.
      x = low > 0.0L ? std::sqrt(low * high) : high / 16.0L;
    }
  }
  return x;
}

Real InverseIncompleteBeta(Real a, Real b, Real y) {
  const Real x = BetaInverseSolver(a, b, y).Solve();
  if (y > 0.5L && x < 1e-3L) {
    return SmallBetaRootFromComplement(a, b, 1.0L - y, x);
  }
  return x;
}

// ---------------------------------------------------------------------------
// Regularised incomplete gamma function.

// Uniform asymptotic expansion for very large a (two terms of Temme's
// series; the next one is below 1e-20 relative for a > 1e10).
GammaTails GammaAsymptotic(Real a, Real x) {
  const Real t = (x - a) / a;
  const Real eta2 = -2.0L * Log1pmx(t);
  const Real eta = std::copysign(std::sqrt(eta2), t);
  const Real w = eta * std::sqrt(a / 2.0L);
  Real r = 0.0L;
  if (std::fabs(eta) < 0.01L) {
    const Real c0 =
        -1.0L / 3.0L +
        eta * (1.0L / 12.0L +
               eta * (-2.0L / 135.0L + eta * (1.0L / 864.0L + eta / 2835.0L)));
    const Real c1 = -1.0L / 540.0L - eta / 288.0L;
    r = std::exp(-a * eta2 / 2.0L) /
        std::sqrt(2.0L * std::numbers::pi_v<Real> * a) * (c0 + c1 / a);
  }
  return {0.5L * std::erfc(-w) - r, 0.5L * std::erfc(w) + r};
}

// P(a, x) by its power series (x <= 1 or x < a).
Real GammaSeries(Real a, Real x) {
  const Real log_factor = LogPoissonTerm(a, x);  // x^a e^-x / Gamma(a + 1)
  if (log_factor < kMinLogExtended) return 0.0L;
  Real r = a, c = 1.0L, sum = 1.0L;
  do {
    r += 1.0L;
    c *= x / r;
    sum += c;
  } while (c / sum > 1e-15L);
  return sum * std::exp(log_factor);
}

// Q(a, x) by its continued fraction (x > 1 and x >= a).
Real GammaFraction(Real a, Real x) {
  const Real log_factor = LogPoissonTerm(a, x) + std::log(a);
  if (log_factor < kMinLogExtended) return 0.0L;
  Real y = 1.0L - a;
  Real z = x + y + 1.0L;
  Real c = 0.0L;
  Real pkm2 = 1.0L, qkm2 = x, pkm1 = x + 1.0L, qkm1 = z * x;
  Real answer = pkm1 / qkm1;
  Real change;
  do {
    c += 1.0L;
    y += 1.0L;
    z += 2.0L;
    const Real yc = y * c;
    const Real pk = pkm1 * z - pkm2 * yc;
    const Real qk = qkm1 * z - qkm2 * yc;
    if (qk != 0.0L) {
      const Real r = pk / qk;
      change = std::fabs((answer - r) / r);
      answer = r;
    } else {
      change = 1.0L;
    }
    pkm2 = pkm1;
    pkm1 = pk;
    qkm2 = qkm1;
    qkm1 = qk;
    if (std::fabs(pk) > kBig) {
      pkm2 *= kBigInv;
      pkm1 *= kBigInv;
      qkm2 *= kBigInv;
      qkm1 *= kBigInv;
    }
  } while (change > 1e-15L);
  return answer * std::exp(log_factor);
}

// P(a, x) and Q(a, x), the smaller one computed directly; a > 0, x >= 0.
GammaTails IncompleteGamma(Real a, Real x) {
  if (x <= 0.0L) return {0.0L, 1.0L};
  if (std::isinf(x)) return {1.0L, 0.0L};
  if (a > kAsymptoticGammaShape) return GammaAsymptotic(a, x);
  if (x <= 1.0L || x < a) {
    const Real lower = GammaSeries(a, x);
    return {lower, 1.0L - lower};
  }
  const Real upper = GammaFraction(a, x);
  return {1.0L - upper, upper};
}

// x^(a-1) e^-x / Gamma(a), the derivative of P(a, x), for x > 0.
Real GammaDensityReal(Real a, Real x) {
  return std::exp(LogPoissonTerm(a, x) + std::log(a / x));
}

// The x with P(a, x) = target (upper false) or Q(a, x) = target (upper
// true): up to 10 Newton steps from the Wilson-Hilferty estimate, then
// bracketing by doubling and up to 400 interpolating halvings.
Real InverseIncompleteGamma(Real a, Real target, bool upper) {
  if (target <= 0.0L) return upper ? kInfinity : 0.0L;
  if (target >= 1.0L) return upper ? 0.0L : kInfinity;
  constexpr Real kTolerance = 1e-15L;
  auto evaluate = [&](Real x) {
    const GammaTails tails = IncompleteGamma(a, x);
    return upper ? tails.upper : tails.lower;
  };
  // True when x lies above the solution.
  auto above = [&](Real y) { return upper ? y < target : y > target; };
  // The bracket: x_low below the solution with y_low, x_high above it.
  Real x_low = 0.0L, y_low = upper ? 1.0L : 0.0L;
  Real x_high = kInfinity, y_high = upper ? 0.0L : 1.0L;

  const Real d9 = 1.0L / (9.0L * a);
  const Real z =
      upper ? -NormalQuantileReal(target) : NormalQuantileReal(target);
  const Real cube = 1.0L - d9 + z * std::sqrt(d9);
  Real x = a * cube * cube * cube;
  bool converged = false;
  for (int i = 0; i < 10; ++i) {
    if (!(x > x_low && x < x_high)) break;
    const Real y = evaluate(x);
    if (y < std::min(y_low, y_high) || y > std::max(y_low, y_high)) break;
    if (above(y)) {
      x_high = x;
      y_high = y;
    } else {
      x_low = x;
      y_low = y;
    }
    const Real log_density = LogPoissonTerm(a, x) + std::log(a / x);
    if (log_density < kMinLogExtended) break;
    const Real slope = std::exp(log_density) * (upper ? -1.0L : 1.0L);
    const Real d = (y - target) / slope;
    if (std::fabs(d / x) < kTolerance) {
      converged = true;
      break;
    }
    x -= d;
  }
  if (converged) return x;

  if (std::isinf(x_high)) {
    // Bracket from above by growing steps.
    if (!(x > x_low) || std::isinf(x)) x = x_low > 0.0L ? x_low : 1.0L;
    for (Real step = 0.0625L; std::isinf(x_high); step += step) {
      x = std::min((1.0L + step) * x, std::numeric_limits<Real>::max());
      const Real y = evaluate(x);
      if (above(y) || x == std::numeric_limits<Real>::max()) {
        x_high = x;
        y_high = y;
      }
    }
  }
  Real fraction = 0.5L;
  int dir = 0;
  for (int i = 0; i < 400; ++i) {
    x = x_low + fraction * (x_high - x_low);
    const Real y = evaluate(x);
    if (std::fabs((x_high - x_low) / (x_high + x_low)) < kTolerance) break;
    if (std::fabs((y - target) / target) < kTolerance) break;
    if (x <= 0.0L) break;
    if (above(y)) {
      x_high = x;
      y_high = y;
      if (dir > 0) {
        dir = 0;
        fraction = 0.5L;
      } else if (dir < -1) {
        fraction = 0.5L * fraction;
      } else {
        fraction = (y_low - target) / (y_low - y_high);
      }
      dir -= 1;
    } else {
      x_low = x;
      y_low = y;
      if (dir < 0) {
        dir = 0;
        fraction = 0.5L;
      } else if (dir > 1) {
        fraction = 0.5L * fraction + 0.5L;
      } else {
        fraction = (y_low - target) / (y_low - y_high);
      }
      dir += 1;
    }
  }
  return x;
}

// Each inverse is solved on the smaller tail, where the target keeps its
// precision (1 - p is exact for p >= 1/2).
Real InverseGammaP(Real a, Real p) {
  return p <= 0.5L ? InverseIncompleteGamma(a, p, false)
                   : InverseIncompleteGamma(a, 1.0L - p, true);
}

Real InverseGammaQ(Real a, Real q) {
  return q <= 0.5L ? InverseIncompleteGamma(a, q, true)
                   : InverseIncompleteGamma(a, 1.0L - q, false);
}

// ---------------------------------------------------------------------------
// Discrete distributions.

// Sums the terms of a discrete distribution from its first term `first` at
// point k, stepping away from the mode by `ratio(i)` = term(i + step) /
// term(i), until the terms no longer change the sum.
template <typename Ratio>
Real SumTail(Real first, Real k, Real step, Real limit, Ratio ratio) {
  Real sum = 0.0L;
  Real term = first;
  for (Real i = k;; i += step) {
    sum += term;
    if (i == limit || term <= sum * 1e-21L || i + step == i) break;
    term *= ratio(i);
  }
  return sum;
}

// Binomial probability of k successes in n trials, q = 1 - p.
Real BinomialPmfReal(Real n, Real k, Real p, Real q) {
  if (p == 0.0L) return k == 0.0L ? 1.0L : 0.0L;
  if (q == 0.0L) return k == n ? 1.0L : 0.0L;
  if (n <= kDirectSumLimit) {
    return Combination(n, k) * std::pow(p, k) * std::pow(q, n - k);
  }
  if (k == 0.0L) return std::exp(n * LogOf(q, p));
  if (k == n) return std::exp(n * LogOf(p, q));
  // C(n, k) = n / (k (n - k)) / B(k, n - k).
  return std::exp(LogBetaPowerTerms(k, n - k, p, q) +
                  std::log(n / (k * (n - k))));
}

// P(X <= k) for a binomial X, 0 <= k <= n.
Real BinomialCdfReal(Real n, Real k, Real p, Real q) {
  if (k >= n) return 1.0L;
  if (n <= kDirectSumLimit) {
    Real sum = 0.0L, c = 1.0L;
    for (Real i = 0.0L; i <= k; i += 1.0L) {
      if (i > 0.0L) c = std::nearbyint(c * (n - i + 1.0L) / i);
      sum += c * std::pow(p, i) * std::pow(q, n - i);
    }
    return std::min(sum, 1.0L);
  }
  if (p == 0.0L) return 1.0L;
  if (q == 0.0L) return 0.0L;
  if (n * p * q > kTailSumVariance) {
    // P(X <= k) = I_q(n - k, k + 1); the continued fraction needs only
    // about the cube root of the variance in steps.
    return IncompleteBeta(n - k, k + 1.0L, q, p);
  }
  const Real mode = std::floor((n + 1.0L) * p);
  if (k < mode) {
    // Terms fall from k down to 0.
    return SumTail(BinomialPmfReal(n, k, p, q), k, -1.0L, 0.0L,
                   [&](Real i) { return i * q / ((n - i + 1.0L) * p); });
  }
  const Real upper =
      SumTail(BinomialPmfReal(n, k + 1.0L, p, q), k + 1.0L, 1.0L, n,
              [&](Real i) { return (n - i) * p / ((i + 1.0L) * q); });
  return 1.0L - upper;
}

Real PoissonPmfReal(Real k, Real mean) {
  return std::exp(LogPoissonTerm(k, mean));
}

Real PoissonCdfReal(Real k, Real mean) {
  if (mean == 0.0L) return 1.0L;
  if (k <= kDirectSumLimit) {
    Real term = std::exp(-mean), sum = term;
    for (Real i = 1.0L; i <= k; i += 1.0L) {
      term *= mean / i;
      sum += term;
    }
    return std::min(sum, 1.0L);
  }
  return IncompleteGamma(k + 1.0L, mean).upper;
}

// Hypergeometric probability: k successes in a sample of n from a
// population of N holding K; lo <= k <= hi.
Real HypergeometricPmfReal(Real k, Real n, Real K, Real N) {
  if (N <= kDirectSumLimit) {
    return Combination(K, k) * Combination(N - K, n - k) / Combination(N, n);
  }
  // The ratio of binomial probabilities with p = n / N, each accurate.
  const Real p = n / N, q = (N - n) / N;
  return BinomialPmfReal(K, k, p, q) * BinomialPmfReal(N - K, n - k, p, q) /
         BinomialPmfReal(N, n, p, q);
}

Real HypergeometricCdfReal(Real k, Real n, Real K, Real N, Real lo, Real hi) {
  if (k < lo) return 0.0L;
  if (k >= hi) return 1.0L;
  if (N <= kDirectSumLimit) {
    Real sum = 0.0L;
    for (Real i = lo; i <= k; i += 1.0L) {
      sum += HypergeometricPmfReal(i, n, K, N);
    }
    return std::min(sum, 1.0L);
  }
  const Real mean = n * K / N;
  const Real variance = mean * (N - K) / N * (N - n) / (N - 1.0L);
  if (variance > kHypergeometricSumVariance) {
    // Too many terms to add: the normal approximation with continuity
    // correction, whose error is of the order of 1 / sqrt(variance).
    return NormalCdfReal((k + 0.5L - mean) / std::sqrt(variance));
  }
  // term(i + 1) / term(i) = (K - i)(n - i) / ((i + 1)(N - K - n + i + 1)).
  const Real mode = std::floor((n + 1.0L) * (K + 1.0L) / (N + 2.0L));
  if (k < mode) {
    return SumTail(
        HypergeometricPmfReal(k, n, K, N), k, -1.0L, lo, [&](Real i) {
          return i * (N - K - n + i) / ((K - i + 1.0L) * (n - i + 1.0L));
        });
  }
  const Real upper = SumTail(HypergeometricPmfReal(k + 1.0L, n, K, N), k + 1.0L,
                             1.0L, hi, [&](Real i) {
                               return (K - i) * (n - i) /
                                      ((i + 1.0L) * (N - K - n + i + 1.0L));
                             });
  return 1.0L - upper;
}

// ---------------------------------------------------------------------------
// Student's t distribution.

// P(T > t) for t >= 0 with k degrees of freedom: I_x(k/2, 1/2) / 2 where
// x = k / (k + t^2).
Real StudentTail(Real t, Real k) {
  if (t == 0.0L) return 0.5L;
  const Real t2 = t * t;
  const Real x = k / (k + t2);
  const Real xc = t2 / (k + t2);
  return 0.5L * IncompleteBeta(k / 2.0L, 0.5L, x, xc);
}

Real StudentDensity(Real t, Real k) {
  const Real a = k / 2.0L;
  const Real log_ratio = a >= kLargeShape
                             ? LogGammaRatio(a, 0.5L)
                             : LogGammaReal(a + 0.5L) - LogGammaReal(a);
  return std::exp(log_ratio - 0.5L * std::log(k * std::numbers::pi_v<Real>) -
                  (k + 1.0L) / 2.0L * std::log1p(t * t / k));
}

// Student's quantile for many degrees of freedom from the normal quantile
// z: t = z + g1(z) / k + g2(z) / k^2 + g3(z) / k^3 + g4(z) / k^4.
Real StudentQuantileSeries(Real z, Real k) {
  const Real z2 = z * z;
  const Real g1 = (z2 + 1.0L) * z / 4.0L;
  const Real g2 = ((5.0L * z2 + 16.0L) * z2 + 3.0L) * z / 96.0L;
  const Real g3 =
      (((3.0L * z2 + 19.0L) * z2 + 17.0L) * z2 - 15.0L) * z / 384.0L;
  const Real g4 =
      ((((79.0L * z2 + 776.0L) * z2 + 1482.0L) * z2 - 1920.0L) * z2 - 945.0L) *
      z / 92160.0L;
  return z + (g1 + (g2 + (g3 + g4 / k) / k) / k) / k;
}

// The t >= 0 with P(T > t) = tail, 0 < tail <= 1/2.
Real StudentTailInverse(Real tail, Real k) {
  if (tail >= 0.5L) return 0.0L;
  if (k > kStudentSeriesDegrees) {
    return StudentQuantileSeries(-NormalQuantileReal(tail), k);
  }
  const Real two_tails = 2.0L * tail;
  if (two_tails <= 0.5L) {
    // Solve for x = k / (k + t^2) against the small target itself.
    const Real x = InverseIncompleteBeta(k / 2.0L, 0.5L, two_tails);
    return std::sqrt(k * (1.0L - x) / x);
  }
  // Near the centre solve for the complement t^2 / (k + t^2), small there,
  // against the exact complement of the target.
  const Real xc = InverseIncompleteBeta(0.5L, k / 2.0L, 1.0L - two_tails);
  return std::sqrt(k * xc / (1.0L - xc));
}

StatResult FromReal(Real value) {
  return StatResult::Number(static_cast<double>(value));
}

// Interpolates at fractional position p (0-based) of a list given by
// `at(i)`.
template <typename At>
Real Interpolate(Real p, At at) {
  const Real i = std::floor(p);
  const Real fraction = p - i;
  const auto index = static_cast<size_t>(i);
  return at(index) * (1.0L - fraction) + at(index + 1) * fraction;
}

}  // namespace

StatResult StatResult::Number(double value) {
  if (!std::isfinite(value)) return Error(ErrorCode::kNum);
  return {value + 0.0, ErrorCode::kNone};  // no negative zero
}

// ---------------------------------------------------------------------------
// Special functions.

double NormalDensity(double z) { return static_cast<double>(DensityReal(z)); }

double NormalCdf(double z) {
  if (std::isnan(z)) return z;
  return static_cast<double>(NormalCdfReal(z));
}

double NormalQuantile(double p) {
  if (!(p > 0.0 && p < 1.0)) return std::numeric_limits<double>::quiet_NaN();
  return static_cast<double>(NormalQuantileReal(p));
}

double LogGamma(double x) {
  if (!(x > 0.0)) return std::numeric_limits<double>::quiet_NaN();
  if (std::isinf(x)) return x;
  return static_cast<double>(LogGammaReal(x));
}

double RegularizedBeta(double a, double b, double x) {
  if (!(a > 0.0 && b > 0.0 && x >= 0.0 && x <= 1.0)) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  return static_cast<double>(IncompleteBeta(a, b, x, 1.0L - x));
}

double InverseRegularizedBeta(double a, double b, double p) {
  if (!(a > 0.0 && b > 0.0 && p >= 0.0 && p <= 1.0)) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  return static_cast<double>(InverseIncompleteBeta(a, b, p));
}

double RegularizedGammaP(double a, double x) {
  if (!(a > 0.0 && x >= 0.0)) return std::numeric_limits<double>::quiet_NaN();
  return static_cast<double>(IncompleteGamma(a, x).lower);
}

double RegularizedGammaQ(double a, double x) {
  if (!(a > 0.0 && x >= 0.0)) return std::numeric_limits<double>::quiet_NaN();
  return static_cast<double>(IncompleteGamma(a, x).upper);
}

double InverseRegularizedGammaP(double a, double p) {
  if (!(a > 0.0 && p >= 0.0 && p <= 1.0)) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  return static_cast<double>(InverseGammaP(a, p));
}

double InverseRegularizedGammaQ(double a, double q) {
  if (!(a > 0.0 && q >= 0.0 && q <= 1.0)) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  return static_cast<double>(InverseGammaQ(a, q));
}

// ---------------------------------------------------------------------------
// Combinatorics.

StatResult Combin(double n, double k) {
  if (!AllFinite({n, k})) return NumError();
  n = std::trunc(n);
  k = std::trunc(k);
  if (n < 0.0 || k < 0.0 || n < k) return NumError();
  return FromReal(Combination(n, k));
}

StatResult Fact(double x) {
  if (!AllFinite({x})) return NumError();
  x = std::trunc(x);
  if (x < 0.0) return NumError();
  Real product = 1.0L;
  for (Real i = 2.0L; i <= x && std::isfinite(product); i += 1.0L) {
    product = std::trunc(product * i);
  }
  return FromReal(product);
}

StatResult Permut(double n, double k) {
  if (!AllFinite({n, k})) return NumError();
  n = std::trunc(n);
  k = std::trunc(k);
  if (n <= 0.0 || k < 0.0 || n < k) return NumError();
  Real product = 1.0L;
  for (Real i = 0.0L; i < k && std::isfinite(product); i += 1.0L) {
    product = std::trunc(product * (n - i));
  }
  return FromReal(product);
}

// ---------------------------------------------------------------------------
// Gamma function.

StatResult GammaFunction(double x) {
  if (!AllFinite({x})) return NumError();
  if (x > kMaxGamma) return NumError();
  if (x <= 0.0 && x == std::trunc(x)) return NumError();
  if (x > 0.0) return FromReal(GammaReal(x));
  // Reflection: Gamma(x) = pi / (sin(pi x) Gamma(1 - x)), with sin(pi x)
  // taken from the distance to the nearest integer so that it stays exact.
  const Real nearest = std::nearbyint(static_cast<Real>(x));
  const Real r = x - nearest;
  Real sine = std::sin(std::numbers::pi_v<Real> * r);
  if (std::fmod(nearest, 2.0L) != 0.0L) sine = -sine;
  const Real log_gamma = LogGammaReal(1.0L - x);
  return FromReal(std::numbers::pi_v<Real> / sine * std::exp(-log_gamma));
}

StatResult GammaLn(double x) {
  if (!AllFinite({x}) || x <= 0.0) return NumError();
  // The series leaves a few units of 1e-19 at the two zeros.
  if (x == 1.0 || x == 2.0) return StatResult::Number(0.0);
  return FromReal(LogGammaReal(x));
}

// ---------------------------------------------------------------------------
// Normal distribution.

StatResult NormDist(double x, double mean, double sd, bool cumulative) {
  if (!AllFinite({x, mean, sd}) || sd <= 0.0) return NumError();
  const Real z = (static_cast<Real>(x) - mean) / sd;
  return FromReal(cumulative ? NormalCdfReal(z) : DensityReal(z) / sd);
}

StatResult NormSDist(double z, bool cumulative) {
  if (!AllFinite({z})) return NumError();
  return FromReal(cumulative ? NormalCdfReal(z) : DensityReal(z));
}

StatResult NormInv(double p, double mean, double sd) {
  if (!AllFinite({p, mean, sd})) return NumError();
  if (p <= 0.0 || p >= 1.0 || sd <= 0.0) return NumError();
  return FromReal(mean + sd * NormalQuantileReal(p));
}

StatResult NormSInv(double p) {
  if (!AllFinite({p}) || p <= 0.0 || p >= 1.0) return NumError();
  return FromReal(NormalQuantileReal(p));
}

StatResult Gauss(double z) {
  if (!AllFinite({z})) return NumError();
  if (z >= 9.0) return StatResult::Number(0.5);
  if (z <= -9.0) return StatResult::Number(-0.5);
  // Phi(|z|) - 0.5 keeps full relative precision near 0.
  const Real half = NormalCdfAboveHalf(std::fabs(z));
  return FromReal(z < 0.0 ? -half : half);
}

StatResult Standardize(double x, double mean, double sd) {
  if (!AllFinite({x, mean, sd}) || sd <= 0.0) return NumError();
  return FromReal((static_cast<Real>(x) - mean) / sd);
}

// ---------------------------------------------------------------------------
// Exponential and Weibull.

StatResult ExponDist(double x, double lambda, bool cumulative) {
  if (!AllFinite({x, lambda}) || x < 0.0 || lambda <= 0.0) return NumError();
  const Real lx = static_cast<Real>(lambda) * x;
  return FromReal(cumulative ? -std::expm1(-lx) : lambda * std::exp(-lx));
}

StatResult WeibullDist(double x, double alpha, double beta, bool cumulative) {
  if (!AllFinite({x, alpha, beta})) return NumError();
  if (x < 0.0 || alpha <= 0.0 || beta <= 0.0) return NumError();
  const Real ratio = static_cast<Real>(x) / beta;
  const Real power = std::pow(ratio, static_cast<Real>(alpha));
  if (cumulative) return FromReal(-std::expm1(-power));
  return FromReal(alpha / static_cast<Real>(beta) *
                  std::pow(ratio, alpha - 1.0L) * std::exp(-power));
}

// ---------------------------------------------------------------------------
// Discrete distributions.

StatResult PoissonDist(double k, double mean, bool cumulative) {
  if (!AllFinite({k, mean})) return NumError();
  k = std::trunc(k);
  if (k < 0.0 || mean < 0.0) return NumError();
  return FromReal(cumulative ? PoissonCdfReal(k, mean)
                             : PoissonPmfReal(k, mean));
}

StatResult BinomDist(double k, double n, double p, bool cumulative) {
  if (!AllFinite({k, n, p})) return NumError();
  k = std::trunc(k);
  n = std::trunc(n);
  if (k < 0.0 || k > n || p < 0.0 || p > 1.0) return NumError();
  const Real q = 1.0L - p;
  return FromReal(cumulative ? BinomialCdfReal(n, k, p, q)
                             : BinomialPmfReal(n, k, p, q));
}

StatResult BinomDistRange(double n, double p, double s1, double s2) {
  if (!AllFinite({n, p, s1, s2})) return NumError();
  n = std::trunc(n);
  s1 = std::trunc(s1);
  s2 = std::trunc(s2);
  if (n < 0.0 || p < 0.0 || p > 1.0 || s1 < 0.0 || s1 > n || s2 < s1 ||
      s2 > n) {
    return NumError();
  }
  const Real q = 1.0L - p;
  if (p == 0.0) return StatResult::Number(s1 == 0.0 ? 1.0 : 0.0);
  if (p == 1.0) return StatResult::Number(s2 == n ? 1.0 : 0.0);
  Real sum = 0.0L;
  if (n <= kDirectSumLimit) {
    for (Real i = s1; i <= s2; i += 1.0L) sum += BinomialPmfReal(n, i, p, q);
  } else if (n * p * q > kTailSumVariance) {
    // The difference of the two distribution values on the side where both
    // are small.
    if (s1 > n * p) {
      const Real upper_s2 =
          s2 == n ? 0.0L : IncompleteBeta(s2 + 1.0L, n - s2, p, q);
      sum = IncompleteBeta(s1, n - s1 + 1.0L, p, q) - upper_s2;
    } else {
      const Real lower_s1 =
          s1 == 0.0 ? 0.0L : IncompleteBeta(n - s1 + 1.0L, s1, q, p);
      sum = BinomialCdfReal(n, s2, p, q) - lower_s1;
    }
  } else {
    // From the term nearest the mode toward both ends, where they fall.
    const Real mode = std::clamp(std::floor((n + 1.0L) * p),
                                 static_cast<Real>(s1), static_cast<Real>(s2));
    sum = SumTail(BinomialPmfReal(n, mode, p, q), mode, -1.0L, s1,
                  [&](Real i) { return i * q / ((n - i + 1.0L) * p); });
    if (mode < s2) {
      sum +=
          SumTail(BinomialPmfReal(n, mode + 1.0L, p, q), mode + 1.0L, 1.0L, s2,
                  [&](Real i) { return (n - i) * p / ((i + 1.0L) * q); });
    }
  }
  return FromReal(std::min(sum, 1.0L));
}

StatResult HypgeomDist(double k, double n, double successes, double population,
                       bool cumulative) {
  if (!AllFinite({k, n, successes, population})) return NumError();
  k = std::trunc(k);
  n = std::trunc(n);
  successes = std::trunc(successes);
  population = std::trunc(population);
  if (k < 0.0 || n < 0.0 || successes < 0.0 || population < 0.0 ||
      n > population || successes > population) {
    return NumError();
  }
  const Real lo = std::max(0.0, n + successes - population);
  const Real hi = std::min(n, successes);
  if (cumulative) {
    return FromReal(HypergeometricCdfReal(k, n, successes, population, lo, hi));
  }
  if (k < lo || k > hi) return StatResult::Number(0.0);
  return FromReal(HypergeometricPmfReal(k, n, successes, population));
}

// ---------------------------------------------------------------------------
// Beta and gamma distributions.

StatResult BetaDist(double x, double alpha, double beta, bool cumulative,
                    double lower, double upper) {
  if (!AllFinite({x, alpha, beta, lower, upper})) return NumError();
  if (alpha <= 0.0 || beta <= 0.0 || x < lower || x > upper || lower == upper) {
    return NumError();
  }
  const Real range = static_cast<Real>(upper) - lower;
  const Real t = (static_cast<Real>(x) - lower) / range;
  const Real tc = (static_cast<Real>(upper) - x) / range;
  if (cumulative) return FromReal(IncompleteBeta(alpha, beta, t, tc));
  if (t == 0.0L || tc == 0.0L) {
    // At an end the density is 0, finite (shape 1) or infinite.
    const double shape = t == 0.0L ? alpha : beta;
    const double other = t == 0.0L ? beta : alpha;
    if (shape > 1.0) return StatResult::Number(0.0);
    if (shape < 1.0) return NumError();
    return FromReal(other / range);
  }
  return FromReal(BetaDensityReal(alpha, beta, t, tc) / range);
}

StatResult BetaInv(double p, double alpha, double beta, double lower,
                   double upper) {
  if (!AllFinite({p, alpha, beta, lower, upper})) return NumError();
  if (alpha <= 0.0 || beta <= 0.0 || p <= 0.0 || p > 1.0 || lower >= upper) {
    return NumError();
  }
  const Real x = InverseIncompleteBeta(alpha, beta, p);
  return FromReal(lower + x * (static_cast<Real>(upper) - lower));
}

StatResult GammaDist(double x, double alpha, double beta, bool cumulative) {
  if (!AllFinite({x, alpha, beta})) return NumError();
  if (x < 0.0 || alpha <= 0.0 || beta <= 0.0) return NumError();
  const Real z = static_cast<Real>(x) / beta;
  if (cumulative) return FromReal(IncompleteGamma(alpha, z).lower);
  if (z == 0.0L) {
    if (alpha > 1.0) return StatResult::Number(0.0);
    if (alpha < 1.0) return NumError();
    return FromReal(1.0L / beta);
  }
  return FromReal(GammaDensityReal(alpha, z) / beta);
}

StatResult GammaInv(double p, double alpha, double beta) {
  if (!AllFinite({p, alpha, beta})) return NumError();
  if (p < 0.0 || p >= 1.0 || alpha <= 0.0 || beta <= 0.0) return NumError();
  return FromReal(beta * InverseGammaP(alpha, p));
}

// ---------------------------------------------------------------------------
// Chi-square distribution: the gamma distribution with shape k/2, scale 2.

namespace {
bool BadChisqDegrees(double k) { return k < 1.0 || k > 1e10; }
}  // namespace

StatResult ChisqDist(double x, double k, bool cumulative) {
  if (!AllFinite({x, k}) || x < 0.0 || BadChisqDegrees(k)) return NumError();
  return GammaDist(x, k / 2.0, 2.0, cumulative);
}

StatResult ChisqDistRt(double x, double k) {
  if (!AllFinite({x, k}) || x < 0.0 || BadChisqDegrees(k)) return NumError();
  return FromReal(IncompleteGamma(k / 2.0L, x / 2.0L).upper);
}

StatResult ChisqInv(double p, double k) {
  if (!AllFinite({p, k}) || p < 0.0 || p >= 1.0 || BadChisqDegrees(k)) {
    return NumError();
  }
  return FromReal(2.0L * InverseGammaP(k / 2.0L, p));
}

StatResult ChisqInvRt(double p, double k) {
  if (!AllFinite({p, k}) || p <= 0.0 || p > 1.0 || k < 1.0) return NumError();
  return FromReal(2.0L * InverseGammaQ(k / 2.0L, p));
}

// ---------------------------------------------------------------------------
// Student's t distribution.

StatResult TDist(double x, double k, bool cumulative) {
  if (!AllFinite({x, k})) return NumError();
  k = std::trunc(k);
  if (!cumulative && k == 0.0) return StatResult::Error(ErrorCode::kDiv0);
  if (k < 1.0) return NumError();
  if (!cumulative) return FromReal(StudentDensity(x, k));
  const Real tail = StudentTail(std::fabs(x), k);
  return FromReal(x < 0.0 ? tail : 1.0L - tail);
}

StatResult TDist2T(double x, double k) {
  if (!AllFinite({x, k})) return NumError();
  k = std::trunc(k);
  if (x < 0.0 || k < 1.0) return NumError();
  return FromReal(2.0L * StudentTail(x, k));
}

StatResult TDistRt(double x, double k) {
  if (!AllFinite({x, k})) return NumError();
  k = std::trunc(k);
  if (k < 1.0) return NumError();
  const Real tail = StudentTail(std::fabs(x), k);
  return FromReal(x < 0.0 ? 1.0L - tail : tail);
}

StatResult TDistTails(double x, double k, double tails) {
  if (!AllFinite({x, k, tails})) return NumError();
  k = std::trunc(k);
  tails = std::trunc(tails);
  if (x < 0.0 || k < 1.0 || (tails != 1.0 && tails != 2.0)) return NumError();
  return FromReal(tails * StudentTail(x, k));
}

StatResult TInv(double p, double k) {
  if (!AllFinite({p, k})) return NumError();
  k = std::trunc(k);
  if (p == 0.0 && k == 0.0) return StatResult::Error(ErrorCode::kDiv0);
  if (p <= 0.0 || p > 1.0 || k < 1.0) return NumError();
  if (p == 0.5) return StatResult::Number(0.0);
  if (p < 0.5) return FromReal(-StudentTailInverse(p, k));
  // 1 - p is exact for p >= 1/2; p = 1 gives an infinite t, #NUM!.
  if (p == 1.0) return NumError();
  return FromReal(StudentTailInverse(1.0L - p, k));
}

StatResult TInv2T(double p, double k) {
  if (!AllFinite({p, k})) return NumError();
  k = std::trunc(k);
  if (p == 0.0 && k == 0.0) return StatResult::Error(ErrorCode::kDiv0);
  if (p <= 0.0 || p > 1.0 || k < 1.0) return NumError();
  return FromReal(StudentTailInverse(p / 2.0L, k));
}

// ---------------------------------------------------------------------------
// Order statistics.

StatResult Median(std::span<const double> sorted) {
  if (sorted.empty()) return NumError();
  const size_t n = sorted.size();
  if (n % 2 == 1) return StatResult::Number(sorted[n / 2]);
  return FromReal((static_cast<Real>(sorted[n / 2 - 1]) + sorted[n / 2]) /
                  2.0L);
}

StatResult KthSmallest(std::span<const double> sorted, double k) {
  if (!AllFinite({k})) return NumError();
  k = std::trunc(k);
  if (k <= 0.0 || k > static_cast<double>(sorted.size())) return NumError();
  return StatResult::Number(sorted[static_cast<size_t>(k) - 1]);
}

StatResult KthLargest(std::span<const double> sorted, double k) {
  if (!AllFinite({k})) return NumError();
  k = std::trunc(k);
  if (k <= 0.0 || k > static_cast<double>(sorted.size())) return NumError();
  return StatResult::Number(sorted[sorted.size() - static_cast<size_t>(k)]);
}

StatResult PercentileInc(std::span<const double> sorted, double k) {
  if (!AllFinite({k})) return NumError();
  if (sorted.empty() || k < 0.0 || k > 1.0) return NumError();
  const size_t n = sorted.size();
  if (k == 0.0) return StatResult::Number(sorted.front());
  if (n == 1) return StatResult::Number(sorted.front());
  if (k == 1.0) return StatResult::Number(sorted.back());
  const Real p = static_cast<Real>(k) * (n - 1);
  return FromReal(
      Interpolate(p, [&](size_t i) { return static_cast<Real>(sorted[i]); }));
}

StatResult PercentileExc(std::span<const double> sorted, double k) {
  if (!AllFinite({k})) return NumError();
  if (sorted.empty() || k <= 0.0 || k >= 1.0) return NumError();
  // The list extended by a value below the minimum and one above the
  // maximum, m values in all.
  const size_t n = sorted.size();
  const double m = n + 2.0;
  // The bounds in the precision of k, so that k = 0.8 is inside for n = 4.
  if (k < 1.0 / (m - 1.0) || k > (m - 2.0) / (m - 1.0)) return NumError();
  auto at = [&](size_t i) -> Real {
    if (i == 0) return static_cast<Real>(sorted.front()) - 1.0L;
    if (i > n) return static_cast<Real>(sorted.back()) + 1.0L;
    return sorted[i - 1];
  };
  return FromReal(Interpolate(static_cast<Real>(k) * (m - 1.0), at));
}

StatResult QuartileInc(std::span<const double> sorted, double q) {
  if (!AllFinite({q})) return NumError();
  q = std::trunc(q);
  if (q < 0.0 || q > 4.0) return NumError();
  return PercentileInc(sorted, q / 4.0);
}

StatResult QuartileExc(std::span<const double> sorted, double q) {
  if (!AllFinite({q})) return NumError();
  q = std::trunc(q);
  if (q < 1.0 || q > 4.0) return NumError();
  return PercentileExc(sorted, q / 4.0);
}

namespace {

struct RankCounts {
  size_t before = 0;  // values ranked ahead of the value
  size_t equal = 0;
};

RankCounts CountRank(double value, std::span<const double> values,
                     double order) {
  RankCounts counts;
  const bool descending = order == 0.0;
  for (double v : values) {
    if (v == value) {
      ++counts.equal;
    } else if (descending ? v > value : v < value) {
      ++counts.before;
    }
  }
  return counts;
}

}  // namespace

StatResult RankEq(double value, std::span<const double> values, double order) {
  const RankCounts counts = CountRank(value, values, order);
  if (counts.equal == 0) return StatResult::Error(ErrorCode::kNA);
  return StatResult::Number(static_cast<double>(counts.before + 1));
}

StatResult RankAvg(double value, std::span<const double> values, double order) {
  const RankCounts counts = CountRank(value, values, order);
  if (counts.equal == 0) return StatResult::Error(ErrorCode::kNA);
  return StatResult::Number(static_cast<double>(counts.before) +
                            (static_cast<double>(counts.equal) + 1.0) / 2.0);
}

}  // namespace numira
