// Numerical core of the statistical worksheet functions: the special
// functions (normal, gamma, beta and their incomplete and inverse forms), the
// probability distributions with their domain rules, and the order statistics.
// The worksheet layer reads and converts the arguments, calls one function
// here and pushes its value or its error.
//
// Every function that takes an integer-valued argument (counts, degrees of
// freedom of the Student distribution, quartile numbers...) truncates it
// toward zero itself. A NaN or infinite argument gives #NUM!, and so does a
// result that is not finite (an overflow).
#ifndef NUMIRA_FUNCTIONS_STAT_MATH_H_
#define NUMIRA_FUNCTIONS_STAT_MATH_H_

#include <span>

#include "platform/variant.h"

namespace numira {

// A number, or the formula error that replaces it.
struct StatResult {
  double value = 0.0;
  ErrorCode error = ErrorCode::kNone;

  // `value`, or #NUM! when it is not finite.
  static StatResult Number(double value);
  static StatResult Error(ErrorCode error) { return {0.0, error}; }
  bool ok() const { return error == ErrorCode::kNone; }
};

// ---------------------------------------------------------------------------
// Special functions. Plain numbers; outside the stated domain they give NaN.

// Standard normal density.
double NormalDensity(double z);
// Standard normal distribution function: a table of its values at the whole
// numbers 0 to 9 plus Simpson's rule for z >= 0, 1 for z >= 9; the lower tail
// (z < 0) is computed directly so that it keeps its relative precision.
double NormalCdf(double z);
// Inverse of NormalCdf for 0 < p < 1 (rational approximations).
double NormalQuantile(double p);
// ln Gamma(x), x > 0 (Stirling's series after shifting x up to 7).
double LogGamma(double x);
// Regularised incomplete beta I_x(a, b); a, b > 0, 0 <= x <= 1.
double RegularizedBeta(double a, double b, double x);
// The x with I_x(a, b) = p; a, b > 0, 0 <= p <= 1.
double InverseRegularizedBeta(double a, double b, double p);
// Regularised lower and upper incomplete gamma P(a, x) and Q(a, x) = 1 - P,
// each computed directly; a > 0, x >= 0.
double RegularizedGammaP(double a, double x);
double RegularizedGammaQ(double a, double x);
// The x with P(a, x) = p, and the x with Q(a, x) = q; a > 0, 0 <= p, q <= 1.
double InverseRegularizedGammaP(double a, double p);
double InverseRegularizedGammaQ(double a, double q);

// ---------------------------------------------------------------------------
// Worksheet computations. Each lists the arguments that give an error; every
// other argument gives a number. `cumulative` selects the distribution
// function (true) or the density / probability (false).

// COMBIN: n and k truncated; #NUM! for n < 0, k < 0, n < k.
StatResult Combin(double n, double k);
// FACT: x truncated; #NUM! for x < 0 (and for x > 170, an overflow).
StatResult Fact(double x);
// PERMUT: n and k truncated; n (n - 1) ... (n - k + 1).
// #NUM! for n <= 0, k < 0, n < k.
StatResult Permut(double n, double k);

// GAMMA: #NUM! for 0, negative integers and x > 171.624376956302725.
StatResult GammaFunction(double x);
// GAMMALN, GAMMALN.PRECISE: #NUM! for x <= 0.
StatResult GammaLn(double x);

// NORM.DIST, NORMDIST: #NUM! for sd <= 0.
StatResult NormDist(double x, double mean, double sd, bool cumulative);
// NORM.S.DIST (NORMSDIST is the cumulative form): never an error.
StatResult NormSDist(double z, bool cumulative);
// NORM.INV, NORMINV: #NUM! for p <= 0, p >= 1, sd <= 0.
StatResult NormInv(double p, double mean, double sd);
// NORM.S.INV, NORMSINV: #NUM! for p <= 0, p >= 1.
StatResult NormSInv(double p);
// GAUSS: NormalCdf(z) - 0.5; exactly 0.5 for z >= 9 and -0.5 for z <= -9.
StatResult Gauss(double z);
// STANDARDIZE: (x - mean) / sd; #NUM! for sd <= 0.
StatResult Standardize(double x, double mean, double sd);

// EXPON.DIST, EXPONDIST: #NUM! for x < 0, lambda <= 0.
StatResult ExponDist(double x, double lambda, bool cumulative);
// WEIBULL.DIST, WEIBULL: #NUM! for x < 0, alpha <= 0, beta <= 0.
StatResult WeibullDist(double x, double alpha, double beta, bool cumulative);

// POISSON.DIST, POISSON: k truncated; #NUM! for k < 0, mean < 0.
StatResult PoissonDist(double k, double mean, bool cumulative);
// BINOM.DIST, BINOMDIST: k and n truncated; #NUM! for k < 0, k > n, p < 0,
// p > 1.
StatResult BinomDist(double k, double n, double p, bool cumulative);
// BINOM.DIST.RANGE: n, s1 and s2 truncated; the probability of s1 to s2
// successes (pass s2 = s1 when it is omitted), at most 1.
// #NUM! for n < 0, p < 0, p > 1, s1 < 0, s1 > n, s2 < s1, s2 > n.
StatResult BinomDistRange(double n, double p, double s1, double s2);
// HYPGEOM.DIST, HYPGEOMDIST (non-cumulative): k successes in a sample of n
// drawn from a population of `population` holding `successes`; all four
// truncated. Outside max(0, n + successes - population) .. min(n, successes)
// the probability is 0. #NUM! for a negative argument, n > population,
// successes > population.
StatResult HypgeomDist(double k, double n, double successes, double population,
                       bool cumulative);

// BETA.DIST, BETADIST (cumulative; pass lower = 0 and upper = 1 when they are
// omitted): #NUM! for alpha <= 0, beta <= 0, x < lower, x > upper,
// lower = upper.
StatResult BetaDist(double x, double alpha, double beta, bool cumulative,
                    double lower, double upper);
// BETA.INV, BETAINV: #NUM! for alpha <= 0, beta <= 0, p <= 0, p > 1,
// lower >= upper.
StatResult BetaInv(double p, double alpha, double beta, double lower,
                   double upper);
// GAMMA.DIST, GAMMADIST: #NUM! for x < 0, alpha <= 0, beta <= 0.
StatResult GammaDist(double x, double alpha, double beta, bool cumulative);
// GAMMA.INV, GAMMAINV: #NUM! for p < 0, p >= 1, alpha <= 0, beta <= 0.
StatResult GammaInv(double p, double alpha, double beta);

// Chi-square with k degrees of freedom (k need not be whole).
// CHISQ.DIST: #NUM! for x < 0, k < 1, k > 1e10.
StatResult ChisqDist(double x, double k, bool cumulative);
// CHISQ.DIST.RT, CHIDIST: the right tail; #NUM! for x < 0, k < 1, k > 1e10.
StatResult ChisqDistRt(double x, double k);
// CHISQ.INV: #NUM! for p < 0, p >= 1, k < 1, k > 1e10.
StatResult ChisqInv(double p, double k);
// CHISQ.INV.RT, CHIINV: inverse of the right tail; #NUM! for p <= 0, p > 1,
// k < 1.
StatResult ChisqInvRt(double p, double k);

// Student's t with k degrees of freedom (k truncated).
// T.DIST: #DIV/0! for the density with k = 0; otherwise #NUM! for k < 1.
StatResult TDist(double x, double k, bool cumulative);
// T.DIST.2T: #NUM! for x < 0, k < 1.
StatResult TDist2T(double x, double k);
// T.DIST.RT: #NUM! for k < 1.
StatResult TDistRt(double x, double k);
// TDIST: one or two tails beyond x (tails truncated, 1 or 2).
// #NUM! for x < 0, k < 1 and any other number of tails.
StatResult TDistTails(double x, double k, double tails);
// T.INV (left tail) and T.INV.2T, TINV (two tails): #DIV/0! when p and k are
// both 0; otherwise #NUM! for p <= 0, p > 1, k < 1 (and T.INV(1), infinite).
StatResult TInv(double p, double k);
StatResult TInv2T(double p, double k);

// ---------------------------------------------------------------------------
// Order statistics. `sorted` holds the accepted numbers in ascending order.

// MEDIAN: #NUM! for no values.
StatResult Median(std::span<const double> sorted);
// SMALL and LARGE: k truncated; #NUM! for k <= 0, k > count.
StatResult KthSmallest(std::span<const double> sorted, double k);
StatResult KthLargest(std::span<const double> sorted, double k);
// PERCENTILE.INC, PERCENTILE: #NUM! for no values, k < 0, k > 1.
StatResult PercentileInc(std::span<const double> sorted, double k);
// PERCENTILE.EXC: #NUM! for no values, k <= 0, k >= 1, and outside
// 1 / (n + 1) .. n / (n + 1).
StatResult PercentileExc(std::span<const double> sorted, double k);
// QUARTILE.INC, QUARTILE: q truncated; #NUM! for no values, q < 0, q > 4.
StatResult QuartileInc(std::span<const double> sorted, double q);
// QUARTILE.EXC: q truncated; #NUM! for q < 1, q > 4 (4 included: it asks for
// the percentile 1) and as PercentileExc.
StatResult QuartileExc(std::span<const double> sorted, double q);

// RANK.EQ, RANK (order 0: descending, any other: ascending) and RANK.AVG.
// `values` in any order. #N/A when the value is not among them.
StatResult RankEq(double value, std::span<const double> values, double order);
StatResult RankAvg(double value, std::span<const double> values, double order);

}  // namespace numira

#endif  // NUMIRA_FUNCTIONS_STAT_MATH_H_
