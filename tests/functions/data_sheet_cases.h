// The peer's data sheet "Dati" of tests/data/peers/fcases/cases_A.xlsx, cell by
// cell, and a runner for the function cases that read it: until the
// workbook reader loads the peer's file, the date and lookup families check
// their cases on the data sheet here.
#ifndef NUMIRA_TESTS_FUNCTIONS_DATA_SHEET_CASES_H_
#define NUMIRA_TESTS_FUNCTIONS_DATA_SHEET_CASES_H_

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fcases_harness.h"
#include "formula/formula.h"
#include "formula/parser.h"
#include "model/cell.h"
#include "model/formula_link.h"
#include "model/sheet.h"
#include "model/workbook.h"
#include "platform/locale.h"
#include "platform/resources.h"
#include "platform/text.h"

namespace numira {
namespace data_sheet {

struct DataCell {
  const char* a1;
  char kind;  // s text, n number, d date-time, b boolean, f formula (file
              // syntax)
  const char16_t* content;
};

// As the peer's file holds them (its row 5 is hidden: SUBTOTAL with codes
// above 100 skips it).
inline constexpr DataCell kCells[] = {
    {"A1", 's', u"Num"},
    {"B1", 's', u"Misto"},
    {"C1", 's', u"Testi"},
    {"D1", 's', u"Errori"},
    {"E1", 's', u"Chiave ord."},
    {"F1", 's', u"Nome"},
    {"G1", 's', u"Valore"},
    {"H1", 's', u"Chiave disord."},
    {"I1", 's', u"Prezzo"},
    {"J1", 's', u"Testo ord."},
    {"K1", 's', u"Decresc."},
    {"L1", 's', u"x"},
    {"M1", 's', u"y"},
    {"N1", 's', u"y buchi"},
    {"O1", 's', u"Date"},
    {"P1", 's', u"Estremi"},
    {"Q1", 's', u"Formule"},
    {"R1", 's', u"Subtot."},
    {"S1", 's', u"M1"},
    {"T1", 's', u"M1"},
    {"U1", 's', u"M2"},
    {"V1", 's', u"M2"},
    {"W1", 's', u"Cat"},
    {"X1", 's', u"Val"},
    {"Y1", 's', u"Num2"},
    {"Z1", 's', u"Logici"},
    {"A2", 'n', u"4"},
    {"B2", 'n', u"10"},
    {"C2", 's', u"mela"},
    {"D2", 'f', u"1/0"},
    {"E2", 'n', u"1"},
    {"F2", 's', u"uno"},
    {"G2", 'n', u"10"},
    {"H2", 's', u"pera"},
    {"I2", 'n', u"1.5"},
    {"J2", 's', u"arancia"},
    {"K2", 'n', u"100"},
    {"L2", 'n', u"1"},
    {"M2", 'n', u"2.4"},
    {"N2", 'n', u"5"},
    {"O2", 'd', u"45351"},
    {"P2", 'n', u"1.5e+300"},
    {"Q2", 'f', u"SUM(A2:A4)*2"},
    {"R2", 'n', u"1"},
    {"S2", 'n', u"1"},
    {"T2", 'n', u"2"},
    {"U2", 'n', u"5"},
    {"V2", 'n', u"6"},
    {"W2", 's', u"a"},
    {"X2", 'n', u"10"},
    {"Y2", 'n', u"12"},
    {"Z2", 'b', u"1"},
    {"A3", 'n', u"8"},
    {"B3", 's', u"testo"},
    {"C3", 's', u"Banana"},
    {"D3", 'f', u"NA()"},
    {"E3", 'n', u"3"},
    {"F3", 's', u"tre"},
    {"G3", 'n', u"30"},
    {"H3", 's', u"Mela"},
    {"I3", 'n', u"2"},
    {"J3", 's', u"banana"},
    {"K3", 'n', u"80"},
    {"L3", 'n', u"2"},
    {"M3", 'n', u"3.9"},
    {"N3", 's', u"n/d"},
    {"O3", 'd', u"45291"},
    {"P3", 'n', u"1e-300"},
    {"Q3", 'f', u"IF(A2>5,\"big\",\"small\")"},
    {"R3", 'n', u"2"},
    {"S3", 'n', u"3"},
    {"T3", 'n', u"4"},
    {"U3", 'n', u"7"},
    {"V3", 'n', u"8"},
    {"W3", 's', u"b"},
    {"X3", 'n', u"20"},
    {"Y3", 's', u"12"},
    {"Z3", 'n', u"4"},
    {"A4", 'n', u"15"},
    {"B4", 's', u"12"},
    {"C4", 's', u"ciliegia"},
    {"D4", 'n', u"5"},
    {"E4", 'n', u"5"},
    {"F4", 's', u"cinque"},
    {"G4", 'n', u"50"},
    {"H4", 's', u"banana"},
    {"I4", 'n', u"0.8"},
    {"J4", 's', u"kiwi"},
    {"K4", 'n', u"60"},
    {"L4", 'n', u"3"},
    {"M4", 'n', u"6.2"},
    {"N4", 'n', u"7"},
    {"O4", 'd', u"61"},
    {"P4", 'n', u"1.234567890123457e+17"},
    {"Q4", 'f', u"COUNTIF(C2:C11,\"mela*\")"},
    {"R4", 'n', u"4"},
    {"W4", 's', u"a"},
    {"X4", 'n', u"30"},
    {"Y4", 'n', u"5"},
    {"Z4", 'b', u"0"},
    {"A5", 'n', u"16"},
    {"B5", 'n', u"-1.5"},
    {"C5", 's', u"mela verde"},
    {"D5", 'f', u"\"a\"+1"},
    {"E5", 'n', u"7"},
    {"F5", 's', u"sette"},
    {"G5", 'n', u"70"},
    {"H5", 's', u"kiwi"},
    {"I5", 'n', u"3"},
    {"J5", 's', u"mela"},
    {"K5", 'n', u"40"},
    {"L5", 'n', u"4"},
    {"M5", 'n', u"7.8"},
    {"O5", 'd', u"36526"},
    {"P5", 'n', u"-1000000000000000"},
    {"R5", 'n', u"8"},
    {"W5", 's', u"c"},
    {"X5", 'n', u"40"},
    {"Y5", 'b', u"1"},
    {"Z5", 's', u"3"},
    {"A6", 'n', u"23"},
    {"C6", 's', u"a*b"},
    {"D6", 'f', u"#NUM!"},
    {"E6", 'n', u"9"},
    {"F6", 's', u"nove"},
    {"G6", 'n', u"90"},
    {"H6", 's', u"arancia"},
    {"I6", 'n', u"1.2"},
    {"J6", 's', u"pera"},
    {"K6", 'n', u"20"},
    {"L6", 'n', u"5"},
    {"M6", 'n', u"10.1"},
    {"N6", 'n', u"9"},
    {"O6", 'd', u"45366.77135416667"},
    {"P6", 'n', u"1e-15"},
    {"R6", 'n', u"16"},
    {"W6", 's', u"b"},
    {"X6", 'n', u"50"},
    {"Y6", 's', u"abc"},
    {"A7", 'n', u"42"},
    {"B7", 'n', u"-2.5"},
    {"C7", 's', u"a?c"},
    {"D7", 'n', u"7"},
    {"E7", 'n', u"11"},
    {"F7", 's', u"undici"},
    {"G7", 'n', u"110"},
    {"H7", 's', u"mela"},
    {"I7", 'n', u"2.5"},
    {"J7", 's', u"uva"},
    {"K7", 'n', u"0"},
    {"L7", 'n', u"6"},
    {"M7", 'n', u"12.2"},
    {"N7", 's', u"8"},
    {"O7", 'd', u"0.75"},
    {"R7", 'n', u"32"},
    {"W7", 's', u"A"},
    {"X7", 'n', u"60"},
    {"Y7", 'n', u"-3"},
    {"Z7", 'n', u"6"},
    {"A8", 'n', u"-7"},
    {"B8", 's', u"1E3"},
    {"C8", 's', u"x~y"},
    {"E8", 'n', u"13"},
    {"F8", 's', u"tredici"},
    {"G8", 'n', u"130"},
    {"H8", 's', u"uva"},
    {"I8", 'n', u"4"},
    {"J8", 's', u"zucca"},
    {"K8", 'n', u"-20"},
    {"L8", 'n', u"7"},
    {"M8", 'n', u"13.8"},
    {"N8", 'n', u"12"},
    {"O8", 'd', u"1462"},
    {"R8", 'n', u"64"},
    {"W8", 's', u"a*"},
    {"X8", 'n', u"70"},
    {"Y8", 'n', u"0"},
    {"A9", 'n', u"0.5"},
    {"B9", 'f', u"\"\""},
    {"C9", 's', u"MELA"},
    {"L9", 'n', u"8"},
    {"M9", 'n', u"16.1"},
    {"N9", 'n', u"11"},
    {"O9", 's', u"2024-03-15"},
    {"R9", 'f', u"SUBTOTAL(9,R2:R8)"},
    {"W9", 's', u"ab"},
    {"X9", 'n', u"80"},
    {"Y9", 'n', u"12.5"},
    {"A10", 'n', u"15"},
    {"B10", 'n', u"0"},
    {"C10", 's', u"pera "},
    {"L10", 'n', u"9"},
    {"M10", 'n', u"18"},
    {"N10", 'n', u"14"},
    {"O10", 'd', u"60"},
    {"X10", 'n', u"90"},
    {"A11", 'n', u"100"},
    {"B11", 'n', u"3"},
    {"C11", 's', u"12"},
    {"L11", 'n', u"10"},
    {"M11", 'n', u"20.2"},
    {"N11", 'n', u"13"},
    {"O11", 'd', u"1"},
    {"W11", 's', u"12"},
    {"X11", 'n', u"100"},
    {"Y11", 'n', u"7"},
    {"C12", 's', u"  spazi   doppi  "},
    {"A14", 'n', u"1"},
    {"B14", 'n', u"3"},
    {"C14", 'n', u"5"},
    {"D14", 'n', u"7"},
    {"E14", 'n', u"9"},
    {"F14", 'n', u"11"},
    {"G14", 'n', u"13"},
    {"A15", 's', u"uno"},
    {"B15", 's', u"tre"},
    {"C15", 's', u"cinque"},
    {"D15", 's', u"sette"},
    {"E15", 's', u"nove"},
    {"F15", 's', u"undici"},
    {"G15", 's', u"tredici"},
    {"A16", 'n', u"10"},
    {"B16", 'n', u"30"},
    {"C16", 'n', u"50"},
    {"D16", 'n', u"70"},
    {"E16", 'n', u"90"},
    {"F16", 'n', u"110"},
    {"G16", 'n', u"130"},
    {"A17", 's', u"pera"},
    {"B17", 's', u"Mela"},
    {"C17", 's', u"banana"},
    {"D17", 's', u"kiwi"},
    {"E17", 's', u"arancia"},
    {"F17", 's', u"mela"},
    {"G17", 's', u"uva"},
    {"A18", 'n', u"1.5"},
    {"B18", 'n', u"2"},
    {"C18", 'n', u"0.8"},
    {"D18", 'n', u"3"},
    {"E18", 'n', u"1.2"},
    {"F18", 'n', u"2.5"},
    {"G18", 'n', u"4"},
};

// Column letters are read as a base-26 number with no zero digit, so "AB12" gives A → 1, then 1 ×
// 26 + 2 = 28, which is column index 27, and atoi("12") − 1 gives row index 11. Both indexes are
// zero-based. Only upper-case letters are read as the column, and the cell is obtained through
// CreateCell whether or not it held content before.
inline Cell* CellAt(Sheet* sheet, const char* a1) {
  int column = 0, i = 0;
  while (a1[i] >= 'A' && a1[i] <= 'Z')
    column = column * 26 + (a1[i++] - 'A' + 1);
  return sheet->CreateCell(std::atoi(a1 + i) - 1, column - 1);
}

// The text must already begin with '='. It is parsed with a default-constructed FormatSettings,
// which serves here as the file's syntax: the 'f' contents and the peer's cases use English names
// and commas between arguments, such as "COUNTIF(C2:C11,\"mela*\")". The formula is built for this
// book and cell before parsing, and is attached to the cell only afterwards, so a text with a
// syntax error still leaves a formula on the cell.
inline void SetFileFormula(Workbook* book, Cell* cell,
                           std::u16string_view text) {
  FormatSettings file;
  auto* formula = new Formula(book, cell);
  ParseFormulaText(text, formula, file);
  cell->SetFormula(formula);
}

// Each kind letter picks one setter on the cell, and the entries are set in the order of kCells.
// Formulas that refer to other cells, such as Q2's SUM(A2:A4)*2, are set within the same pass as
// the values they read.
inline void Fill(Workbook* book, Sheet* data) {
  for (const DataCell& d : kCells) {
    Cell* cell = CellAt(data, d.a1);
    std::u16string_view content = d.content;
    // The number is parsed for every entry, text included, although only the 'd' and numeric
    // branches read it. A content that does not begin with a number gives 0 here. For example,
    // "1.5e+300" gives 1.5e300, and "-1000000000000000" gives −1e15.
    double number = std::strtod(ToUtf8(content).c_str(), nullptr);
    switch (d.kind) {
      case 's':
        cell->SetString(content);
        break;
      case 'b':
        // Only the exact text "1" gives TRUE; "0", and anything else, gives FALSE.
        cell->SetBoolean(content == u"1");
        break;
      // The serial is stored as a date-time, so the cell reads as a date. For example, 45351 is 29
      // February 2024, the value DATA(2024;2;29)*1 gives in the date tests.
      case 'd':
        cell->SetDateTime(number);
        break;
      case 'f':
        // The file syntax has no leading '=', so one is added before parsing. For example, D2's
        // "1/0" is parsed as "=1/0".
        SetFileFormula(book, cell, u"=" + std::u16string(content));
        break;
      // The 'n' kind ends up here, and so would any letter not handled above.
      default:
        cell->SetFloat(number);
    }
  }
  // The row collection counts from zero, so item 4 is the sheet's row 5.
  data->rows().GetOrCreateItem(4)->SetVisible(false);  // row 5
}

// active counts every case that was run, agreed counts those whose result matched the peer's
// value, and recorded counts those checked against a recorded difference. A case that has a
// recorded difference is counted in recorded whether or not its result matches it. A plain
// mismatch is counted only in active.
struct Counts {
  int active = 0;
  int agreed = 0;
  int recorded = 0;
};

// Runs the cases of the given functions that read the data sheet, each in
// row n, column C of a case sheet as in the peer's file, under United States
// settings; every one must agree with the peer or with its recorded
// difference.
inline Counts RunCases(const std::set<std::string>& functions) {
  // The core texts are translated, and United States regional settings are set, before any formula
  // is parsed or evaluated. The settings object is held until the function returns, so all
  // evaluation runs under them.
  TranslateCoreTexts();
  ScopedRegionalSettings us(RegionalSettings::UnitedStates());
  std::vector<FunctionCase> cases = LoadFunctionCases();
  std::map<std::string, KnownDifference> differences = LoadKnownDifferences();
  // Sheet 0 takes the cases, and the appended sheet must be named "Dati" for the cases' "Dati!"
  // references to resolve to it.
  Workbook book;
  Sheet* sheet = book.sheet(0);
  Sheet* data = book.AppendSheet(u"Dati");
  // All data cells and case formulas are set between BeginUpdate and EndUpdate. Results are read
  // only after EndUpdate.
  book.BeginUpdate();
  Fill(&book, data);
  std::vector<std::pair<const FunctionCase*, Cell*>> active;
  for (const FunctionCase& c : cases) {
    // A case runs only if its formula names the data sheet and its function, taken from the case
    // id, is in the given set. Cases that read no sheet are left out here.
    if (c.formula.find("Dati!") == std::string::npos) continue;
    if (functions.count(CaseFunction(c.id)) == 0) continue;
    // The row is the case's index within the loaded vector, so the case at index 7 lands in C8.
    // Rows therefore match the peer's case sheet, with gaps where cases are skipped. The stored
    // pointers stay valid because the vector is not changed after loading.
    Cell* cell = sheet->CreateCell(static_cast<int32_t>(&c - cases.data()), 2);
    SetFileFormula(&book, cell, u"=" + FromUtf8(c.formula));
    // A formula with a syntax error fails the expectation, yet it is still kept and evaluated.
    EXPECT_FALSE(cell->GetFormula()->HasSyntaxError()) << c.id;
    active.emplace_back(&c, cell);
  }
  book.EndUpdate();
  Counts counts;
  for (auto [c, cell] : active) {
    Variant value = FormulaResultValue(cell->GetFormula());
    ++counts.active;
    auto known = differences.find(c->id);
    // A recorded difference takes the place of the peer's value. The result must then equal the
    // recorded kind and value, and the failure message carries the recorded reason.
    if (known != differences.end()) {
      EXPECT_EQ(CompareCase(known->second.kind, known->second.value, value), "")
          << c->id << " " << c->formula
          << " (recorded difference: " << known->second.reason << ")";
      ++counts.recorded;
      continue;
    }
    // CompareCase returns an empty string when the result matches the expected kind and value, and
    // otherwise a description of the mismatch.
    std::string mismatch = CompareCase(c->kind, c->value, value);
    EXPECT_EQ(mismatch, "") << c->id << " " << c->formula;
    if (mismatch.empty()) ++counts.agreed;
  }
  return counts;
}

}  // namespace data_sheet
}  // namespace numira

#endif  // NUMIRA_TESTS_FUNCTIONS_DATA_SHEET_CASES_H_
