// TABLE GENERATOR, not part of Numira and not built by CMake.
//
// Prints the reference values of tests/functions/stat_math_reference.inc:
// every grid point of the statistical core evaluated with Boost.Math in
// 50-digit arithmetic, printed with 17 significant digits. Rebuild the table
// with
//
//   apt-get install -y --no-install-recommends libboost-math-dev
//   g++ -std=c++20 -O2 bench/tools/stat_reference_generator.cc -o /tmp/gen
//   /tmp/gen > tests/functions/stat_math_reference.inc
//
// Grid points where Boost reports an error are left out.
#include <boost/math/distributions.hpp>
#include <boost/math/special_functions.hpp>
#include <boost/multiprecision/cpp_bin_float.hpp>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace bm = boost::math;
using T = boost::multiprecision::cpp_bin_float_50;

namespace {

// Runs the 50-digit reference and prints it as one brace-initialised table row, `{"name",
// {args...}, value},`, with the arguments in the order given, so each caller fixes its own key
// order. A thrown Boost error, a non-finite result or a nonzero result below the smallest normal
// double drops the row. A zero, including one reached by rounding a far smaller value in the
// conversion, is still printed. %.17g gives enough digits for each double to read back exactly.
void Emit(const char* name, std::vector<double> args,
          const std::function<T()>& reference) {
  T value;
  try {
    value = reference();
  } catch (const std::exception&) {
    return;
  }
  const double d = static_cast<double>(value);
  if (!std::isfinite(d)) return;
  // Results below the normal range are not compared.
  if (d != 0.0 && std::fabs(d) < std::numeric_limits<double>::min()) return;
  std::printf("    {\"%s\", {", name);
  for (size_t i = 0; i < args.size(); ++i) {
    std::printf("%s%.17g", i ? ", " : "", args[i]);
  }
  std::printf("}, %.17g},\n", d);
}

// Standard normal CDF as erfc(-z/√2)/2: in the lower tail erfc of a large positive argument is
// small and exact, where 1 + erf would cancel. At z = -38 the result is near 3e-316, below the
// normal range, so Emit drops it.
T Phi(T z) { return bm::erfc(-z / boost::multiprecision::sqrt(T(2))) / 2; }

std::vector<double> Sorted(std::set<double> values) {
  return {values.begin(), values.end()};
}

}  // namespace

int main() {
  // --- Normal distribution.
  const std::vector<double> zs = {
      -38,  -37.5, -30,  -20,   -12,   -9.5, -9,    -8.7, -8,  -7.3,
      -6,   -5.5,  -5,   -4.2,  -3,    -2.5, -1.96, -1.5, -1,  -0.7,
      -0.5, -0.25, -0.1, -1e-3, -1e-8, 0,    1e-8,  1e-3, 0.1, 0.25,
      0.49, 0.5,   0.51, 0.7,   1,     1.5,  1.96,  2.5,  3,   3.3,
      4.2,  5,     5.5,  6,     7.3,   8,    8.49,  8.5,  8.7, 8.99};
  for (double z : zs) {
    // The lambdas capture z by reference, which holds because Emit calls them before returning.
    Emit("NormSCdf", {z}, [&] { return Phi(T(z)); });
    Emit("NormSPdf", {z},
         [&] { return exp(-T(z) * z / 2) / sqrt(2 * bm::constants::pi<T>()); });
    if (std::fabs(z) < 9) {
      // erf(z/√2)/2 is Φ(z) − 0.5 computed directly, so it keeps its relative precision near z =
      // 0.
      Emit("Gauss", {z}, [&] { return bm::erf(T(z) / sqrt(T(2))) / 2; });
    }
  }
  for (auto [x, mu, sigma] :
       std::vector<std::array<double, 3>>{{1, 0, 1},
                                          {3, 2, 0.5},
                                          {-4, 1, 2},
                                          {100, 80, 3},
                                          {0.1, 0.3, 1e-3}}) {
    // Standardises to z = (x − mu)/sigma; for {3, 2, 0.5}, z = 2 and the value is Φ(2) ≈ 0.97725.
    // The density below also divides by sigma.
    Emit("NormCdf", {x, mu, sigma}, [&] { return Phi((T(x) - mu) / sigma); });
    Emit("NormPdf", {x, mu, sigma}, [&] {
      const T z = (T(x) - mu) / sigma;
      return exp(-z * z / 2) / sqrt(2 * bm::constants::pi<T>()) / sigma;
    });
  }
  const std::vector<double> ps = {
      1e-300, 1e-100, 1e-20, 1e-15,  1e-10,    1e-5,      0.001,    0.01,
      0.025,  0.05,   0.1,   0.1353, 0.2,      0.3,       0.4,      0.45,
      0.499,  0.5,    0.501, 0.6,    0.7,      0.8,       0.8647,   0.9,
      0.95,   0.975,  0.99,  0.999,  1 - 1e-5, 1 - 1e-10, 1 - 1e-15};
  // Default-constructed, so mean 0 and standard deviation 1; p as small as 1e-300 is representable
  // in the 50-digit type.
  const bm::normal_distribution<T> normal;
  for (double p : ps) {
    Emit("NormSInv", {p}, [&] { return bm::quantile(normal, T(p)); });
  }
  // Location and scale applied to the standard quantile: 5 + 2·Φ⁻¹(0.3) ≈ 5 − 1.049 ≈ 3.951, with
  // arguments printed as {p, mean, sigma}.
  Emit("NormInv", {0.3, 5, 2},
       [&] { return 5 + 2 * bm::quantile(normal, T(0.3)); });

  // --- Gamma function.
  for (double x :
       {1e-300, 1e-10, 0.001, 0.1,   0.5,    0.9, 0.99, 1.0,   1.01,
        1.5,    1.99,  2.0,   2.01,  2.5,    3.0, 5.0,  6.5,   7.0,
        10.0,   20.5,  100.0, 171.5, 1000.0, 1e5, 1e10, 1e100, 1e300}) {
    Emit("GammaLn", {x}, [&] { return bm::lgamma(T(x)); });
  }
  for (double x :
       {1e-10, 0.001,  0.1,    0.5,    1.0,       1.5,      2.0,   3.0,
        5.0,   10.0,   10.5,   20.0,   50.3,      100.0,    150.5, 170.0,
        171.5, -0.5,   -1.5,   -2.5,   -0.001,    -1e-10,   -3.7,  -10.5,
        -20.3, -100.5, -170.5, -171.5, -2 + 1e-9, -5 - 1e-7}) {
    // Covers negative non-integers, where tgamma alternates in sign between the poles.
    Emit("GammaFn", {x}, [&] { return bm::tgamma(T(x)); });
  }
  for (double x : {0.0, 1.0, 5.0, 10.0, 20.0, 25.0, 100.0, 170.0}) {
    // x! as Γ(x + 1).
    Emit("Fact", {x}, [&] { return bm::tgamma(T(x) + 1); });
  }
  for (auto [n, k] : std::vector<std::array<double, 2>>{{10, 3},
                                                        {52, 5},
                                                        {60, 30},
                                                        {66, 33},
                                                        {100, 50},
                                                        {1000, 10},
                                                        {1030, 515},
                                                        {5, 0},
                                                        {5, 5}}) {
    // n!/(k!(n − k)!) from three gamma values in 50 digits; for {10, 3}, 3628800/(6·5040) = 120.
    Emit("Combin", {n, k}, [&] {
      return bm::tgamma(T(n) + 1) / bm::tgamma(T(k) + 1) /
             bm::tgamma(T(n) - k + 1);
    });
  }
  for (auto [n, k] : std::vector<std::array<double, 2>>{
           {10, 3}, {100, 10}, {20, 20}, {170, 170}, {1e6, 5}, {5, 0}}) {
    // n!/(n − k)!; for {10, 3}, 3628800/5040 = 720.
    Emit("Permut", {n, k},
         [&] { return bm::tgamma(T(n) + 1) / bm::tgamma(T(n) - k + 1); });
  }

  // --- Exponential and Weibull.
  for (double x : {0.0, 1e-10, 0.1, 1.0, 5.0, 50.0, 700.0}) {
    for (double lambda : {1e-3, 0.5, 1.0, 3.0}) {
      // −expm1(−λx) is 1 − e^(−λx) without cancellation, so x = 1e-10 with λ = 1e-3 yields 1e-13
      // to full precision.
      Emit("ExponCdf", {x, lambda}, [&] { return -bm::expm1(-T(x) * lambda); });
      Emit("ExponPdf", {x, lambda},
           [&] { return lambda * exp(-T(x) * lambda); });
    }
  }
  for (double x : {0.01, 0.5, 1.0, 2.5, 10.0}) {
    for (double alpha : {0.5, 1.0, 2.0, 7.5}) {
      for (double beta : {0.3, 1.0, 4.0}) {
        const bm::weibull_distribution<T> w(alpha, beta);
        // Boost's Weibull takes shape then scale, so alpha is the shape and beta the scale.
        Emit("WeibullCdf", {x, alpha, beta}, [&] { return bm::cdf(w, T(x)); });
        Emit("WeibullPdf", {x, alpha, beta}, [&] { return bm::pdf(w, T(x)); });
      }
    }
  }

  // --- Poisson.
  for (double lambda : {1e-3, 0.5, 3.0, 10.0, 100.0, 1000.0, 4990.0, 1e5}) {
    for (double k : {0.0, 1.0, 3.0, 10.0, 50.0, 200.0, 999.0, 1000.0, 1001.0,
                     5000.0, 1e5, 100500.0}) {
      const bm::poisson_distribution<T> d(lambda);
      // Arguments are printed k first, then lambda.
      Emit("PoissonPmf", {k, lambda}, [&] { return bm::pdf(d, T(k)); });
      Emit("PoissonCdf", {k, lambda}, [&] { return bm::cdf(d, T(k)); });
    }
  }

  // --- Binomial.
  for (double n :
       {1.0, 10.0, 20.0, 100.0, 1000.0, 1001.0, 5000.0, 1e6, 1e12, 1e17}) {
    for (double p : {1e-3, 0.1, 0.5, 0.77, 0.999}) {
      // The set sorts the candidate k values and merges duplicates: for n = 10 they are {0, 1, 1,
      // 5, 7, 9, 10}, leaving six. For n = 1e17, n − 1 rounds back to n in double, so those two
      // become one point.
      const std::set<double> ks = {
          0,     1, std::floor(n / 10), std::floor(n / 2), std::floor(0.77 * n),
          n - 1, n};
      for (double k : ks) {
        if (k < 0 || k > n) continue;
        const bm::binomial_distribution<T> d(n, p);
        Emit("BinomPmf", {k, n, p}, [&] { return bm::pdf(d, T(k)); });
        Emit("BinomCdf", {k, n, p}, [&] { return bm::cdf(d, T(k)); });
      }
    }
  }
  for (auto [n, p, s1, s2] : std::vector<std::array<double, 4>>{
           {10, 0.5, 3, 3},
           {60, 0.75, 45, 50},
           {1000, 0.3, 250, 320},
           {5000, 0.3, 1400, 1600},
           {5000, 0.3, 1600, 1700},
           {5000, 0.3, 0, 1300},
           {1e6, 0.5, 499000, 501000},
           {1e6, 0.5, 400000, 1e6},
           {1e12, 0.3, 299999000000, 300000100000},
           {1e12, 0.3, 300000000000, 300001000000},
           {1e12, 0.3, 0, 299999500000}}) {
    const bm::binomial_distribution<T> d(n, p);
    // P(s1 ≤ X ≤ s2) as one minus P(X ≤ s1 − 1) minus P(X > s2); an empty tail at s1 = 0 or s2 = n
    // counts as zero. For {10, 0.5, 3, 3} this is P(X = 3) = 120/1024 = 0.1171875.
    Emit("BinomRange", {n, p, s1, s2}, [&] {
      T sum = 0;
      // Both tails from the outside in, so that nothing cancels.
      const T below = s1 == 0 ? T(0) : bm::cdf(d, T(s1 - 1));
      const T above = s2 == n ? T(0) : bm::cdf(bm::complement(d, T(s2)));
      sum = 1 - below - above;
      return sum;
    });
  }

  // --- Hypergeometric (population N, successes K, sample n).
  for (auto [N, K, n] : std::vector<std::array<double, 3>>{{10, 4, 3},
                                                           {50, 20, 10},
                                                           {500, 100, 250},
                                                           {1000, 500, 500},
                                                           {1001, 300, 200},
                                                           {5000, 1200, 800},
                                                           {1e6, 3e5, 5e4}}) {
    // The support of the count is [max(0, n + K − N), min(n, K)]; for {10, 4, 3} it is [0, 3], the
    // mean is 1.2 and the candidates merge to {0, 1, 2, 3}.
    const double lo = std::max(0.0, n + K - N);
    const double hi = std::min(n, K);
    const double mean = n * K / N;
    const std::set<double> ks = {lo,
                                 lo + 1,
                                 std::floor(mean * 0.8),
                                 std::floor(mean),
                                 std::floor(mean * 1.1),
                                 hi - 1,
                                 hi};
    // Boost's argument order is successes, sample size, population; every triple holds whole
    // numbers, so the casts lose nothing.
    const bm::hypergeometric_distribution<T> d(static_cast<unsigned>(K),
                                               static_cast<unsigned>(n),
                                               static_cast<unsigned>(N));
    for (double k : ks) {
      // Candidates such as lo + 1 or hi − 1 can fall outside the support when it is narrow; these
      // are skipped.
      if (k < lo || k > hi) continue;
      Emit("HypgeomPmf", {k, n, K, N}, [&] { return bm::pdf(d, T(k)); });
      Emit("HypgeomCdf", {k, n, K, N}, [&] { return bm::cdf(d, T(k)); });
    }
  }

  // --- Beta.
  const std::vector<double> shapes = {0.1, 0.5, 1, 2.5, 10, 100, 1000, 1e5};
  const std::vector<double> xs = {1e-10, 0.001, 0.1,   0.3,      0.5,
                                  0.7,   0.9,   0.999, 1 - 1e-10};
  for (double alpha : shapes) {
    for (double beta : shapes) {
      const bm::beta_distribution<T> d(alpha, beta);
      for (double x : xs) {
        // The trailing 0 and 1 are the interval bounds, so these rows are the standard beta on [0,
        // 1].
        Emit("BetaCdf", {x, alpha, beta, 0, 1},
             [&] { return bm::cdf(d, T(x)); });
        Emit("BetaPdf", {x, alpha, beta, 0, 1},
             [&] { return bm::pdf(d, T(x)); });
      }
      for (double p :
           {1e-10, 0.001, 0.05, 0.3, 0.5, 0.7, 0.95, 0.999, 1 - 1e-10}) {
        Emit("BetaInv", {p, alpha, beta, 0, 1},
             [&] { return bm::quantile(d, T(p)); });
      }
    }
  }
  {
    const bm::beta_distribution<T> d(2, 3);
    // Maps the interval [2, 5] onto [0, 1]: x = 3 becomes (3 − 2)/3 = 1/3, the density is divided
    // by the width 3 and the quantile is scaled back as 2 + 3q.
    Emit("BetaCdf", {3, 2, 3, 2, 5}, [&] { return bm::cdf(d, T(1) / 3); });
    Emit("BetaPdf", {3, 2, 3, 2, 5}, [&] { return bm::pdf(d, T(1) / 3) / 3; });
    Emit("BetaInv", {0.4, 2, 3, 2, 5},
         [&] { return 2 + 3 * bm::quantile(d, T(0.4)); });
  }

  // --- Gamma distribution and the incomplete gamma function.
  for (double alpha : {0.01, 0.1, 0.5, 1.0, 2.5, 10.0, 100.0, 1e4, 1e6}) {
    for (double beta : {1.0, 3.5}) {
      // Boost's gamma takes shape then scale, so the mean is alpha·beta.
      const bm::gamma_distribution<T> d(alpha, beta);
      std::set<double> points = {1e-5, 0.5, 1, 30};
      for (double f : {0.01, 0.5, 0.9, 1.0, 1.1, 2.0, 5.0}) {
        // Adds multiples of the mean to the fixed points; the set merges repeats, so for alpha = 1
        // and beta = 1 the point 1 appears once.
        points.insert(alpha * f * beta);
      }
      for (double x : points) {
        Emit("GammaCdf", {x, alpha, beta}, [&] { return bm::cdf(d, T(x)); });
        Emit("GammaPdf", {x, alpha, beta}, [&] { return bm::pdf(d, T(x)); });
      }
      for (double p : {1e-100, 1e-10, 0.001, 0.1, 0.5, 0.9, 0.999, 1 - 1e-10}) {
        Emit("GammaInv", {p, alpha, beta},
             [&] { return bm::quantile(d, T(p)); });
      }
    }
  }
  for (double a :
       {1e-3, 0.5, 1.0, 5.0, 30.0, 1e3, 1e6, 1e9, 5e9, 2e10, 1e12, 1e15}) {
    for (double z : {-30.0, -5.0, -1.0, 0.0, 0.3, 1.0, 5.0, 30.0}) {
      // Points z standard deviations (√a) from the mean a of the regularised incomplete gamma; for
      // a = 1 and z = −5, x = −4 is skipped.
      const double x = a + z * std::sqrt(a);
      if (x <= 0) continue;
      // Lower and upper regularised incomplete gamma; the rows print a first, then x.
      Emit("GammaP", {a, x}, [&] { return bm::gamma_p(T(a), T(x)); });
      Emit("GammaQ", {a, x}, [&] { return bm::gamma_q(T(a), T(x)); });
    }
    for (double p : {1e-100, 1e-10, 0.001, 0.1, 0.5, 0.9, 0.999, 1 - 1e-10}) {
      Emit("InvGammaP", {a, p}, [&] { return bm::gamma_p_inv(T(a), T(p)); });
      Emit("InvGammaQ", {a, p}, [&] { return bm::gamma_q_inv(T(a), T(p)); });
    }
  }

  // --- Chi-square.
  for (double k : {1.0, 2.0, 3.0, 5.5, 10.0, 50.0, 1000.0, 1e6, 1e10}) {
    const bm::chi_squared_distribution<T> d(k);
    std::set<double> points = {1e-4, 0.5, 1, 100};
    // Multiples of the degrees of freedom, which is the mean.
    for (double f : {0.01, 0.5, 1.0, 1.5, 3.0}) points.insert(k * f);
    for (double x : points) {
      Emit("ChisqCdf", {x, k}, [&] { return bm::cdf(d, T(x)); });
      Emit("ChisqPdf", {x, k}, [&] { return bm::pdf(d, T(x)); });
      // Right tail P(X > x), taken from the complement rather than as 1 − CDF.
      Emit("ChisqRt", {x, k}, [&] { return bm::cdf(bm::complement(d, T(x))); });
    }
    for (double p : {1e-100, 1e-10, 0.001, 0.05, 0.5, 0.95, 0.999, 1 - 1e-10}) {
      Emit("ChisqInv", {p, k}, [&] { return bm::quantile(d, T(p)); });
      Emit("ChisqInvRt", {p, k},
           [&] { return bm::quantile(bm::complement(d, T(p))); });
    }
  }

  // --- Student's t.
  for (double k :
       {1.0, 2.0, 3.0, 5.0, 10.0, 30.0, 100.0, 1e4, 1e6, 1e9, 1e13}) {
    const bm::students_t_distribution<T> d(k);
    for (double x : {-50.0, -5.0, -2.0, -1.0, -0.5, -1e-5, 0.0, 1e-5, 0.3, 1.0,
                     2.0, 3.0, 10.0, 100.0, 1e5}) {
      Emit("TCdf", {x, k}, [&] { return bm::cdf(d, T(x)); });
      Emit("TPdf", {x, k}, [&] { return bm::pdf(d, T(x)); });
      // Right tail P(T > x) from the complement.
      Emit("TRt", {x, k}, [&] { return bm::cdf(bm::complement(d, T(x))); });
      if (x >= 0) {
        // Two-tailed probability 2·P(T > x), emitted only for x ≥ 0.
        Emit("T2T", {x, k},
             [&] { return 2 * bm::cdf(bm::complement(d, T(x))); });
      }
    }
    for (double p : {1e-100, 1e-20, 1e-10, 1e-5, 0.001, 0.01, 0.05, 0.25, 0.4,
                     0.499999, 0.5000001, 0.6, 0.9, 0.975, 0.999, 1 - 1e-10}) {
      Emit("TInv", {p, k}, [&] { return bm::quantile(d, T(p)); });
      Emit("TInv2T", {p, k},
           [&] { return bm::quantile(bm::complement(d, T(p) / 2)); });
    }
  }

  // --- The incomplete beta function and its inverse.
  for (auto [a, b] : std::vector<std::array<double, 2>>{{0.5, 0.5},
                                                        {1e-3, 2},
                                                        {3, 1e-3},
                                                        {20, 30},
                                                        {300, 500},
                                                        {1e4, 2e4},
                                                        {5e5, 5e5},
                                                        {0.5, 5e5},
                                                        {5e5, 0.5},
                                                        {1e12, 3e12},
                                                        {2e16, 2e16},
                                                        {1e17, 4e18},
                                                        {0.5, 1e20}}) {
    // Mean and standard deviation of Beta(a, b), used to place points where the regularised
    // incomplete beta changes fastest.
    const double mean = a / (a + b);
    const double sd = std::sqrt(a * b / ((a + b) * (a + b) * (a + b + 1)));
    std::set<double> points = {1e-8, 0.2, 0.5, 0.8, 1 - 1e-8};
    for (double z : {-8.0, -2.0, -0.5, 0.0, 0.5, 2.0, 8.0}) {
      const double x = mean + z * sd;
      // Only points strictly inside (0, 1) are added: for a = b = 0.5, sd ≈ 0.354, so z = ±2 falls
      // outside while z = ±0.5 gives about 0.323 and 0.677.
      if (x > 0 && x < 1) points.insert(x);
    }
    for (double x : points) {
      Emit("IBeta", {a, b, x}, [&] { return bm::ibeta(T(a), T(b), T(x)); });
    }
    for (double p : {1e-100, 1e-10, 0.001, 0.3, 0.5, 0.7, 0.999, 1 - 1e-10}) {
      Emit("IBetaInv", {a, b, p},
           [&] { return bm::ibeta_inv(T(a), T(b), T(p)); });
    }
  }
  return 0;
}
