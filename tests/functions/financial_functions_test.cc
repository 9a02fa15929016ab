// Financial functions typed as Italian formulas under Italian settings.
// Expected values follow from pv * q + pmt * (1 + rate * t) * (q - 1) / rate
// + fv = 0 with q = (1 + rate)^nper.
#include "function_cases.h"

namespace numira {
namespace {

using FinancialFunctionsTest = FunctionTest;

TEST_F(FinancialFunctionsTest, Payment) {
  const NumberCase numbers[] = {
      {u"=RATA(0,1;3;1000)", -402.1148036253776, 1e-9},
      {u"=RATA(0;4;1000)", -250, 0},
      {u"=RATA(0;4;1000;200)", -300, 0},
      {u"=RATA(0,1;3;1000;0;1)", -365.5589123867069, 1e-9},  // paid earlier
      {u"=RATA(0,1;3;1000;0;2)", -365.5589123867069, 1e-9},  // type not 0
      {u"=RATA(0,1;3;1000;;)", -402.1148036253776, 1e-9},
      {u"=RATA(0,1;3;-1000)", 402.1148036253776, 1e-9},
      {u"=RATA(VERO();1;1000)", -2000, 1e-9},  // a boolean rate counts as 1
  };
  ExpectNumbers(numbers);
  const ShownCase cases[] = {
      {u"=RATA(0,1;0;1000)", u"#NUM!"},
      {u"=RATA(-2;2;1000)", u"#NUM!"},  // rates of -100% or less
      {u"=RATA(-1;12;1000)", u"#NUM!"},
      {u"=RATA(-1;12;1000;0;1)", u"#NUM!"},
      {u"=RATA(-1,5;3;1000)", u"#NUM!"},
      {u"=RATA(-0,5;2;1000)", u"-166,666666666667"},  // still repays
      {u"=RATA(\"x\";3;1000)", u"#VALORE!"},
      {u"=RATA(0,1;3)", u"#N/D"},  // pv is required
  };
  ExpectShown(cases);
}

TEST_F(FinancialFunctionsTest, PresentAndFutureValue) {
  const NumberCase numbers[] = {
      {u"=VA(0,1;3;-402,1148036)", 1000, 1e-6},
      {u"=VA(0;3;-100;-50)", 350, 0},
      {u"=VA(0,1;3;-100;0;2)", 298.4222389181069, 1e-9},  // type 2 doubles
      {u"=VA(0,05;10;0;1000)", -613.913253540759, 1e-9},
      {u"=VAL.FUT(0,1;3;-402,1148036;1000)", 0, 1e-6},
      {u"=VAL.FUT(0;10;-5)", 50, 0},
      {u"=VAL.FUT(0,1;3;-100;0;1)", 364.1, 1e-9},
      {u"=VAL.FUT(0,1;3;-100;0;2)", 364.1, 1e-9},  // only "is it 0" counts
      {u"=VAL.FUT(-2;3;0;1)", 1, 0},               // whole nper below rate -1
      {u"=VAL.FUT(-1;2;10;0)", -10, 0},
  };
  ExpectNumbers(numbers);
  const ShownCase cases[] = {
      {u"=VA(-1;3;100)", u"#DIV/0!"},
      {u"=VAL.FUT(-1;0;10)", u"#NUM!"},
      {u"=VAL.FUT(-1;-2;10)", u"#DIV/0!"},
      {u"=VAL.FUT(-2;2,5;1)", u"#NUM!"},
  };
  ExpectShown(cases);
}

TEST_F(FinancialFunctionsTest, InterestAndPrincipal) {
  const NumberCase numbers[] = {
      {u"=INTERESSI(0,1;1;3;1000)", -100, 1e-9},
      {u"=INTERESSI(0,1;2;3;1000)", -69.78851963746224, 1e-9},
      {u"=P.RATA(0,1;2;3;1000)", -332.326283987915, 1e-9},
      {u"=INTERESSI(0,1;1;3;1000;0;1)", 0, 0},
      // The first payment at the beginning is all principal.
      {u"=P.RATA(0,1;1;3;1000;0;1)", -365.5589123867069, 1e-9},
      {u"=INTERESSI(0;2;3;1000)", 0, 0},
      {u"=P.RATA(0;2;4;1000)", -250, 0},
      {u"=P.RATA(0;2;4;1000;200)", -300, 0},
      // The period is not compared with the number of periods.
      {u"=INTERESSI(0,1;4;3;8000)", 0, 1e-9},
  };
  ExpectNumbers(numbers);
  const ShownCase cases[] = {
      {u"=INTERESSI(0,1;0;3;1000)", u"#NUM!"},
      {u"=P.RATA(0,1;0;24;2000)", u"#NUM!"},
      {u"=INTERESSI(-1;1;3;1000)", u"#NUM!"},
      {u"=P.RATA(0,1;1;0;1000)", u"#NUM!"},
  };
  ExpectShown(cases);
  // Interest and principal make up the payment.
  const NumberCase sum[] = {
      {u"=INTERESSI(0,1;2;3;1000)+P.RATA(0,1;2;3;1000)-RATA(0,1;3;1000)", 0,
       1e-9},
  };
  ExpectNumbers(sum);
}

TEST_F(FinancialFunctionsTest, NumberOfPeriods) {
  const NumberCase numbers[] = {
      {u"=NUM.RATE(0,1;-402,1148036;1000)", 3, 1e-6},
      {u"=NUM.RATE(0;-100;1000)", 10, 0},
      {u"=NUM.RATE(0,1;100;1000)", -7.272540897341714, 1e-9},
  };
  ExpectNumbers(numbers);
  const ShownCase cases[] = {
      {u"=NUM.RATE(0;0;1000)", u"#DIV/0!"},
      {u"=NUM.RATE(-1;-100;1000)", u"#NUM!"},
      {u"=NUM.RATE(0,1;-100;1000)", u"#NUM!"},  // h = 0
      {u"=NUM.RATE(0,1;-50;1000)", u"#NUM!"},   // never paid off
  };
  ExpectShown(cases);
}

TEST_F(FinancialFunctionsTest, NetPresentValue) {
  Enter("A1", u"100");
  At("A2")->SetString(u"x");
  At("A3")->SetBoolean(true);
  Enter("A4", u"100");
  Enter("B1", u"=1/0");
  const NumberCase numbers[] = {
      {u"=VAN(0,1;100;100)", 173.5537190082645, 1e-9},
      {u"=VAN(0,1;{100;100})", 173.5537190082645, 1e-9},
      // A later array takes part as a whole too.
      {u"=VAN(0,1;100;{100;100})", 248.6851990984222, 1e-9},
      {u"=VAN(0,1;A1:A4)", 173.5537190082645, 1e-9},  // text, boolean skipped
      {u"=VAN(0,1;;100)", 82.64462809917356, 1e-9},   // omitted counts as 0
      {u"=VAN(0,1;\"100\")", 90.90909090909091, 1e-9},
      {u"=VAN(0,1)", 0, 0},
      {u"=VAN(0;1;2;3)", 6, 0},
  };
  ExpectNumbers(numbers);
  const ShownCase cases[] = {
      {u"=VAN(-1;100)", u"#DIV/0!"},
      {u"=VAN(0,1;\"x\")", u"#VALORE!"},
      {u"=VAN(0,1;A1:B1)", u"#DIV/0!"},
  };
  ExpectShown(cases);
}

TEST_F(FinancialFunctionsTest, ElementWiseOverArrays) {
  const ShownCase cases[] = {
      {u"=SOMMA(RATA(0;{1;2};100))", u"-150"},
      {u"=CONCATENA(VAL.FUT(0;{1;2};-1))", u"12"},
  };
  ExpectShown(cases);
}

}  // namespace
}  // namespace numira
