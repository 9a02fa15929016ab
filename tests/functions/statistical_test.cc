// Statistical and compatibility functions typed as Italian formulas, and
// the peer's cases that read the data sheet, on a copy of that sheet's
// values.
#include "functions/statistical.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "fcases_harness.h"
#include "formula/evaluator.h"
#include "formula/formula.h"
#include "formula/function_repository.h"
#include "formula/parser.h"
#include "formula_fixture.h"
#include "functions/function_table.h"
#include "model/formula_link.h"

namespace numira {
namespace {

using StatisticalTest = FormulaTest;

// One formula typed with Italian function names, ';' between arguments and ',' as the decimal
// separator, plus the text its result must display. Both are converted to UTF-8 before comparison.
struct Case {
  const char16_t* formula;
  const char16_t* shown;
};

// The examples the functions are specified by, and their edges.
TEST_F(StatisticalTest, AggregatesOverConstantsAndCells) {
  // Direct arguments convert: MEDIA("4";TRUE) averages 4 and 1 to 2,5. Inside an array literal,
  // MEDIA skips text and booleans, so {1;"a";TRUE;3} gives (1 + 3) / 2 = 2. MEDIA.VALORI counts
  // them as 0 and 1: (1 + 0 + 1 + 3) / 4 = 1,25.
  const Case cases[] = {
      {u"=MEDIA()", u"#N/D"},
      {u"=MEDIA(1;2)", u"1,5"},
      {u"=MEDIA(1;;2)", u"1"},  // the omitted argument counts as 0
      {u"=MEDIA(\"4\";TRUE)", u"2,5"},
      {u"=MEDIA(\"x\";1)", u"#VALORE!"},
      {u"=MEDIA(1/0;1)", u"#DIV/0!"},
      {u"=MEDIA({1;\"a\";TRUE;3})", u"2"},
      {u"=MEDIA.VALORI({1;\"a\";TRUE;3})", u"1,25"},
      {u"=MIN(3000000000;4000000000)", u"3000000000"},
      {u"=MAX(-3;-7)", u"-3"},
      {u"=MAX({\"a\";\"b\"})", u"0"},
      {u"=MIN.VALORI({\"a\";-1;TRUE})", u"-1"},
      {u"=CONTA.NUMERI(1;\"2\";TRUE;\"x\")", u"3"},
      {u"=CONTA.NUMERI(1/0;2;NON.DISP())", u"1"},
      {u"=CONTA.VALORI(1;\"\";TRUE)", u"3"},
      {u"=CONTA.VALORI({1;\"a\";TRUE};1/0)", u"3"},
      {u"=VAR(1;2;3;4;5)", u"2,5"},
      {u"=VAR.P({1;2;3;4})", u"1,25"},
      {u"=VAR.C(7)", u"#DIV/0!"},
      {u"=VAR.P(5)", u"0"},
      {u"=DEV.ST.VALORI(1;TRUE;FALSE)", u"0,577350269189626"},
      {u"=DEV.Q(4;5;8;7;11;4;3)", u"48"},
      {u"=MEDIA.DEV(4;5;6;7;5;4;3)", u"1,02040816326531"},
      {u"=ASIMMETRIA(1;2)", u"#DIV/0!"},
      {u"=ASIMMETRIA(3;4;5;2;3;4;5;6;4;7)", u"0,359543071406797"},
      {u"=ASIMETRIA.P(3;4;5;2;3;4;5;6;4;7)", u"0,303193339354144"},
      {u"=ASIMETRIA.P(2;2;2)", u"#DIV/0!"},
      {u"=MEDIA.GEOMETRICA(1;2;4;8;16;32;64)", u"8"},
      {u"=MEDIA.GEOMETRICA(4;0)", u"#NUM!"},
      {u"=MEDIA.GEOMETRICA({\"a\"})", u"#NUM!"},
  };
  // Each formula is evaluated by the fixture and streamed with any failure, so the failing case is
  // named.
  for (const Case& c : cases)
    EXPECT_EQ(U8(Eval(c.formula)), U8(c.shown)) << U8(c.formula);
}

// The first argument of an aggregate may hold at most 255 tokens.
TEST_F(StatisticalTest, LongFirstArgument) {
  // Builds 1+1+…+1 with ones operands, which is ones + (ones − 1) tokens. 128 ones make 255
  // tokens; 129 make 257.
  auto sum_of_ones = [](int ones) {
    std::u16string text = u"1";
    for (int i = 1; i < ones; ++i) text += u"+1";
    return text;
  };
  EXPECT_EQ(U8(Eval(u"=MEDIA(" + sum_of_ones(128) + u")")), "128");   // 255
  EXPECT_EQ(U8(Eval(u"=MEDIA(" + sum_of_ones(129) + u")")), "#N/D");  // 257
  // The limit applies to the first argument only. The same 257 tokens as a second argument still
  // sum to 129.
  EXPECT_EQ(U8(Eval(u"=MAX(1;" + sum_of_ones(129) + u")")), "129");
}

TEST_F(StatisticalTest, CellsAreTakenByTheirKind) {
  // SetString stores text whatever it looks like, whereas Enter parses the input as if typed. So
  // B5 stays text and B2 becomes a number.
  At("B1")->SetString(u"testo");
  Enter("B2", u"12");
  At("B3")->SetBoolean(true);
  At("B5")->SetString(u"3");  // a text that reads as a number: still a text
  At("C1")->SetString(u"VERO");
  Enter("C2", u"-5");
  At("D1")->SetString(u"a");
  At("D2")->SetString(u"b");
  Enter("E1", u"=1/0");
  Enter("E2", u"4");
  Enter("E3", u"=\"\"");
  At("F1")->SetDateTime(31);  // 31 January 1900 is serial 30 here
  // CONTA.VUOTE(B:B) counts every row of the column except the four filled cells B1, B2, B3 and
  // B5: 1048576 − 4 = 1048572. MEDIA over B skips the texts and the boolean, leaving only 12.
  const Case cases[] = {
      {u"=MEDIA(A1:A3)", u"#DIV/0!"},
      {u"=CONTA.VALORI(A1:A3)", u"0"},
      {u"=CONTA.VUOTE(A1:A3)", u"3"},
      {u"=CONTA.VALORI(D1:E2)", u"3"},  // the error is passed over
      {u"=CONTA.NUMERI(B1:B5)", u"1"},
      {u"=CONTA.VALORI(B1:B5)", u"4"},
      {u"=CONTA.VUOTE(B1:B5)", u"1"},
      {u"=CONTA.VUOTE(E1:E5)", u"2"},  // the error and the empty text are none
      {u"=MEDIA(B1:B5)", u"12"},
      {u"=MEDIA.VALORI(B1:B5)", u"3,25"},  // testo 0, 12, VERO 1, "3" 0
      {u"=MAX(D1:D2)", u"0"},
      {u"=MAX.VALORI(C1:C2)", u"0"},  // the text VERO is 0
      {u"=MIN(C1:C2)", u"-5"},
      {u"=MEDIA(E1:E2)", u"#DIV/0!"},
      {u"=MAX(F1)", u"30"},
      {u"=MEDIA(B:B)", u"12"},
      {u"=CONTA.VUOTE(B:B)", u"1048572"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(U8(Eval(c.formula)), U8(c.shown)) << U8(c.formula);
}

TEST_F(StatisticalTest, OrderStatistics) {
  // Inclusive quartile 1 of the eleven values sits at 0.25 × 10 = 2.5, between 15 and 36, giving
  // 25,5. Exclusive quartile 3 sits at 0.75 × 12 = 9, the ninth value, 43. Fractional arguments
  // such as 4,9 and 2,9 are truncated. GRANDE with an array k returns 3 and 2, which sum to 5.
  const Case cases[] = {
      {u"=MEDIANA(1;2;3;4)", u"2,5"},
      {u"=MEDIANA(3;1;2)", u"2"},
      {u"=MEDIANA({\"a\"})", u"#NUM!"},
      {u"=INC.PERCENTILE({1;2;3;4};0,5)", u"2,5"},
      {u"=PERCENTILE({1;2;3;4};0,75)", u"3,25"},
      {u"=INC.PERCENTILE({1;2;3;4};1,1)", u"#NUM!"},
      {u"=ESC.PERCENTILE({1;2;3;4};0,1)", u"#NUM!"},
      {u"=ESC.PERCENTILE({1;2;3;4;5;6;7;8;9};0,25)", u"2,5"},
      {u"=INC.QUARTILE({6;7;15;36;39;40;41;42;43;47;49};1)", u"25,5"},
      {u"=QUARTILE({1;2;3;4};4,9)", u"4"},
      {u"=ESC.QUARTILE({6;7;15;36;39;40;41;42;43;47;49};3)", u"43"},
      {u"=ESC.QUARTILE({1;2;3};0)", u"#NUM!"},
      {u"=GRANDE({3;1;2};1)", u"3"},
      {u"=GRANDE({3;1;2};2,9)", u"2"},
      {u"=PICCOLO({3;1;2};1)", u"1"},
      {u"=PICCOLO({3;1;2};0)", u"#NUM!"},
      {u"=PICCOLO({3;1;2};4)", u"#NUM!"},
      {u"=SOMMA(GRANDE({3;1;2};{1;2}))", u"5"},
      {u"=RANGO.UG(2;{1;2;2;3})", u"2"},
      {u"=RANGO.UG(2;{1;2;2;3};1)", u"2"},
      {u"=RANGO.UG(3;{1;2;2;3};1)", u"4"},
      {u"=RANGO.MEDIA(2;{1;2;2;3})", u"2,5"},
      {u"=RANGO(2;{1;2;2;3})", u"2"},
      {u"=RANGO(5;{1;2;2;3})", u"#N/D"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(U8(Eval(c.formula)), U8(c.shown)) << U8(c.formula);
}

TEST_F(StatisticalTest, PairedArrays) {
  // x in A, y in B; row 4 has a text and row 5 an empty y, so only the
  // rows 1 to 3 and 6 pair up: (1; 2), (2; 4), (3; 5), (6; 13).
  Enter("A1", u"1");
  Enter("A2", u"2");
  Enter("A3", u"3");
  Enter("A4", u"4");
  Enter("A5", u"5");
  Enter("A6", u"6");
  Enter("B1", u"2");
  Enter("B2", u"4");
  Enter("B3", u"5");
  At("B4")->SetString(u"7");
  Enter("B6", u"13");
  Enter("C1", u"=1/0");
  // Worked from the sums: the slope is 31/14 and the intercept 6 − 3 × 31/14 = −9/14. The forecast
  // at 10 is (310 − 9)/14 = 21,5, RQ is 31² / (14 × 70) = 961/980, and the covariances are 31/4 =
  // 7,75 and 31/3.
  const Case cases[] = {
      // Around the means 3 and 6: sxx = 14, syy = 70, sxy = 31.
      {u"=PENDENZA(B1:B6;A1:A6)", u"2,21428571428571"},
      {u"=INTERCETTA(B1:B6;A1:A6)", u"-0,642857142857143"},
      {u"=PREVISIONE(10;B1:B6;A1:A6)", u"21,5"},
      {u"=CORRELAZIONE(A1:A6;B1:B6)", u"0,990258675749907"},
      {u"=PEARSON(B1:B6;A1:A6)", u"0,990258675749907"},
      {u"=RQ(A1:A6;B1:B6)", u"0,980612244897959"},
      {u"=COVARIANZA.P(A1:A6;B1:B6)", u"7,75"},
      {u"=COVARIANZA(A1:A6;B1:B6)", u"7,75"},
      {u"=COVARIANZA.S(A1:A6;B1:B6)", u"10,3333333333333"},
      {u"=ERR.STD.YX(B1:B6;A1:A6)", u"0,823754471047914"},
      {u"=CORRELAZIONE(A1:A6;B1:B5)", u"#N/D"},
      {u"=CORRELAZIONE({1;2;3};{1;2})", u"#N/D"},
      {u"=CORRELAZIONE(1/0;A1:A2)", u"#N/D"},
      {u"=CORRELAZIONE({1;1;1};{1;2;3})", u"#DIV/0!"},
      {u"=COVARIANZA.S(1;2)", u"#DIV/0!"},
      {u"=COVARIANZA.P(A1;B1)", u"0"},  // one pair: no spread
      {u"=COVARIANZA.P(2;5)", u"0"},
      {u"=COVARIANZA(A1+1;7)", u"0"},
      {u"=CORRELAZIONE(1;2)", u"#DIV/0!"},          // fewer than two pairs
      {u"=COVARIANZA.P(B4;A4)", u"#DIV/0!"},        // a text cell makes no pair
      {u"=COVARIANZA.P(A1:A2;C1:C2)", u"#DIV/0!"},  // errors are skipped
      {u"=ERR.STD.YX({1;2};{3;4})", u"#DIV/0!"},
      {u"=PENDENZA({1;2;3};{5;5;5})", u"#DIV/0!"},
      {u"=PREVISIONE(30;{6;7;9;15;21};{20;28;31;38;40})", u"10,6072530864198"},
      {u"=PENDENZA({1;TRUE;\"3\"};{1;2;3})", u"#DIV/0!"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(U8(Eval(c.formula)), U8(c.shown)) << U8(c.formula);
}

TEST_F(StatisticalTest, ConditionalCountsAndAverages) {
  // A9 is left empty; B holds 10, 20, … 100, and C1 holds an error.
  const char16_t* categories[] = {u"a", u"b",  u"a",  u"c",    u"b",
                                  u"A", u"a*", u"ab", nullptr, u"12"};
  for (int i = 0; i < 10; ++i) {
    if (categories[i]) CellAt(i, 0)->SetString(categories[i]);
    CellAt(i, 1)->SetFloat(10.0 * (i + 1));
  }
  Enter("C1", u"=RADQ(-1)");
  // Matching ignores case and honours the * and ? wildcards, with ~ as escape. "a" meets rows 1, 3
  // and 6; "a*" adds a* and ab, for 5. The empty criterion meets A9, and over A1:A20 also A11 to
  // A20, for 11. MEDIA.PIÙ.SE with "a" and "<50" keeps 10 and 30, averaging 20; "<>b" drops rows 2
  // and 5, giving 480 / 8 = 60.
  const Case cases[] = {
      {u"=CONTA.SE(A1:A10;\"a\")", u"3"},
      {u"=CONTA.SE(A1:A10;\"a*\")", u"5"},
      {u"=CONTA.SE(A1:A10;\"*b\")", u"3"},
      {u"=CONTA.SE(A1:A10;\"a~*\")", u"1"},
      {u"=CONTA.SE(A1:A10;\"a?\")", u"2"},
      {u"=CONTA.SE(A1:A10;12)", u"0"},      // the text 12 is no number
      {u"=CONTA.SE(A1:A10;\"12\")", u"1"},  // but equals the text 12
      {u"=CONTA.SE(A1:A10;\">=10\")", u"0"},
      {u"=CONTA.SE(A1:A10;\"<>b\")", u"8"},
      {u"=CONTA.SE(A1:A10;\"\")", u"1"},
      {u"=CONTA.SE(A1:A20;\"\")", u"11"},
      {u"=CONTA.SE(A:A;\"=\")", u"1048567"},
      {u"=CONTA.SE(B1:B10;\">=50\")", u"6"},
      {u"=CONTA.SE(B1:C10;\"<30\")", u"2"},  // the error matches nothing
      {u"=CONTA.SE({1;2;3};\">1\")", u"2"},
      {u"=CONTA.PIÙ.SE(A1:A10;\"a\";B1:B10;\">20\")", u"2"},
      {u"=CONTA.PIÙ.SE(B1:B10;\">0\";B1:B10;\"<50\")", u"4"},
      {u"=CONTA.PIÙ.SE(A1:A10;\"a\";B1:B4;\">0\")", u"#VALORE!"},
      {u"=CONTA.PIÙ.SE(A1:A10;\"a\";B1:B10)", u"#N/D"},
      {u"=CONTA.PIÙ.SE(A11:A20;\"\";A1:A10;\"\")", u"1"},
      {u"=MEDIA.SE(B1:B10;\">10\")", u"60"},
      {u"=MEDIA.SE(A1:A10;\"b\";B1:B10)", u"35"},
      {u"=MEDIA.SE(A1:A10;\"b\";B1)",
       u"35"},  // the average range takes the size
      {u"=MEDIA.SE(A1:A10;\"zz\";B1:B10)", u"#DIV/0!"},
      {u"=MEDIA.SE(A1:A10;\"a\";C1:C10)", u"#NUM!"},  // C1 is selected
      {u"=MEDIA.SE(A1:A10;\"b\";C1:C10)", u"#DIV/0!"},
      {u"=MEDIA.SE({1;2};1)", u"#N/D"},
      {u"=MEDIA.SE(B1:B10;1;B1:B10;1)", u"#VALORE!"},
      {u"=MEDIA.PIÙ.SE(B1:B10;A1:A10;\"a\";B1:B10;\"<50\")", u"20"},
      {u"=MEDIA.PIÙ.SE(B1:B10;A1:A10;\"<>b\")", u"60"},
      {u"=MEDIA.PIÙ.SE(B1:B10;A1:A10;\"zz\")", u"#DIV/0!"},
      {u"=MEDIA.PIÙ.SE(B1:B10;A1:A10)", u"#N/D"},
      {u"=MEDIA.PIÙ.SE(B1:B10;A1:A9;\"a\")", u"#VALORE!"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(U8(Eval(c.formula)), U8(c.shown)) << U8(c.formula);
}

TEST_F(StatisticalTest, Distributions) {
  // The binomial checks are exact fractions of 1024. C(10, 3) = 120 gives 0,1171875, and C(10, 0)
  // through C(10, 6) sum to 848, giving 0,828125. Omitting the required cumulative flag of
  // DISTRIB.NORM.N gives #N/D.
  const Case cases[] = {
      {u"=DISTRIB.NORM.ST.N(0;TRUE)", u"0,5"},
      {u"=DISTRIB.NORM.ST(0)", u"0,5"},
      {u"=DISTRIB.BINOM.N(3;10;0,5;FALSE)", u"0,1171875"},
      {u"=DISTRIB.BINOM(6;10;0,5;TRUE)", u"0,828125"},
      {u"=DISTRIB.BINOM.N(11;10;0,5;TRUE)", u"#NUM!"},
      {u"=INTERVALLO.DISTRIB.BINOM.N.(10;0,5;3)", u"0,1171875"},
      {u"=INTERVALLO.DISTRIB.BINOM.N.(10;0,5;0;10)", u"1"},
      {u"=INTERVALLO.DISTRIB.BINOM.N.(10;0,5;5;4)", u"#NUM!"},
      {u"=GAMMA(0)", u"#NUM!"},
      {u"=GAMMA(5)", u"24"},
      {u"=GAMMA(-1)", u"#NUM!"},
      {u"=LN.GAMMA(1)", u"0"},
      {u"=LN.GAMMA.PRECISA(0)", u"#NUM!"},
      {u"=GAUSS(9)", u"0,5"},
      {u"=GAUSS(0)", u"0"},
      {u"=NORMALIZZA(42;40;1,5)", u"1,33333333333333"},
      {u"=NORMALIZZA(1;0;0)", u"#NUM!"},
      {u"=DISTRIB.NORM.N(1;0;-1;TRUE)", u"#NUM!"},
      {u"=INV.NORM.N(0,5;10;2)", u"10"},
      {u"=INV.NORM(0;0;1)", u"#NUM!"},
      {u"=INV.NORM.ST(1)", u"#NUM!"},
      {u"=DISTRIB.EXP.N(1;0,5;TRUE)", u"0,393469340287367"},
      {u"=DISTRIB.EXP(-1;10;TRUE)", u"#NUM!"},
      {u"=DISTRIB.POISSON(0;2;FALSE)", u"0,135335283236613"},
      {u"=POISSON(-1;5;TRUE)", u"#NUM!"},
      {u"=DISTRIB.IPERGEOM.N(4;4;4;20;FALSE)", u"0,000206398348813209"},
      {u"=DISTRIB.IPERGEOM(5;4;8;20)", u"0"},
      {u"=DISTRIB.IPERGEOM.N(-1;4;8;20;TRUE)", u"#NUM!"},
      {u"=DISTRIB.BETA.N(2;8;10;TRUE;1;3)", u"0,685470581054688"},
      {u"=DISTRIB.BETA(0,4;2;3)", u"0,5248"},
      {u"=DISTRIB.BETA(1,5;2;3;0;1)", u"#NUM!"},
      {u"=INV.BETA.N(0,5;2;2)", u"0,5"},
      {u"=INV.BETA(0;2;3)", u"#NUM!"},
      {u"=DISTRIB.GAMMA.N(3;2;1;TRUE)", u"0,800851726528544"},
      {u"=DISTRIB.GAMMA(3;2;0;TRUE)", u"#NUM!"},
      {u"=INV.GAMMA.N(0;9;2)", u"0"},
      {u"=INV.GAMMA(1;9;2)", u"#NUM!"},
      {u"=DISTRIB.CHI.QUAD(2;3;FALSE)", u"0,207553748710297"},
      {u"=DISTRIB.CHI.QUAD.DS(0;4)", u"1"},
      {u"=DISTRIB.CHI(-1;5)", u"#NUM!"},
      {u"=INV.CHI.QUAD(0;5)", u"0"},
      {u"=INV.CHI.QUAD.DS(1;3)", u"0"},
      {u"=INV.CHI(0;3)", u"#NUM!"},
      {u"=DISTRIB.T.N(60;1;TRUE)", u"0,994695326367377"},
      {u"=DISTRIB.T.N(1;0;FALSE)", u"#DIV/0!"},
      {u"=DISTRIB.T.2T(0;5)", u"1"},
      {u"=DISTRIB.T.DS(-1;5)", u"0,818391266175439"},
      {u"=DISTRIB.T(1,96;60;3)", u"#NUM!"},
      {u"=INVT(0,75;2)", u"0,816496580927726"},
      {u"=INV.T.2T(1;5)", u"0"},
      {u"=INV.T(0;0)", u"#DIV/0!"},
      {u"=DISTRIB.WEIBULL(2;1,5;3;TRUE)", u"0,419770204025327"},
      {u"=WEIBULL(-1;20;100;TRUE)", u"#NUM!"},
      {u"=PERMUTAZIONE(100;3)", u"970200"},
      {u"=PERMUTAZIONE(2;3)", u"#NUM!"},
      {u"=DISTRIB.NORM.ST(\"abc\")", u"#VALORE!"},
      {u"=DISTRIB.NORM.N(1;0;1)", u"#N/D"},  // a required argument is missing
  };
  for (const Case& c : cases)
    EXPECT_EQ(U8(Eval(c.formula)), U8(c.shown)) << U8(c.formula);
  // The quantile has no exact decimal form, so it is entered in a cell and read back as a number
  // for a tolerance check.
  Enter("A1", u"=INV.NORM.S(0,975)");
  EXPECT_NEAR(Number("A1"), 1.959963985, 1e-9);
}

TEST_F(StatisticalTest, ListsAndElementWiseCalls) {
  // Twenty times 1E+300: the product overflows even in extended precision,
  // so the mean is taken as the product of the twentieth roots.
  for (int i = 0; i < 20; ++i) CellAt(i, 0)->SetFloat(1e300);
  EXPECT_EQ(U8(Eval(u"=MEDIA.GEOMETRICA(A1:A20)")), "1E+300");
  // Twenty equal values have no spread, so the mean deviation is 0 and the skewness divides by
  // zero.
  EXPECT_EQ(U8(Eval(u"=MEDIA.DEV(A1:A20)")), "0");
  EXPECT_EQ(U8(Eval(u"=ASIMMETRIA(A1:A20)")), "#DIV/0!");
  // The parenthesized union covers A1:A2, both filled, and B1:B2, both blank, so the count is 2.
  EXPECT_EQ(U8(Eval(u"=CONTA.VUOTE((A1:A2;B1:B2))")), "2");
  // Value parameters take arrays element by element.
  EXPECT_EQ(U8(Eval(u"=SOMMA(DISTRIB.NORM.ST.N({0;0};TRUE))")), "1");
  // PREVISIONE over y = 2x returns 2 and 4 for x = 1 and 2, which sum to 6. The percentiles 0 and
  // 1 of {1;2;3;4} are 1 and 4, which sum to 5.
  EXPECT_EQ(U8(Eval(u"=SOMMA(PREVISIONE({1;2};{2;4;6};{1;2;3}))")), "6");
  EXPECT_EQ(U8(Eval(u"=SOMMA(INC.PERCENTILE({1;2;3;4};{0;1}))")), "5");
}

// A criterion with a number never turns a text cell into a number; a
// criterion text that reads as a number matches that text too. The values
// are LibreOffice's.
TEST_F(StatisticalTest, CriteriaDoNotConvertTextCells) {
  // A1 holds the text 12 and A2 the number 12. A number criterion meets A2 only, the text
  // criterion "12" meets both, and ">=10" meets only the number. SOMMA.SE therefore adds B2 alone,
  // and MEDIA.SE averages A1:A3, where only A2 is a number, giving 12.
  At("A1")->SetString(u"12");
  Enter("A2", u"12");
  At("A3")->SetString(u"abc");
  Enter("B1", u"1");
  Enter("B2", u"2");
  Enter("B3", u"3");
  const Case cases[] = {
      {u"=CONTA.SE(A1:A3;12)", u"1"},
      {u"=CONTA.SE(A1:A3;\"12\")", u"2"},
      {u"=CONTA.SE(A1:A3;\">=10\")", u"1"},
      {u"=CONTA.PIÙ.SE(A1:A3;12)", u"1"},
      {u"=SOMMA.SE(A1:A3;12;B1:B3)", u"2"},
      {u"=MEDIA.SE(B1:B3;\">0\";A1:A3)", u"12"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(U8(Eval(c.formula)), U8(c.shown)) << U8(c.formula);
}

// Error cells and criteria: an error differs from every other criterion
// and equals the one naming it; a summed cell's error is the sum's when its
// row matches. The values are LibreOffice's.
TEST_F(StatisticalTest, CriteriaOverErrorCells) {
  // Column A holds x, #N/D, y, #DIV/0! and x; column B holds 1, 2, #DIV/0!, 4 and 5. "<>x" meets
  // the two errors and y, 3 cells in all. Summing for x adds B1 and B5 to 6, while y's row carries
  // B3's error into the sum.
  At("A1")->SetString(u"x");
  Enter("A2", u"=NON.DISP()");
  At("A3")->SetString(u"y");
  Enter("A4", u"=1/0");
  At("A5")->SetString(u"x");
  Enter("B1", u"1");
  Enter("B2", u"2");
  Enter("B3", u"=1/0");
  Enter("B4", u"4");
  Enter("B5", u"5");
  const Case cases[] = {
      {u"=CONTA.SE(A1:A5;\"<>x\")", u"3"},
      {u"=CONTA.SE(A1:A5;\"#N/D\")", u"1"},
      {u"=CONTA.SE(A1:A5;\"#DIV/0!\")", u"1"},
      {u"=CONTA.PIÙ.SE(A1:A5;\"<>x\")", u"3"},
      {u"=SOMMA.SE(A1:A5;\"x\";B1:B5)", u"6"},
      {u"=SOMMA.SE(A1:A5;\"y\";B1:B5)", u"#DIV/0!"},
      {u"=SOMMA.SE(A1:A5;\"<>x\";B1:B5)", u"#DIV/0!"},
      {u"=SOMMA.PIÙ.SE(B1:B5;A1:A5;\"y\")", u"#DIV/0!"},
      {u"=SOMMA.PIÙ.SE(B1:B5;A1:A5;\"x\")", u"6"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(U8(Eval(c.formula)), U8(c.shown)) << U8(c.formula);
}

// Degrees of freedom are whole numbers: 2,7 counts as 2 (LibreOffice's
// values).
TEST_F(StatisticalTest, DegreesOfFreedomAreTruncated) {
  struct Near {
    const char16_t* formula;
    double value;
  };
  // Truncation to 2 degrees of freedom gives closed forms. The chi-square cumulative at 3 is 1 −
  // e^−1.5 = 0,77687, its median is 2 ln 2 = 1,38629, and the t cumulative at 1 is 0,5 + 1/(2√3) =
  // 0,78868.
  const Near cases[] = {
      {u"=DISTRIB.CHI.QUAD(3;2,7;VERO())", 0.77686983985157},
      {u"=DISTRIB.CHI.QUAD.DS(3;2,7)", 0.22313016014843},
      {u"=INV.CHI.QUAD(0,5;2,7)", 1.38629436111989},
      {u"=INV.CHI.QUAD.DS(0,5;2,7)", 1.38629436111989},
      {u"=DISTRIB.T.N(1;2,7;VERO())", 0.788675134594813},
      {u"=DISTRIB.T.2T(1;2,7)", 0.422649730810374},
      {u"=DISTRIB.T.DS(1;2,7)", 0.211324865405187},
      {u"=INVT(0,7;2,7)", 0.617213399848367},
      {u"=INV.T.2T(0,3;2,7)", 1.38620656016734},
  };
  for (const Near& c : cases) {
    std::string shown = U8(Eval(c.formula));
    // The shown text uses a decimal comma; turning it into a point lets strtod read the number.
    std::replace(shown.begin(), shown.end(), ',', '.');
    EXPECT_NEAR(std::strtod(shown.c_str(), nullptr), c.value, 1e-12)
        << U8(c.formula) << " gave " << shown;
  }
}

// SUBTOTALE's statistical codes, called as SUBTOTALE calls them: through a
// function of the repository that has no implementation of its own, bound
// to them for this test only.
void SubtotalProbe(FormulaResult& r) {
  double code_read;
  // The subtotal code comes from the first argument. If Take reports failure, the probe returns at
  // once.
  if (!r.Take(r.GetNumber(0), &code_read)) return;
  int code = static_cast<int>(code_read);
  // Codes above 100 skip hidden rows. The flag is cleared again after the call, so later use of r
  // is unaffected.
  r.skip_hidden_rows = code > 100;
  // A code the statistical subtotal does not handle makes it return false, which is reported as
  // #VALORE!.
  if (!StatisticalSubtotal(r, code, 1)) r.PushError(ErrorCode::kValue);
  r.skip_hidden_rows = false;
}

TEST_F(StatisticalTest, SubtotalCodes) {
  FunctionsRepository& repository = FunctionsRepository::Instance();
  // The probe borrows AGGREGATE only when that entry has no implementation of its own. The binding
  // is removed at the end of the test.
  ASSERT_EQ(repository.FindByName(u"AGGREGATE", true)->proc, nullptr);
  repository.SetImplementation(u"AGGREGATE", SubtotalProbe, "VU");
  // 1, 2, 4 and 8 in A1:A4 with the row of 8 hidden; a text in A5.
  for (int i = 0; i < 4; ++i) CellAt(i, 0)->SetFloat(1 << i);
  At("A5")->SetString(u"x");
  sheet->rows().GetOrCreateItem(3)->SetVisible(false);
  // The average of 1, 2, 4 and 8 is 3,75, and without the hidden 8 it is 7/3. The squared
  // deviations from 3,75 sum to 28,75, so the sample variance is 28,75/3 = 9,58333 and the
  // population variance 28,75/4 = 7,1875. Code 2 counts numbers only, giving 4; code 3 also counts
  // the text, giving 5.
  const Case cases[] = {
      {u"=AGGREGA(1;A1:A5)", u"3,75"},
      {u"=AGGREGA(101;A1:A5)", u"2,33333333333333"},
      {u"=AGGREGA(2;A1:A5)", u"4"},
      {u"=AGGREGA(102;A1:A5)", u"3"},
      {u"=AGGREGA(3;A1:A5)", u"5"},
      {u"=AGGREGA(103;A1:A5)", u"4"},
      {u"=AGGREGA(4;A1:A5)", u"8"},
      {u"=AGGREGA(104;A1:A5)", u"4"},
      {u"=AGGREGA(5;A1:A5;0,5)", u"0,5"},
      {u"=AGGREGA(7;A1:A4)", u"3,09569593683445"},
      {u"=AGGREGA(8;A1:A4)", u"2,6809513236909"},
      {u"=AGGREGA(10;A1:A4)", u"9,58333333333333"},
      {u"=AGGREGA(110;A1:A4)", u"2,33333333333333"},
      {u"=AGGREGA(11;A1:A4)", u"7,1875"},
      {u"=AGGREGA(6;A1:A4)", u"#VALORE!"},  // PRODOTTO is not statistical
      {u"=AGGREGA(9;A1:A4)", u"#VALORE!"},  // nor is SOMMA
      {u"=AGGREGA(1;A6:A7)", u"#DIV/0!"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(U8(Eval(c.formula)), U8(c.shown)) << U8(c.formula);
  repository.SetImplementation(u"AGGREGATE", nullptr, nullptr);
}

// The cells of the data sheet the cases of this family read ("'" starts a
// text, "=" a formula in the file syntax).
struct DataCell {
  const char* a1;
  const char16_t* content;
};
constexpr DataCell kDataSheet[] = {
    {"A2", u"4"},         {"B2", u"10"},      {"C2", u"'mela"},
    {"D2", u"=1/0"},      {"L2", u"1"},       {"M2", u"2.4"},
    {"N2", u"5"},         {"R2", u"1"},       {"W2", u"'a"},
    {"X2", u"10"},        {"Z2", u"TRUE"},    {"A3", u"8"},
    {"B3", u"'testo"},    {"C3", u"'Banana"}, {"D3", u"=NA()"},
    {"L3", u"2"},         {"M3", u"3.9"},     {"N3", u"'n/d"},
    {"R3", u"2"},         {"W3", u"'b"},      {"X3", u"20"},
    {"Z3", u"4"},         {"A4", u"15"},      {"B4", u"'12"},
    {"C4", u"'ciliegia"}, {"D4", u"5"},       {"L4", u"3"},
    {"M4", u"6.2"},       {"N4", u"7"},       {"R4", u"4"},
    {"W4", u"'a"},        {"X4", u"30"},      {"Z4", u"FALSE"},
    {"A5", u"16"},        {"B5", u"-1.5"},    {"C5", u"'mela verde"},
    {"D5", u"=\"a\"+1"},  {"L5", u"4"},       {"M5", u"7.8"},
    {"R5", u"8"},         {"W5", u"'c"},      {"X5", u"40"},
    {"Z5", u"'3"},        {"A6", u"23"},      {"C6", u"'a*b"},
    {"D6", u"=#NUM!"},    {"L6", u"5"},       {"M6", u"10.1"},
    {"N6", u"9"},         {"R6", u"16"},      {"W6", u"'b"},
    {"X6", u"50"},        {"A7", u"42"},      {"B7", u"-2.5"},
    {"C7", u"'a?c"},      {"D7", u"7"},       {"L7", u"6"},
    {"M7", u"12.2"},      {"N7", u"'8"},      {"R7", u"32"},
    {"W7", u"'A"},        {"X7", u"60"},      {"Z7", u"6"},
    {"A8", u"-7"},        {"B8", u"'1E3"},    {"C8", u"'x~y"},
    {"L8", u"7"},         {"M8", u"13.8"},    {"N8", u"12"},
    {"R8", u"64"},        {"W8", u"'a*"},     {"X8", u"70"},
    {"A9", u"0.5"},       {"B9", u"=\"\""},   {"C9", u"'MELA"},
    {"L9", u"8"},         {"M9", u"16.1"},    {"N9", u"11"},
    {"W9", u"'ab"},       {"X9", u"80"},      {"A10", u"15"},
    {"B10", u"0"},        {"C10", u"'pera "}, {"L10", u"9"},
    {"M10", u"18"},       {"N10", u"14"},     {"X10", u"90"},
    {"A11", u"100"},      {"B11", u"3"},      {"C11", u"'12"},
    {"L11", u"10"},       {"M11", u"20.2"},   {"N11", u"13"},
    {"W11", u"'12"},      {"X11", u"100"},
};

// Turns an A1 reference into zero-based indices, reading the letters as base 26 with A = 1. So
// "AB12" gives column 1 × 26 + 2 = 28, index 27, and row 11. Only upper-case letters are read.
Cell* CellAt(Sheet* sheet, const char* a1) {
  int column = 0, i = 0;
  while (a1[i] >= 'A' && a1[i] <= 'Z')
    column = column * 26 + (a1[i++] - 'A' + 1);
  return sheet->CreateCell(std::atoi(a1 + i) - 1, column - 1);
}

// Parses with a default FormatSettings rather than the fixture's Italian ones, so file-syntax
// texts such as =NA() read as written.
void SetFileFormula(Workbook* book, Cell* cell, std::u16string_view text) {
  FormatSettings file;
  auto* formula = new Formula(book, cell);
  ParseFormulaText(text, formula, file);
  cell->SetFormula(formula);
}

// Until the workbook reader loads the peer's file, the cases of this family
// that read its data sheet run here on a copy of the cells they read.
TEST(StatisticalCasesTest, CasesOnTheDataSheetAgreeWithThePeer) {
  // Core texts and United States regional settings are installed before the cases run. The scoped
  // settings are restored when the test ends.
  TranslateCoreTexts();
  ScopedRegionalSettings us(RegionalSettings::UnitedStates());
  std::vector<FunctionCase> cases = LoadFunctionCases();
  std::map<std::string, KnownDifference> differences = LoadKnownDifferences();
  Workbook book;
  Sheet* sheet = book.sheet(0);
  // The data sheet is named Dati, the sheet the selected formulas reference.
  Sheet* data = book.AppendSheet(u"Dati");
  // All cells and case formulas are entered within one BeginUpdate/EndUpdate pair, and no result
  // is read until after EndUpdate.
  book.BeginUpdate();
  for (const DataCell& d : kDataSheet) {
    Cell* cell = CellAt(data, d.a1);
    std::u16string_view content = d.content;
    // The first character chooses the kind: a leading ' is dropped and the rest stored as text, =
    // starts a formula, TRUE and FALSE are booleans, and anything else is parsed as a number with
    // a decimal point.
    if (content[0] == u'\'') {
      cell->SetString(content.substr(1));
    } else if (content[0] == u'=') {
      SetFileFormula(&book, cell, content);
    } else if (content == u"TRUE" || content == u"FALSE") {
      cell->SetBoolean(content == u"TRUE");
    } else {
      cell->SetFloat(std::strtod(ToUtf8(content).c_str(), nullptr));
    }
  }
  std::vector<std::pair<const FunctionCase*, Cell*>> active;
  int row = 0;
  for (const FunctionCase& c : cases) {
    // Only cases whose formula reads the data sheet, and whose function is statistical or
    // compatibility, are run.
    if (c.formula.find("Dati!") == std::string::npos) continue;
    const FunctionInfo* info = FunctionsRepository::Instance().FindByName(
        FromUtf8(CaseFunction(c.id)), true);
    // A case naming a function the repository lacks ends the test.
    ASSERT_NE(info, nullptr) << c.id;
    if (info->category != kFunctionCategoryStatistical &&
        info->category != kFunctionCategoryCompatibility) {
      continue;
    }
    // Each selected formula gets its own row in column A of the first sheet and is paired with its
    // case for the checks below.
    Cell* cell = sheet->CreateCell(row++, 0);
    SetFileFormula(&book, cell, u"=" + FromUtf8(c.formula));
    active.emplace_back(&c, cell);
  }
  book.EndUpdate();
  int agreed = 0, differing = 0;
  for (auto [c, cell] : active) {
    Variant value = FormulaResultValue(cell->GetFormula());
    auto known = differences.find(c->id);
    // A case with a recorded difference must match the recorded value instead of the peer's. It is
    // counted as differing whether or not it matches.
    if (known != differences.end()) {
      EXPECT_EQ(CompareCase(known->second.kind, known->second.value, value), "")
          << c->id << " " << c->formula
          << " (recorded difference: " << known->second.reason << ")";
      ++differing;
      continue;
    }
    std::string mismatch = CompareCase(c->kind, c->value, value);
    EXPECT_EQ(mismatch, "")
        << c->id << " " << c->formula << (c->caveat ? " [caveat]" : "");
    // Only exact agreements count toward agreed, so agreed plus differing falls short of the
    // active count when a check fails.
    if (mismatch.empty()) ++agreed;
  }
  // The fixed count catches cases that drop out of, or newly enter, the filter.
  EXPECT_EQ(active.size(), 104u);
  std::printf(
      "statistical cases on the data sheet: %zu active, %d agree, %d "
      "recorded differences\n",
      active.size(), agreed, differing);
}

}  // namespace
}  // namespace numira
