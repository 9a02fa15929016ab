// Statistical and compatibility functions typed as Italian formulas, and
// the peer's cases that read the data sheet, on a copy of that sheet's
// values.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "fcases_harness.h"
#include "formula/formula.h"
#include "formula/parser.h"
#include "formula_fixture.h"
#include "functions/function_table.h"
#include "functions/repository.h"
#include "model/formula_link.h"

namespace numira {
namespace {

using StatisticalTest = FormulaTest;

struct Case {
  const char16_t* formula;
  const char16_t* shown;
};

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

SpreadSheetCell* CellAt(SpreadSheetTableView* sheet, const char* a1) {
  int column = 0, i = 0;
  while (a1[i] >= 'A' && a1[i] <= 'Z')
    column = column * 26 + (a1[i++] - 'A' + 1);
  return sheet->CreateCell(std::atoi(a1 + i) - 1, column - 1);
}

void SetFileFormula(SpreadSheet* book, SpreadSheetCell* cell,
                    std::u16string_view text) {
  SpreadSheetFormatSettings file;
  auto* formula = new SpreadSheetFormula(book, cell);
  ParseFormulaText(text, formula, file);
  cell->SetFormula(formula);
}

// Until the workbook reader loads the peer's file, the cases of this family
// that read its data sheet run here on a copy of the cells they read.
TEST(StatisticalCasesTest, CasesOnTheDataSheetAgreeWithThePeer) {
  TranslateCoreTexts();
  ScopedRegionalSettings us(RegionalSettings::UnitedStates());
  std::vector<FunctionCase> cases = LoadFunctionCases();
  std::map<std::string, KnownDifference> differences = LoadKnownDifferences();
  SpreadSheet book;
  SpreadSheetTableView* sheet = book.Sheets(0);
  SpreadSheetTableView* data = book.AppendSheet(u"Dati");
  book.BeginUpdate();
  for (const DataCell& d : kDataSheet) {
    SpreadSheetCell* cell = CellAt(data, d.a1);
    std::u16string_view content = d.content;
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
  std::vector<std::pair<const FunctionCase*, SpreadSheetCell*>> active;
  int row = 0;
  for (const FunctionCase& c : cases) {
    if (c.formula.find("Dati!") == std::string::npos) continue;
    const FunctionInfo* info = FunctionsRepository::Instance().FindByName(
        FromUtf8(CaseFunction(c.id)), true);
    ASSERT_NE(info, nullptr) << c.id;
    if (info->category != kFunctionCategoryStatistical &&
        info->category != kFunctionCategoryCompatibility) {
      continue;
    }
    SpreadSheetCell* cell = sheet->CreateCell(row++, 0);
    SetFileFormula(&book, cell, u"=" + FromUtf8(c.formula));
    active.emplace_back(&c, cell);
  }
  book.EndUpdate();
  int agreed = 0, differing = 0;
  for (auto [c, cell] : active) {
    ErrorCode error = ErrorCode::kNone;
    Variant value = FormulaResultValue(cell->GetFormula(), &error);
    auto known = differences.find(c->id);
    if (known != differences.end()) {
      EXPECT_EQ(
          CompareCase(known->second.kind, known->second.value, value, error),
          "")
          << c->id << " " << c->formula
          << " (recorded difference: " << known->second.reason << ")";
      ++differing;
      continue;
    }
    std::string mismatch = CompareCase(c->kind, c->value, value, error);
    EXPECT_EQ(mismatch, "")
        << c->id << " " << c->formula << (c->caveat ? " [caveat]" : "");
    if (mismatch.empty()) ++agreed;
  }
  EXPECT_EQ(active.size(), 104u);
  std::printf(
      "statistical cases on the data sheet: %zu active, %d agree, %d "
      "recorded differences\n",
      active.size(), agreed, differing);
}

}  // namespace
}  // namespace numira
