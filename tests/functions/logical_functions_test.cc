// Logical functions typed as Italian formulas under Italian settings.
#include "function_cases.h"

namespace numira {
namespace {

class LogicalFunctionsTest : public FunctionTest {
 protected:
  // B1 1, B2 the text abc, B3 0; C1 the text vero; D1 #DIV/0!.
  void SetUp() override {
    Enter("B1", u"1");
    At("B2")->SetString(u"abc");
    Enter("B3", u"0");
    At("C1")->SetString(u"vero");
    Enter("D1", u"=1/0");
  }
};

TEST_F(LogicalFunctionsTest, If) {
  const ShownCase cases[] = {
      {u"=SE(1;\"a\")", u"a"},
      {u"=SE(0;\"a\")", u"FALSE"},
      {u"=SE(0;\"a\";)", u"0"},
      {u"=SE(#N/D;1;2)", u"#N/D"},
      {u"=SE(VERO();1/0;2)", u"#DIV/0!"},
      {u"=SE(FALSO();1/0;2)", u"2"},  // the branch not taken may fail
      {u"=SE(VERO();2;1/0)", u"2"},
      {u"=SE(1)", u"TRUE"},
      {u"=SE(2;\"a\";\"b\")", u"a"},
      {u"=SE(\"1\";\"a\";\"b\")", u"a"},  // a numeric text constant
      {u"=SE(\"x\";\"a\";\"b\")", u"#VALORE!"},
      {u"=SE(B2;\"a\";\"b\")", u"#VALORE!"},  // a text from a cell
      {u"=SE(Z1;\"a\";\"b\")", u"b"},         // empty counts as 0
      {u"=SE(B1;D1;1)", u"#DIV/0!"},
      {u"=SE(B3;D1;B2)", u"abc"},
      {u"=SE(VERO();;1)", u"0"},
      {u"=SE(D1;1;2)", u"#DIV/0!"},
      {u"=SOMMA(SE({1;0;1};10;1))", u"21"},  // one call per element
  };
  ExpectShown(cases);
}

TEST_F(LogicalFunctionsTest, IfErrorAndIfNa) {
  const ShownCase cases[] = {
      {u"=SE.ERRORE(1/0;\"x\")", u"x"},
      {u"=SE.ERRORE(5;\"x\")", u"5"},
      {u"=SE.ERRORE(D1;\"x\")", u"x"},
      {u"=SE.ERRORE(1/0;)", u"0"},
      {u"=SE.ERRORE(;\"x\")", u"0"},
      {u"=SE.ERRORE(1/0;NON.DISP())", u"#N/D"},
      {u"=SE.ERRORE(\"a\"+1;\"x\")", u"x"},
      {u"=SE.NON.DISP.(1/0;\"x\")", u"#DIV/0!"},
      {u"=SE.NON.DISP.(NON.DISP();\"x\")", u"x"},
      {u"=SE.NON.DISP.(#N/D;1/0)", u"#DIV/0!"},
      {u"=SE.NON.DISP.(7;\"x\")", u"7"},
      {u"=SOMMA(SE.ERRORE(1/{1;0;2};0))", u"1,5"},
  };
  ExpectShown(cases);
}

TEST_F(LogicalFunctionsTest, AndOrXor) {
  const ShownCase cases[] = {
      {u"=E(1;2;VERO())", u"TRUE"},
      {u"=E(1;0)", u"FALSE"},
      {u"=E(Z1:Z3)", u"#VALORE!"},  // nothing takes part
      {u"=O(\"true\";FALSO())", u"TRUE"},
      {u"=O(\"FALSE\")", u"FALSE"},
      {u"=O(\"si\")", u"#VALORE!"},
      {u"=E(\"\")", u"#VALORE!"},
      {u"=E(\"Vero\")", u"#VALORE!"},  // constants use the untranslated words
      {u"=XOR(VERO();VERO();VERO())", u"TRUE"},
      {u"=XOR(VERO();VERO())", u"FALSE"},
      {u"=XOR(FALSO();FALSO())", u"FALSE"},
      {u"=E(B1:B2)", u"TRUE"},  // the text of B2 does not take part
      {u"=E(B1:B3)", u"FALSE"},
      {u"=O(B2)", u"#VALORE!"},
      {u"=O(C1)", u"#VALORE!"},  // a cell text, even the word Vero
      {u"=E(B1;D1)", u"#DIV/0!"},
      {u"=O(1;1/0)", u"#DIV/0!"},
      {u"=O(;1)", u"TRUE"},  // an omitted argument is FALSE
      {u"=E(;1)", u"FALSE"},
      {u"=E({1;0})", u"FALSE"},
      {u"=E({1;\"x\"})", u"TRUE"},  // array texts do not take part
      // Arrays take part as a whole in every place.
      {u"=E(1;{1;0})", u"FALSE"},
      {u"=O(0;{0;1})", u"TRUE"},
      {u"=XOR(1;{1;1})", u"TRUE"},
      {u"=E()", u"#N/D"},
  };
  ExpectShown(cases);
}

TEST_F(LogicalFunctionsTest, NotTrueFalse) {
  const ShownCase cases[] = {
      {u"=NON(0)", u"TRUE"},           {u"=NON(2)", u"FALSE"},
      {u"=NON(VERO())", u"FALSE"},     {u"=NON(Z1)", u"TRUE"},
      {u"=NON(\"abc\")", u"#VALORE!"}, {u"=NON(\"0\")", u"TRUE"},
      {u"=NON(\"false\")", u"TRUE"},   {u"=NON(B2)", u"#VALORE!"},
      {u"=NON(1/0)", u"#DIV/0!"},      {u"=VERO()", u"TRUE"},
      {u"=FALSO()", u"FALSE"},         {u"=VERO()+1", u"2"},
      {u"=FALSO()*5", u"0"},
  };
  ExpectShown(cases);
}

TEST_F(LogicalFunctionsTest, TextsSurvive) {
  const ShownCase cases[] = {
      {u"=SE(1;\"Perché 😀\")", u"Perché 😀"},
      {u"=SE(0;1;\"città\")", u"città"},
      {u"=SE.ERRORE(1/0;\"già 𝄞\")", u"già 𝄞"},
      {u"=SE.NON.DISP.(\"è\";0)", u"è"},
  };
  ExpectShown(cases);
}

}  // namespace
}  // namespace numira
