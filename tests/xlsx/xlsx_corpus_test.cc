// Every workbook of tests/data/peers/corpus loads (the encrypted ones with
// their password, Segreto1), and its cells agree with what the peer computed
// (the .expected.tsv beside it): kinds, values (numbers to 1e-9 relative) and
// formulas, except the differences listed below with their reasons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "formats/formats.h"
#include "formula/controller.h"
#include "formula/formula.h"
#include "model/cell.h"
#include "model/format_settings.h"
#include "model/formula_link.h"
#include "model/sheet.h"
#include "model/table_items.h"
#include "model/workbook.h"
#include "platform/errors.h"
#include "platform/locale.h"
#include "platform/resources.h"
#include "platform/text.h"

namespace numira {
namespace {

// One expected or collected cell. Its kind is 'e', 's', 'b' or 'n', as Collect assigns them. The
// map key is the sheet name and a cell name such as "B10".
struct CorpusCell {
  char kind = 0;
  std::string value, formula;
};
using CorpusCells = std::map<std::pair<std::string, std::string>, CorpusCell>;

// Where our workbook and the peer's list part on purpose.
struct RecordedDifference {
  const char* file;
  const char* sheet;
  const char* cell;
  const char* reason;
};
// Each entry must still disagree with the peer; a listed cell that starts agreeing fails the test
// until its entry is removed.
constexpr RecordedDifference kDifferences[] = {
    {"opx_values.xlsx", "Dati", "B10",
     "a Boolean constant: the peer writes Boolean constants back as the "
     "formulas TRUE() and FALSE(); the file holds a constant"},
    {"opx_values.xlsx", "Dati", "B11", "a Boolean constant (FALSE), as above"},
    {"lxw_basic.xlsx", "Vendite", "B13", "a Boolean constant (TRUE), as above"},
    {"xlwt_basic.xls", "Foglio1", "B10", "a Boolean constant (TRUE), as above"},
    {"lo_values.xls", "Formule", "B30",
     "a comparison's result: the peer reads the Boolean results of formulas "
     "in BIFF8 files as the numbers 0 and 1; the result is TRUE"},
    {"gnm_values.xls", "Formule", "B30", "a comparison's result, as above"},
    {"enc_rc4.xls", "Formule", "B30",
     "a comparison's result, as above (lo_values.xls encrypted)"},
};

bool Recorded(const std::string& file, const std::string& sheet,
              const std::string& cell) {
  for (const RecordedDifference& d : kDifferences) {
    if (file == d.file && sheet == d.sheet && cell == d.cell) return true;
  }
  return false;
}

// "\n" becomes a newline and "\t" a tab; any other escaped character stands for itself, so "\\"
// becomes one backslash. A backslash at the very end is kept as it is.
std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      char n = text[++i];
      out += n == 'n' ? '\n' : n == 't' ? '\t' : n;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Each line holds five tab-separated fields: sheet, cell, kind, value and formula. Lines with
// fewer fields are skipped, only the first character of the kind field is kept, and a later line
// for the same cell replaces an earlier one.
CorpusCells ReadExpected(const std::string& path) {
  CorpusCells cells;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos;
         start = tab + 1) {
      f.push_back(line.substr(start, tab - start));
    }
    f.push_back(line.substr(start));
    if (f.size() < 5) continue;
    cells[{f[0], f[1]}] = {f[2][0], Unescape(f[3]), f[4]};
  }
  return cells;
}

// Formulas as both sides print them: the peer writes TRUE and FALSE as
// calls, and the prefix of newer functions.
std::string Normalized(std::string formula) {
  // Removes the two characters "()" after each TRUE( and FALSE(, so "=IF(A1;TRUE();FALSE())"
  // becomes "=IF(A1;TRUE;FALSE)". Every "_xlfn." prefix is then removed. Both sides pass through
  // this before their formulas are compared.
  for (const char* from : {"TRUE()", "FALSE()"}) {
    for (size_t at; (at = formula.find(from)) != std::string::npos;)
      formula.erase(at + std::strlen(from) - 2, 2);
  }
  for (size_t at; (at = formula.find("_xlfn.")) != std::string::npos;)
    formula.erase(at, 6);
  return formula;
}

std::string NumberText(double v) {
  char buffer[32];
  // Seventeen significant digits are enough to print any double so that it reads back as the same
  // value, so no precision is lost before Compare.
  std::snprintf(buffer, sizeof buffer, "%.17g", v);
  return buffer;
}

// Every non-empty cell of a loaded workbook, as the expected lists give
// them.
CorpusCells Collect(Workbook& book) {
  // Positions come from the stored cells and from every cell an array formula covers, so array
  // elements without a stored cell of their own are included. The set removes duplicates and
  // visits cells row by row.
  CorpusCells cells;
  FormatSettings file_syntax;
  for (int s = 0; s < book.sheet_count(); ++s) {
    Sheet* sheet = book.sheet(s);
    std::string name = ToUtf8(sheet->Caption());
    std::set<std::pair<int32_t, int32_t>> positions;
    for (SheetItem* item : sheet->rows().list().items()) {
      for (Cell* cell : static_cast<Row*>(item)->cells().items())
        positions.emplace(item->index(), cell->ColumnIndex());
    }
    for (Formula* f : sheet->array_formulas()) {
      CellArea a;
      if (!FormulaArrayArea(f, &a)) continue;
      for (int32_t r = a.top; r <= a.bottom; ++r) {
        for (int32_t c = a.left; c <= a.right; ++c) positions.emplace(r, c);
      }
    }
    for (auto [r, c] : positions) {
      Cell* cell = sheet->cell(r, c);
      Variant value;
      CorpusCell out;
      // A formula cell reports its cached result, with its formula printed in the default file
      // syntax.
      if (cell && cell->GetFormula()) {
        value = FormulaResultValue(cell->GetFormula());
        out.formula = ToUtf8(cell->GetFormula()->AsText(file_syntax));
      } else if (!cell || cell->IsBlank()) {
        Recalculator& controller = *book.recalculator();
        Formula* array = controller.ArrayFormulaAt(sheet, r, c);
        if (!array) continue;
        value = controller.ReadArrayElement(array, r, c);
      } else {
        value = cell->GetVariant();
      }
      if (value.IsError()) {
        out.kind = 'e';
        out.value = ToUtf8(EnglishErrorText(value.AsError()));
      } else if (value.IsString()) {
        out.kind = 's';
        out.value = ToUtf8(value.AsString());
      } else if (value.IsBoolean()) {
        out.kind = 'b';
        out.value = value.AsBoolean() ? "TRUE" : "FALSE";
      } else if (value.IsNumber() || cell->GetFormula()) {
        out.kind = 'n';
        out.value = NumberText(value.ToDouble());
      } else {
        continue;
      }
      // The key is the column name followed by the 1-based row, as in "B10".
      cells[{name, ToUtf8(ColumnName(c)) + std::to_string(r + 1)}] = out;
    }
  }
  return cells;
}

// Kinds are compared first. Numbers may then differ by 1e-9 of the expected value, but never by
// less than 1e-12: for 1000 the allowance is 1e-6, for 0 it is 1e-12. Other kinds need equal text.
// The formulas must also agree once both are normalized.
std::string Compare(const CorpusCell& expected, const CorpusCell& ours) {
  if (expected.kind != ours.kind)
    return std::string("kind ") + expected.kind + " vs " + ours.kind;
  if (expected.kind == 'n') {
    double a = std::stod(expected.value), b = std::stod(ours.value);
    if (std::fabs(a - b) > std::max(1e-12, 1e-9 * std::fabs(a)))
      return "value " + expected.value + " vs " + ours.value;
  } else if (expected.value != ours.value) {
    return "value \"" + expected.value + "\" vs \"" + ours.value + "\"";
  }
  if (Normalized(expected.formula) != Normalized(ours.formula))
    return "formula " + expected.formula + " vs " + ours.formula;
  return "";
}

class XLSXCorpusTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    TranslateCoreTexts();
    RegisterStandardFileFormats();
  }
};

// Only .xlsx and .xls files are collected, so the .expected.tsv files beside them are left out.
// Sorting keeps the order of the workbooks stable from run to run.
std::vector<std::string> CorpusWorkbooks() {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(
           std::string(NUMIRA_PEER_DATA_DIR) + "/corpus")) {
    std::string name = entry.path().filename().string();
    std::string extension = entry.path().extension().string();
    if (extension == ".xlsx" || extension == ".xls") files.push_back(name);
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST_P(XLSXCorpusTest, EveryCellAgreesWithThePeer) {
  // The parameter names a regional setting. Each workbook must give the same cells under each
  // setting the suite lists.
  ScopedRegionalSettings regional(*RegionalSettings::ByName(GetParam()));
  std::vector<std::string> files = CorpusWorkbooks();
  ASSERT_GE(files.size(), 10u);
  int agreed = 0, recorded = 0;
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    std::string path = std::string(NUMIRA_PEER_DATA_DIR) + "/corpus/" + file;
    Workbook book;
    // Files whose names start with "enc_" are opened with the corpus password.
    if (file.rfind("enc_", 0) == 0) book.SetFilePassword(u"Segreto1");
    ASSERT_NO_THROW(book.LoadFromFile(path));
    CorpusCells expected = ReadExpected(path + ".expected.tsv");
    ASSERT_FALSE(expected.empty());
    CorpusCells ours = Collect(book);
    for (const auto& [key, e] : expected) {
      auto it = ours.find(key);
      std::string where = key.first + "!" + key.second;
      std::string mismatch =
          it == ours.end() ? "missing" : Compare(e, it->second);
      // A recorded cell is not counted as agreeing; it must still show a mismatch.
      if (Recorded(file, key.first, key.second)) {
        EXPECT_NE(mismatch, "") << where << " agrees now: drop its entry";
        ++recorded;
        continue;
      }
      EXPECT_EQ(mismatch, "") << where;
      if (mismatch.empty()) ++agreed;
    }
    // The check also runs the other way: every cell we collect must be in the peer's list.
    for (const auto& [key, o] : ours) {
      EXPECT_TRUE(expected.count(key))
          << key.first << "!" << key.second << " is not in the peer's list";
    }
  }
  std::printf("corpus (%s): %d cells agree, %d recorded differences\n",
              GetParam(), agreed, recorded);
}

INSTANTIATE_TEST_SUITE_P(Regional, XLSXCorpusTest,
                         ::testing::Values("en-US", "it-IT"));

// Checks the result of the formula in B8 after loading, not the value stored in the file.
TEST(XLSXCorpusFacts, AStaleCachedTotalIsRecalculated) {
  TranslateCoreTexts();
  RegisterStandardFileFormats();
  Workbook book;
  book.LoadFromFile(std::string(NUMIRA_PEER_DATA_DIR) +
                    "/corpus/lxw_basic.xlsx");
  Cell* total = book.sheet(0)->cell(7, 1);
  EXPECT_NEAR(FormulaResultValue(total->GetFormula()).ToDouble(), 7851.9, 1e-9);
}

}  // namespace
}  // namespace numira
