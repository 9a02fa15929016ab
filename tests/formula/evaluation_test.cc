#include <gtest/gtest.h>

#include "formula/controller.h"
#include "formula_fixture.h"
#include "model/cell_style.h"
#include "model/display_value.h"
#include "platform/convert.h"
#include "platform/errors.h"
#include "platform/locale.h"

namespace numira {
namespace {

using EvaluationTest = FormulaTest;

struct EvalCase {
  const char16_t* formula;
  const char16_t* shown;  // the cell's plain text under Italian settings
};

TEST_F(EvaluationTest, OperatorsAndConversions) {
  Enter("A1", u"3");
  At("A1")->SetString(u"3");
  const EvalCase cases[] = {
      {u"=1+\"\"", u"#VALORE!"},
      {u"=1+\"3\"", u"4"},
      {u"=ASS(A1)",
       u"#VALORE!"},     // a function's number argument refuses cell texts
      {u"=A1+1", u"4"},  // operators convert them
      {u"=TRUE+1", u"2"},
      {u"=1/0", u"#DIV/0!"},
      {u"=0^0", u"#NUM!"},
      {u"=\"a\"<\"B\"", u"TRUE"},
      {u"=1<\"a\"", u"TRUE"},
      {u"=TRUE<\"a\"", u"TRUE"},
      {u"=\"abc\"=\"ABC\"", u"TRUE"},
      {u"=-2^2", u"4"},
      {u"=2^3^2", u"64"},
      {u"=1+2&3", u"33"},
      {u"=1&2=12", u"FALSE"},
      {u"=50%", u"0,5"},
      {u"=--5", u"5"},
      {u"=1,5*2", u"3"},
      {u"=1.5", u"#NOME?"},
      {u"=", u"#VALORE!"},
      {u"=(1;2)", u"#VALORE!"},
      {u"=Z1+1", u"1"},  // empty cells count as 0
      {u"=\"x\"&Z1&\"y\"", u"xy"},
  };
  for (const EvalCase& c : cases)
    EXPECT_EQ(U8(Eval(c.formula)), U8(c.shown)) << U8(c.formula);
}

// The date functions push dates; under the general format their cells
// show dates, while numbers computed from them stay numbers and a format
// the user gave wins.
TEST_F(EvaluationTest, DateResultsShowAsDatesUnderTheGeneralFormat) {
  const EvalCase cases[] = {
      {u"=DATA(2024;3;15)", u"15/03/2024"},
      {u"=FINE.MESE(DATA(2024;1;15);1)", u"29/02/2024"},
      {u"=DATA.MESE(DATA(2024;1;31);1)", u"29/02/2024"},
      {u"=DATA(2024;3;15)*1", u"45366"},
      {u"=ORARIO(10;30;0)", u"0,4375"},
      {u"=ANNO(DATA(2024;3;15))", u"2024"},
  };
  int row = 0;
  for (const EvalCase& c : cases) {
    Cell* cell = CellAt(row++, 0);
    cell->EnterText(c.formula);
    EXPECT_EQ(U8(cell->GetDisplayValue().text), U8(c.shown)) << U8(c.formula);
  }
  Cell* today = CellAt(row++, 0);
  today->EnterText(u"=OGGI()");
  EXPECT_EQ(U8(today->GetDisplayValue().text),
            U8(DateTimeToText(today->GetFloat(), UserSettings())));
  EXPECT_NE(today->GetDisplayValue().text.find(u'/'), std::u16string::npos);
  Cell* formatted = CellAt(row++, 0);
  formatted->Style().DataFormat().SetFormatCode(u"0.00");
  formatted->EnterText(u"=DATA(2024;3;15)");
  EXPECT_EQ(U8(formatted->GetDisplayValue().text), "45366,00");
}

TEST_F(EvaluationTest, ImplicitIntersectionFollowsTheFormulaCell) {
  Enter("A1", u"10");
  Enter("A2", u"20");
  Enter("A3", u"30");
  Enter("B2", u"=A1:A3");
  EXPECT_EQ(U8(Text("B2")), "20");
  Enter("B5", u"=A1:A3");
  EXPECT_EQ(U8(Text("B5")), "#VALORE!");
  Enter("C1", u"=A1:B3");
  EXPECT_EQ(U8(Text("C1")), "#VALORE!");
}

TEST_F(EvaluationTest, ArraysBroadcast) {
  EXPECT_EQ(U8(Eval(u"={1;2}+{10:20}")),
            "11");  // the first element in an ordinary cell
  Cell* cell = At("D1");
  cell->EnterText(u"={1;2;3}+{1;2}");
  cell->GetFormula()->SetArrayArea(3, 1);
  book->Recalculate();
  // Column F, the third element: the shorter operand has none.
  Variant v = cell->GetFormula()->ValueAt(0, 5);
  ASSERT_TRUE(v.IsError());
  EXPECT_EQ(v.AsError(), ErrorCode::kNA);
  EXPECT_EQ(cell->GetFormula()->ValueAt(0, 4).ToDouble(), 4);
  // Element-wise functions over arrays.
  EXPECT_EQ(U8(Eval(u"=SOMMA(ASS({-1;-2;3}))")), "6");
  EXPECT_EQ(U8(Eval(u"={1;2:3}")), "#VALORE!");  // rows of different length
}

TEST_F(EvaluationTest, ArrayFormulasSpreadOverTheirArea) {
  Enter("A1", u"1");
  Enter("A2", u"2");
  Enter("A3", u"3");
  Enter("B3", u"=99");  // superseded by the array formula below
  Cell* b1 = At("B1");
  b1->EnterText(u"=A1:A3*2");
  b1->GetFormula()->SetArrayArea(1, 3);
  book->Recalculate();
  EXPECT_EQ(At("B1")->GetFloat(), 2);
  EXPECT_EQ(U8(At("B2")->GetText()), "4");
  EXPECT_EQ(U8(At("B3")->GetText()), "6");
  EXPECT_EQ(At("B3")->GetFormula(), nullptr);
  Enter("C1", u"=SOMMA(B1:B3)");
  EXPECT_EQ(Number("C1"), 12);
  EXPECT_EQ(sheet->GetCellData(1, 1).ToDouble(), 4);
  Variant outside = sheet->GetCellData(-1, 0);
  ASSERT_TRUE(outside.IsError());
  EXPECT_EQ(outside.AsError(), ErrorCode::kRef);
  // Clearing part of the array is refused.
  EXPECT_THROW(sheet->ClearCells(CellArea::Of(1, 1, 1, 1), kClearValues),
               PartOfArrayError);
}

// Each cell of an array formula's area shows its own element: an error in
// one element stays in its cell, an empty source cell shows 0.
TEST_F(EvaluationTest, ArrayElementsKeepTheirOwnErrors) {
  Enter("A1", u"0");
  Enter("A2", u"4");
  Enter("A3", u"8");
  Cell* b1 = At("B1");
  b1->EnterText(u"=2/A1:A3");
  b1->GetFormula()->SetArrayArea(1, 3);
  Cell* c1 = At("C1");
  c1->EnterText(u"=D1:D3");
  c1->GetFormula()->SetArrayArea(1, 3);
  Enter("D1", u"5");
  Enter("D3", u"7");  // D2 stays empty
  book->Recalculate();
  EXPECT_EQ(U8(At("B1")->GetText()), "#DIV/0!");
  EXPECT_EQ(U8(At("B2")->GetText()), "0,5");
  EXPECT_EQ(U8(At("B3")->GetText()), "0,25");
  EXPECT_EQ(U8(At("C2")->GetText()), "0");
  EXPECT_EQ(U8(At("C3")->GetText()), "7");
}

TEST_F(EvaluationTest, AggregatesTakeValuesByTheirSource) {
  Enter("A1", u"1");
  At("A2")->SetString(u"2");
  Enter("A3", u"TRUE");
  const EvalCase cases[] = {
      {u"=SOMMA(A1:A3)", u"1"},  // texts and booleans in cells are skipped
      {u"=SOMMA(\"x\";1)", u"#VALORE!"}, {u"=SOMMA(1;;2)", u"3"},
      {u"=SOMMA(1;TRUE)", u"2"},         {u"=SOMMA()", u"#N/D"},
      {u"=PRODOTTO(Z1)", u"0"},          {u"=SOMMA(A1:A3;1/0)", u"#DIV/0!"},
      {u"=SOMMA((A1;A2);10)", u"11"},
  };
  for (const EvalCase& c : cases)
    EXPECT_EQ(U8(Eval(c.formula)), U8(c.shown)) << U8(c.formula);
}

// An error is the value of the call or operation it stops. Several failing
// arguments: an argument evaluated before the call (an expression) fails the
// call first, then the reads in argument order; LibreOffice gives the same
// for these. The functions that look at errors run with the error value.
TEST_F(EvaluationTest, AnErrorIsTheValueOfWhatItStops) {
  Enter("A5", u"=1/0");
  Enter("A6", u"=NON.DISP()");
  const EvalCase cases[] = {
      {u"=POTENZA(\"testo\";1/0)", u"#DIV/0!"},
      {u"=POTENZA(1/0;\"testo\")", u"#DIV/0!"},
      {u"=ARROTONDA(NON.DISP();1/0)", u"#N/D"},
      {u"=ARCTAN.2(A5;A6)", u"#DIV/0!"},
      {u"=ARCTAN.2(A6;A5)", u"#N/D"},
      {u"=ARCTAN.2(#N/D;1/0)", u"#DIV/0!"},
      {u"=1/0+NON.DISP()", u"#DIV/0!"},
      {u"=NON.DISP()&1/0", u"#N/D"},
      {u"=-(1/0)", u"#DIV/0!"},
      {u"=SOMMA(1;A6;A5)", u"#N/D"},
      {u"=VAL.ERRORE(1/0)", u"TRUE"},
      {u"=VAL.NON.DISP(A5)", u"FALSE"},
      {u"=VAL.NUMERO(1/0)", u"FALSE"},
      {u"=VAL.TESTO(A6)", u"FALSE"},
      {u"=SE.ERRORE(1/0;5)", u"5"},
      {u"=SE.NON.DISP.(A5;5)", u"#DIV/0!"},
      {u"=SE(1;1;1/0)", u"1"},
      {u"=SE(0;1/0;NON.DISP())", u"#N/D"},
      {u"=SE(1/0;1;2)", u"#DIV/0!"},
  };
  for (const EvalCase& c : cases)
    EXPECT_EQ(U8(Eval(c.formula)), U8(c.shown)) << U8(c.formula);
  // The model reads a formula's error as one value.
  Cell* a5 = At("A5");
  EXPECT_EQ(a5->GetErrorCode(), ErrorCode::kDiv0);
  EXPECT_EQ(a5->GetFloat(), 0);
  EXPECT_EQ(U8(a5->GetText()), "#DIV/0!");
  Variant v = a5->GetVariant();
  ASSERT_TRUE(v.IsError());
  EXPECT_EQ(v.AsError(), ErrorCode::kDiv0);
}

TEST_F(EvaluationTest, FormulasReadOtherFormulas) {
  Enter("A1", u"=B1*2");
  Enter("B1", u"=C1+1");
  Enter("C1", u"4");
  EXPECT_EQ(Number("A1"), 10);
  Enter("C1", u"5");
  EXPECT_EQ(Number("A1"), 12);
  // A formula referring to a deleted sheet shows #RIF!.
  Sheet* other = book->AppendSheet(u"Altro");
  other->CreateCell(0, 0)->SetFloat(7);
  Enter("D1", u"=Altro!A1+1");
  EXPECT_EQ(Number("D1"), 8);
  book->DeleteSheet(other);
  EXPECT_EQ(U8(Text("D1")), "#RIF!");
  EXPECT_EQ(U8(At("D1")->GetFormula()->AsText(book->format_settings())),
            "=#RIF!A1+1");
}

}  // namespace
}  // namespace numira
