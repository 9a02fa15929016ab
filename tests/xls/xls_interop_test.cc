// LibreOffice (headless) reads the .xls files we write: its text export of
// our workbook shows our values, and its own .xls of our workbook reads
// back with the same values. Needs libreoffice-calc-nogui.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "formats/formats.h"
#include "formula/formula.h"
#include "formula/parser.h"
#include "model/cell.h"
#include "model/containers.h"
#include "model/defined_names.h"
#include "model/formula_link.h"
#include "model/sheet.h"
#include "model/table_items.h"
#include "model/workbook.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "program_runner.h"
#include "workbook_compare.h"

namespace numira {
namespace {

namespace fs = std::filesystem;
// Each test skips itself when this path is not executable. Each soffice run below points
// LibreOffice's user profile at dir_/profile, so it starts from an empty profile inside the test's
// own directory.
constexpr char kSoffice[] = "/usr/bin/soffice";
constexpr char kPython[] = "/usr/bin/python3";

// The lines of a CSV export, fields split at commas outside quotes.
std::vector<std::vector<std::string>> ReadCsv(const std::string& csv) {
  // rows starts with one empty row so the first field has a row to land in. A field is stored only
  // on a comma or newline, so "a,b\n" gives {{"a","b"},{}}, with an empty last row, and text after
  // the final newline is dropped.
  std::vector<std::vector<std::string>> rows(1);
  std::string field;
  bool quoted = false;
  for (size_t i = 0; i < csv.size(); ++i) {
    char c = csv[i];
    if (quoted) {
      // Inside quotes a doubled quote is a literal quote, so "x""y" reads as x"y; the extra ++i
      // skips the second quote. Commas and newlines inside quotes stay in the field.
      if (c == '"' && i + 1 < csv.size() && csv[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      // A quote only switches state and is never stored. A quote in the middle of a field also
      // starts quoted mode.
      quoted = true;
    } else if (c == ',' || c == '\n') {
      rows.back().push_back(field);
      field.clear();
      if (c == '\n') rows.emplace_back();
    } else if (c != '\r') {
      field += c;
    }
  }
  return rows;
}

class XLSInteropTest : public ::testing::Test {
 protected:
  // The order matters: texts and formats are registered before Build fills and recalculates book_,
  // and the save happens afterwards. That way ours.xls, which every test reads, carries the cached
  // formula results.
  void SetUp() override {
    TranslateCoreTexts();
    RegisterStandardFileFormats();
    // mkdtemp replaces the XXXXXX in place, so the pattern must be a writable array and not a
    // string literal.
    char pattern[] = "/tmp/numira-xls-interop-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    Build();
    ours_ = dir_ + "/ours.xls";
    book_.SaveToFile(ours_);
  }
  void TearDown() override {
    std::error_code ignored;
    // The error_code overload keeps a failed cleanup from throwing out of TearDown.
    fs::remove_all(dir_, ignored);
  }

  // Puts a parsed formula in column A of the second sheet at the given row. A non-zero columns
  // argument makes it an array formula covering columns by rows cells.
  void Put(int32_t row, std::u16string_view formula, int32_t columns = 0,
           int32_t rows = 0) {
    Sheet* f = book_.sheet(1);
    Cell* cell = f->CreateCell(row, 0);
    auto parsed = std::make_unique<Formula>(&book_, cell);
    ParseFormulaText(formula, parsed.get(), FormatSettings());
    ASSERT_FALSE(parsed->HasSyntaxError()) << ToUtf8(formula);
    // release hands the Formula to the cell, so raw is kept to reach it afterwards for
    // SetArrayArea.
    Formula* raw = parsed.get();
    cell->SetFormula(parsed.release());
    if (columns) raw->SetArrayArea(columns, rows);
  }

  void Build() {
    Sheet* d = book_.sheet(0);
    d->SetCaption(u"Dati");
    // A1:A6 of Dati mix sign, fraction, a large and a tiny magnitude, and zero. Row 0's SUM
    // therefore lands near 1.5e15, which is why the comparisons use a relative tolerance.
    const double numbers[] = {42, -17, 3.14159265358979, 1.5e15, 2.5e-9, 0};
    for (int i = 0; i < 6; ++i) d->CreateCell(i, 0)->SetFloat(numbers[i]);
    d->CreateCell(0, 1)->SetString(u"Città di Perù");
    d->CreateCell(1, 1)->SetString(u"Ελληνικά 日本語");
    d->CreateCell(2, 1)->SetBoolean(true);
    DrawingObject* note = d->drawing_objects().AddComment(d->cell(0, 0));
    note->SetText(u"Da controllare: è il totale di marzo");
    note->author = u"Anna";
    // The second sheet's name has an apostrophe and spaces. It is passed unchanged to Export,
    // which builds the CSV file name from it.
    book_.AppendSheet(u"Conti d'Italia");
    // Row 7's =Base*2 uses this name, so it evaluates to 42*2 = 84.
    book_.defined_names()->Add(u"Base", u"=Dati!$A$1");
    Put(0, u"=SUM(Dati!A1:A6)");
    Put(1, u"=IF(Dati!B3,\"si\",\"no\")");
    Put(2, u"=CONCATENATE(Dati!B1,\"-\",Dati!A1)");
    Put(3, u"=ROUND(Dati!A3,2)");
    Put(4, u"=IFERROR(1/0,\"niente\")");
    Put(5, u"=SUMIFS(Dati!A1:A6,Dati!A1:A6,\">0\")");
    Put(6, u"=COUNTIF(Dati!A1:A6,\">0\")");
    Put(7, u"=Base*2");
    Put(8, u"=VLOOKUP(-17,Dati!A1:B6,2,FALSE)");
    Put(9, u"=INDEX(Dati!A1:A6,3)");
    Put(10, u"=SUM({1,2,3})");
    // A 1-by-2 array formula fills rows 11 and 12. Row 12 has no formula of its own, which is why
    // the next Put is at row 13.
    Put(11, u"=Dati!A1:A2*2", 1, 2);
    Put(13, u"=MOD(-3,2)&\" resto\"");
    Put(14, u"=ISERROR(1/0)");
    // Results must be computed before SetUp saves, because xlrd and the LibreOffice checks read
    // the values cached in the file.
    book_.Recalculate();
  }

  // A sheet's values as LibreOffice's text export writes them.
  std::vector<std::vector<std::string>> Export(const std::string& file,
                                               const std::string& sheet) {
    std::string out = dir_ + "/csv";
    fs::create_directories(out);
    // LibreOffice writes one CSV per sheet, and the file read below is named <stem>-<sheet>.csv.
    // The filter option string is passed unchanged.
    int rc = RunProgram(
        {kSoffice, "-env:UserInstallation=file://" + dir_ + "/profile",
         "--headless", "--convert-to",
         "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,"
         "false,false,-1",
         "--outdir", out, file},
        dir_ + "/soffice.log");
    // EXPECT rather than ASSERT, since this helper returns a value. A failed conversion is
    // reported together with LibreOffice's log, and reading the CSV still goes ahead.
    EXPECT_EQ(rc, 0) << ReadFile(dir_ + "/soffice.log");
    std::string stem = fs::path(file).stem().string();
    return ReadCsv(ReadFile(out + "/" + stem + "-" + sheet + ".csv"));
  }

  std::string dir_, ours_;
  Workbook book_;
};

TEST_F(XLSInteropTest, LibreOfficeReadsOurValues) {
  if (access(kSoffice, X_OK) != 0) GTEST_SKIP() << "no LibreOffice";
  auto rows = Export(ours_, "Conti d'Italia");
  Sheet* f = book_.sheet(1);
  int compared = 0;
  // Rows 0 to 14 of column A are checked. A row without a formula cell is used only when it lies
  // inside an array area; row 12, for example, takes its value from row 11's array formula.
  for (int32_t r = 0; r < 15; ++r) {
    Cell* cell = f->cell(r, 0);
    Variant value;
    if (cell && cell->GetFormula()) {
      value = FormulaResultValue(cell->GetFormula());
    } else if (!ArrayElementAt(f, r, 0, &value)) {
      continue;
    }
    // LibreOffice reads no add-in calls from this format (it writes
    // IFERROR and SUMIFS as #N/A into its own .xls files).
    if (r == 4 || r == 5) continue;
    // CSV line r holds sheet row r, so the same index is used on both sides.
    ASSERT_LT(static_cast<size_t>(r), rows.size());
    ASSERT_FALSE(rows[r].empty()) << r;
    const std::string& theirs = rows[r][0];
    if (value.IsString()) {
      EXPECT_EQ(theirs, ToUtf8(value.AsString())) << "row " << r + 1;
    } else if (value.IsBoolean()) {
      // LibreOffice shows Boolean results of .xls formulas as 1 and 0.
      EXPECT_TRUE(theirs == (value.AsBoolean() ? "TRUE" : "FALSE") ||
                  theirs == (value.AsBoolean() ? "1" : "0"))
          << "row " << r + 1 << ": " << theirs;
    } else {
      // The tolerance is max(1e-12, 1e-9·|ours|). For row 3, ROUND gives 3.14 and a tolerance of
      // about 3.14e-9. For row 0, the sum near 1.5e15 allows about 1.5e6.
      double ours = value.ToDouble();
      EXPECT_NEAR(std::strtod(theirs.c_str(), nullptr), ours,
                  std::max(1e-12, 1e-9 * std::fabs(ours)))
          << "row " << r + 1 << ": " << theirs;
    }
    ++compared;
  }
  // Thirteen is the 15 rows, all of which have a value (row 12 through the array), minus the two
  // skipped add-in rows 4 and 5.
  EXPECT_EQ(compared, 13);
  // Column B of Dati checks that accented and non-Latin text survives LibreOffice's reading.
  auto data = Export(ours_, "Dati");
  ASSERT_GE(data.size(), 2u);
  EXPECT_EQ(data[0][1], "Città di Perù");
  EXPECT_EQ(data[1][1], "Ελληνικά 日本語");
}

// xlrd reads the cells and the values our formulas cached, the add-in
// calls' among them.
TEST_F(XLSInteropTest, XlrdReadsOurCellsAndCachedValues) {
  if (access(kPython, X_OK) != 0) GTEST_SKIP() << "no python3";
  std::string script = dir_ + "/read.py";
  // The script prints one tab-separated line per non-empty cell: sheet, row, column and value.
  // When xlrd is missing it prints NO-XLRD and exits with 0, so the test can skip instead of
  // failing.
  std::ofstream(script) << R"(import sys
try:
    import xlrd
except ImportError:
    print('NO-XLRD')
    sys.exit(0)
book = xlrd.open_workbook(sys.argv[1])
for sheet in book.sheets():
    for r in range(sheet.nrows):
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            if cell.ctype == xlrd.XL_CELL_EMPTY:
                continue
            if cell.ctype == xlrd.XL_CELL_BOOLEAN:
                v = 'TRUE' if cell.value else 'FALSE'
            elif cell.ctype == xlrd.XL_CELL_ERROR:
                v = xlrd.error_text_from_code[cell.value]
            elif cell.ctype == xlrd.XL_CELL_TEXT:
                v = cell.value
            else:
                v = repr(float(cell.value))
            print('%s\t%d\t%d\t%s' % (sheet.name, r, c, v))
)";
  std::string output = dir_ + "/xlrd.txt";
  int rc = RunProgram({kPython, script, ours_}, output);
  std::string text = ReadFile(output);
  ASSERT_EQ(rc, 0) << text;
  // rfind at position 0 only matches at the very start, so this is a prefix test.
  if (text.rfind("NO-XLRD", 0) == 0) GTEST_SKIP() << "no xlrd";
  std::map<std::string, std::string> theirs;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // Splitting at the last tab makes the key "sheet\trow\tcolumn", matching the key built below.
    size_t tab = line.rfind('\t');
    if (tab != std::string::npos)
      theirs[line.substr(0, tab)] = line.substr(tab + 1);
  }
  int compared = 0;
  for (int s = 0; s < book_.sheet_count(); ++s) {
    Sheet* sheet = book_.sheet(s);
    // Rows 0 to 14 and columns A and B cover every cell Build fills, on both sheets.
    for (int32_t r = 0; r < 15; ++r) {
      for (int32_t c = 0; c < 2; ++c) {
        // Formula cells are compared by their values here. This includes the IFERROR and SUMIFS
        // rows that the LibreOffice test has to skip.
        Variant value = sheet->GetCellData(r, c);
        if (value.IsEmpty()) continue;
        std::string key = ToUtf8(sheet->Caption()) + "\t" + std::to_string(r) +
                          "\t" + std::to_string(c);
        auto it = theirs.find(key);
        ASSERT_NE(it, theirs.end()) << key << " has no value for xlrd";
        if (value.IsString()) {
          EXPECT_EQ(it->second, ToUtf8(value.AsString())) << key;
        } else if (value.IsBoolean()) {
          EXPECT_EQ(it->second, value.AsBoolean() ? "TRUE" : "FALSE") << key;
        } else if (value.IsError()) {
          EXPECT_EQ(it->second, ToUtf8(EnglishErrorText(value.AsError())))
              << key;
        } else {
          double ours = value.ToDouble();
          EXPECT_NEAR(std::strtod(it->second.c_str(), nullptr), ours,
                      std::max(1e-12, 1e-9 * std::fabs(ours)))
              << key;
        }
        ++compared;
      }
    }
  }
  // This is only a lower bound. Dati alone contributes nine cells (A1:A6 and B1:B3).
  EXPECT_GE(compared, 20);
}

TEST_F(XLSInteropTest, LibreOfficesOwnXLSReadsBackTheSame) {
  if (access(kSoffice, X_OK) != 0) GTEST_SKIP() << "no LibreOffice";
  std::string out = dir_ + "/lo";
  fs::create_directories(out);
  // LibreOffice converts ours.xls into its own .xls in a separate directory under the same file
  // name, and both files are then loaded with our reader.
  int rc =
      RunProgram({kSoffice, "-env:UserInstallation=file://" + dir_ + "/profile",
                  "--headless", "--convert-to", "xls", "--outdir", out, ours_},
                 dir_ + "/soffice.log");
  ASSERT_EQ(rc, 0) << ReadFile(dir_ + "/soffice.log");
  Workbook theirs;
  theirs.LoadFromFile(out + "/ours.xls");
  Workbook saved;
  saved.LoadFromFile(ours_);
  // The comment comes back with its text; LibreOffice keeps no author of
  // the comments of .xls files.
  DrawingObject* note = theirs.sheet(0)->drawing_objects().CommentOf(0, 0);
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(ToUtf8(note->PlainText()), "Da controllare: è il totale di marzo");
  // The author is set back so that the workbook comparison does not report the author LibreOffice
  // dropped.
  note->author = u"Anna";
  // LibreOffice writes Boolean constants as the formulas TRUE() and
  // FALSE(), and the add-in calls as #N/A: the values must be ours.
  CompareOptions options;
  // Only what these flags leave switched on is compared. Formula results are then checked by hand
  // below.
  options.formulas = false;
  options.values = false;
  options.styles = false;
  options.sizes = false;
  options.print = false;
  options.view = false;
  EXPECT_EQ(CompareWorkbooks(saved, theirs, options), "");
  Sheet* f = theirs.sheet(1);
  // A1 (the SUM) and A3 (the CONCATENATE result "Città di Perù-42") must read back as the values
  // we computed.
  EXPECT_EQ(f->cell(0, 0)->GetFloat(), saved.sheet(1)->cell(0, 0)->GetFloat());
  EXPECT_EQ(ToUtf8(f->cell(2, 0)->GetText()), "Città di Perù-42");
  // Row 12 belongs to row 11's array formula, so after the round trip it still holds no formula of
  // its own.
  EXPECT_EQ(f->cell(12, 0)->GetFormula(), nullptr);
}

}  // namespace
}  // namespace numira
