// The peer's cases of the text, logical, information and financial
// functions that read the data sheet "Dati", run against a copy of the cells
// they read (until the workbook reader loads cases_A.xlsx itself), with the
// recorded differences.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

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

bool Implemented(const std::string& english) {
  // Finds the function by its English name. The result is true only when the function is found and
  // has a proc.
  const FunctionInfo* info =
      FunctionsRepository::Instance().FindByName(FromUtf8(english), true);
  return info != nullptr && info->proc != nullptr;
}

// Every function a formula calls has an implementation.
bool AllImplemented(const std::string& formula) {
  // The static pattern captures every uppercase name of letters, digits and dots that is directly
  // followed by '('. A sheet prefix such as "Dati!" has no '(' and is not captured. All captured
  // names must be implemented.
  static const std::regex kCall("([A-Z][A-Z0-9.]*)\\(");
  for (std::sregex_iterator it(formula.begin(), formula.end(), kCall), end;
       it != end; ++it) {
    if (!Implemented((*it)[1].str())) return false;
  }
  return true;
}

void SetFormula(Workbook* book, Cell* cell, std::u16string_view text) {
  // The formula is parsed with default FormatSettings and attached to the cell without
  // recalculating; results are read once the update ends.
  auto* formula = new Formula(book, cell);
  ParseFormulaText(text, formula, FormatSettings());
  cell->SetFormula(formula);
}

// The cells of "Dati" these cases read, as the case workbook holds them.
void FillDataSheet(Workbook* book, Sheet* dati) {
  // Converts a 1-based row and a column letter to CreateCell's zero-based indices: cell(2, 'A') is
  // A2.
  auto cell = [&](int row, char column) {
    return dati->CreateCell(row - 1, column - 'A');
  };
  const double a[] = {4, 8, 15};
  for (int i = 0; i < 3; ++i) cell(2 + i, 'A')->SetFloat(a[i]);
  cell(2, 'B')->SetFloat(10);
  cell(3, 'B')->SetString(u"testo");
  cell(4, 'B')->SetString(u"12");
  cell(5, 'B')->SetFloat(-1.5);
  cell(7, 'B')->SetFloat(-2.5);
  cell(8, 'B')->SetString(u"1E3");
  // B9 holds a formula whose result is an empty text, not an empty cell.
  SetFormula(book, cell(9, 'B'), u"=\"\"");
  cell(10, 'B')->SetFloat(0);
  cell(11, 'B')->SetFloat(3);
  cell(2, 'C')->SetString(u"mela");
  cell(3, 'C')->SetString(u"Banana");
  cell(4, 'C')->SetString(u"ciliegia");
  cell(12, 'C')->SetString(u"spazi   doppi");
  SetFormula(book, cell(2, 'D'), u"=1/0");
  SetFormula(book, cell(3, 'D'), u"=NA()");
  cell(4, 'D')->SetFloat(5);
  const char16_t* keys[] = {u"pera",    u"Mela", u"banana", u"kiwi",
                            u"arancia", u"mela", u"uva"};
  const double prices[] = {1.5, 2, 0.8, 3, 1.2, 2.5, 4};
  for (int i = 0; i < 7; ++i) {
    cell(2 + i, 'H')->SetString(keys[i]);
    cell(2 + i, 'I')->SetFloat(prices[i]);
  }
  cell(2, 'O')->SetFloat(45351);
  cell(6, 'O')->SetFloat(45366.77135416667);
  cell(2, 'Z')->SetBoolean(true);
}

TEST(SheetDataCasesTest, TextLogicalInformationAndFinancialCases) {
  TranslateCoreTexts();
  // The cases use English names and are evaluated under US regional settings within this scope.
  ScopedRegionalSettings us(RegionalSettings::UnitedStates());
  const std::set<std::string> families = {
      // Text.
      "CHAR", "CLEAN", "CODE", "CONCATENATE", "DOLLAR", "EXACT", "FIND",
      "FIXED", "LEFT", "LEN", "LOWER", "MID", "PROPER", "REPLACE", "REPT",
      "RIGHT", "SEARCH", "SUBSTITUTE", "T", "TEXT", "TRIM", "UPPER", "VALUE",
      // Logical.
      "AND", "FALSE", "IF", "IFERROR", "IFNA", "NOT", "OR", "TRUE", "XOR",
      // Information.
      "ISBLANK", "ISERR", "ISERROR", "ISEVEN", "ISLOGICAL", "ISNA", "ISNONTEXT",
      "ISNUMBER", "ISODD", "ISTEXT", "N", "NA",
      // Financial.
      "FV", "IPMT", "NPER", "NPV", "PMT", "PPMT", "PV"};
  std::vector<FunctionCase> cases = LoadFunctionCases();
  std::map<std::string, KnownDifference> differences = LoadKnownDifferences();
  Workbook book;
  Sheet* sheet = book.sheet(0);
  Sheet* dati = book.AppendSheet(u"Dati");
  std::vector<std::pair<const FunctionCase*, Cell*>> active;
  book.BeginUpdate();
  FillDataSheet(&book, dati);
  int row = 0;
  // A case is kept only if it reads Dati!, its function family is listed, and every function it
  // calls is implemented. Each kept case takes the next row of column A on the first sheet.
  for (const FunctionCase& c : cases) {
    if (c.formula.find("Dati!") == std::string::npos) continue;
    if (families.count(CaseFunction(c.id)) == 0) continue;
    if (!AllImplemented(c.formula)) continue;
    Cell* cell = sheet->CreateCell(row++, 0);
    SetFormula(&book, cell, u"=" + FromUtf8(c.formula));
    active.emplace_back(&c, cell);
  }
  book.EndUpdate();
  // Requires at least 25 active cases, so the filters cannot leave almost none.
  EXPECT_GE(active.size(), 25u);
  for (auto [c, cell] : active) {
    Variant value = FormulaResultValue(cell->GetFormula());
    auto known = differences.find(c->id);
    // A recorded difference replaces both the kind and the expected value. CompareCase returns an
    // empty string on agreement and otherwise a description, which is printed with the case id.
    char kind = known != differences.end() ? known->second.kind : c->kind;
    const std::string& expected =
        known != differences.end() ? known->second.value : c->value;
    EXPECT_EQ(CompareCase(kind, expected, value), "")
        << c->id << " " << c->formula;
  }
  std::printf("cases on the data sheet: %zu active\n", active.size());
}

}  // namespace
}  // namespace numira
