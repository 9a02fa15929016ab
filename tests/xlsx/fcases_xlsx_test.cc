// The peer's function cases as a workbook: tests/data/peers/fcases/cases_A.xlsx
// loads, and under United States regional settings every case whose
// functions are implemented agrees with expected_A.tsv, or with the value
// tests/data/fcases/*.tsv records for it with the reason it differs.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>

#include "fcases_harness.h"
#include "formats/formats.h"
#include "formula/function_repository.h"
#include "model/cell.h"
#include "model/formula_link.h"
#include "model/sheet.h"
#include "model/workbook.h"
#include "platform/locale.h"
#include "platform/resources.h"
#include "platform/text.h"

namespace numira {
namespace {

// The name must be in the repository and have a procedure behind it; a known name without one
// counts as not implemented.
bool Implemented(const std::string& function) {
  const FunctionInfo* info =
      FunctionsRepository::Instance().FindByName(FromUtf8(function), true);
  return info != nullptr && info->proc != nullptr;
}

// Every function the formula calls has an implementation.
bool AllCallsImplemented(const std::string& formula) {
  // Scans the formula for names followed by '(' and skips text inside double quotes. For
  // "=IF(A1>0;SUM(B1:B2))" it checks IF and SUM. The name A1 is cleared at '>' and never checked.
  // An "_xlfn." prefix is removed before the lookup, so "_xlfn.STDEV.S(" looks up STDEV.S.
  bool in_string = false;
  std::string name;
  for (char c : formula) {
    if (c == '"') in_string = !in_string;
    if (in_string) continue;
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_') {
      name.push_back(c);
      continue;
    }
    if (c == '(' && !name.empty()) {
      std::string bare = name.rfind("_xlfn.", 0) == 0 ? name.substr(6) : name;
      if (!Implemented(bare)) return false;
    }
    name.clear();
  }
  return true;
}

TEST(FunctionCasesWorkbookTest, EveryImplementedCaseAgreesWithThePeer) {
  TranslateCoreTexts();
  RegisterStandardFileFormats();
  ScopedRegionalSettings us(RegionalSettings::UnitedStates());
  std::vector<FunctionCase> cases = LoadFunctionCases();
  // The number of cases is pinned, so a changed case list fails here instead of silently changing
  // what is compared.
  ASSERT_EQ(cases.size(), 744u);
  std::map<std::string, KnownDifference> differences = LoadKnownDifferences();

  Workbook book;
  book.LoadFromFile(std::string(NUMIRA_PEER_DATA_DIR) + "/fcases/cases_A.xlsx");
  Sheet* sheet = book.FindSheet(u"Casi");
  ASSERT_NE(sheet, nullptr);

  int agreed = 0, differing = 0, not_implemented = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    const FunctionCase& c = cases[i];
    // Case i is in row i, with its id in column 0 and its formula in column 2. The id check
    // catches a workbook whose order no longer matches the case list.
    int32_t row = static_cast<int32_t>(i);
    // The workbook lists the cases in the order of the expected values.
    Cell* id = sheet->cell(row, 0);
    ASSERT_NE(id, nullptr);
    ASSERT_EQ(ToUtf8(id->GetText()), c.id);
    // A case is skipped when its own function, or any function its formula calls, has no
    // implementation.
    if (!Implemented(CaseFunction(c.id)) || !AllCallsImplemented(c.formula)) {
      ++not_implemented;
      continue;
    }
    Cell* cell = sheet->cell(row, 2);
    ASSERT_NE(cell, nullptr) << c.id;
    ASSERT_EQ(cell->ValueKind(), CellValueKind::kFormula) << c.id;
    Variant value = FormulaResultValue(cell->GetFormula());
    auto known = differences.find(c.id);
    // A case with a recorded difference must match the recorded value, not the peer's. It is
    // counted apart from the cases that agree.
    if (known != differences.end()) {
      EXPECT_EQ(CompareCase(known->second.kind, known->second.value, value), "")
          << c.id << " " << c.formula
          << " (recorded difference: " << known->second.reason << ")";
      ++differing;
      continue;
    }
    std::string mismatch = CompareCase(c.kind, c.value, value);
    EXPECT_EQ(mismatch, "")
        << c.id << " " << c.formula
        << (c.caveat ? " [the peer is known to differ here]" : "");
    if (mismatch.empty()) ++agreed;
  }
  std::printf(
      "function cases from the workbook: %zu cases, %d agree, %d recorded "
      "differences, %d not implemented yet\n",
      cases.size(), agreed, differing, not_implemented);
}

}  // namespace
}  // namespace numira
