/*
 * Checks the numeric statistics routines in two ways. A reference test walks a generated table of
 * cases. It looks each function name up in a map of lambdas that unpack a five-slot argument array
 * into the real call. It compares every result with a high-precision expected value and prints the
 * worst relative error per function. Hand-written tests then pin exact values, truncation of
 * whole-number arguments, domain errors, order statistics and very large arguments, all through
 * StatResult, which holds either a value or an error code checked by ExpectValue and ExpectError.
 */
#include "functions/stat_math.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <string>
#include <vector>

namespace numira {
namespace {

// ---------------------------------------------------------------------------
// Reference table: every grid point against 50-digit values (see
// bench/tools/stat_reference_generator.cc).

using Args = std::array<double, 5>;

// One generated grid point. function must be a key of Functions(). Each lambda there reads only
// the leading slots of args it needs, so a one-argument function ignores the other four.
struct ReferenceCase {
  const char* function;
  Args args;
  double expected;
};

// Filled from the included generated rows. An unknown function name in any row stops the reference
// test through the ASSERT below.
constexpr ReferenceCase kReferenceCases[] = {
#include "functions/stat_math_reference.inc"
};

using Call = StatResult (*)(const Args&);

// Wraps the raw double returned by the regularized gamma and beta helpers so those lambdas share
// the Call signature. As the last check of DomainErrors shows, an infinite value becomes a kNum
// error rather than a number.
StatResult Number(double value) { return StatResult::Number(value); }

// Maps each table name to a call. Several names share one routine and differ only in the
// cumulative flag; for example, NormSCdf and NormSPdf both call NormSDist.
const std::map<std::string, Call>& Functions() {
  // Built once, on the first call, through a function-local static and never deleted, so the map
  // stays valid for the whole run with no destruction-order concern.
  static const auto* const kFunctions = new std::map<std::string, Call>{
      {"NormSCdf", [](const Args& a) { return NormSDist(a[0], true); }},
      {"NormSPdf", [](const Args& a) { return NormSDist(a[0], false); }},
      {"Gauss", [](const Args& a) { return Gauss(a[0]); }},
      {"NormCdf",
       [](const Args& a) { return NormDist(a[0], a[1], a[2], true); }},
      {"NormPdf",
       [](const Args& a) { return NormDist(a[0], a[1], a[2], false); }},
      {"NormSInv", [](const Args& a) { return NormSInv(a[0]); }},
      {"NormInv", [](const Args& a) { return NormInv(a[0], a[1], a[2]); }},
      {"GammaLn", [](const Args& a) { return GammaLn(a[0]); }},
      {"GammaFn", [](const Args& a) { return GammaFunction(a[0]); }},
      {"Fact", [](const Args& a) { return Fact(a[0]); }},
      {"Combin", [](const Args& a) { return Combin(a[0], a[1]); }},
      {"Permut", [](const Args& a) { return Permut(a[0], a[1]); }},
      {"ExponCdf", [](const Args& a) { return ExponDist(a[0], a[1], true); }},
      {"ExponPdf", [](const Args& a) { return ExponDist(a[0], a[1], false); }},
      {"WeibullCdf",
       [](const Args& a) { return WeibullDist(a[0], a[1], a[2], true); }},
      {"WeibullPdf",
       [](const Args& a) { return WeibullDist(a[0], a[1], a[2], false); }},
      {"PoissonPmf",
       [](const Args& a) { return PoissonDist(a[0], a[1], false); }},
      {"PoissonCdf",
       [](const Args& a) { return PoissonDist(a[0], a[1], true); }},
      {"BinomPmf",
       [](const Args& a) { return BinomDist(a[0], a[1], a[2], false); }},
      {"BinomCdf",
       [](const Args& a) { return BinomDist(a[0], a[1], a[2], true); }},
      {"BinomRange",
       [](const Args& a) { return BinomDistRange(a[0], a[1], a[2], a[3]); }},
      {"HypgeomPmf",
       [](const Args& a) {
         return HypgeomDist(a[0], a[1], a[2], a[3], false);
       }},
      {"HypgeomCdf",
       [](const Args& a) { return HypgeomDist(a[0], a[1], a[2], a[3], true); }},
      {"BetaCdf",
       [](const Args& a) {
         // The fourth and fifth table slots are the lower and upper bounds, passed after the
         // cumulative flag. BetaPdf and BetaInv use the same order.
         return BetaDist(a[0], a[1], a[2], true, a[3], a[4]);
       }},
      {"BetaPdf",
       [](const Args& a) {
         return BetaDist(a[0], a[1], a[2], false, a[3], a[4]);
       }},
      {"BetaInv",
       [](const Args& a) { return BetaInv(a[0], a[1], a[2], a[3], a[4]); }},
      {"GammaCdf",
       [](const Args& a) { return GammaDist(a[0], a[1], a[2], true); }},
      {"GammaPdf",
       [](const Args& a) { return GammaDist(a[0], a[1], a[2], false); }},
      {"GammaInv", [](const Args& a) { return GammaInv(a[0], a[1], a[2]); }},
      {"GammaP",
       [](const Args& a) { return Number(RegularizedGammaP(a[0], a[1])); }},
      {"GammaQ",
       [](const Args& a) { return Number(RegularizedGammaQ(a[0], a[1])); }},
      {"InvGammaP",
       [](const Args& a) {
         // The inverse helpers return plain doubles, so they go through Number like GammaP and
         // GammaQ.
         return Number(InverseRegularizedGammaP(a[0], a[1]));
       }},
      {"InvGammaQ",
       [](const Args& a) {
         return Number(InverseRegularizedGammaQ(a[0], a[1]));
       }},
      {"ChisqCdf", [](const Args& a) { return ChisqDist(a[0], a[1], true); }},
      {"ChisqPdf", [](const Args& a) { return ChisqDist(a[0], a[1], false); }},
      {"ChisqRt", [](const Args& a) { return ChisqDistRt(a[0], a[1]); }},
      {"ChisqInv", [](const Args& a) { return ChisqInv(a[0], a[1]); }},
      {"ChisqInvRt", [](const Args& a) { return ChisqInvRt(a[0], a[1]); }},
      {"TCdf", [](const Args& a) { return TDist(a[0], a[1], true); }},
      {"TPdf", [](const Args& a) { return TDist(a[0], a[1], false); }},
      {"TRt", [](const Args& a) { return TDistRt(a[0], a[1]); }},
      {"T2T", [](const Args& a) { return TDist2T(a[0], a[1]); }},
      {"TInv", [](const Args& a) { return TInv(a[0], a[1]); }},
      {"TInv2T", [](const Args& a) { return TInv2T(a[0], a[1]); }},
      {"IBeta",
       [](const Args& a) { return Number(RegularizedBeta(a[0], a[1], a[2])); }},
      {"IBetaInv",
       [](const Args& a) {
         return Number(InverseRegularizedBeta(a[0], a[1], a[2]));
       }},
  };
  return *kFunctions;
}

// The agreement asked of every grid point: 1e-9 relative, or 1e-12 absolute
// where the exact value is 0.
constexpr double kRelative = 1e-9;
// Used only when the expected value is exactly zero, where no relative error can be formed. A
// result of 5e-13 against 0 passes; 2e-12 fails.
constexpr double kAbsolute = 1e-12;

// Runs every table row and fails on any error result or any difference beyond tolerance. It keeps
// going, so one run reports all bad points.
TEST(StatMathReference, AgreesWithHighPrecisionValues) {
  // The largest relative error seen for one function and the row where it occurred. at stays null
  // until the first successful row of that function.
  struct Worst {
    double relative = 0.0;
    const ReferenceCase* at = nullptr;
  };
  std::map<std::string, Worst> worst;
  for (const ReferenceCase& c : kReferenceCases) {
    const auto function = Functions().find(c.function);
    // ASSERT ends the whole test, since a name without a lambda means the table and the map are
    // out of step.
    ASSERT_NE(function, Functions().end()) << c.function;
    const StatResult r = function->second(c.args);
    char where[160];
    // Seventeen significant digits reproduce each double exactly, so a failing point can be
    // re-run. Only the first four slots are printed.
    std::snprintf(where, sizeof where, "%s(%.17g, %.17g, %.17g, %.17g)",
                  c.function, c.args[0], c.args[1], c.args[2], c.args[3]);
    SCOPED_TRACE(where);
    // An error result is a failure, but continue moves on to the next row, and that row never
    // enters the worst-error summary.
    if (!r.ok()) {
      ADD_FAILURE() << "error " << static_cast<int>(r.error);
      continue;
    }
    const double difference = std::fabs(r.value - c.expected);
    // This is the relative error, or the plain difference when the expected value is zero.
    // Example: expected 0.25, got 0.2500000001 gives a difference of 1e-10 and a relative error of
    // 4e-10, within kRelative.
    const double relative =
        c.expected == 0.0 ? difference : difference / std::fabs(c.expected);
    Worst& w = worst[c.function];
    // The first successful row of each function is always recorded. Later rows replace it only
    // when strictly worse, so ties keep the earlier row.
    if (w.at == nullptr || relative > w.relative) w = {relative, &c};
    EXPECT_LE(relative, c.expected == 0.0 ? kAbsolute : kRelative)
        << "got " << r.value << " expected " << c.expected;
  }
  // Every entry was created by the worst[...] lookup and filled on the same pass, so w.at is never
  // null here.
  for (const auto& [name, w] : worst) {
    std::printf(
        "  worst relative error %-11s %.2e at (%.17g, %.17g, %.17g, %.17g)\n",
        name.c_str(), w.relative, w.at->args[0], w.at->args[1], w.at->args[2],
        w.at->args[3]);
  }
}

// ---------------------------------------------------------------------------
// Documented examples and exact values.

void ExpectValue(const StatResult& r, double expected) {
  // A fatal assertion inside a helper returns from the helper only, so the calling test carries
  // on. The value check that follows is exact, so expected values must be exactly representable
  // doubles.
  ASSERT_TRUE(r.ok()) << "error " << static_cast<int>(r.error);
  EXPECT_EQ(r.value, expected);
}

void ExpectError(const StatResult& r, ErrorCode expected) {
  // Both checks apply: an ok result fails with its value shown, and a wrong error code fails
  // separately.
  EXPECT_FALSE(r.ok()) << "value " << r.value;
  EXPECT_EQ(r.error, expected);
}

TEST(StatMath, WorksheetExamples) {
  ExpectValue(NormSDist(0.0, true), 0.5);
  // The expected quantile is given to ten digits, hence a tolerance instead of exact equality.
  // value is read without first checking ok.
  EXPECT_NEAR(NormSInv(0.975).value, 1.959963985, 5e-10);
  ExpectValue(BinomDist(3.0, 10.0, 0.5, false), 0.1171875);
  ExpectError(GammaFunction(0.0), ErrorCode::kNum);
  const std::vector<double> list = {1, 2, 3, 4};
  ExpectValue(Median(list), 2.5);
  ExpectValue(PercentileInc(list, 0.5), 2.5);
  // With four values the exclusive position is 0.1 × (4 + 1) = 0.5, below the first rank 1, so the
  // result is kNum.
  ExpectError(PercentileExc(list, 0.1), ErrorCode::kNum);
  const std::vector<double> ranked = {1, 2, 2, 3};
  // Order 0 ranks from the largest. For RankEq, 3 takes rank 1 and the two 2s share rank 2;
  // RankAvg averages ranks 2 and 3 to 2.5.
  ExpectValue(RankEq(2.0, ranked, 0.0), 2.0);
  ExpectValue(RankAvg(2.0, ranked, 0.0), 2.5);
}

TEST(StatMath, ExactValues) {
  ExpectValue(GammaFunction(5.0), 24.0);
  EXPECT_DOUBLE_EQ(GammaFunction(0.5).value, std::sqrt(std::numbers::pi));
  ExpectValue(GammaLn(1.0), 0.0);
  ExpectValue(GammaLn(2.0), 0.0);
  // Both 20! and C(60, 30) are exactly representable as doubles, so the results must carry no
  // rounding error at all.
  ExpectValue(Fact(20.0), 2432902008176640000.0);
  ExpectValue(Combin(60.0, 30.0), 118264581564861424.0);
  ExpectValue(Permut(10.0, 3.0), 720.0);
  ExpectValue(Gauss(0.0), 0.0);
  // At ±9 the result must already be exactly ±0.5 in double precision, with the remaining tail
  // below rounding.
  ExpectValue(Gauss(9.0), 0.5);
  ExpectValue(Gauss(-9.0), -0.5);
  ExpectValue(NormSDist(9.0, true), 1.0);
  ExpectValue(TInv(0.5, 3.0), 0.0);
  ExpectValue(TInv2T(1.0, 3.0), 0.0);
  ExpectValue(TDist(0.0, 3.0, true), 0.5);
  ExpectValue(GammaInv(0.0, 2.0, 3.0), 0.0);
  ExpectValue(ChisqInv(0.0, 4.0), 0.0);
  ExpectValue(ChisqInvRt(1.0, 4.0), 0.0);
  // At p = 1 the inverse gives the upper bound B = 4. The cumulative distribution is 0 at A = 1
  // and 1 at B = 4.
  ExpectValue(BetaInv(1.0, 2.0, 3.0, 1.0, 4.0), 4.0);
  ExpectValue(BetaDist(1.0, 2.0, 3.0, true, 1.0, 4.0), 0.0);
  ExpectValue(BetaDist(4.0, 2.0, 3.0, true, 1.0, 4.0), 1.0);
  ExpectValue(ExponDist(0.0, 2.0, true), 0.0);
  // These are densities at zero. The exponential gives lambda = 2; Weibull and gamma with shape 1
  // give 1/beta = 0.25; gamma with shape 3 gives 0.
  ExpectValue(ExponDist(0.0, 2.0, false), 2.0);
  ExpectValue(WeibullDist(0.0, 1.0, 4.0, false), 0.25);
  ExpectValue(GammaDist(0.0, 1.0, 4.0, false), 0.25);
  ExpectValue(GammaDist(0.0, 3.0, 4.0, false), 0.0);
  // A mean of 0 puts all mass on k = 0: the probability of 3 is 0, but its cumulative value is 1.
  ExpectValue(PoissonDist(0.0, 0.0, false), 1.0);
  ExpectValue(PoissonDist(3.0, 0.0, false), 0.0);
  ExpectValue(PoissonDist(3.0, 0.0, true), 1.0);
  ExpectValue(BinomDist(0.0, 5.0, 0.0, false), 1.0);
  ExpectValue(BinomDist(5.0, 5.0, 1.0, true), 1.0);
  ExpectValue(BinomDistRange(20.0, 0.3, 0.0, 20.0), 1.0);
  ExpectValue(Standardize(7.0, 5.0, 4.0), 0.5);
  // The probability is 0 outside the possible counts, and the
  // distribution function 0 below them and 1 above.
  ExpectValue(HypgeomDist(4.0, 3.0, 5.0, 10.0, false), 0.0);
  ExpectValue(HypgeomDist(0.0, 8.0, 5.0, 10.0, false), 0.0);
  ExpectValue(HypgeomDist(2.0, 8.0, 5.0, 10.0, true), 0.0);
  ExpectValue(HypgeomDist(7.0, 8.0, 5.0, 10.0, true), 1.0);
}

// Each check pairs fractional arguments with their truncated values and requires identical
// results.
TEST(StatMath, WholeNumberArgumentsAreTruncated) {
  EXPECT_EQ(PoissonDist(2.9, 1.5, false).value,
            PoissonDist(2.0, 1.5, false).value);
  EXPECT_EQ(BinomDist(3.7, 10.2, 0.4, true).value,
            BinomDist(3.0, 10.0, 0.4, true).value);
  EXPECT_EQ(BinomDistRange(10.9, 0.4, 2.5, 4.99).value,
            BinomDistRange(10.0, 0.4, 2.0, 4.0).value);
  EXPECT_EQ(HypgeomDist(1.5, 3.9, 4.2, 10.7, false).value,
            HypgeomDist(1.0, 3.0, 4.0, 10.0, false).value);
  EXPECT_EQ(TDist(1.3, 5.9, true).value, TDist(1.3, 5.0, true).value);
  EXPECT_EQ(TInv2T(0.2, 5.9).value, TInv2T(0.2, 5.0).value);
  // The tails argument 2.7 truncates to 2 and 1.0 stays 1, selecting the two-tailed and
  // right-tailed forms.
  EXPECT_EQ(TDistTails(1.3, 5.0, 2.7).value, TDist2T(1.3, 5.0).value);
  EXPECT_EQ(TDistTails(1.3, 5.0, 1.0).value, TDistRt(1.3, 5.0).value);
  // Truncation gives Permut(3, 2) = 6, Combin(4, 2) = 6 and 3! = 6.
  ExpectValue(Permut(3.7, 2.9), 6.0);
  ExpectValue(Combin(4.9, 2.2), 6.0);
  ExpectValue(Fact(3.9), 6.0);
  const std::vector<double> list = {1, 2, 3, 4};
  // k = 2.9 becomes 2, giving the second smallest value. Quartile 1.9 becomes 1, giving the value
  // at position 0.25 × 3 = 0.75 past 1, that is 1.75.
  ExpectValue(KthSmallest(list, 2.9), 2.0);
  ExpectValue(QuartileInc(list, 1.9), 1.75);
}

TEST(StatMath, DomainErrors) {
  // Each result is computed while the array is initialized, so all calls run before any check. The
  // label then names the failing case in the trace.
  const struct {
    const char* what;
    StatResult result;
    ErrorCode expected;
  } kCases[] = {
      {"NormDist sd 0", NormDist(1, 0, 0, true), ErrorCode::kNum},
      {"NormInv p 0", NormInv(0, 0, 1), ErrorCode::kNum},
      {"NormInv p 1", NormInv(1, 0, 1), ErrorCode::kNum},
      {"NormInv sd -1", NormInv(0.5, 0, -1), ErrorCode::kNum},
      {"NormSInv p 1", NormSInv(1), ErrorCode::kNum},
      {"Standardize sd 0", Standardize(1, 0, 0), ErrorCode::kNum},
      {"ExponDist x < 0", ExponDist(-1, 1, true), ErrorCode::kNum},
      {"ExponDist lambda 0", ExponDist(1, 0, false), ErrorCode::kNum},
      {"WeibullDist x < 0", WeibullDist(-1, 1, 1, true), ErrorCode::kNum},
      {"WeibullDist alpha 0", WeibullDist(1, 0, 1, true), ErrorCode::kNum},
      {"WeibullDist beta 0", WeibullDist(1, 1, 0, true), ErrorCode::kNum},
      {"WeibullDist density at 0, alpha < 1", WeibullDist(0, 0.5, 1, false),
       ErrorCode::kNum},
      {"PoissonDist k < 0", PoissonDist(-1, 1, true), ErrorCode::kNum},
      {"PoissonDist mean < 0", PoissonDist(1, -1, false), ErrorCode::kNum},
      {"BinomDist k > n", BinomDist(5, 4, 0.5, true), ErrorCode::kNum},
      {"BinomDist k < 0", BinomDist(-1, 4, 0.5, true), ErrorCode::kNum},
      {"BinomDist p > 1", BinomDist(1, 4, 1.5, false), ErrorCode::kNum},
      {"BinomDistRange s2 < s1", BinomDistRange(10, 0.5, 4, 3),
       ErrorCode::kNum},
      {"BinomDistRange s1 > n", BinomDistRange(10, 0.5, 11, 11),
       ErrorCode::kNum},
      {"BinomDistRange s2 > n", BinomDistRange(10, 0.5, 1, 11),
       ErrorCode::kNum},
      {"BinomDistRange n < 0", BinomDistRange(-1, 0.5, 0, 0), ErrorCode::kNum},
      {"BinomDistRange p < 0", BinomDistRange(10, -0.5, 0, 0), ErrorCode::kNum},
      {"HypgeomDist n > N", HypgeomDist(1, 11, 4, 10, false), ErrorCode::kNum},
      {"HypgeomDist K > N", HypgeomDist(1, 3, 11, 10, false), ErrorCode::kNum},
      {"HypgeomDist k < 0", HypgeomDist(-1, 3, 4, 10, true), ErrorCode::kNum},
      {"BetaDist x < A", BetaDist(0.5, 2, 3, true, 1, 2), ErrorCode::kNum},
      {"BetaDist x > B", BetaDist(2.5, 2, 3, true, 1, 2), ErrorCode::kNum},
      {"BetaDist A = B", BetaDist(1, 2, 3, true, 1, 1), ErrorCode::kNum},
      {"BetaDist alpha 0", BetaDist(0.5, 0, 3, true, 0, 1), ErrorCode::kNum},
      {"BetaDist density at 0, alpha < 1", BetaDist(0, 0.5, 3, false, 0, 1),
       ErrorCode::kNum},
      {"BetaInv p 0", BetaInv(0, 2, 3, 0, 1), ErrorCode::kNum},
      {"BetaInv p > 1", BetaInv(1.5, 2, 3, 0, 1), ErrorCode::kNum},
      {"BetaInv A = B", BetaInv(0.5, 2, 3, 1, 1), ErrorCode::kNum},
      {"BetaInv beta < 0", BetaInv(0.5, 2, -3, 0, 1), ErrorCode::kNum},
      {"GammaDist x < 0", GammaDist(-1, 2, 3, true), ErrorCode::kNum},
      {"GammaDist alpha 0", GammaDist(1, 0, 3, true), ErrorCode::kNum},
      {"GammaDist density at 0, alpha < 1", GammaDist(0, 0.5, 3, false),
       ErrorCode::kNum},
      {"GammaInv p 1", GammaInv(1, 2, 3), ErrorCode::kNum},
      {"GammaInv p < 0", GammaInv(-0.1, 2, 3), ErrorCode::kNum},
      {"GammaInv beta 0", GammaInv(0.5, 2, 0), ErrorCode::kNum},
      {"GammaFunction -2", GammaFunction(-2), ErrorCode::kNum},
      {"GammaFunction 172", GammaFunction(172), ErrorCode::kNum},
      {"GammaLn 0", GammaLn(0), ErrorCode::kNum},
      {"ChisqDist k < 1", ChisqDist(1, 0.5, true), ErrorCode::kNum},
      {"ChisqDist k > 1e10", ChisqDist(1, 2e10, false), ErrorCode::kNum},
      {"ChisqDist x < 0", ChisqDist(-1, 2, true), ErrorCode::kNum},
      {"ChisqDistRt k > 1e10", ChisqDistRt(1, 2e10), ErrorCode::kNum},
      {"ChisqInv p 1", ChisqInv(1, 2), ErrorCode::kNum},
      {"ChisqInv k > 1e10", ChisqInv(0.5, 2e10), ErrorCode::kNum},
      {"ChisqInvRt p 0", ChisqInvRt(0, 2), ErrorCode::kNum},
      {"ChisqInvRt k < 1", ChisqInvRt(0.5, 0.9), ErrorCode::kNum},
      {"TDist density, k truncated to 0", TDist(1, 0.5, false),
       ErrorCode::kDiv0},
      {"TDist k < 1", TDist(1, 0.5, true), ErrorCode::kNum},
      {"TDist2T x < 0", TDist2T(-1, 3), ErrorCode::kNum},
      {"TDistRt k < 1", TDistRt(1, 0), ErrorCode::kNum},
      {"TDistTails 3 tails", TDistTails(1, 3, 3), ErrorCode::kNum},
      {"TDistTails x < 0", TDistTails(-1, 3, 1), ErrorCode::kNum},
      {"TInv p and k 0", TInv(0, 0), ErrorCode::kDiv0},
      {"TInv p 0", TInv(0, 3), ErrorCode::kNum},
      {"TInv p 1", TInv(1, 3), ErrorCode::kNum},
      {"TInv2T p and k 0", TInv2T(0, 0.4), ErrorCode::kDiv0},
      {"TInv2T p > 1", TInv2T(1.5, 3), ErrorCode::kNum},
      {"TInv2T k < 1", TInv2T(0.5, 0), ErrorCode::kNum},
      {"Combin n < k", Combin(3, 4), ErrorCode::kNum},
      {"Combin k < 0", Combin(3, -1), ErrorCode::kNum},
      {"Fact -1", Fact(-1), ErrorCode::kNum},
      {"Fact 171 overflows", Fact(171), ErrorCode::kNum},
      {"Permut n truncated to 0", Permut(0.5, 0), ErrorCode::kNum},
      {"Permut n < k", Permut(3, 4), ErrorCode::kNum},
      {"Permut k < 0", Permut(3, -1), ErrorCode::kNum},
      {"NaN argument", NormSDist(std::nan(""), true), ErrorCode::kNum},
      {"infinite argument", PoissonDist(HUGE_VAL, 1, true), ErrorCode::kNum},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    ExpectError(c.result, c.expected);
  }
  // A StatResult built directly from an infinite number is itself a kNum error.
  ExpectError(StatResult::Number(HUGE_VAL), ErrorCode::kNum);
}

TEST(StatMath, OrderStatistics) {
  const std::vector<double> list = {1, 2, 3, 4};
  const std::vector<double> odd = {-3, 0.5, 7};
  const std::vector<double> empty;
  ExpectValue(Median(odd), 0.5);
  // An empty list has no median and yields kNum, as do the percentile routines below.
  ExpectError(Median(empty), ErrorCode::kNum);
  ExpectValue(KthSmallest(list, 1), 1.0);
  ExpectValue(KthLargest(list, 1), 4.0);
  ExpectValue(KthLargest(list, 3), 2.0);
  ExpectError(KthSmallest(list, 0.5), ErrorCode::kNum);
  ExpectError(KthLargest(list, 5), ErrorCode::kNum);
  ExpectValue(PercentileInc(list, 0.0), 1.0);
  ExpectValue(PercentileInc(list, 1.0), 4.0);
  // The inclusive position 0.75 × (3 − 1) = 1.5 lies midway between 0.5 and 7: 0.5 + 0.5 × 6.5 =
  // 3.75.
  ExpectValue(PercentileInc(odd, 0.75), 3.75);
  ExpectValue(PercentileInc(std::vector<double>{5}, 0.3), 5.0);
  ExpectError(PercentileInc(list, 1.1), ErrorCode::kNum);
  ExpectError(PercentileInc(empty, 0.5), ErrorCode::kNum);
  // Exclusive: k (n + 1) is a position in 1 .. n.
  ExpectValue(PercentileExc(list, 0.2), 1.0);
  ExpectValue(PercentileExc(list, 0.5), 2.5);
  ExpectValue(PercentileExc(list, 0.8), 4.0);
  ExpectValue(PercentileExc(list, 0.3), 1.5);
  // 0.81 × 5 = 4.05 lies past the fourth value, and 0 × 5 = 0 lies before the first, so both fail.
  ExpectError(PercentileExc(list, 0.81), ErrorCode::kNum);
  ExpectError(PercentileExc(list, 0.0), ErrorCode::kNum);
  ExpectValue(QuartileInc(list, 0), 1.0);
  // Quartile 1 is the inclusive percentile 0.25: position 0.25 × 3 = 0.75 past 1, giving 1.75.
  // Only quartiles 0 to 4 are accepted.
  ExpectValue(QuartileInc(list, 1), 1.75);
  ExpectValue(QuartileInc(list, 4), 4.0);
  ExpectError(QuartileInc(list, 5), ErrorCode::kNum);
  ExpectError(QuartileInc(list, -1), ErrorCode::kNum);
  // Exclusive quartile 1 sits at position 0.25 × 5 = 1.25 and quartile 3 at 3.75. Quartiles 0 and
  // 4 fall outside 1 .. n.
  ExpectValue(QuartileExc(list, 1), 1.25);
  ExpectValue(QuartileExc(list, 3), 3.75);
  ExpectError(QuartileExc(list, 0), ErrorCode::kNum);
  ExpectError(QuartileExc(list, 4), ErrorCode::kNum);
  // Ranks: any order of the values; order 0 ranks the largest first.
  const std::vector<double> values = {3, 1, 2, 2};
  ExpectValue(RankEq(3, values, 0), 1.0);
  // Order 1 ranks from the smallest: 3 is fourth, the first of the tied 2s is second, and the
  // average rank of the 2s is 2.5.
  ExpectValue(RankEq(3, values, 1), 4.0);
  ExpectValue(RankEq(2, values, 1), 2.0);
  ExpectValue(RankAvg(2, values, 1), 2.5);
  ExpectValue(RankAvg(1, values, 0), 4.0);
  // A value absent from the list, or any value against an empty list, gives kNA rather than kNum.
  ExpectError(RankEq(5, values, 0), ErrorCode::kNA);
  ExpectError(RankAvg(5, empty, 0), ErrorCode::kNA);
}

// Arguments far beyond any table: the answers are still numbers in range,
// close to the limiting normal values.
TEST(StatMath, HugeArguments) {
  // Tolerances here are absolute. At such sizes the binomial, Poisson and gamma medians sit at
  // their means, so the cumulative value is near 0.5.
  EXPECT_NEAR(BinomDist(5e14, 1e15, 0.5, true).value, 0.5, 1e-6);
  EXPECT_NEAR(BinomDistRange(1e300, 0.5, 0, 1e300).value, 1.0, 1e-15);
  EXPECT_NEAR(PoissonDist(1e15, 1e15, true).value, 0.5, 1e-6);
  EXPECT_NEAR(PoissonDist(1e300, 1e300, true).value, 0.5, 1e-15);
  EXPECT_NEAR(GammaDist(1e300, 1e300, 1, true).value, 0.5, 1e-15);
  // The median of chi-square with 1e300 degrees of freedom is compared as a ratio, because its
  // absolute size is near 1e300.
  EXPECT_NEAR(ChisqInvRt(0.5, 1e300).value / 1e300, 1.0, 1e-15);
  EXPECT_NEAR(BetaDist(0.5, 1e300, 1e300, true, 0, 1).value, 0.5, 1e-15);
  EXPECT_NEAR(BetaInv(0.5, 1e20, 1e20, 0, 1).value, 0.5, 1e-15);
  EXPECT_NEAR(TDist(1, 1e300, true).value, NormSDist(1, true).value, 1e-15);
  EXPECT_NEAR(TInv(1e-300, 1e300).value, NormSInv(1e-300).value, 1e-13);
  // With one degree of freedom the lower quantile behaves like −1/(π p), about −3.18e299 here. The
  // tolerance of 1e285 is about 3e-15 of that.
  EXPECT_NEAR(TInv(1e-300, 1).value, -1.0 / (std::numbers::pi * 1e-300), 1e285);
  EXPECT_NEAR(HypgeomDist(2.5e11, 1e12, 5e11, 2e12, true).value, 0.5, 1e-5);
  EXPECT_NEAR(HypgeomDist(2.5e13, 1e14, 5e13, 2e14, true).value, 0.5, 1e-5);
  // Results too large for a double must come back as kNum, not as infinity.
  ExpectError(Permut(1e15, 1e15), ErrorCode::kNum);
  ExpectError(Combin(1e15, 5e14), ErrorCode::kNum);
  ExpectError(Fact(1e300), ErrorCode::kNum);
}

}  // namespace
}  // namespace numira
