// Information functions typed as Italian formulas under Italian settings.
#include "function_cases.h"

namespace numira {
namespace {

class InformationFunctionsTest : public FunctionTest {
 protected:
  // B1 5, B2 the text 12, B3 a date, B4 VERO, B5 #DIV/0!, B6 #N/D, B7 the
  // empty text of a formula; B8 and below are empty.
  void SetUp() override {
    Enter("B1", u"5");
    At("B2")->SetString(u"12");
    Enter("B3", u"15/03/2024");
    At("B4")->SetBoolean(true);
    Enter("B5", u"=1/0");
    Enter("B6", u"=NON.DISP()");
    Enter("B7", u"=\"\"");
  }
};

TEST_F(InformationFunctionsTest, ErrorTests) {
  const ShownCase cases[] = {
      {u"=VAL.ERR(NON.DISP())", u"FALSE"},
      {u"=VAL.ERRORE(NON.DISP())", u"TRUE"},
      {u"=VAL.NON.DISP(NON.DISP())", u"TRUE"},
      {u"=VAL.ERR(1/0)", u"TRUE"},
      {u"=VAL.ERRORE(1/0)", u"TRUE"},
      {u"=VAL.NON.DISP(1/0)", u"FALSE"},
      {u"=VAL.ERR(5)", u"FALSE"},
      {u"=VAL.ERRORE(\"x\")", u"FALSE"},
      {u"=VAL.NON.DISP(B1)", u"FALSE"},
      {u"=VAL.ERR(B5)", u"TRUE"},
      {u"=VAL.ERR(B6)", u"FALSE"},
      {u"=VAL.NON.DISP(B6)", u"TRUE"},
      {u"=VAL.ERRORE(B5)", u"TRUE"},
      {u"=VAL.ERRORE(B8)", u"FALSE"},
      {u"=VAL.ERRORE(A1:A3)", u"TRUE"},  // no cell in the formula's row
      {u"=VAL.ERRORE(\"a\"+1)", u"TRUE"},
      {u"=VAL.ERRORE(#RIF!)", u"TRUE"},
      {u"=CONCATENA(VAL.NON.DISP({1;#N/D}))", u"FALSETRUE"},
      {u"=VAL.ERRORE()", u"#N/D"},
  };
  ExpectShown(cases);
}

TEST_F(InformationFunctionsTest, KindTests) {
  const ShownCase cases[] = {
      {u"=VAL.NUMERO(\"1\")", u"FALSE"},  // a text that looks like a number
      {u"=VAL.NUMERO(1)", u"TRUE"},
      {u"=VAL.NUMERO(B1)", u"TRUE"},
      {u"=VAL.NUMERO(B2)", u"FALSE"},
      {u"=VAL.NUMERO(B3)", u"TRUE"},  // a date
      {u"=VAL.NUMERO(B4)", u"FALSE"},
      {u"=VAL.NUMERO(VERO())", u"FALSE"},
      {u"=VAL.NUMERO(1/0)", u"FALSE"},
      {u"=VAL.TESTO(1/0)", u"FALSE"},
      {u"=VAL.TESTO(B2)", u"TRUE"},
      {u"=VAL.TESTO(B7)", u"TRUE"},
      {u"=VAL.TESTO(12)", u"FALSE"},
      {u"=VAL.NON.TESTO(1/0)", u"TRUE"},
      {u"=VAL.NON.TESTO(B2)", u"FALSE"},
      {u"=VAL.NON.TESTO(B8)", u"TRUE"},
      {u"=VAL.NON.TESTO(B5)", u"TRUE"},
      {u"=VAL.LOGICO(1/0)", u"FALSE"},
      {u"=VAL.LOGICO(B4)", u"TRUE"},
      {u"=VAL.LOGICO(FALSO())", u"TRUE"},
      {u"=VAL.LOGICO(\"TRUE\")", u"FALSE"},
      {u"=VAL.LOGICO(1)", u"FALSE"},
      {u"=VAL.VUOTO(1/0)", u"FALSE"},
      {u"=VAL.VUOTO(B8)", u"TRUE"},
      {u"=VAL.VUOTO(\"\")", u"FALSE"},
      {u"=VAL.VUOTO(B7)", u"FALSE"},
      {u"=VAL.VUOTO(B1)", u"FALSE"},
      {u"=VAL.VUOTO(B6)", u"FALSE"},  // an error is no empty value
      {u"=CONCATENA(VAL.NUMERO({1;\"1\";#N/D}))", u"TRUEFALSEFALSE"},
  };
  ExpectShown(cases);
}

TEST_F(InformationFunctionsTest, ParityTests) {
  const ShownCase cases[] = {
      {u"=VAL.DISPARI(-3)", u"TRUE"},
      {u"=VAL.DISPARI(-3,7)", u"TRUE"},  // truncated toward zero
      {u"=VAL.DISPARI(0)", u"FALSE"},
      {u"=VAL.PARI(VERO())", u"#VALORE!"},
      {u"=VAL.PARI(B8)", u"TRUE"},  // empty counts as 0
      {u"=VAL.PARI(2,9)", u"TRUE"},
      {u"=VAL.PARI(-3)", u"FALSE"},
      {u"=VAL.PARI(\"4\")", u"TRUE"},
      {u"=VAL.PARI(B2)", u"#VALORE!"},
      {u"=VAL.PARI(1E+20)", u"TRUE"},
      {u"=VAL.DISPARI(9007199254740991)", u"TRUE"},
      {u"=VAL.DISPARI(1/0)", u"#DIV/0!"},
  };
  ExpectShown(cases);
}

TEST_F(InformationFunctionsTest, NumberOfAValue) {
  const ShownCase cases[] = {
      {u"=NUM(VERO())", u"1"},
      {u"=NUM(FALSO())", u"0"},
      {u"=NUM(\"7\")", u"0"},
      {u"=NUM(B1)", u"5"},
      {u"=NUM(B2)", u"0"},
      {u"=NUM(B3)", u"45366"},  // a date as its serial
      {u"=NUM(B4)", u"1"},
      {u"=NUM(1/0)", u"#DIV/0!"},
      {u"=NUM(B8)", u"0"},  // an empty cell is 0
      {u"=NON.DISP()", u"#N/D"},
      {u"=NON.DISP()+1", u"#N/D"},
  };
  ExpectShown(cases);
}

}  // namespace
}  // namespace numira
