// Aggregates, criteria and conditional functions over cells that hold
// numbers, numeric and date texts, booleans, an empty cell, texts and an
// error, against the values LibreOffice computed for the same cells
// (tests/data/aggregates/make_aggregate_cases.py). Where we differ on purpose,
// aggregate_differences.tsv gives our value and the reason.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "fcases_harness.h"
#include "formula/formula.h"
#include "formula/function_repository.h"
#include "formula/parser.h"
#include "model/cell.h"
#include "model/formula_link.h"
#include "model/sheet.h"
#include "model/workbook.h"
#include "platform/locale.h"
#include "platform/resources.h"
#include "platform/text.h"

namespace numira {
namespace {

std::vector<std::vector<std::string>> ReadTsv(const std::string& name) {
  return ReadTsvTable(NUMIRA_TEST_DATA_DIR "/aggregates/" + name);
}

// The kind of a value as the peer's text shows it.
char KindOf(const std::string& shown) {
  if (!shown.empty() && shown[0] == '#') return 'e';
  if (shown == "TRUE" || shown == "FALSE") return 'b';
  char* end = nullptr;
  std::strtod(shown.c_str(), &end);
  return !shown.empty() && *end == '\0' ? 'n' : 's';
}

// Every function the formula calls has an implementation (the others are
// left out until they are built).
bool AllImplemented(const std::string& formula) {
  std::string name;
  for (char c : formula) {
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '.') {
      name.push_back(c);
      continue;
    }
    if (c == '(' && !name.empty()) {
      const FunctionInfo* info =
          FunctionsRepository::Instance().FindByName(FromUtf8(name), true);
      if (info == nullptr || info->proc == nullptr) return false;
    }
    name.clear();
  }
  return true;
}

void SetFormula(Workbook* book, Cell* cell, const std::string& text) {
  auto* formula = new Formula(book, cell);
  ASSERT_TRUE(ParseFormulaText(FromUtf8("=" + text), formula, FormatSettings()))
      << text;
  cell->SetFormula(formula);
}

TEST(AggregateCasesTest, AgreeWithThePeerOrTheDifferenceIsRecorded) {
  TranslateCoreTexts();
  ScopedRegionalSettings us(RegionalSettings::UnitedStates());
  Workbook book;
  Sheet* sheet = book.sheet(0);
  book.BeginUpdate();
  // A1:A9 as make_aggregate_cases.py writes them (A5 empty).
  sheet->CreateCell(0, 0)->SetFloat(5);
  sheet->CreateCell(1, 0)->SetString(u"12");
  sheet->CreateCell(2, 0)->SetString(u"2024-03-15");
  sheet->CreateCell(3, 0)->SetBoolean(true);
  sheet->CreateCell(5, 0)->SetFloat(7.5);
  sheet->CreateCell(6, 0)->SetString(u"abc");
  sheet->CreateCell(7, 0)->SetFloat(-2);
  sheet->CreateCell(8, 0)->SetBoolean(false);
  sheet->CreateCell(0, 1)->SetFloat(1);
  SetFormula(&book, sheet->CreateCell(1, 1), "1/0");
  sheet->CreateCell(2, 1)->SetFloat(3);
  std::vector<std::vector<std::string>> cases;
  for (auto& row : ReadTsv("aggregate_cases.tsv")) {
    ASSERT_EQ(row.size(), 2u);
    if (AllImplemented(row[0])) cases.push_back(std::move(row));
  }
  ASSERT_GE(cases.size(), 70u);
  for (size_t i = 0; i < cases.size(); ++i) {
    SetFormula(&book, sheet->CreateCell(static_cast<int32_t>(i), 4),
               cases[i][0]);
  }
  book.EndUpdate();
  std::map<std::string, std::vector<std::string>> recorded;
  for (auto& row : ReadTsv("aggregate_differences.tsv")) {
    ASSERT_EQ(row.size(), 4u) << row[0];
    recorded[row[0]] = row;
  }
  int agreed = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string& formula = cases[i][0];
    const std::string& peer = cases[i][1];
    Variant value = FormulaResultValue(
        sheet->CreateCell(static_cast<int32_t>(i), 4)->GetFormula());
    auto known = recorded.find(formula);
    if (known == recorded.end()) {
      std::string mismatch = CompareCase(KindOf(peer), peer, value);
      EXPECT_EQ(mismatch, "") << formula;
      agreed += mismatch.empty();
      continue;
    }
    const std::vector<std::string>& d = known->second;
    EXPECT_NE(CompareCase(KindOf(peer), peer, value), "")
        << "recorded but agrees: " << formula;
    EXPECT_EQ(CompareCase(d[1][0], d[2], value), "") << formula;
    recorded.erase(known);
  }
  for (const auto& [formula, row] : recorded) {
    ADD_FAILURE() << "a recorded difference names no case: " << formula;
  }
  std::printf("aggregate cases agreeing with the peer: %d of %zu\n", agreed,
              cases.size());
}

}  // namespace
}  // namespace numira
