// Every case of tests/data/peers/fcases whose function is implemented agrees
// with the peer's value, or with the value tests/data/fcases/*.tsv records for
// it together with the reason it differs. Cases that read the data sheet run
// where the workbook reader loads cases_A.xlsx; here run those that need no
// sheet data.
#include <gtest/gtest.h>

#include <cctype>

#include "fcases_harness.h"
#include "formula/formula.h"
#include "formula/function_repository.h"
#include "formula/parser.h"
#include "model/cell.h"
#include "model/formula_link.h"
#include "model/sheet.h"
#include "model/workbook.h"
#include "platform/clock.h"
#include "platform/locale.h"
#include "platform/resources.h"
#include "platform/text.h"

namespace numira {
namespace {

bool Implemented(const std::string& function) {
  const FunctionInfo* info =
      FunctionsRepository::Instance().FindByName(FromUtf8(function), true);
  return info != nullptr && info->proc != nullptr;
}

// Every function the formula calls has an implementation (names written
// before an opening bracket, outside string literals).
bool AllCallsImplemented(const std::string& formula) {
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

TEST(FunctionCasesTest, CasesWithoutSheetDataAgreeWithThePeer) {
  TranslateCoreTexts();
  ScopedRegionalSettings us(RegionalSettings::UnitedStates());
  std::vector<FunctionCase> cases = LoadFunctionCases();
  ASSERT_EQ(cases.size(), 744u);
  std::map<std::string, KnownDifference> differences = LoadKnownDifferences();
  Workbook book;
  Sheet* sheet = book.sheet(0);
  book.AppendSheet(u"Dati");
  FormatSettings file;
  std::vector<std::pair<const FunctionCase*, Cell*>> active;
  book.BeginUpdate();
  for (const FunctionCase& c : cases) {
    if (c.formula.find("Dati!") != std::string::npos) continue;
    if (!Implemented(CaseFunction(c.id)) || !AllCallsImplemented(c.formula))
      continue;
    // Where the case sheet has it: row n of the file, column C (RIF.RIGA()
    // and RIF.COLONNA() read their own cell).
    Cell* cell = sheet->CreateCell(static_cast<int32_t>(&c - cases.data()), 2);
    auto* formula = new Formula(&book, cell);
    ParseFormulaText(u"=" + FromUtf8(c.formula), formula, file);
    EXPECT_FALSE(formula->HasSyntaxError()) << c.id << ": " << c.formula;
    cell->SetFormula(formula);
    active.emplace_back(&c, cell);
  }
  book.EndUpdate();
  int agreed = 0, differing = 0;
  for (auto [c, cell] : active) {
    Variant value = FormulaResultValue(cell->GetFormula());
    auto known = differences.find(c->id);
    if (known != differences.end()) {
      std::string mismatch =
          CompareCase(known->second.kind, known->second.value, value);
      EXPECT_EQ(mismatch, "")
          << c->id << " " << c->formula
          << " (recorded difference: " << known->second.reason << ")";
      ++differing;
      continue;
    }
    std::string mismatch = CompareCase(c->kind, c->value, value);
    EXPECT_EQ(mismatch, "")
        << c->id << " " << c->formula
        << (c->caveat ? " [the peer is known to differ here]" : "");
    if (mismatch.empty()) ++agreed;
  }
  std::printf(
      "function cases without sheet data: %zu active, %d agree, %d recorded "
      "differences\n",
      active.size(), agreed, differing);
}

}  // namespace
}  // namespace numira
