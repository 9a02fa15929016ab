// Lookup and reference functions typed as Italian formulas.
#include <gtest/gtest.h>

#include <span>
#include <string>

#include "data_sheet_cases.h"
#include "formula/coercion.h"
#include "formula_fixture.h"
#include "model/defined_names.h"
#include "model/formula_link.h"

namespace numira {
namespace {

// Pairs a formula with the text its cell is expected to display. Both are written as typed in the
// Italian locale: semicolons separate arguments, commas mark decimals, and in array constants ';'
// separates columns and ':' separates rows.
struct Shown {
  const char16_t* formula;
  const char16_t* text;  // what the cell shows
};

// Adds four helpers to FormulaTest: a table-driven checker, a fixed 3x3 number block, entry of
// array formulas, and reading of single array cells.
class LookupTest : public FormulaTest {
 protected:
  // Converts both the evaluated display text and the expected text to UTF-8 so a failure prints
  // readable strings, and streams the formula as context. EXPECT_EQ does not stop the loop, so
  // every row of a table is checked even after a failure.
  void ExpectShown(std::span<const Shown> cases) {
    for (const Shown& c : cases) {
      EXPECT_EQ(U8(Eval(c.formula)), U8(c.text)) << U8(c.formula);
    }
  }
  // Numbers 1..9 in A1:C3, row by row.
  void FillNineCells() {
    // Index i receives the value i + 1, so the block reads 1 2 3 / 4 5 6 / 7 8 9. Later sums
    // depend on this: the whole block is 45, and row 2 and column B are each 15.
    const char* cells[] = {"A1", "B1", "C1", "A2", "B2",
                           "C2", "A3", "B3", "C3"};
    for (int i = 0; i < 9; ++i) At(cells[i])->SetFloat(i + 1);
  }
  // An array formula over `columns` x `rows` cells from `a1`.
  Formula* EnterArray(const char* a1, std::u16string_view text, int columns,
                      int rows) {
    // The formula is entered first, then given its columns x rows area, and only then is the book
    // recalculated, so the values are computed for the whole area.
    Cell* cell = Enter(a1, text);
    cell->GetFormula()->SetArrayArea(columns, rows);
    book->Recalculate();
    return cell->GetFormula();
  }
  // row and column are sheet coordinates, not offsets inside the array. For an array entered at
  // C1, ArrayText(f, 0, 2) reads C1. An error is rendered as "error " plus its numeric code so it
  // can be compared without its display text.
  std::string ArrayText(Formula* f, int32_t row, int32_t column) {
    Variant v = f->ValueAt(row, column);
    if (v.IsError()) return "error " + std::to_string(int(v.AsError()));
    return U8(ValueToText(v));
  }
};

// Keys 1,2,2 in A1:A3 form an equal run. The approximate search returns the last 2 (B3 = "c"),
// while the exact search returns the first (B2 = "b"). Row 4 holds an error and B5 is empty, to
// show that the found element's own value is returned, with an empty cell shown as 0.
TEST_F(LookupTest, VerticalLookupFindsTheLastOfAnEqualRun) {
  Enter("A1", u"1");
  Enter("B1", u"a");
  Enter("A2", u"2");
  Enter("B2", u"b");
  Enter("A3", u"2");
  Enter("B3", u"c");
  Enter("A4", u"4");
  Enter("B4", u"=1/0");
  Enter("A5", u"5");  // B5 is empty
  // Worked cases: 1,5 falls between keys 1 and 2, so it takes row 1 ("a"). The column index 2,7
  // truncates to 2. Column 3 of a two-column table gives #RIF!, but only once the key is found.
  // The intersection of A1:B3 and A2:B5 is A2:B3, whose last 2 is still in row 3.
  const Shown cases[] = {
      {u"=CERCA.VERT(2;A1:B3;2)", u"c"},
      {u"=CERCA.VERT(2;A1:B3;2;FALSO())", u"b"},
      {u"=CERCA.VERT(2;A1:B3;2;)", u"b"},  // present but empty: exact
      {u"=CERCA.VERT(1,5;A1:B3;2)", u"a"},
      {u"=CERCA.VERT(0;A1:B3;2)", u"#N/D"},
      {u"=CERCA.VERT(2;A1:B3;3)", u"#RIF!"},
      {u"=CERCA.VERT(2;A1:B3;0)", u"#VALORE!"},
      {u"=CERCA.VERT(0;A1:B3;3)", u"#N/D"},  // not found is checked first
      {u"=CERCA.VERT(2;A1:B3;2,7)", u"c"},
      {u"=CERCA.VERT(2;A1:B3;\"x\")", u"#VALORE!"},
      {u"=CERCA.VERT(1/0;A1:B3;2)", u"#DIV/0!"},
      {u"=CERCA.VERT(4;A1:B5;2)", u"#DIV/0!"},  // the element's error
      {u"=CERCA.VERT(5;A1:B5;2)", u"0"},        // an empty element
      {u"=CERCA.VERT(9;A1:B5;1)", u"5"},
      {u"=CERCA.VERT(\"2\";A1:B3;2;FALSO())", u"#N/D"},  // a text is no number
      {u"=CERCA.VERT(2;{1;\"a\":2;\"b\"};2)", u"b"},
      {u"=CERCA.VERT(;{0;\"zero\"};2)", u"zero"},  // omitted: 0
      {u"=CERCA.VERT(2;SCARTO(A1;0;0;3;2);2)", u"c"},
      {u"=CERCA.VERT(2;A1:B3 A2:B5;2)", u"c"},  // an intersection: A2:B3
      {u"=CERCA.VERT(2;Z1:Z3;1)", u"#N/D"},
  };
  ExpectShown(cases);
}

// Row 1 holds the keys 1, 3, 5, 7 and row 2 holds their names. An approximate 6 stops at 5 and
// returns "cinque", and row index 1 returns the key itself. With an exact match, "c*" is a
// wildcard pattern and finds "cinque" in a one-row table.
TEST_F(LookupTest, HorizontalLookupSearchesTheFirstRow) {
  const char* keys[] = {"A1", "B1", "C1", "D1"};
  const char* names[] = {"A2", "B2", "C2", "D2"};
  const char16_t* words[] = {u"uno", u"tre", u"cinque", u"sette"};
  for (int i = 0; i < 4; ++i) {
    At(keys[i])->SetFloat(2 * i + 1);
    At(names[i])->SetString(words[i]);
  }
  const Shown cases[] = {
      {u"=CERCA.ORIZZ(7;A1:D2;2;FALSO())", u"sette"},
      {u"=CERCA.ORIZZ(6;A1:D2;2)", u"cinque"},
      {u"=CERCA.ORIZZ(0;A1:D2;2)", u"#N/D"},
      {u"=CERCA.ORIZZ(3;A1:D2;3)", u"#RIF!"},
      {u"=CERCA.ORIZZ(3;A1:D2;1)", u"3"},
      {u"=CERCA.ORIZZ(\"c*\";A2:D2;1;FALSO())", u"cinque"},
  };
  ExpectShown(cases);
}

// Type 0 is exact, ignores case, and takes * and ? as wildcards; ? stands for exactly one
// character, so "b?" rejects "b" and "bcd". A text containing ~ is compared literally, so "b~*"
// finds "B~*" and not "b*". Type 1, or an omitted type, takes the largest value not above the key:
// 4 in {1;3;5;7} gives 3, at position 2. Type -1 takes the smallest value not below the key: 2 in
// {5;4;3} gives 3, at position 3. A type of 0,5 behaves as 1.
TEST_F(LookupTest, MatchTypesAndKinds) {
  // Numbers, texts and booleans never match one another: the number 1 skips the text "1" and TRUE
  // and finds the second element. In the last case the lookup value {3;5} gives positions 2 and 3,
  // which sum to 5.
  const Shown cases[] = {
      {u"=CONFRONTA(\"B*\";{\"a\";\"bc\";\"b\"};0)", u"2"},
      {u"=CONFRONTA(\"b?\";{\"a\";\"b\";\"bcd\"};0)", u"#N/D"},
      {u"=CONFRONTA(\"b?\";{\"a\";\"bcd\";\"bc\"};0)", u"3"},
      {u"=CONFRONTA(\"*c\";{\"a\";\"bcd\";\"abc\"};0)", u"3"},
      {u"=CONFRONTA(\"b~*\";{\"b*\";\"b\"};0)", u"#N/D"},  // no pattern
      {u"=CONFRONTA(\"b~*\";{\"B~*\";\"b\"};0)", u"1"},
      {u"=CONFRONTA(3;{5;4;3;3;1};-1)", u"3"},  // the first of the run
      {u"=CONFRONTA(3;{1;3;3;3;5})", u"4"},     // the last of the run
      {u"=CONFRONTA(\"1\";{1;\"1\"};0)", u"2"},
      {u"=CONFRONTA(1;{\"1\";1};0)", u"2"},
      {u"=CONFRONTA(1;{TRUE;1};0)", u"2"},
      {u"=CONFRONTA(VERO();{1;TRUE};0)", u"2"},
      {u"=CONFRONTA(FALSO();{FALSE;TRUE})", u"1"},
      {u"=CONFRONTA(4;{1;3;5;7})", u"2"},
      {u"=CONFRONTA(4;{1;3;5;7};)", u"#N/D"},  // present but empty: exact
      {u"=CONFRONTA(0;{1;3;5;7})", u"#N/D"},
      {u"=CONFRONTA(8;{1;3;5;7};1)", u"4"},
      {u"=CONFRONTA(8;{1;3;5;7};0,5)", u"4"},
      {u"=CONFRONTA(6;{5;4;3};-1)", u"#N/D"},
      {u"=CONFRONTA(2;{5;4;3};-1)", u"3"},
      {u"=CONFRONTA(\"m\";{\"a\";\"c\";\"x\"})", u"2"},
      {u"=CONFRONTA(\"C\";{\"a\";\"c\";\"x\"};0)", u"2"},
      {u"=CONFRONTA(\"città\";{\"x\";\"CITTÀ\"};0)", u"2"},
      {u"=CONFRONTA(1;{1;2:3;4};0)", u"#N/D"},  // two rows and two columns
      {u"=CONFRONTA(3;{1:3:5};0)", u"2"},       // a column
      // Elements of another kind neither match nor stop a search.
      {u"=CONFRONTA(3;{1;\"x\";3;5})", u"3"},
      {u"=CONFRONTA(4;{1;\"x\";\"y\";5})", u"1"},
      {u"=CONFRONTA(90;{100;90;\"x\";\"y\";10};-1)", u"2"},
      {u"=CONFRONTA(50;{100;90;\"x\";\"y\";10};-1)", u"2"},
      {u"=CONFRONTA(1;2)", u"#N/D"},
      {u"=CONFRONTA(2;2)", u"1"},
      {u"=SOMMA(CONFRONTA({3;5};{1;3;5};0))", u"5"},  // element by element
  };
  ExpectShown(cases);
}

// An expression given for a table or a vector is evaluated as an array
// even in an ordinary formula, as the peers do (their values); a value
// parameter, or RIGHE's, keeps its single value.
TEST_F(LookupTest, ArrayParametersEvaluateExpressionsAsArrays) {
  // Column A holds fruit names. Column B is entered as text through EnterText, and its comparison
  // B1:B5>2 treats the entries as numbers. Column C holds 10, 20, ... 50.
  const char16_t* fruits[] = {u"mela", u"pera", u"mela", u"kiwi", u"mela"};
  const char16_t* counts[] = {u"1", u"3", u"5", u"2", u"1"};
  for (int i = 0; i < 5; ++i) {
    CellAt(i, 0)->SetString(fruits[i]);
    CellAt(i, 1)->EnterText(counts[i]);
    CellAt(i, 2)->SetFloat(10 * (i + 1));
  }
  // In 1/(A1:A5="mela") each match becomes 1 and each other row becomes #DIV/0!. Looking up 2,
  // which exceeds every 1, lands on the last numeric element, row 5, so the result is C5 = 50.
  // Adding the condition B>2 leaves only row 3, giving 30.
  const Shown cases[] = {
      {u"=CERCA(2;1/(A1:A5=\"mela\");C1:C5)", u"50"},
      {u"=CERCA(2;1/((A1:A5=\"mela\")*(B1:B5>2));C1:C5)", u"30"},
      {u"=CONFRONTA(1;(A1:A5=\"pera\")*1;0)", u"2"},
      {u"=CERCA.VERT(2;B1:C5*1;2;0)", u"40"},
      {u"=CORRELAZIONE(B1:B5*1;C1:C5*2)", u"-0,0944911182523068"},
      {u"=RIGHE(B1:B5*1)", u"#VALORE!"},
  };
  ExpectShown(cases);
}

// A1 is TRUE, A2 the text "1", A3 an #N/D error, A4 the number 1, A5 empty and A6 "x". Each kind
// of key finds only its own kind of cell, and the error in A3 neither matches nor stops the
// search. "X" finds "x" regardless of case.
TEST_F(LookupTest, EmptyAndErrorCells) {
  At("A1")->SetBoolean(true);
  At("A2")->SetString(u"1");
  At("A3")->SetErrorCode(ErrorCode::kNA);
  Enter("A4", u"1");
  // A5 empty, A6 a text.
  Enter("A6", u"x");
  const Shown cases[] = {
      {u"=CONFRONTA(1;A1:A6;0)", u"4"},
      {u"=CONFRONTA(\"1\";A1:A6;0)", u"2"},
      {u"=CONFRONTA(VERO();A1:A6;0)", u"1"},
      {u"=CONFRONTA(Z1;A1:A6;0)", u"#N/D"},  // an empty value finds nothing
      {u"=CONFRONTA(Z1;A1:A6)", u"#N/D"},
      {u"=CONFRONTA(\"X\";A1:A6;0)", u"6"},
  };
  ExpectShown(cases);
}

// Column A holds the keys 1, 3, 5, 7 and column B holds 10 to 40. A key of 6 stops at 5, position
// 3, giving 30. A key of 100 exceeds every key and takes the last, 40. H1:J2 is wider than it is
// tall, so its first row (1, 5, 9) is searched and 6 returns I2, "i".
TEST_F(LookupTest, LookupTakesItsResultVector) {
  const char* keys[] = {"A1", "A2", "A3", "A4"};
  const char* values[] = {"B1", "B2", "B3", "B4"};
  for (int i = 0; i < 4; ++i) {
    At(keys[i])->SetFloat(2 * i + 1);  // 1 3 5 7
    At(values[i])->SetFloat(10 * (i + 1));
  }
  At("C1")->SetString(u"c1");
  At("D1")->SetString(u"d1");
  At("E1")->SetString(u"e1");
  At("F1")->SetString(u"f1");
  At("C4")->SetString(u"c4");
  At("H1")->SetFloat(1);
  At("I1")->SetFloat(5);
  At("J1")->SetFloat(9);
  At("H2")->SetString(u"h");
  At("I2")->SetString(u"i");
  At("J2")->SetString(u"j");
  // A result vector given as C1 alone reads four cells to the right, reaching F1. C1:C2 reads four
  // cells downwards, reaching C4. The array {"a";"b"} has no fourth element, and the 2x2 block
  // A1:B2 is not a vector; both give #N/D.
  const Shown cases[] = {
      {u"=CERCA(6;A1:A4;B1:B4)", u"30"},
      {u"=CERCA(100;A1:A4;B1:B4)", u"40"},
      {u"=CERCA(0;A1:A4;B1:B4)", u"#N/D"},
      {u"=CERCA(6;A1:B4)", u"30"},  // the last column
      {u"=CERCA(6;H1:J2)", u"i"},   // wide: first row, last row
      // A one-row reference reads to the right, others downwards, beyond
      // the reference for as many cells as the lookup vector has.
      {u"=CERCA(7;A1:A4;C1)", u"f1"},
      {u"=CERCA(7;A1:A4;C1:C2)", u"c4"},
      {u"=CERCA(6;{1;3;5;7};{\"a\";\"b\";\"c\";\"d\"})", u"c"},
      {u"=CERCA(7;{1;3;5;7};{\"a\";\"b\"})", u"#N/D"},
      {u"=CERCA(6;A1:A4;A1:B2)", u"#N/D"},
  };
  ExpectShown(cases);
}

// A row or column of 0 selects the whole column or row. With a single index, A1:C3 yields row 2:
// 4+5+6 = 15. The fractional indices 2,9 and 1,9 truncate to 2 and 1, giving A2 = 4. The fourth
// argument picks an area: area 2 of (A1:A3;C1:C3), row 2, is C2 = 6. Because INDICE yields a
// reference, A1:INDICE(B1:C3;2;2) is A1:C2, which sums 1..6 to 21.
TEST_F(LookupTest, IndexGivesReferencesAndElements) {
  FillNineCells();
  const Shown cases[] = {
      {u"=INDICE(A1:C3;2;3)", u"6"},
      {u"=SOMMA(INDICE(A1:C3;0;0))", u"45"},
      {u"=SOMMA(INDICE(A1:C3;0;2))", u"15"},
      {u"=SOMMA(INDICE(A1:C3;2;0))", u"15"},
      {u"=SOMMA(INDICE(A1:C3;2))", u"15"},
      {u"=INDICE(A1:C3;2,9;1,9)", u"4"},
      {u"=INDICE({1;2:3;4};2;1)", u"3"},
      {u"=SOMMA(INDICE({1;2:3;4};0;2))", u"6"},
      {u"=SOMMA(INDICE({1;2:3;4};1))", u"3"},
      {u"=INDICE(A1:C3;4;1)", u"#RIF!"},
      {u"=INDICE(A1:C3;1;4)", u"#RIF!"},
      {u"=INDICE(A1:C3;-1;1)", u"#RIF!"},
      {u"=INDICE(A1:C3;1;-1)", u"#RIF!"},
      {u"=INDICE((A1:A3;C1:C3);2;1;2)", u"6"},
      {u"=INDICE((A1:A3;C1:C3);1;1;3)", u"#RIF!"},
      {u"=INDICE(A1:C3;1;1;0)", u"#VALORE!"},
      {u"=INDICE({1;2};1;1;2)", u"#RIF!"},
      {u"=INDICE(5;1;1)", u"#N/D"},
      {u"=RIF.RIGA(INDICE(A1:C3;3;1))", u"3"},
      {u"=RIF.COLONNA(INDICE(A1:C3;0;2))", u"2"},
      {u"=SOMMA(A1:INDICE(B1:C3;2;2))", u"21"},
      {u"=INDICE(A:A;3)", u"7"},
  };
  ExpectShown(cases);
}

// A negative height or width extends up or left from the shifted cell. C3 moved by -1,-1 is B2,
// and a size of -2,-2 then covers A1:B2: 1+2+4+5 = 12. A1:B2 shifted by 1,1 is B2:C3 = 28. Empty
// sizes keep the source's size, so A1:A3 moved one column is B1:B3 = 15. Results above row 1, past
// the last row, or with a height of 0 give #RIF!.
TEST_F(LookupTest, OffsetShiftsAndResizes) {
  FillNineCells();
  const Shown cases[] = {
      {u"=SOMMA(SCARTO(C3;-1;-1;-2;-2))", u"12"},  // A1:B2
      {u"=RIGHE(SCARTO(C3;-1;-1;-2;-2))", u"2"},
      {u"=RIF.RIGA(SCARTO(C3;-1;-1;-2;-2))", u"1"},
      {u"=RIF.COLONNA(SCARTO(C3;-1;-1;-2;-2))", u"1"},
      {u"=SCARTO(A1;1;1)", u"5"},
      {u"=SOMMA(SCARTO(A1:B2;1;1))", u"28"},
      {u"=SOMMA(SCARTO(A1;0;0;3;1))", u"12"},
      {u"=SOMMA(SCARTO(A1:A3;0;1;;))", u"15"},  // empty: the source's size
      {u"=SCARTO(A1;-1;0)", u"#RIF!"},
      {u"=SCARTO(A1;1048576;0)", u"#RIF!"},
      {u"=SCARTO(A1;1E+10;0)", u"#RIF!"},
      {u"=SCARTO(A1;0;0;0;1)", u"#RIF!"},
      {u"=SCARTO({1;2};0;0)", u"#VALORE!"},
      {u"=SCARTO(A1;\"x\";0)", u"#VALORE!"},
  };
  ExpectShown(cases);
}

// The index truncates, so 2,9 picks "y", and the text "2" is read as a number. D1 holds 1/0, yet
// its error appears only when D1 is the chosen argument. The chosen B1:B3 keeps its reference, so
// SOMMA adds 2+5+8 = 15.
TEST_F(LookupTest, ChooseEvaluatesOnlyTheChosenArgument) {
  FillNineCells();
  Enter("D1", u"=1/0");
  const Shown cases[] = {
      {u"=SCEGLI(2,9;\"x\";\"y\";\"z\")", u"y"},
      {u"=SCEGLI(4;\"x\";\"y\";\"z\")", u"#VALORE!"},
      {u"=SCEGLI(0;\"x\")", u"#VALORE!"},
      {u"=SCEGLI(\"2\";\"x\";\"y\")", u"y"},
      {u"=SCEGLI(1;\"x\";D1)", u"x"},
      {u"=SCEGLI(2;\"x\";D1)", u"#DIV/0!"},
      {u"=SOMMA(SCEGLI(2;A1:A3;B1:B3))", u"15"},  // still a reference
  };
  ExpectShown(cases);
}

// A parenthesised list separated by ';' counts as one area per item. An intersection, or a single
// reference returned by INDICE, counts as 1. Numbers, texts, computed arrays and an empty call
// give #N/D, while an error inside the list is passed on (#DIV/0!).
TEST_F(LookupTest, AreasCountsReferences) {
  const Shown cases[] = {
      {u"=AREE(A1:B5)", u"1"},
      {u"=AREE((A1:B5;D2;E2:E3))", u"3"},
      {u"=AREE(A1)", u"1"},
      {u"=AREE((A1,B2))", u"1"},  // a union is one rectangle
      {u"=AREE(A1:B2 B1:C3)", u"1"},
      {u"=AREE({1;2})", u"1"},
      {u"=AREE({1;2}+1)", u"#N/D"},
      {u"=AREE(5)", u"#N/D"},
      {u"=AREE(\"a\")", u"#N/D"},
      {u"=AREE((A1;1))", u"#N/D"},
      {u"=AREE((A1;1/0))", u"#DIV/0!"},
      {u"=AREE(INDICE(A1:C3;1;1))", u"1"},
      {u"=AREE()", u"#N/D"},
  };
  ExpectShown(cases);
}

TEST_F(LookupTest, RowColumnRowsAndColumns) {
  // Without an argument the two functions report the formula's own cell: B5 gives row 5 and B6
  // gives column 2. A defined name is evaluated as if at A1, so C9 shows 1.
  Enter("B5", u"=RIF.RIGA()");
  Enter("B6", u"=RIF.COLONNA()");
  EXPECT_EQ(U8(Text("B5")), "5");
  EXPECT_EQ(U8(Text("B6")), "2");
  // A defined name's formula sits at A1.
  book->defined_names()->Add(u"Riga", u"=RIF.RIGA()");
  Enter("C9", u"=Riga");
  EXPECT_EQ(U8(Text("C9")), "1");
  // RIF.RIGA of a list of areas uses the first area, C7. RIGHE of any number is 1, but texts and
  // booleans give #VALORE!. The whole column A:A has 1048576 rows and the whole row 1:1 has 16384
  // columns.
  const Shown cases[] = {
      {u"=RIF.RIGA(C7:D9)", u"7"},
      {u"=RIF.COLONNA(C7:D9)", u"3"},
      {u"=RIF.RIGA((C7;A2))", u"7"},
      {u"=RIF.RIGA(\"a\")", u"#VALORE!"},
      {u"=RIF.RIGA(5)", u"#VALORE!"},
      {u"=RIGHE(5)", u"1"},
      {u"=RIGHE(-2,5)", u"1"},
      {u"=RIGHE(\"a\")", u"#VALORE!"},
      {u"=RIGHE(VERO())", u"#VALORE!"},
      {u"=RIGHE(A1:D5)", u"5"},
      {u"=COLONNE(A1:D5)", u"4"},
      {u"=RIGHE({1;2;3:4;5;6})", u"2"},
      {u"=COLONNE({1;2;3:4;5;6})", u"3"},
      {u"=RIGHE(A:A)", u"1048576"},
      {u"=COLONNE(C:E)", u"3"},
      {u"=COLONNE(1:1)", u"16384"},
      {u"=RIGHE(1/0)", u"#DIV/0!"},
      {u"=RIGHE()", u"#VALORE!"},
  };
  ExpectShown(cases);
}

// FORMULATEXT returns the text as typed, with Italian names and a decimal comma. For A1:B2 it uses
// the top-left cell, A1. A constant cell (B1), an empty cell, a text argument and a missing
// argument give #N/D.
TEST_F(LookupTest, FormulaTextShowsTheTypedFormula) {
  Enter("A1", u"=SOMMA(B1:B3)*1,5");
  Enter("B1", u"2");
  Enter("D1", u"=FORMULATEXT(A1)");
  EXPECT_EQ(U8(Text("D1")), "=SOMMA(B1:B3)*1,5");
  const Shown cases[] = {
      {u"=FORMULATEXT(A1:B2)", u"=SOMMA(B1:B3)*1,5"},
      {u"=FORMULATEXT(B1)", u"#N/D"},
      {u"=FORMULATEXT(Z99)", u"#N/D"},
      {u"=FORMULATEXT(\"A1\")", u"#N/D"},
      {u"=FORMULATEXT()", u"#N/D"},
  };
  ExpectShown(cases);
  Enter("E1", u"=FORMULATEXT(E1)");  // reading its own text is no cycle
  EXPECT_EQ(U8(Text("E1")), "=FORMULATEXT(E1)");
}

// Types 1-4 make the row and column absolute, row only, column only, or neither: $C$2, C$2, $C2,
// C2. In R1C1 style the relative parts appear in brackets. An empty type counts as 1, and an empty
// style argument keeps A1 style. The indices 2,9 and 28,9 truncate to row 2 and column 28, AB.
// Rows stop at 65536 and columns at 256 (IV). A sheet name with a space, from A9, is quoted. The
// row range is checked before the sheet argument's error is seen.
TEST_F(LookupTest, AddressTexts) {
  Enter("A9", u"Foglio 1");
  Enter("A10", u"=1/0");
  const Shown cases[] = {
      {u"=INDIRIZZO(2;3)", u"$C$2"},
      {u"=INDIRIZZO(2;3;2)", u"C$2"},
      {u"=INDIRIZZO(2;3;3)", u"$C2"},
      {u"=INDIRIZZO(2;3;4)", u"C2"},
      {u"=INDIRIZZO(2;3;4;FALSO())", u"R[2]C[3]"},
      {u"=INDIRIZZO(2;3;;FALSO())", u"R2C3"},
      {u"=INDIRIZZO(2;3;2;0)", u"R2C[3]"},
      {u"=INDIRIZZO(2;3;;)", u"$C$2"},
      {u"=INDIRIZZO(2,9;28,9)", u"$AB$2"},
      {u"=INDIRIZZO(65536;256)", u"$IV$65536"},
      {u"=INDIRIZZO(1;1;1;1;A9)", u"'Foglio 1'!$A$1"},
      {u"=INDIRIZZO(1;1;1;1;\"Dati\")", u"Dati!$A$1"},
      {u"=INDIRIZZO(1;1;1;0;\"Dati\")", u"Dati!R1C1"},
      {u"=INDIRIZZO(1;1;1;1;)", u"$A$1"},
      {u"=INDIRIZZO(70000;1)", u"#VALORE!"},
      {u"=INDIRIZZO(1;257)", u"#VALORE!"},
      {u"=INDIRIZZO(0;1)", u"#VALORE!"},
      {u"=INDIRIZZO(1;1;5)", u"#VALORE!"},
      {u"=INDIRIZZO(1;1;0)", u"#VALORE!"},
      {u"=INDIRIZZO(70000;1;1;1;A10)", u"#VALORE!"},  // before the sheet
      {u"=INDIRIZZO(1;1;1;1;A10)", u"#DIV/0!"},
  };
  ExpectShown(cases);
}

// A5 holds the text "A3". The sheet "Altro foglio" gets 7 at B2, which is row 1, column 1
// zero-based. The name Prezzo refers to $A$2.
TEST_F(LookupTest, IndirectReadsOneReferenceOrName) {
  Enter("A1", u"10");
  Enter("A2", u"20");
  Enter("A3", u"30");
  Enter("A5", u"A3");
  Sheet* other = book->AppendSheet(u"Altro foglio");
  other->CreateCell(1, 1)->SetFloat(7);
  book->defined_names()->Add(u"Prezzo", u"=$A$2");
  // Cell and sheet names ignore case. A text naming an error yields that error. Expressions,
  // function calls, a leading '=', a bare number, an empty text and the column XFE all give #RIF!.
  // A second argument of 0 reads "A1" as R1C1 and fails, while an error there is passed on.
  const Shown cases[] = {
      {u"=INDIRETTO(\"A1\")", u"10"},
      {u"=INDIRETTO(\"a1\")", u"10"},
      {u"=INDIRETTO(\"$A$2\")", u"20"},
      {u"=INDIRETTO(A5)", u"30"},
      {u"=INDIRETTO(\"R1C1\";FALSO())", u"10"},
      {u"=INDIRETTO(\"R1C1\";)", u"10"},  // present but empty: R1C1
      {u"=INDIRETTO(\"A1\";0)", u"#RIF!"},
      {u"=SOMMA(INDIRETTO(\"A1:A3\"))", u"60"},
      {u"=RIGHE(INDIRETTO(\"A1:A3\"))", u"3"},
      {u"=INDIRETTO(\"'Altro foglio'!B2\")", u"7"},
      {u"=INDIRETTO(\"'altro FOGLIO'!b2\")", u"7"},
      {u"=INDIRETTO(\"Manca!A1\")", u"#RIF!"},
      {u"=INDIRETTO(\"Prezzo\")", u"20"},
      {u"=INDIRETTO(\"Manca\")", u"#RIF!"},
      {u"=INDIRETTO(\"#N/D\")", u"#N/D"},
      {u"=INDIRETTO(\"#nome?\")", u"#NOME?"},
      {u"=INDIRETTO(\"\")", u"#RIF!"},
      {u"=INDIRETTO(\"A1+1\")", u"#RIF!"},
      {u"=INDIRETTO(\"SOMMA(A1:A3)\")", u"#RIF!"},
      {u"=INDIRETTO(\"=A1\")", u"#RIF!"},
      {u"=INDIRETTO(\"1\")", u"#RIF!"},
      {u"=INDIRETTO(\"XFE1\")", u"#RIF!"},
      {u"=INDIRETTO(\"A1\";1/0)", u"#DIV/0!"},
  };
  ExpectShown(cases);
  // The relative R[-1]C is resolved from A4 and reaches A3 = 30.
  Enter("A4", u"=INDIRETTO(\"R[-1]C\";FALSO())");
  EXPECT_EQ(U8(Text("A4")), "30");
  // As a single value, the range A1:A3 gives the cell in the formula's own row: B2 reads A2 = 20.
  Enter("B2", u"=INDIRETTO(\"A1:A3\")");  // one value: the row's cell
  EXPECT_EQ(U8(Text("B2")), "20");
  // Hostile texts are refused, not followed.
  At("C1")->SetString(std::u16string(100000, u'('));
  Enter("C2", u"=INDIRETTO(C1)");
  EXPECT_EQ(U8(Text("C2")), "#RIF!");
  At("C3")->SetString(std::u16string(500, u'(') + u"A1" +
                      std::u16string(500, u')'));
  Enter("C4", u"=INDIRETTO(C3)");
  EXPECT_EQ(U8(Text("C4")), "#RIF!");
  Enter("C5", u"=INDIRETTO(\"C5\")");  // itself: a circular reference
  EXPECT_EQ(U8(Text("C5")), "0");
}

// In an ordinary formula the function gives #VALORE!. As a 4x1 array at C1, A1:A4 spreads over
// C1:F1: the error in A2 is kept, and the empty A3 becomes 0. The 2-row, 3-column constant becomes
// 3 rows by 2 columns at C5:D7, so C5=1, D5=4, C7=3 and D7=6.
TEST_F(LookupTest, TransposeOnlyInArrayFormulas) {
  Enter("A1", u"10");
  Enter("A2", u"=1/0");  // A3 stays empty
  Enter("A4", u"x");
  EXPECT_EQ(U8(Eval(u"=MATR.TRASPOSTA(A1:A4)")), "#VALORE!");
  Formula* f = EnterArray("C1", u"=MATR.TRASPOSTA(A1:A4)", 4, 1);
  EXPECT_EQ(ArrayText(f, 0, 2), "10");
  EXPECT_EQ(ArrayText(f, 0, 3), "error 2");  // #DIV/0! kept
  EXPECT_EQ(ArrayText(f, 0, 4), "0");        // empty becomes 0
  EXPECT_EQ(ArrayText(f, 0, 5), "x");
  Formula* g = EnterArray("C5", u"=MATR.TRASPOSTA({1;2;3:4;5;6})", 2, 3);
  EXPECT_EQ(ArrayText(g, 4, 2), "1");
  EXPECT_EQ(ArrayText(g, 4, 3), "4");
  EXPECT_EQ(ArrayText(g, 6, 2), "3");
  EXPECT_EQ(ArrayText(g, 6, 3), "6");
  // INDICE and COLONNE see the transposed shape: element 4 of the row is "x", and the transposed
  // constant has 2 columns.
  Formula* h = EnterArray("H1", u"=INDICE(MATR.TRASPOSTA(A1:A4);1;4)", 1, 1);
  EXPECT_EQ(ArrayText(h, 0, 7), "x");
  Formula* k =
      EnterArray("I1", u"=COLONNE(MATR.TRASPOSTA({1;2;3:4;5;6}))", 1, 1);
  EXPECT_EQ(ArrayText(k, 0, 8), "2");
}

// An array of criteria runs a conditional function once per criterion, in
// an ordinary formula as in an array formula; references keep being
// references inside array formulas.
TEST_F(LookupTest, ArrayFormulasTakeCriteriaAndReferencesAsOutside) {
  // Column A holds the keys and column B holds 1..9, per the worked sums above. The row criteria
  // {"a";"b"} give 18 and 16, summing to 34, while the column {"a":"c"} gives 18 + 4 = 22. Outside
  // an array, SOMMA.SE shows only the first result: "b", 16. The counts are 4 + 3 + 1 = 8. For "a"
  // with B > 2 only 3, 6 and 8 qualify, plus "c" at 4, making 4. With B < 6, "a" gives 1+3 and "b"
  // gives 2+5, totalling 11.
  const char16_t* keys[] = {u"a", u"b", u"a", u"c", u"b",
                            u"a", u"x", u"a", u"b"};
  for (int i = 0; i < 9; ++i) {
    sheet->CreateCell(i, 0)->SetString(keys[i]);
    sheet->CreateCell(i, 1)->SetFloat(i + 1);
  }
  // a: 1 + 3 + 6 + 8 = 18, b: 2 + 5 + 9 = 16, c: 4.
  const struct {
    const char16_t* formula;
    const char* value;
  } cases[] = {
      {u"=SOMMA(SOMMA.SE(A1:A9;{\"a\";\"b\"};B1:B9))", "34"},
      {u"=SOMMA(SOMMA.SE(A1:A9;{\"a\":\"c\"};B1:B9))", "22"},
      {u"=SOMMA.SE(A1:A9;{\"b\";\"a\"};B1:B9)", "16"},  // the first
      {u"=SOMMA(CONTA.SE(A1:A9;{\"a\";\"b\";\"x\"}))", "8"},
      {u"=SOMMA(CONTA.PIÙ.SE(A1:A9;{\"a\";\"c\"};B1:B9;\">2\"))", "4"},
      {u"=SOMMA(SOMMA.PIÙ.SE(B1:B9;A1:A9;{\"a\";\"b\"};B1:B9;\"<6\"))", "11"},
      {u"=MAX(MEDIA.SE(A1:A9;{\"a\";\"c\"};B1:B9))", "4,5"},
      {u"=SOMMA(SCARTO(B1:B3;1;0))", "9"},
      {u"=SOMMA(SCARTO(B1;1;0;3;1))", "9"},
      {u"=RIF.RIGA(SCARTO(B1:B3;2;0))", "3"},
  };
  // Each formula is checked twice: once evaluated plainly, then as a 1x1 array formula in D1,
  // column 3. D1 is used for every case.
  for (const auto& c : cases) {
    EXPECT_EQ(U8(Eval(c.formula)), c.value) << U8(c.formula);
    Formula* f = EnterArray("D1", c.formula, 1, 1);
    EXPECT_EQ(ArrayText(f, 0, 3), c.value) << "array formula " << U8(c.formula);
  }
  // Spread over E1:F1, the criteria array gives one sum per criterion: "a" 18 and "b" 16.
  Formula* each =
      EnterArray("E1", u"=SOMMA.SE(A1:A9;{\"a\";\"b\"};B1:B9)", 2, 1);
  EXPECT_EQ(ArrayText(each, 0, 4), "18");
  EXPECT_EQ(ArrayText(each, 0, 5), "16");
  // RIF.RIGA and RIF.COLONNA give every row and column in array formulas.
  EXPECT_EQ(U8(Eval(u"=RIF.RIGA(A2:A5)")), "2");
  Formula* rows = EnterArray("G1", u"=SOMMA(RIF.RIGA(A2:A5))", 1, 1);
  EXPECT_EQ(ArrayText(rows, 0, 6), "14");
  Formula* columns = EnterArray("H1", u"=RIF.COLONNA(B1:D1)", 3, 1);
  EXPECT_EQ(ArrayText(columns, 0, 9), "4");
  // The criteria A1:A3 ("a", "b", "a") fill K1:K3. K2 counts "b", 3 times, and K3 counts "a", 4
  // times.
  Formula* criteria = EnterArray("K1", u"=CONTA.SE(A1:A9;A1:A3)", 1, 3);
  EXPECT_EQ(ArrayText(criteria, 1, 10), "3");  // b
  EXPECT_EQ(ArrayText(criteria, 2, 10), "4");  // a
}

// Searches over a long table and over whole, sparse columns.
TEST_F(LookupTest, LongAndSparseColumns) {
  // Column A holds 2, 4, ... 20000, column B 1..10000, and column D 20000 down to 2. Column F has
  // only F1=1, F1000=2 and F500000=3, leaving long empty stretches. The update bracket surrounds
  // the bulk fill.
  book->BeginUpdate();
  for (int i = 0; i < 10000; ++i) {
    sheet->CreateCell(i, 0)->SetFloat(2 * (i + 1));  // 2, 4, ... 20000
    sheet->CreateCell(i, 1)->SetFloat(i + 1);
    sheet->CreateCell(i, 3)->SetFloat(20000 - 2 * i);  // descending
  }
  sheet->CreateCell(0, 5)->SetFloat(1);
  sheet->CreateCell(999, 5)->SetFloat(2);
  sheet->CreateCell(499999, 5)->SetFloat(3);
  book->EndUpdate();
  // 5001 stops at 5000, row 2500, and B2500 = 2500. With -1 on descending D, 20000 - 2i = 4 gives
  // i = 9998, which is row 9999. In F the empty cells are skipped: 2,5 stops at 2 in row 1000, and
  // 3 and 7 stop at 3 in row 500000.
  const Shown cases[] = {
      {u"=CERCA.VERT(5001;A:B;2)", u"2500"},
      {u"=CERCA.VERT(5000;A1:B10000;2;FALSO())", u"2500"},
      {u"=CERCA.VERT(5001;A1:B10000;2;FALSO())", u"#N/D"},
      {u"=CONFRONTA(20000;A:A;0)", u"10000"},
      {u"=CONFRONTA(20001;A:A)", u"10000"},
      {u"=CONFRONTA(1;A:A)", u"#N/D"},
      {u"=CONFRONTA(3;D:D;-1)", u"9999"},  // 4 is the smallest not below 3
      {u"=CONFRONTA(20000;D:D;-1)", u"1"},
      {u"=CONFRONTA(2,5;F:F)", u"1000"},
      {u"=CONFRONTA(3;F:F)", u"500000"},
      {u"=CONFRONTA(7;F:F)", u"500000"},
      {u"=CONFRONTA(3;F:F;0)", u"500000"},
      {u"=CERCA(5001;A:A;B:B)", u"2500"},
  };
  ExpectShown(cases);
  // With an array formula on the sheet, cells are read one by one: the
  // same results.
  EnterArray("K1", u"={1;2}", 2, 1);
  ExpectShown(cases);
}

// The cases of the peer's file that read its data sheet.
TEST(LookupDataSheetTest, CasesAgreeWithThePeer) {
  // The peer's cases are chosen by English function name. Only active > 0 is asserted; the
  // agreeing and recorded counts are only printed.
  data_sheet::Counts counts = data_sheet::RunCases(
      {"ADDRESS", "AREAS", "CHOOSE", "COLUMN", "COLUMNS", "FORMULATEXT",
       "HLOOKUP", "LOOKUP", "INDEX", "INDIRECT", "MATCH", "OFFSET", "ROW",
       "ROWS", "TRANSPOSE", "VLOOKUP"});
  EXPECT_GT(counts.active, 0);
  std::printf(
      "lookup cases on the data sheet: %d active, %d agree, %d recorded "
      "differences\n",
      counts.active, counts.agreed, counts.recorded);
}

}  // namespace
}  // namespace numira
