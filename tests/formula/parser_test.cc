#include <gtest/gtest.h>

#include "formula/controller.h"
#include "formula_fixture.h"
#include "model/defined_names.h"
#include "model/formula_link.h"

namespace numira {
namespace {

using ParserTest = FormulaTest;

struct PrintCase {
  const char16_t* typed;
  const char16_t* italian;  // printed back in the workbook's syntax
  const char16_t* english;  // printed under the file syntax
};

TEST_F(ParserTest, ItalianTextPrintsBackInBothSyntaxes) {
  book->AppendSheet(u"Q1-Q2");
  book->AppendSheet(u"Vendite");
  const PrintCase cases[] = {
      {u"=SOMMA(A1;B1)", u"=SOMMA(A1;B1)", u"=SUM(A1,B1)"},
      {u"=somma(a1)", u"=SOMMA(A1)", u"=SUM(A1)"},
      {u"=SOMMA(A1,B1)", u"=SOMMA(A1,B1)", u"=SUM((A1,B1))"},
      {u"=1,5", u"=1,5", u"=1.5"},
      {u"=1.5", u"=1.5", u"=1.5"},
      {u"=-2^2", u"=-2^2", u"=-2^2"},
      {u"=2^3^2", u"=2^3^2", u"=2^3^2"},
      {u"=1+2&3", u"=1+2&3", u"=1+2&3"},
      {u"=(1+2)*3", u"=(1+2)*3", u"=(1+2)*3"},
      {u"=A1 B1", u"=A1 B1", u"=A1 B1"},
      {u"=A1 +B1", u"=A1+B1", u"=A1+B1"},
      {u"=-5", u"=-5", u"=-5"},
      {u"=--5", u"=--5", u"=--5"},
      {u"=+A1", u"=A1", u"=A1"},
      {u"=5%", u"=5%", u"=5%"},
      {u"='Q1-Q2'!A1", u"='Q1-Q2'!A1", u"='Q1-Q2'!A1"},
      {u"=vendite!$A$1:B$2", u"=Vendite!$A$1:B$2", u"=Vendite!$A$1:B$2"},
      {u"={1;2:3;4}", u"={1;2:3;4}", u"={1,2;3,4}"},
      {u"=\"a\"\"b\"", u"=\"a\"\"b\"", u"=\"a\"\"b\""},
      {u"=A:A", u"=A:A", u"=A:A"},
      {u"=$2:3", u"=$2:3", u"=$2:3"},
      {u"=SE(A1>0;\"sì\";FALSE)", u"=SE(A1>0;\"sì\";FALSE)",
       u"=IF(A1>0,\"sì\",FALSE)"},
      {u"=SOMMA(1;;2)", u"=SOMMA(1;;2)", u"=SUM(1,,2)"},
      {u"=PI.GRECO()", u"=PI.GRECO()", u"=PI()"},
      {u"=#N/D", u"=#N/D", u"=#N/A"},
      {u"=CONTA.SET.CUBO(A1)", u"=CONTA.SET.CUBO(A1)", u"=CUBESETCOUNT(A1)"},
      {u"=pippo(1;2)", u"=pippo(1;2)", u"=pippo(1,2)"},
      {u"=0,000000000012345", u"=1,2345E-11", u"=1.2345E-11"},
      {u"=123456789012345", u"=1,23456789012345E+14", u"=1.23456789012345E+14"},
      {u"=3,14159265358979", u"=3,14159265358979", u"=3.14159265358979"},
      {u"=A1:INDICE(B1:B3;2)", u"=A1:INDICE(B1:B3;2)", u"=A1:INDEX(B1:B3,2)"},
      {u"=SOMMA( A1 : A3 )", u"=SOMMA(A1:A3)", u"=SUM(A1:A3)"},
      {u"=A1;B1", u"=A1;B1", u"=A1,B1"},
      // Letters match as wide upper-casing gives them, beyond ASCII too.
      {u"=ſ1+ıv2", u"=S1+IV2", u"=S1+IV2"},
  };
  FormatSettings file;
  for (const PrintCase& c : cases) {
    SCOPED_TRACE(U8(c.typed));
    Cell* cell = CellAt(0, 5);
    cell->EnterText(c.typed);
    ASSERT_EQ(cell->ValueKind(), CellValueKind::kFormula);
    Formula* f = cell->GetFormula();
    EXPECT_EQ(f->error_position(), 0u);
    EXPECT_EQ(U8(f->AsText(book->format_settings())), U8(c.italian));
    EXPECT_EQ(U8(f->AsText(file)), U8(c.english));
  }
}

TEST_F(ParserTest, FileSyntaxReadsEnglishFormulas) {
  FormatSettings file;
  struct Case {
    const char16_t* text;
    const char16_t* back;
  } cases[] = {
      {u"=sum(a1,B2)", u"=SUM(A1,B2)"},
      {u"=SUM((A1,B1))", u"=SUM((A1,B1))"},
      {u"=1.5*2", u"=1.5*2"},
      {u"=_xlfn.STDEV.S(A1:A3)", u"=STDEV.S(A1:A3)"},
      {u"=IF(TRUE,\"x\",\"y\")", u"=IF(TRUE,\"x\",\"y\")"},
      {u"={1,2;3,4}", u"={1,2;3,4}"},
      {u"=A1:INDEX(B1:B3,2)", u"=A1:INDEX(B1:B3,2)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(U8(RoundTrip(c.text, file)), U8(c.back)) << U8(c.text);
  }
}

TEST_F(ParserTest, SyntaxErrorsKeepTextAndPosition) {
  struct Case {
    const char16_t* text;
    uint32_t position;
  } cases[] = {
      {u"=SOMMA(1;2", 9},  // unbalanced: the end of the text
      {u"=(1+2", 4},      {u"=1+)", 3}, {u"=\"abc", 4},
      {u"=1+!", 3},       {u"=]", 1},   {u"=\"a\"\"b", 5},
  };
  for (const Case& c : cases) {
    uint32_t position = 0;
    std::u16string back = RoundTrip(c.text, book->format_settings(), &position);
    EXPECT_EQ(position, c.position) << U8(c.text);
    EXPECT_EQ(U8(back), U8(c.text)) << "keeps the typed text";
  }
  // A cell keeps such a formula, which shows #VALORE!.
  Cell* cell = CellAt(0, 0);
  cell->EnterText(u"=1+!");
  EXPECT_EQ(cell->ValueKind(), CellValueKind::kFormula);
  EXPECT_EQ(U8(cell->GetText()), "#VALORE!");
  // Not formulas at all.
  EXPECT_EQ(U8(RoundTrip(u"SOMMA(1)", book->format_settings())),
            "<not a formula>");
  EXPECT_EQ(U8(RoundTrip(u"", book->format_settings())), "<not a formula>");
}

// A formula in both syntaxes: as typed in the workbook and as a file
// holds it, each with the 1-based position (after the "=") of its syntax
// error.
struct SyntaxCase {
  const char16_t* typed;
  uint32_t typed_position;
  const char16_t* file;
  uint32_t file_position;
};

TEST_F(ParserTest, OperatorsWithoutTheirOperandsAreSyntaxErrors) {
  const SyntaxCase cases[] = {
      // An operator with nothing after it: the expression stops at the end
      // of the text (the position of its last character) or at the
      // separator or bracket that ends the argument.
      {u"=5-", 2, u"=5-", 2},
      {u"=2*3/", 4, u"=2*3/", 4},
      {u"=1+2*", 4, u"=1+2*", 4},
      {u"=1+2+3&", 6, u"=1+2+3&", 6},
      {u"=A1:", 3, u"=A1:", 3},
      {u"=-", 1, u"=-", 1},
      {u"=5--", 3, u"=5--", 3},
      {u"=SOMMA(1+;2)", 9, u"=SUM(1+,2)", 7},
      {u"=SE(A1;;2+)", 10, u"=IF(A1,,2+)", 10},
      {u"=1;+", 3, u"=1,+", 3},
      {u"={1;2+}", 6, u"={1,2+}", 6},
      // A binary operator with no operand before it: at the operator.
      {u"=<>1", 1, u"=<>1", 1},
      {u"=*2", 1, u"=*2", 1},
      {u"=/2*3", 1, u"=/2*3", 1},
      {u"==1", 1, u"==1", 1},
      {u"=%5", 1, u"=%5", 1},
      {u"=1+ *2", 4, u"=1+ *2", 4},
      {u"=SOMMA(&1)", 7, u"=SUM(&1)", 5},
      // Two operands with no operator between them: at the second one.
      {u"=1 2", 3, u"=1 2", 3},
      {u"=5%3", 3, u"=5%3", 3},
      {u"=(1)(2)", 4, u"=(1)(2)", 4},
      {u"=SOMMA(1)2", 9, u"=SUM(1)2", 7},
      {u"=\"a\"\"b\" 1", 8, u"=\"a\"\"b\" 1", 8},
      {u"=SOMMA(A1) B1", 11, u"=SUM(A1) B1", 9},
  };
  FormatSettings file;
  for (const SyntaxCase& c : cases) {
    SCOPED_TRACE(U8(c.typed));
    uint32_t position = 0;
    std::u16string back =
        RoundTrip(c.typed, book->format_settings(), &position);
    EXPECT_EQ(position, c.typed_position);
    EXPECT_EQ(U8(back), U8(c.typed)) << "keeps the typed text";
    back = RoundTrip(c.file, file, &position);
    EXPECT_EQ(position, c.file_position) << U8(c.file);
    EXPECT_EQ(U8(back), U8(c.file)) << "keeps the file's text";
  }
  // Such a cell shows #VALORE!, not a number computed from half a formula.
  for (const char16_t* text : {u"=5-", u"=1 2", u"=2*3/", u"=<>1"}) {
    EXPECT_EQ(U8(Eval(text)), "#VALORE!") << U8(text);
  }
}

TEST_F(ParserTest, SignsPercentAndBlanksStayValid) {
  Enter("A1", u"3");
  Enter("B1", u"4");
  Enter("B2", u"5");
  struct Case {
    const char16_t* typed;
    const char* value;
    const char16_t* file;  // the same formula as a file holds it
  } cases[] = {
      {u"=-2^2", "4", u"=-2^2"},
      {u"=50%", "0,5", u"=50%"},
      {u"=5%%", "0,0005", u"=5%%"},
      {u"=A1:B1 B1:B2", "4", u"=A1:B1 B1:B2"},
      {u"=A1 B1", "#NULL!", u"=A1 B1"},
      {u"=A1 +B1", "7", u"=A1 +B1"},
      {u"=A1 -B1", "-1", u"=A1 -B1"},
      {u"=1+ -2", "-1", u"=1+ -2"},
      {u"=2^-1", "0,5", u"=2^-1"},
      {u"=+A1", "3", u"=+A1"},
      {u"=--5", "5", u"=--5"},
      {u"=---A1", "-3", u"=---A1"},
      {u"=+-+A1", "-3", u"=+-+A1"},
      {u"=SE(A1<>1;1;2)", "1", u"=IF(A1<>1,1,2)"},
      {u"=SE(A1>=-1;1;2)", "1", u"=IF(A1>=-1,1,2)"},
      {u"=\"1+\"&\"*\"", "1+*", u"=\"1+\"&\"*\""},
      {u"=SOMMA(A1;)", "3", u"=SUM(A1,)"},
      {u"=SE(A1;;2)", "0", u"=IF(A1,,2)"},
      {u"=SOMMA({1;2:3;4})", "10", u"=SUM({1,2;3,4})"},
      {u"=-(1)", "-1", u"=-(1)"},
  };
  FormatSettings file;
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.typed));
    EXPECT_EQ(U8(Eval(c.typed)), c.value);
    uint32_t position = 1;
    RoundTrip(c.typed, book->format_settings(), &position);
    EXPECT_EQ(position, 0u);
    RoundTrip(c.file, file, &position);
    EXPECT_EQ(position, 0u) << U8(c.file);
  }
}

TEST_F(ParserTest, NumbersOutOfRangeAreErrorsNotWrapped) {
  struct Case {
    const char16_t* text;
    uint32_t position;  // of the syntax error, 0 when the text parses
    const char* value;  // of a formula that parses
  } cases[] = {
      // External workbooks: the number fills an int32_t.
      {u"=[2147483647]Foglio1!A1", 0, nullptr},
      {u"=[2147483648]Foglio1!A1", 2, nullptr},
      {u"=[4294967295]Foglio1!A1", 2, nullptr},
      {u"=[4294967297]Foglio1!A1", 2, nullptr},
      {u"=[18446744073709551617]Foglio1!A1", 2, nullptr},
      {u"=1+[99999999999999999999]!pippo", 4, nullptr},
      {u"=[000000000000000000001]Foglio1!A1", 0, nullptr},
      // Rows: beyond the grid a reference gives #RIF!; too large to hold
      // it is an error at its first digit.
      {u"=A100000000", 0, "#RIF!"},
      {u"=A100000001", 2, nullptr},
      {u"=A4294967297", 2, nullptr},
      {u"=A18446744073709551617", 2, nullptr},
      {u"=$A$4294967297", 4, nullptr},
      {u"=A1:B4294967297", 5, nullptr},
      {u"=SOMMA(A1:A4294967297)", 11, nullptr},
      {u"=1:4294967297", 3, nullptr},
      {u"=4294967297:4294967298", 1, nullptr},
      {u"=Foglio1!C18446744073709551617", 10, nullptr},
      // Not a reference at all: a name, whatever its digits.
      {u"=A99999999999999999999X", 0, "#NOME?"},
      // Number literals beyond the range of floats.
      {u"=1E308*10", 0, "#NUM!"},
      {u"=1E309", 1, nullptr},
      {u"=2+1E99999999999999999999", 3, nullptr},
      {u"=1E-400", 0, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.text));
    uint32_t position = 0;
    std::u16string back = RoundTrip(c.text, book->format_settings(), &position);
    EXPECT_EQ(position, c.position);
    if (c.position != 0) {
      EXPECT_EQ(U8(back), U8(c.text)) << "keeps the typed text";
    } else if (c.value) {
      EXPECT_EQ(U8(Eval(c.text)), c.value);
    }
  }
  // The largest external number prints back as it was and reads back the
  // same, under both syntaxes.
  FormatSettings file;
  const FormatSettings* syntaxes[] = {&book->format_settings(), &file};
  for (const FormatSettings* s : syntaxes) {
    uint32_t position = 1;
    std::u16string back = RoundTrip(u"=[2147483647]Foglio1!A1", *s, &position);
    EXPECT_EQ(position, 0u);
    EXPECT_EQ(U8(back), "=[2147483647]Foglio1!A1");
    EXPECT_EQ(U8(RoundTrip(back, *s, &position)), U8(back));
    EXPECT_EQ(position, 0u);
  }
}

TEST_F(ParserTest, R1C1NumbersOutOfRangeAreErrors) {
  book->view_options().r1c1_reference = true;
  book->OptionsViewChanged();
  struct Case {
    const char16_t* text;
    uint32_t position;  // 0: parses and prints back as it was
  } cases[] = {
      {u"=R[100000000]C", 0},
      {u"=R[-100000000]C", 0},
      {u"=R100000000C1", 0},
      {u"=R[100000001]C", 3},
      {u"=R[-2147483649]C", 4},
      {u"=RC[4294967296]", 4},
      {u"=R4294967297C1", 2},
      {u"=R1C99999999999", 4},
      {u"=R[18446744073709551617]:R[1]", 3},
      {u"=C1:C4294967297", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.text));
    uint32_t position = 0;
    std::u16string back = RoundTrip(c.text, book->format_settings(), &position);
    EXPECT_EQ(position, c.position);
    EXPECT_EQ(U8(back), U8(c.text));
  }
}

// "=10+1+1...": `length` characters after the "=", worth length / 2 + 9.
std::u16string SumOfOnes(size_t length) {
  std::u16string text = length % 2 ? u"=100" : u"=10";
  while (text.size() < length + 1) text += u"+1";
  return text;
}

TEST_F(ParserTest, FormulasOverTheLengthLimitAreRefusedWhole) {
  std::u16string longest = SumOfOnes(kMaxFormulaLength);
  ASSERT_EQ(longest.size(), kMaxFormulaLength + 1);
  EXPECT_FALSE(IsFormulaTooLong(longest));
  EXPECT_EQ(U8(Eval(longest)), "4105");  // 10 and 4095 ones

  for (size_t length : {kMaxFormulaLength + 1, size_t{39999}}) {
    SCOPED_TRACE(length);
    std::u16string text = SumOfOnes(length);
    ASSERT_EQ(text.size(), length + 1);
    EXPECT_TRUE(IsFormulaTooLong(text));
    EXPECT_TRUE(IsFormulaTooLong(std::u16string_view(text).substr(1)))
        << "as a file holds it, without the \"=\"";
    uint32_t position = 0;
    EXPECT_EQ(RoundTrip(text, book->format_settings(), &position), text);
    EXPECT_EQ(position, kMaxFormulaLength + 1);
    FormatSettings file;
    EXPECT_EQ(RoundTrip(text, file, &position), text);
    EXPECT_EQ(position, kMaxFormulaLength + 1);
    // The cell keeps the text as typed and computes nothing from a part of
    // it; the editor puts the caret on the first character past the limit.
    Cell* cell = Enter("C3", text);
    ASSERT_EQ(cell->ValueKind(), CellValueKind::kFormula);
    EXPECT_EQ(cell->GetFormula()->AsText(book->format_settings()), text);
    EXPECT_EQ(U8(cell->GetText()), "#VALORE!");
    EXPECT_EQ(FindSyntaxError(text, book.get()), kMaxFormulaLength + 1);
  }
  // Other syntax errors are not too long.
  EXPECT_FALSE(IsFormulaTooLong(u"=1+"));
  EXPECT_EQ(FindSyntaxError(u"=1+", book.get()), 3u);
}

TEST_F(ParserTest, FileSyntaxReadsTheTildeAsUnion) {
  FormatSettings file;
  const char16_t* areas = u"=AREAS((A1:B2~C3:D4))";
  Formula f(book.get(), CellAt(5, 5));
  ASSERT_TRUE(ParseFormulaText(areas, &f, file));
  ASSERT_EQ(f.error_position(), 0u);
  // AREAS, the parentheses, and inside them two areas and their union.
  std::vector<TokenKind> kinds;
  for (const FormulaToken& t : f.tokens()) kinds.push_back(t.kind);
  ASSERT_EQ(kinds.size(), 6u);
  EXPECT_EQ(kinds[0], TokenKind::kFunction);
  EXPECT_EQ(kinds[2], TokenKind::kParentheses);
  EXPECT_EQ(kinds[3], TokenKind::kReference);
  EXPECT_EQ(kinds[4], TokenKind::kReference);
  ASSERT_EQ(kinds[5], TokenKind::kOperation);
  EXPECT_EQ(f.tokens()[5].op(), FormulaOperator::kUnion);
  EXPECT_EQ(U8(f.AsText(file)), "=AREAS((A1:B2,C3:D4))");
  EXPECT_EQ(U8(f.AsText(book->format_settings())), "=AREE((A1:B2,C3:D4))");
  // What is written reads back and writes the same.
  EXPECT_EQ(U8(RoundTrip(f.AsText(file), file)), "=AREAS((A1:B2,C3:D4))");
  EXPECT_EQ(
      U8(RoundTrip(f.AsText(book->format_settings()), book->format_settings())),
      "=AREE((A1:B2,C3:D4))");
  // Outside brackets, the file syntax needs them around the union.
  EXPECT_EQ(U8(RoundTrip(u"=SUM(A1~B1,C1)", file)), "=SUM((A1,B1),C1)");
  // The tilde is no operator in the workbook's syntax: a name.
  Formula typed(book.get(), CellAt(5, 5));
  ASSERT_TRUE(ParseFormulaText(u"=(A1~B1)", &typed, book->format_settings()));
  EXPECT_EQ(typed.error_position(), 0u);
  for (const FormulaToken& t : typed.tokens()) {
    EXPECT_FALSE(t.kind == TokenKind::kOperation &&
                 t.op() == FormulaOperator::kUnion);
  }
  EXPECT_EQ(U8(typed.AsText(book->format_settings())), "=(A1~B1)");
  uint32_t position = 1;
  EXPECT_EQ(U8(RoundTrip(u"=(A1~B1)", file, &position)), "=(A1,B1)");
  EXPECT_EQ(position, 0u);
}

TEST_F(ParserTest, ReferenceNotations) {
  book->view_options().r1c1_reference = true;
  book->OptionsViewChanged();
  Cell* b2 = CellAt(1, 1);
  CellAt(0, 1)->SetFloat(7);
  b2->EnterText(u"=R[-1]C");
  EXPECT_EQ(b2->GetFloat(), 7);
  EXPECT_EQ(U8(b2->GetFormula()->AsText(book->format_settings())), "=R[-1]C");
  CellAt(5, 5)->EnterText(u"=RC+R1C2*2");
  EXPECT_EQ(U8(CellAt(5, 5)->GetFormula()->AsText(book->format_settings())),
            "=RC+R1C2*2");
  book->view_options().r1c1_reference = false;
  book->OptionsViewChanged();
  EXPECT_EQ(U8(b2->GetFormula()->AsText(book->format_settings())), "=B1");
  EXPECT_EQ(U8(CellAt(5, 5)->GetFormula()->AsText(book->format_settings())),
            "=F6+$B$1*2");
}

TEST_F(ParserTest, ColumnsBeyondTheGridParseAndGiveRif) {
  Cell* cell = CellAt(0, 0);
  cell->EnterText(u"=XFE1");
  ASSERT_EQ(cell->ValueKind(), CellValueKind::kFormula);
  EXPECT_EQ(U8(cell->GetText()), "#RIF!");
}

TEST_F(ParserTest, DefinedNamesAndUnknownNames) {
  CellAt(0, 0)->SetFloat(4);
  book->defined_names()->Add(u"Quattro", u"=Foglio1!$A$1");
  Cell* cell = CellAt(1, 1);
  cell->EnterText(u"=quattro*2");
  EXPECT_EQ(cell->GetFloat(), 8);
  EXPECT_EQ(U8(cell->GetFormula()->AsText(book->format_settings())),
            "=quattro*2");
  cell->EnterText(u"=sconosciuto+1");
  EXPECT_EQ(U8(cell->GetText()), "#NOME?");
  cell->EnterText(u"=SE.NON.DISP(1;2)");
  EXPECT_EQ(U8(cell->GetText()), "#NOME?");
}

TEST_F(ParserTest, DeepNestingIsAnErrorNotACrash) {
  // Deep, yet short enough to be a formula.
  std::u16string deep = u"=";
  for (int i = 0; i < 4000; ++i) deep += u"(";
  deep += u"1";
  for (int i = 0; i < 4000; ++i) deep += u")";
  ASSERT_FALSE(IsFormulaTooLong(deep));
  uint32_t position = 0;
  RoundTrip(deep, book->format_settings(), &position);
  EXPECT_NE(position, 0u);
  std::u16string calls = u"=";
  for (int i = 0; i < 1500; ++i) calls += u"ASS(";
  calls += u"1";
  for (int i = 0; i < 1500; ++i) calls += u")";
  ASSERT_FALSE(IsFormulaTooLong(calls));
  RoundTrip(calls, book->format_settings(), &position);
  EXPECT_NE(position, 0u);
  // Moderate nesting still works.
  EXPECT_EQ(U8(Eval(u"=((((((((((1+1))))))))))")), "2");
}

TEST_F(ParserTest, CopiesShareTheirChainUntilOneChanges) {
  Sheet* other = book->AppendSheet(u"Altro");
  Cell* c1 = Enter("C1", u"=A1+Altro!B1");
  Formula* f = c1->GetFormula();
  Cell* c2 = At("C2");
  Cell* c3 = At("C3");
  c2->SetFormula(CloneFormulaFor(f, c2, false));  // moved
  c3->SetFormula(CloneFormulaFor(f, c3, true));   // same targets
  EXPECT_EQ(&c2->GetFormula()->tokens(), &f->tokens());
  const FormatSettings& it = book->format_settings();
  EXPECT_EQ(U8(f->AsText(it)), "=A1+Altro!B1");
  EXPECT_EQ(U8(c2->GetFormula()->AsText(it)), "=A2+Altro!B2");
  EXPECT_EQ(U8(c3->GetFormula()->AsText(it)), "=A1+Altro!B1");
  // Losing the sheet changes every copy, each through its own chain.
  book->DeleteSheet(other);
  // The lost sheet reads as the syntax writes the error, and reads back.
  EXPECT_EQ(U8(f->AsText(it)), "=A1+#RIF!B1");
  EXPECT_EQ(U8(c2->GetFormula()->AsText(it)), "=A2+#RIF!B2");
  EXPECT_EQ(U8(c3->GetFormula()->AsText(it)), "=A1+#RIF!B1");
  EXPECT_EQ(U8(Enter("C4", u"=A1+#RIF!B1")->GetFormula()->AsText(it)),
            "=A1+#RIF!B1");
  EXPECT_EQ(U8(f->AsText(FormatSettings())), "=A1+#REF!B1");
  // Typing a new formula into one copy leaves the other alone.
  Enter("C1", u"=5");
  EXPECT_EQ(U8(c2->GetFormula()->AsText(it)), "=A2+#RIF!B2");
}

}  // namespace
}  // namespace numira
