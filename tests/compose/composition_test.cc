/*
 * Tests ComposeWorkbook and InsertVariableName on the fixture's in-memory workbook. Tables and
 * Cells build the two sections of a variables file: TABELLE holds name/value pairs that are
 * replaced in cell texts, and CELLE writes numbers given in Italian form at zero-based
 * RIGA/COLONNA of a named sheet. CompositionTest::Compose wraps the sections in a root element and
 * parses them with VariablesFile::Parse. ComposeError catches VariablesError so that a test can
 * compare its message and then check that a refused file changed no cell.
 */
#include "compose/composition.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "formula/formula.h"
#include "model/cell_style.h"
#include "model/history.h"
#include "model/merged_cells.h"
#include "model_fixture.h"
#include "platform/text.h"

namespace numira {
namespace {

using ::testing::HasSubstr;

// Escapes only <, & and " for use inside a double-quoted attribute; '>' needs no escape there. It
// works on the UTF-8 bytes, and multi-byte characters pass through unchanged because none of their
// bytes equals these ASCII values.
std::string Escaped(std::u16string_view text) {
  std::string out;
  for (char c : ToUtf8(text)) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

using Pairs = std::vector<std::pair<std::u16string, std::u16string>>;

// A TABELLE section with one table of the given variables.
std::string Tables(const Pairs& variables) {
  // All pairs go into a single table element "T" in the given order. The order matters, because a
  // later variable also acts on text that an earlier one produced.
  std::string xml = "<TABELLE><T>";
  for (const auto& [name, value] : variables) {
    xml +=
        "<V NOME=\"" + Escaped(name) + "\" VALORE=\"" + Escaped(value) + "\"/>";
  }
  return xml + "</T></TABELLE>";
}

// A CELLE section with one sheet element of (RIGA, COLONNA, VALORE) entries.
std::string Cells(std::string_view sheet,
                  const std::vector<std::vector<std::string>>& entries) {
  // Coordinates and values are inserted raw, without escaping, so cases can pass blanks, signs and
  // malformed numbers. The sheet name becomes the element name. Each entry must hold at least
  // three strings, because e[0], e[1] and e[2] are read unchecked.
  std::string xml = "<CELLE><" + std::string(sheet) + ">";
  for (const auto& e : entries) {
    xml += "<C RIGA=\"" + e[0] + "\" COLONNA=\"" + e[1] + "\" VALORE=\"" +
           e[2] + "\"/>";
  }
  return xml + "</" + std::string(sheet) + "></CELLE>";
}

class CompositionTest : public WorkbookTest {
 protected:
  // The root defaults to "Variabili"; AnyRootIsComposed passes a different one. The file name
  // "var.xml" is only passed along to Parse.
  void Compose(const std::string& sections,
               const std::string& root = "Variabili") {
    ComposeWorkbook(
        *book, VariablesFile::Parse(
                   "<" + root + ">" + sections + "</" + root + ">", "var.xml"));
  }
  // The message composition fails with, "" when it does not fail.
  std::string ComposeError(const std::string& sections) {
    // Only VariablesError is caught, so any other exception still fails the test instead of being
    // read as a message.
    try {
      Compose(sections);
    } catch (const VariablesError& e) {
      return e.what();
    }
    return "";
  }
  // Returns "(none)" for a cell that does not exist, so a missing cell is told apart from an empty
  // text. With no sheet given it reads the fixture's sheet.
  std::u16string Text(int32_t row, int32_t column, Sheet* in = nullptr) {
    Cell* cell = (in ? in : sheet)->cell(row, column);
    return cell ? cell->GetText() : u"(none)";
  }
};

struct ReplaceCase {
  const char* what;
  std::u16string text;
  Pairs variables;
  std::u16string expected;
};

class ReplaceTest : public CompositionTest,
                    public ::testing::WithParamInterface<ReplaceCase> {};

// The replaced cell must stay a string, even when the composed text would look like a number.
TEST_P(ReplaceTest, ComposesTheCellText) {
  const ReplaceCase& c = GetParam();
  CellAt(1, 1)->SetString(c.text);
  Compose(Tables(c.variables));
  EXPECT_EQ(Text(1, 1), c.expected);
  EXPECT_EQ(sheet->cell(1, 1)->ValueKind(), CellValueKind::kString);
}

// Traces: "but_not_by_earlier_ones" leaves "[A]" because [B] comes after [A], so the "[A]" that
// [B] produces is never replaced. In "new_occurrences", "aabb" with ab→a becomes "aab" and then
// "aa". "<[X]>" contains its own name, yet each original occurrence is replaced only once. An
// empty name is skipped, while the next pair still applies.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceTest,
    ::testing::Values(
        ReplaceCase{"every_occurrence",
                    u"Spett. [CLIENTE], [CLIENTE]",
                    {{u"[CLIENTE]", u"Rossi"}},
                    u"Spett. Rossi, Rossi"},
        ReplaceCase{"case_included",
                    u"[cliente] [CLIENTE]",
                    {{u"[CLIENTE]", u"Rossi"}},
                    u"[cliente] Rossi"},
        ReplaceCase{"a_value_is_composed_by_later_variables",
                    u"[INDIRIZZO]",
                    {{u"[INDIRIZZO]", u"[VIA], [CITTA]"},
                     {u"[VIA]", u"Via Roma 1"},
                     {u"[CITTA]", u"Milano"}},
                    u"Via Roma 1, Milano"},
        ReplaceCase{"but_not_by_earlier_ones",
                    u"[B]",
                    {{u"[A]", u"uno"}, {u"[B]", u"[A]"}},
                    u"[A]"},
        ReplaceCase{"a_value_holding_its_own_name_is_replaced_once",
                    u"x [X] y [X]",
                    {{u"[X]", u"<[X]>"}},
                    u"x <[X]> y <[X]>"},
        ReplaceCase{"new_occurrences_are_replaced_again",
                    u"aabb",
                    {{u"ab", u"a"}},
                    u"aa"},
        ReplaceCase{"an_empty_value_removes_the_name",
                    u"[A]-[A]",
                    {{u"[A]", u""}},
                    u"-"},
        ReplaceCase{
            "a_value_equal_to_the_name", u"[A]", {{u"[A]", u"[A]"}}, u"[A]"},
        ReplaceCase{"utf16_text",
                    u"Città: [C] 😀",
                    {{u"[C]", u"Forlì €"}},
                    u"Città: Forlì € 😀"},
        ReplaceCase{"an_empty_name_does_nothing",
                    u"abc",
                    {{u"", u"x"}, {u"b", u"B"}},
                    u"aBc"}),
    [](const auto& info) { return std::string(info.param.what); });

// Matching is exact and case-sensitive, so "[cliente]" stays. The float 12.5 and the boolean hold
// neither name and keep their kinds. Composition creates no cell that did not exist, such as
// (5,5).
TEST_F(CompositionTest, CellsWithoutTheNameAreLeftAsTheyAre) {
  CellAt(0, 0)->SetString(u"[cliente]");
  CellAt(0, 1)->SetFloat(12.5);
  CellAt(0, 2)->SetBoolean(true);
  Compose(Tables({{u"[CLIENTE]", u"Rossi"}, {u"7", u"8"}}));
  EXPECT_EQ(Text(0, 0), u"[cliente]");
  EXPECT_EQ(sheet->cell(0, 1)->ValueKind(), CellValueKind::kFloat);
  EXPECT_EQ(sheet->cell(0, 2)->ValueKind(), CellValueKind::kBoolean);
  EXPECT_EQ(sheet->cell(5, 5), nullptr);
}

// Numbers are matched against their displayed text. 2024 with "20"→"19" gives "1924". The
// date-formatted cell has its "20" replaced and becomes "25/12/1924". 12.5 is shown as "12,5", and
// ","→" e " turns it into "12 e 5".
TEST_F(CompositionTest, ANumberWhoseTextHoldsTheNameBecomesText) {
  CellAt(0, 0)->SetFloat(2024);
  CellAt(0, 1)->SetFloat(45651);  // shown as a date: its text is the date's
  CellAt(0, 1)->Style().DataFormat().SetFormatCode(u"dd/mm/yyyy");
  CellAt(0, 2)->SetFloat(12.5);  // "12,5" in Italian
  Compose(Tables({{u"20", u"19"}, {u",", u" e "}}));
  EXPECT_EQ(sheet->cell(0, 0)->ValueKind(), CellValueKind::kString);
  EXPECT_EQ(Text(0, 0), u"1924");
  EXPECT_EQ(Text(0, 1), u"25/12/1924");
  EXPECT_EQ(Text(0, 2), u"12 e 5");
  // Even a value that changes nothing makes a text of a number.
  CellAt(1, 0)->SetFloat(7);
  // Replacing "7" with "7" still turns the number into text, so the conversion happens whenever
  // the name is found, not only when the text changes.
  Compose(Tables({{u"7", u"7"}}));
  EXPECT_EQ(sheet->cell(1, 0)->ValueKind(), CellValueKind::kString);
}

// Cells far apart are all visited, up to the last cell at kMaxRow, kMaxColumn; (70000, 300) has
// both names replaced in one text.
TEST_F(CompositionTest, EveryCellOfTheSheetIsReached) {
  CellAt(0, 0)->SetString(u"[A]");
  CellAt(70000, 300)->SetString(u"[A] [B]");
  CellAt(kMaxRow, kMaxColumn)->SetString(u"[B]");
  Compose(Tables({{u"[A]", u"a"}, {u"[B]", u"b"}}));
  EXPECT_EQ(Text(0, 0), u"a");
  EXPECT_EQ(Text(70000, 300), u"a b");
  EXPECT_EQ(Text(kMaxRow, kMaxColumn), u"b");
}

struct CellValueCase {
  const char* what;
  std::string riga, colonna, valore;
  int32_t row, column;
  double expected;
};

class CellValueTest : public CompositionTest,
                      public ::testing::WithParamInterface<CellValueCase> {};

// The cell starts as the string "before", so the test also checks that the write replaces both the
// value and its kind.
TEST_P(CellValueTest, WritesTheNumber) {
  const CellValueCase& c = GetParam();
  CellAt(c.row, c.column)->SetString(u"before");
  Compose(Cells("Foglio1", {{c.riga, c.colonna, c.valore}}));
  Cell* cell = sheet->cell(c.row, c.column);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->ValueKind(), CellValueKind::kFloat);
  EXPECT_DOUBLE_EQ(cell->GetFloat(), c.expected);
}

// RIGA and COLONNA are zero-based, so "4","2" is row 5, column C, that is C5. Blanks, tabs and a
// leading '+' are accepted around both the coordinates and the value. "1048575","16383" is the
// last valid cell.
INSTANTIATE_TEST_SUITE_P(
    Cases, CellValueTest,
    ::testing::Values(
        CellValueCase{"italian_decimal_comma_into_a1", "0", "0", "3,5", 0, 0,
                      3.5},
        CellValueCase{"row_4_column_2_is_c5", "4", "2", "12,5", 4, 2, 12.5},
        CellValueCase{"sign_and_exponent", "0", "0", "-1,5E3", 0, 0, -1500},
        CellValueCase{"whole_number", "0", "0", "42", 0, 0, 42},
        CellValueCase{"blanks_and_a_plus_sign", " +7 ", "\t1", " 1 ", 7, 1, 1},
        CellValueCase{"last_cell_of_the_sheet", "1048575", "16383", "1",
                      kMaxRow, kMaxColumn, 1}),
    [](const auto& info) { return std::string(info.param.what); });

// An empty or absent VALORE writes nothing. No cell appears at (0,0) or (3,3), and the existing
// text at (2,2) is kept rather than cleared.
TEST_F(CompositionTest, AnEmptyValueCreatesNoCell) {
  CellAt(2, 2)->SetString(u"kept");
  Compose(Cells("Foglio1", {{"0", "0", ""}, {"2", "2", ""}}) +
          "<CELLE><Foglio1><C RIGA=\"3\" COLONNA=\"3\"/></Foglio1></CELLE>");
  EXPECT_EQ(sheet->cell(0, 0), nullptr);
  EXPECT_EQ(sheet->cell(3, 3), nullptr);
  EXPECT_EQ(Text(2, 2), u"kept");
}

// Names are compared upper-cased. "CITTà" and "Città" both upper-case to "CITTà" and match, and
// "foglio1" matches "Foglio1". Writing to other sheets leaves the current sheet index at 0.
TEST_F(CompositionTest, SheetsAreMatchedByUpperCasedNames) {
  Sheet* citta = book->AppendSheet(u"Città");
  Sheet* nascosto = book->AppendSheet(u"Nascosto");
  nascosto->SetVisible(false);
  Compose(Cells("CITTà", {{"0", "0", "2"}}) +
          Cells("foglio1", {{"0", "0", "1"}}) +
          // A hidden sheet cannot be the current one but is written to.
          Cells("nascosto", {{"0", "0", "3"}}));
  EXPECT_EQ(Text(0, 0), u"1");
  EXPECT_EQ(Text(0, 0, citta), u"2");
  EXPECT_EQ(Text(0, 0, nascosto), u"3");
  EXPECT_EQ(book->current_sheet_index(), 0);
}

// A misspelt sheet element would write over another sheet's content: it is
// refused, and nothing of the file is composed.
TEST_F(CompositionTest, ASheetElementThatNamesNoSheetIsRefused) {
  // The message lists every sheet in workbook order. Because the valid Dati section comes first
  // yet writes nothing, all sheet elements must be checked before any cell is written.
  Sheet* dati = book->AppendSheet(u"Dati");
  book->AppendSheet(u"Città");
  const char* expected =
      "Sotto CELLE l'elemento \"%s\" non indica alcun foglio del modello: "
      "i fogli sono \"Foglio1\", \"Dati\", \"Città\".";
  for (const char* name : {"Altro", "Dat", "CITTÀ"}) {  // only a-z fold
    char message[200];
    std::snprintf(message, sizeof message, expected, name);
    EXPECT_EQ(ComposeError(Cells("Dati", {{"0", "0", "1"}}) +
                           Cells(name, {{"0", "1", "2"}})),
              message);
  }
  EXPECT_EQ(dati->cell(0, 0), nullptr);
  EXPECT_EQ(dati->cell(0, 1), nullptr);
  // Even with no entries under it.
  EXPECT_NE(ComposeError("<CELLE><Altro/></CELLE>"), "");
}

// In the first compose, CELLE selects Dati. "[A]"→"a" then changes only Dati's A1, and "20"→"19"
// turns the number 2024 just written at Dati A2 into the text "1924". In the second compose,
// TABELLE comes first, so Foglio1's A1 becomes "b".
TEST_F(CompositionTest, SectionsActInFileOrder) {
  Sheet* dati = book->AppendSheet(u"Dati");
  CellAt(0, 0)->SetString(u"[A]");
  dati->CreateCell(0, 0)->SetString(u"[A]");
  // CELLE first: the replacements act on the sheet it selected last.
  Compose(Cells("Dati", {{"1", "0", "2024"}}) + Tables({{u"[A]", u"a"}}) +
          Tables({{u"20", u"19"}}));
  EXPECT_EQ(Text(0, 0), u"[A]");
  EXPECT_EQ(Text(0, 0, dati), u"a");
  EXPECT_EQ(Text(1, 0, dati), u"1924");
  // TABELLE first: they act on the first sheet.
  Compose(Tables({{u"[A]", u"b"}}) + Cells("Dati", {{"2", "0", "1"}}));
  EXPECT_EQ(Text(0, 0), u"b");
  EXPECT_EQ(Text(2, 0, dati), u"1");
  EXPECT_EQ(book->current_sheet_index(), 0);
}

// Text returns the displayed text, so the number 1.5 that was written reads back as "1,5".
TEST_F(CompositionTest, AnyRootIsComposed) {
  CellAt(0, 0)->SetString(u"[A]");
  Compose(Tables({{u"[A]", u"a"}}) + Cells("Foglio1", {{"1", "1", "1,5"}}),
          "Altro");
  EXPECT_EQ(Text(0, 0), u"a");
  EXPECT_EQ(Text(1, 1), u"1,5");
}

// Composition recalculates dependent formulas: A1 becomes 21, so A2 (=A1*2) reads 42 instead of
// its earlier 2.
TEST_F(CompositionTest, FormulasAreRecalculatedOnceComposed) {
  CellAt(0, 0)->SetFloat(1);
  CellAt(1, 0)->EnterText(u"=A1*2");
  ASSERT_EQ(Text(1, 0), u"2");
  Compose(Cells("Foglio1", {{"0", "0", "21"}}));
  EXPECT_EQ(Text(1, 0), u"42");
}

// Text replacements and number writes of one compose form a single undo step, so one Undo restores
// both A1's "[A]" and B1's 5.
TEST_F(CompositionTest, IsOneUndoStep) {
  book->SetHistoryEnabled(true);
  CellAt(0, 0)->SetString(u"[A]");
  CellAt(0, 1)->SetFloat(5);
  int steps = book->history().UndoCount();
  Compose(Tables({{u"[A]", u"a"}}) + Cells("Foglio1", {{"0", "1", "6"}}));
  EXPECT_EQ(book->history().UndoCount(), steps + 1);
  book->history().Undo(1);
  EXPECT_EQ(Text(0, 0), u"[A]");
  EXPECT_EQ(Text(0, 1), u"5");
}

struct BadEntryCase {
  const char* what;
  std::string riga, colonna, valore;
  const char* message;
};

class BadEntryTest : public CompositionTest,
                     public ::testing::WithParamInterface<BadEntryCase> {};

// The bad entry is the second in its sheet element, after a valid TABELLE section and a valid
// entry. Checking therefore covers the whole file before either of them is applied.
TEST_P(BadEntryTest, IsRefusedBeforeAnythingChanges) {
  const BadEntryCase& c = GetParam();
  CellAt(0, 0)->SetString(u"[A]");
  // A valid section before the bad entry changes nothing either.
  EXPECT_EQ(ComposeError(Tables({{u"[A]", u"a"}}) +
                         Cells("Foglio1", {{"1", "1", "1"},
                                           {c.riga, c.colonna, c.valore}})),
            c.message);
  EXPECT_EQ(Text(0, 0), u"[A]");
  EXPECT_EQ(sheet->cell(1, 1), nullptr);
}

// Entry numbers in messages count from 1 within the sheet element. Coordinates must be whole
// numbers that fit in 32 bits and lie inside 0..1048575 and 0..16383, and they are checked even
// when VALORE is empty. Values need a decimal comma with no grouping, and must stay finite
// ("1E999" is refused).
INSTANTIATE_TEST_SUITE_P(
    Cases, BadEntryTest,
    ::testing::Values(
        BadEntryCase{"row_not_a_number", "abc", "0", "1",
                     "'abc' is not a valid integer value"},
        BadEntryCase{"empty_column", "0", "", "1",
                     "'' is not a valid integer value"},
        BadEntryCase{"fraction_as_row", "1,5", "0", "1",
                     "'1,5' is not a valid integer value"},
        BadEntryCase{"row_beyond_32_bits", "99999999999", "0", "1",
                     "'99999999999' is not a valid integer value"},
        BadEntryCase{"checked_even_with_an_empty_value", "x", "0", "",
                     "'x' is not a valid integer value"},
        BadEntryCase{"point_is_not_the_italian_separator", "0", "0", "1.5",
                     "'1.5' is not a valid floating point value"},
        BadEntryCase{"grouping_is_not_accepted", "0", "0", "1.234,5",
                     "'1.234,5' is not a valid floating point value"},
        BadEntryCase{"not_a_number", "0", "0", "tre",
                     "'tre' is not a valid floating point value"},
        BadEntryCase{"overflow", "0", "0", "1E999",
                     "'1E999' is not a valid floating point value"},
        BadEntryCase{
            "row_past_the_last", "1048576", "0", "1",
            "La voce n. 2 del foglio \"Foglio1\" sotto CELLE indica RIGA "
            "1048576 e COLONNA 0, fuori dal foglio: RIGA va da 0 a 1048575 e "
            "COLONNA da 0 a 16383."},
        BadEntryCase{"negative_row", "-1", "0", "1",
                     "La voce n. 2 del foglio \"Foglio1\" sotto CELLE indica "
                     "RIGA -1 e COLONNA 0, fuori dal foglio: RIGA va da 0 a "
                     "1048575 e COLONNA da 0 a 16383."},
        BadEntryCase{"column_past_the_last", "0", "16384", "1",
                     "La voce n. 2 del foglio \"Foglio1\" sotto CELLE indica "
                     "RIGA 0 e COLONNA 16384, fuori dal foglio: RIGA va da 0 "
                     "a 1048575 e COLONNA da 0 a 16383."}),
    [](const auto& info) { return std::string(info.param.what); });

// The array formula at B1 covers B1:B3, and writing into any of its three cells is refused with
// the cell named. B4 (row 3) and C2 lie outside the array and are written.
TEST_F(CompositionTest, NumbersAreNotWrittenIntoAnArrayFormula) {
  for (int r = 0; r < 3; ++r) CellAt(r, 0)->SetFloat(r);
  CellAt(0, 1)->EnterText(u"=A1:A3*2");
  sheet->cell(0, 1)->GetFormula()->SetArrayArea(1, 3);  // B1:B3
  for (const char* row : {"0", "1", "2"}) {
    // row[0] + 1 turns the zero-based digit into the A1 row, so "0" gives B1. This works only for
    // single-digit rows.
    EXPECT_EQ(ComposeError(Cells("Foglio1", {{row, "1", "5"}})),
              std::string("La voce n. 1 del foglio \"Foglio1\" sotto CELLE "
                          "scrive nella cella B") +
                  static_cast<char>(row[0] + 1) +
                  " del foglio \"Foglio1\", che fa parte della formula "
                  "matrice B1:B3: non si può cambiare una parte di una "
                  "matrice.");
  }
  Compose(Cells("Foglio1", {{"3", "1", "5"}, {"1", "2", "6"}}));
  EXPECT_EQ(Text(3, 1), u"5");
  EXPECT_EQ(Text(1, 2), u"6");
  EXPECT_EQ(sheet->cell(1, 1), nullptr);  // the refused entries made none
}

// Even an entry with an empty value has its coordinates range-checked, and both out-of-range
// coordinates appear in one message.
TEST_F(CompositionTest, AnEntryThatWritesNothingIsCheckedAgainstTheSheet) {
  EXPECT_EQ(ComposeError(Cells("Foglio1", {{"-1", "99999", ""}})),
            "La voce n. 1 del foglio \"Foglio1\" sotto CELLE indica RIGA -1 e "
            "COLONNA 99999, fuori dal foglio: RIGA va da 0 a 1048575 e "
            "COLONNA da 0 a 16383.");
}

// Each "A"→"AA" doubles the text. After 15 passes it would reach 2^15 = 32768 characters, one past
// the 32767 in the message, so composition is refused before the text grows.
TEST_F(CompositionTest, ACellTextCannotGrowPastTheCellLimit) {
  // Each variable doubles the text: 2^20 characters unless stopped.
  Pairs doubling;
  for (int i = 0; i < 20; ++i) doubling.push_back({u"A", u"AA"});
  CellAt(3, 1)->SetString(u"A");
  EXPECT_EQ(ComposeError(Tables(doubling)),
            "Con la variabile \"A\" il testo della cella B4 del foglio "
            "\"Foglio1\" supererebbe 32767 caratteri.");
  // Up to the limit is fine.
  CellAt(3, 1)->SetString(u"x");
  // A result of exactly kMaxComposedTextLength characters is accepted, which shows that the limit
  // is inclusive.
  Compose(Tables({{u"x", std::u16string(kMaxComposedTextLength, u'y')}}));
  EXPECT_EQ(Text(3, 1).size(), kMaxComposedTextLength);
}

// "a" followed by 50 b's needs 50 passes of "ab"→"a" and ends as "a". With 150 b's it would need
// 150 passes, more than the 100 allowed, so the file is refused.
TEST_F(CompositionTest, ReplacementsThatKeepMakingTheNameStop) {
  // "ab" -> "a" removes one "b" per pass.
  CellAt(0, 0)->SetString(u"a" + std::u16string(50, u'b'));
  Compose(Tables({{u"ab", u"a"}}));
  EXPECT_EQ(Text(0, 0), u"a");
  CellAt(0, 0)->SetString(u"a" + std::u16string(150, u'b'));
  EXPECT_EQ(ComposeError(Tables({{u"ab", u"a"}})),
            "La variabile \"ab\" crea nella cella A1 del foglio \"Foglio1\" "
            "nuove occorrenze del proprio nome anche dopo 100 sostituzioni.");
}

// The name plus "x" becomes a text one character longer than the limit, which forces an error. The
// 1000-character name is cut to 60 characters followed by "…" in the message.
TEST_F(CompositionTest, LongNamesAreCutInMessages) {
  std::u16string name(1000, u'n');
  CellAt(0, 0)->SetString(name + u"x");
  std::string message = ComposeError(
      Tables({{name, std::u16string(kMaxComposedTextLength, u'v')}}));
  EXPECT_THAT(message, HasSubstr("variabile \"" + std::string(60, 'n') +
                                 "…\" il testo della cella A1"));
}

// With no sheets, TABELLE has nothing to act on and does not throw. CELLE is refused with an empty
// sheet list, and no sheet is created.
TEST_F(CompositionTest, NoSheetsNothingToCompose) {
  book->ResetContent();
  EXPECT_NO_THROW(Compose(Tables({{u"[A]", u"a"}})));
  EXPECT_EQ(ComposeError(Cells("Foglio1", {{"0", "0", "1"}})),
            "Sotto CELLE l'elemento \"Foglio1\" non indica alcun foglio del "
            "modello: i fogli sono .");
  EXPECT_EQ(book->sheet_count(), 0);
}

struct InsertCase {
  const char* what;
  int32_t focused_row, focused_column;
  int32_t target_row, target_column;
};

class InsertTest : public CompositionTest,
                   public ::testing::WithParamInterface<InsertCase> {};

// B2:D4 is merged, so a focus anywhere inside it writes the name into B2, replacing the number 1
// there with a string. The focused cell is created too, even when the target is elsewhere.
TEST_P(InsertTest, WritesTheNameWhereTheFocusShows) {
  const InsertCase& c = GetParam();
  sheet->merged_areas().Add(CellArea::Of(1, 1, 3, 3));  // B2:D4
  CellAt(1, 1)->SetFloat(1);
  sheet->selection().focused_row = c.focused_row;
  sheet->selection().focused_column = c.focused_column;
  Cell* written = InsertVariableName(*sheet, u"[CLIENTE]");
  EXPECT_EQ(written, sheet->cell(c.target_row, c.target_column));
  EXPECT_EQ(Text(c.target_row, c.target_column), u"[CLIENTE]");
  EXPECT_EQ(written->ValueKind(), CellValueKind::kString);
  // The focused cell exists afterwards, whatever was written.
  EXPECT_NE(sheet->cell(c.focused_row, c.focused_column), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InsertTest,
    ::testing::Values(InsertCase{"inside_a_merged_area_to_its_top_left", 2, 2,
                                 1, 1},
                      InsertCase{"bottom_right_of_the_area", 3, 3, 1, 1},
                      InsertCase{"top_left_itself", 1, 1, 1, 1},
                      InsertCase{"outside_any_area", 5, 0, 5, 0}),
    [](const auto& info) { return std::string(info.param.what); });

// Text starting with '=' is stored as a plain string, not entered as a formula.
TEST_F(CompositionTest, InsertingIsNeverInterpreted) {
  sheet->selection().focused_row = 0;
  sheet->selection().focused_column = 0;
  InsertVariableName(*sheet, u"=SOMMA(1;2)");
  EXPECT_EQ(sheet->cell(0, 0)->ValueKind(), CellValueKind::kString);
  EXPECT_EQ(Text(0, 0), u"=SOMMA(1;2)");
}

}  // namespace
}  // namespace numira
