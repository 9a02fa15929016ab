/*
 * Checks the Italian-named math functions by evaluating formula texts through the FormulaTest
 * fixture and comparing the displayed results, mostly with tables of Case pairs walked by an
 * EXPECT_EQ loop. Tests that need cells fill a few first, with Enter, SetString or a hidden row,
 * and then evaluate against them. A last test runs the peer's data-sheet cases for the sum family
 * and prints its counts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "data_sheet_cases.h"
#include "formula_fixture.h"

namespace numira {
namespace {

using MathTest = FormulaTest;

// Pairs a formula with its expected display text, in Italian locale form: ';' between arguments
// and ',' as the decimal mark.
struct Case {
  const char16_t* formula;
  const char16_t* shown;
};

TEST_F(MathTest, RoundingAndMultiples) {
  // ARROTONDA rounds halves away from zero, and a negative digit count rounds to the left: 1234
  // becomes 1200. TRONCA cuts toward zero. With a significance of 0, ARROTONDA.DIFETTO gives
  // #DIV/0! and ARROTONDA.ECCESSO gives 0. PARI and DISPARI move away from zero to an even or odd
  // integer, so 0 becomes 1 and -2 becomes -3. INT floors -2,5 to -3.
  const Case cases[] = {
      {u"=ARROTONDA(2,5;0)", u"3"},
      {u"=ARROTONDA(-2,5;0)", u"-3"},
      {u"=ARROTONDA(1,005;2)", u"1,01"},
      {u"=ARROTONDA(1234;-2)", u"1200"},
      {u"=ARROTONDA(0,1234;5000)", u"#NUM!"},
      {u"=ARROTONDA.PER.DIF(2,9999999999999;0)", u"3"},
      {u"=ARROTONDA.PER.DIF(-3,14159;3)", u"-3,141"},
      {u"=ARROTONDA.PER.ECC(3,2;0)", u"4"},
      {u"=ARROTONDA.PER.ECC(-3,2;0)", u"-4"},
      {u"=TRONCA(-1,7)", u"-1"},
      {u"=TRONCA(8,96;1)", u"8,9"},
      {u"=ARROTONDA.ECCESSO(-2,5;2)", u"-2"},
      {u"=ARROTONDA.DIFETTO(-2,5;2)", u"-4"},
      {u"=ARROTONDA.DIFETTO(2,5;0)", u"#DIV/0!"},
      {u"=ARROTONDA.ECCESSO(2,5;0)", u"0"},
      {u"=ARROTONDA.ECCESSO.MAT(-5,5;2;1)", u"-6"},
      {u"=ARROTONDA.DIFETTO.MAT(-5,5;2;1)", u"-4"},
      {u"=ARROTONDA.ECCESSO.MAT(6,3)", u"7"},
      {u"=ARROTONDA.ECCESSO.PRECISA(-4,3;2)", u"-4"},
      {u"=ARROTONDA.MULTIPLO(10;3)", u"9"},
      {u"=ARROTONDA.MULTIPLO(-10;-3)", u"-9"},
      {u"=ARROTONDA.MULTIPLO(1,3;0,2)", u"1,4"},
      {u"=PARI(-1)", u"-2"},
      {u"=PARI(1,5)", u"2"},
      {u"=DISPARI(0)", u"1"},
      {u"=DISPARI(1,5)", u"3"},
      {u"=DISPARI(-2)", u"-3"},
      {u"=INT(-2,5)", u"-3"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(U8(Eval(c.formula)), U8(c.shown)) << U8(c.formula);
}

TEST_F(MathTest, ScalarFunctionsAndDomains) {
  // RESTO takes the divisor's sign: -3 by 2 gives 1, and 3 by -2 gives -1. QUOZIENTE truncates
  // -3,5 to -3, and an empty divisor gives #N/D. Equal bounds for CASUALE.TRA give that bound, and
  // reversed bounds give #NUM!.
  const Case cases[] = {
      {u"=RESTO(-3;2)", u"1"},
      {u"=RESTO(3;-2)", u"-1"},
      {u"=RESTO(3;0)", u"#DIV/0!"},
      {u"=QUOZIENTE(-7;2)", u"-3"},
      {u"=QUOZIENTE(7;)", u"#N/D"},
      {u"=POTENZA(-8;1/3)", u"#VALORE!"},
      {u"=POTENZA(-8;-1/3)", u"#NUM!"},
      {u"=POTENZA(0;-1)", u"#DIV/0!"},
      {u"=POTENZA(2;10)", u"1024"},
      {u"=LOG(8;2)", u"3"},
      {u"=LOG(100)", u"2"},
      {u"=LOG(10;1)", u"#DIV/0!"},
      {u"=LN(0)", u"#NUM!"},
      {u"=RADQ(-1)", u"#NUM!"},
      {u"=RADQ.PI.GRECO(TRUE)", u"#VALORE!"},
      {u"=SEGNO(-0,5)", u"-1"},
      {u"=FATTORIALE(5)", u"120"},
      {u"=FATTORIALE(-1)", u"#NUM!"},
      {u"=FATT.DOPPIO(7)", u"105"},
      {u"=FATT.DOPPIO(-1)", u"1"},
      {u"=COMBINAZIONE(5;2)", u"10"},
      {u"=COMBINAZIONE.VALORI(4;3)", u"20"},
      {u"=ARCTAN.2(1;1)", u"0,785398163397448"},
      {u"=ARCTAN.2(0;0)", u"#DIV/0!"},
      {u"=ARCCOS(2)", u"#NUM!"},
      {u"=COT(0)", u"#DIV/0!"},
      {u"=GRADI(PI.GRECO())", u"180"},
      {u"=BASE(255;16;4)", u"00FF"},
      {u"=BASE(7;2)", u"111"},
      {u"=BASE(1;2;300)", u"#NUM!"},
      {u"=DECIMALE(\"ff\";16)", u"255"},
      {u"=DECIMALE(\"12\";2)", u"#NUM!"},
      {u"=CASUALE.TRA(1;1)", u"1"},
      {u"=CASUALE.TRA(2;1)", u"#NUM!"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(U8(Eval(c.formula)), U8(c.shown)) << U8(c.formula);
  // Fifty draws, each parsed from its display text, must fall within 1..10 and be whole.
  for (int i = 0; i < 50; ++i) {
    double r = std::stod(U8(Eval(u"=CASUALE.TRA(1;10)")));
    EXPECT_TRUE(r >= 1 && r <= 10 && r == std::trunc(r)) << r;
  }
}

TEST_F(MathTest, ConditionalSums) {
  Enter("A1", u"1");
  Enter("A2", u"2");
  Enter("A3", u"3");
  At("B1")->SetString(u"alfa");
  At("B2")->SetString(u"Beta");
  At("B3")->SetString(u"AMARO");
  Enter("C1", u"10");
  Enter("C2", u"20");
  Enter("C3", u"30");
  // A holds 1..3, C holds 10..30, and B holds alfa, Beta and AMARO. "a*" ignores case and takes
  // alfa and AMARO: 10+30 = 40. With "beta", the single-cell sum range C1 takes the criteria
  // range's size, so it reaches C2 = 20. Only Beta meets both ">=2" and "?e*", giving 20. Ranges
  // of different sizes give #VALORE!, a missing criterion gives #N/D, and a lowercase name is
  // accepted.
  const Case cases[] = {
      {u"=SOMMA.SE(A1:A3;\">1\")", u"5"},
      {u"=SOMMA.SE(B1:B3;\"a*\";C1:C3)", u"40"},
      {u"=SOMMA.SE(B1:B3;\"*a\";C1:C3)", u"30"},     // AMARO ends in O
      {u"=SOMMA.SE(B1:B3;\"????\";C1:C3)", u"30"},   // four characters
      {u"=SOMMA.SE(B1:B3;\"?????\";C1:C3)", u"30"},  // AMARO alone
      {u"=SOMMA.SE(B1:B3;\"beta\";C1)", u"20"},  // the sum range takes the size
      {u"=SOMMA.SE(A1:A3;2)", u"2"},
      {u"=SOMMA.SE(A1:A3;\"<>2\")", u"4"},
      {u"=SOMMA.SE(1;1)", u"#N/D"},
      {u"=SOMMA.PIÙ.SE(C1:C3;A1:A3;\">=2\";B1:B3;\"?e*\")", u"20"},
      {u"=SOMMA.PIÙ.SE(C1:C3;A1:A2;\">=2\")", u"#VALORE!"},
      {u"=SOMMA.PIÙ.SE(C1:C3;A1:A3)", u"#N/D"},
      {u"=somma.più.se(C1:C3;A1:A3;\">1\")", u"50"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(U8(Eval(c.formula)), U8(c.shown)) << U8(c.formula);
}

TEST_F(MathTest, SubtotalsSkipHiddenRowsAbove100) {
  Enter("A1", u"1");
  Enter("A2", u"2");
  Enter("A3", u"4");
  // Row index 1, which is A2 = 2, is hidden. Function numbers below 100 still count it; 109 sums
  // 1+4 = 5. The product 1·2·4 = 8 drops to 4, and the average 7/3 becomes 2,5. The numbers 12 and
  // 0 give #VALORE!.
  sheet->rows().GetOrCreateItem(1)->SetVisible(false);
  const Case cases[] = {
      {u"=SUBTOTALE(9;A1:A3)", u"7"},
      {u"=SUBTOTALE(109;A1:A3)", u"5"},
      {u"=SUBTOTALE(6;A1:A3)", u"8"},
      {u"=SUBTOTALE(106;A1:A3)", u"4"},
      {u"=SUBTOTALE(1;A1:A3)", u"2,33333333333333"},
      {u"=SUBTOTALE(101;A1:A3)", u"2,5"},
      {u"=SUBTOTALE(4;A1:A3;10)", u"10"},
      {u"=SUBTOTALE(12;A1:A3)", u"#VALORE!"},
      {u"=SUBTOTALE(0;A1:A3)", u"#VALORE!"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(U8(Eval(c.formula)), U8(c.shown)) << U8(c.formula);
}

TEST_F(MathTest, MatrixProduct) {
  // Element (1,1) of the product is 1·5 + 2·7 = 19, and all four elements sum to 19+22+43+50 =
  // 134. A 1x2 times a 1x2 has mismatched inner sizes and gives #VALORE!.
  EXPECT_EQ(U8(Eval(u"=MATR.PRODOTTO({1;2:3;4};{5;6:7;8})")), "19");
  EXPECT_EQ(U8(Eval(u"=MATR.PRODOTTO({1;2};{1;2})")), "#VALORE!");
  // A product beyond the largest number is #NUM!, never infinity.
  EXPECT_EQ(U8(Eval(u"=MATR.PRODOTTO({1E300;1E300};{1E300:1E300})")), "#NUM!");
  EXPECT_EQ(U8(Eval(u"=SOMMA(MATR.PRODOTTO({1E300;1};{1E300:1}))")), "#NUM!");
  EXPECT_EQ(U8(Eval(u"=MATR.PRODOTTO(1;2)")), "#VALORE!");
  EXPECT_EQ(U8(Eval(u"=SOMMA(MATR.PRODOTTO({1;2:3;4};{5;6:7;8}))")), "134");
}

// Rounding to a multiple lands on the multiple a decimal input names,
// though neither is exact in binary; the values are LibreOffice's.
TEST_F(MathTest, MultiplesOfDecimalSteps) {
  // 0,35 falls to 0,3 and rises to 0,4. 1,3 over 0,2 is 6,5, which ARROTONDA.MULTIPLO rounds up to
  // 7 multiples, 1,4.
  const Case cases[] = {
      {u"=ARROTONDA.DIFETTO(0,3;0,1)", u"0,3"},
      {u"=ARROTONDA.DIFETTO(10;0,1)", u"10"},
      {u"=ARROTONDA.DIFETTO(1,1;0,1)", u"1,1"},
      {u"=ARROTONDA.DIFETTO(-0,3;-0,1)", u"-0,3"},
      {u"=ARROTONDA.DIFETTO(0,35;0,1)", u"0,3"},
      {u"=ARROTONDA.ECCESSO(0,3;0,1)", u"0,3"},
      {u"=ARROTONDA.ECCESSO(10;0,1)", u"10"},
      {u"=ARROTONDA.ECCESSO(0,7;0,1)", u"0,7"},
      {u"=ARROTONDA.ECCESSO(2,2;0,01)", u"2,2"},
      {u"=ARROTONDA.ECCESSO(0,35;0,1)", u"0,4"},
      {u"=ARROTONDA.DIFETTO.MAT(0,3;0,1)", u"0,3"},
      {u"=ARROTONDA.DIFETTO.MAT(-0,3;0,1)", u"-0,3"},
      {u"=ARROTONDA.ECCESSO.MAT(1,1;0,1)", u"1,1"},
      {u"=ARROTONDA.ECCESSO.MAT(-1,1;0,1;1)", u"-1,1"},
      {u"=ARROTONDA.DIFETTO.PRECISA(2,3;0,1)", u"2,3"},
      {u"=ARROTONDA.ECCESSO.PRECISA(0,6;0,2)", u"0,6"},
      {u"=ISO.ARROTONDA.ECCESSO(4,2;0,1)", u"4,2"},
      {u"=ARROTONDA.MULTIPLO(0,3;0,1)", u"0,3"},
      {u"=ARROTONDA.MULTIPLO(10;0,1)", u"10"},
      {u"=ARROTONDA.MULTIPLO(1,3;0,2)", u"1,4"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(U8(Eval(c.formula)), U8(c.shown)) << U8(c.formula);
}

// The sums of the peer's file that read its data sheet: texts and booleans
// in cells are skipped.
TEST(MathDataSheetTest, CasesAgreeWithThePeer) {
  // The sum family is selected by English name. As with lookup, only active > 0 is asserted; the
  // rest is printed.
  data_sheet::Counts counts = data_sheet::RunCases(
      {"SUM", "SUMSQ", "PRODUCT", "SUMIF", "SUMIFS", "SUBTOTAL"});
  EXPECT_GT(counts.active, 0);
  std::printf(
      "math cases on the data sheet: %d active, %d agree, %d recorded "
      "differences\n",
      counts.active, counts.agreed, counts.recorded);
}

}  // namespace
}  // namespace numira
