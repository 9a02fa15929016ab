// Other programs read what we write: LibreOffice (headless) converts our
// workbook to text and to its own XLSX, openpyxl reads the values we cache
// with the formulas; their values agree with ours. Needs
// libreoffice-calc-nogui and python3-openpyxl (scripts/setup-debian --test).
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
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "formats/formats.h"
#include "formula/controller.h"
#include "formula/formula.h"
#include "formula/parser.h"
#include "model/cell.h"
#include "model/cell_style.h"
#include "model/format_settings.h"
#include "model/formula_link.h"
#include "model/merged_cells.h"
#include "model/sheet.h"
#include "model/table_items.h"
#include "model/workbook.h"
#include "platform/locale.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "workbook_compare.h"

namespace numira {
namespace {

namespace fs = std::filesystem;

constexpr char kSoffice[] = "/usr/bin/soffice";
constexpr char kPython[] = "/usr/bin/python3";

// Runs a program with its arguments (no shell), its output into a file;
// the exit status, or -1 when it could not run.
int RunProgram(const std::vector<std::string>& args,
               const std::string& output) {
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
    }
    std::vector<char*> argv;
    for (const std::string& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Cell values as text: numbers in full, texts as they are, TRUE/FALSE,
// English error names.
struct Value {
  char kind;  // n s b e
  std::string text;
};
using Values = std::map<std::string, Value>;  // "Sheet!A1"

Values OurValues(SpreadSheet& book) {
  Values out;
  for (int s = 0; s < book.SheetCount(); ++s) {
    SpreadSheetTableView* sheet = book.Sheets(s);
    std::set<std::pair<int32_t, int32_t>> positions;
    for (SpreadSheetTableItem* item : sheet->Rows().list().items()) {
      for (SpreadSheetCell* cell :
           static_cast<SpreadSheetTableRow*>(item)->cells().items())
        positions.emplace(item->index(), cell->ColumnIndex());
    }
    for (SpreadSheetFormula* f : sheet->ArrayFormulas()) {
      CellArea a;
      if (!FormulaArrayArea(f, &a)) continue;
      for (int32_t r = a.top; r <= a.bottom; ++r) {
        for (int32_t c = a.left; c <= a.right; ++c) positions.emplace(r, c);
      }
    }
    for (auto [row, column] : positions) {
      {
        SpreadSheetCell* cell = sheet->Cells(row, column);
        Variant v;
        ErrorCode error = ErrorCode::kNone;
        if (cell && cell->GetFormula() &&
            cell->GetFormula()->HasSyntaxError()) {
          // Saved as the text the user typed.
          v = Variant(cell->GetFormula()->AsText(book.FormatSettings()));
        } else if (cell && cell->GetFormula()) {
          v = FormulaResultValue(cell->GetFormula(), &error);
        } else if (!cell || cell->IsBlank()) {
          SpreadSheetFormulaController& controller = *book.FormulaController();
          SpreadSheetFormula* array =
              controller.ArrayFormulaAt(sheet, row, column);
          if (array)
            controller.ReadArrayElement(array, row, column, &v, &error);
        } else if (cell->ValueKind() == cvkError) {
          error = cell->GetErrorCode();
        } else {
          v = cell->GetVariant();
        }
        std::string key = ToUtf8(sheet->Caption()) + "!" +
                          ToUtf8(ColumnName(column)) + std::to_string(row + 1);
        if (error != ErrorCode::kNone) {
          out[key] = {'e', ToUtf8(EnglishErrorText(error))};
        } else if (v.IsString()) {
          out[key] = {'s', ToUtf8(v.AsString())};
        } else if (v.IsBoolean()) {
          out[key] = {'b', v.AsBoolean() ? "TRUE" : "FALSE"};
        } else if (v.IsNumber()) {
          char b[32];
          std::snprintf(b, sizeof b, "%.17g", v.ToDouble());
          out[key] = {'n', b};
        }
      }
    }
  }
  return out;
}

bool SameValue(const Value& ours, const std::string& theirs) {
  if (ours.kind == 'n') {
    char* end = nullptr;
    double t = std::strtod(theirs.c_str(), &end);
    if (end == theirs.c_str()) return false;
    double o = std::strtod(ours.text.c_str(), nullptr);
    return std::fabs(o - t) <= std::max(1e-12, 1e-9 * std::fabs(o));
  }
  return ours.text == theirs;
}

class XLSXInteropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TranslateCoreTexts();
    RegisterStandardFileFormats();
    char pattern[] = "/tmp/numira-interop-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    BuildWorkbook();
    ours_ = dir_ + "/ours.xlsx";
    book_.SaveToFile(ours_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  void Formula(SpreadSheetTableView* sheet, int32_t row, int32_t column,
               const std::u16string& text, int32_t columns = 0,
               int32_t rows = 0) {
    SpreadSheetCell* cell = sheet->CreateCell(row, column);
    auto f = std::make_unique<SpreadSheetFormula>(&book_, cell);
    SpreadSheetFormatSettings file;
    ParseFormulaText(u"=" + text, f.get(), file);
    ASSERT_FALSE(f->HasSyntaxError()) << ToUtf8(text);
    SpreadSheetFormula* raw = f.get();
    cell->SetFormula(f.release());
    if (columns > 0) raw->SetArrayArea(columns, rows);
  }

  void BuildWorkbook() {
    SpreadSheetTableView* d = book_.Sheets(0);
    d->SetCaption(u"Dati");
    const double numbers[] = {42,     -17, 3.14159265358979, 1.5e15,
                              2.5e-9, 0,   0.1 + 0.2,        123456.789};
    for (int i = 0; i < 8; ++i) d->CreateCell(i, 0)->SetFloat(numbers[i]);
    d->CreateCell(0, 1)->SetString(u"Città di Perù");
    d->CreateCell(1, 1)->SetString(u"dice \"ciao\", poi <esce> & basta");
    d->CreateCell(2, 1)->SetString(u"Ελληνικά 日本語 ☺");
    d->CreateCell(3, 1)->SetBoolean(true);
    d->CreateCell(4, 1)->SetBoolean(false);
    d->CreateCell(5, 1)->SetErrorCode(ErrorCode::kNA);
    SpreadSheetCell* date = d->CreateCell(6, 1);
    date->SetFloat(45351.5);
    date->Style().DataFormat().SetFormatCode(u"dd/mm/yyyy hh:mm");
    SpreadSheetCell* bold = d->CreateCell(7, 1);
    bold->SetString(u"grassetto");
    bold->Style().Font().SetStyle(kFontBold);
    d->MergedCells().Add(CellArea::Of(3, 0, 4, 1));
    d->CreateCell(0, 3)->SetString(u"unite");

    SpreadSheetTableView* f = book_.AppendSheet(u"Conti d'Italia");
    Formula(f, 0, 0, u"SUM(Dati!A1:A8)");
    Formula(f, 1, 0, u"AVERAGE(Dati!A1:A3)");
    Formula(f, 2, 0, u"IF(Dati!B4,\"si\",\"no\")");
    Formula(f, 3, 0, u"CONCATENATE(Dati!B1,\"-\",Dati!A1)");
    Formula(f, 4, 0, u"ROUND(Dati!A3,2)");
    Formula(f, 5, 0, u"1/0");
    Formula(f, 6, 0, u"ISERROR(1/0)");
    Formula(f, 7, 0, u"STDEV.S(Dati!A1:A4)");
    Formula(f, 8, 0, u"IFNA(Dati!B6,\"vuoto\")");
    Formula(f, 9, 0, u"VLOOKUP(-17,Dati!A1:B8,2,FALSE)");
    Formula(f, 10, 0, u"DATE(2024,1,31)+30");
    Formula(f, 11, 0, u"Dati!A1:A3*2", 1, 3);  // A12:A14
    Formula(f, 14, 0, u"UPPER(Dati!B1)");
    Formula(f, 15, 0, u"MOD(-3,2)&\" resto\"");
    // Typed with a syntax error: other programs open the file without a
    // repair and show the text.
    f->CreateCell(16, 0)->EnterText(u"=SOMMA(A1:A3", true);
    book_.Recalculate();
  }

  // LibreOffice's values of every sheet, as its text export writes them.
  Values LibreOfficeValues() {
    std::string profile = "file://" + dir_ + "/profile";
    std::string out = dir_ + "/csv";
    fs::create_directories(out);
    int rc =
        RunProgram({kSoffice, "-env:UserInstallation=" + profile, "--headless",
                    "--convert-to",
                    "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,"
                    "false,false,false,-1",
                    "--outdir", out, ours_},
                   dir_ + "/soffice.log");
    EXPECT_EQ(rc, 0) << ReadFile(dir_ + "/soffice.log");
    Values values;
    for (int s = 0; s < book_.SheetCount(); ++s) {
      std::string name = ToUtf8(book_.Sheets(s)->Caption());
      std::string csv = ReadFile(out + "/ours-" + name + ".csv");
      EXPECT_FALSE(csv.empty())
          << name << ": " << ReadFile(dir_ + "/soffice.log");
      // CSV with quotes doubled inside quoted fields.
      int32_t row = 0, column = 0;
      std::string field;
      bool quoted = false;
      auto flush = [&] {
        if (!field.empty()) {
          values[name + "!" + ToUtf8(ColumnName(column)) +
                 std::to_string(row + 1)] = {'?', field};
        }
        field.clear();
      };
      for (size_t i = 0; i < csv.size(); ++i) {
        char c = csv[i];
        if (quoted) {
          if (c == '"' && i + 1 < csv.size() && csv[i + 1] == '"') {
            field += '"';
            ++i;
          } else if (c == '"') {
            quoted = false;
          } else {
            field += c;
          }
        } else if (c == '"') {
          quoted = true;
        } else if (c == ',') {
          flush();
          ++column;
        } else if (c == '\n') {
          flush();
          ++row;
          column = 0;
        } else if (c != '\r') {
          field += c;
        }
      }
      flush();
    }
    return values;
  }

  std::string dir_, ours_;
  SpreadSheet book_;
};

TEST_F(XLSXInteropTest, LibreOfficeReadsOurValues) {
  if (access(kSoffice, X_OK) != 0) GTEST_SKIP() << "no LibreOffice";
  Values ours = OurValues(book_);
  Values theirs = LibreOfficeValues();
  int compared = 0;
  for (const auto& [key, v] : ours) {
    auto it = theirs.find(key);
    ASSERT_NE(it, theirs.end()) << key << " missing";
    // The text export writes dates as shown even when asked for values;
    // LibreOffice's own package below compares them as numbers.
    if (key == "Dati!B7") continue;
    EXPECT_TRUE(SameValue(v, it->second.text))
        << key << ": ours " << v.text << ", LibreOffice " << it->second.text;
    ++compared;
  }
  for (const auto& [key, v] : theirs)
    EXPECT_TRUE(ours.count(key)) << key << " only in LibreOffice's: " << v.text;
  std::printf("LibreOffice agrees on %d cells\n", compared);
}

TEST_F(XLSXInteropTest, LibreOfficesOwnPackageReadsBackTheSame) {
  if (access(kSoffice, X_OK) != 0) GTEST_SKIP() << "no LibreOffice";
  std::string out = dir_ + "/lo";
  fs::create_directories(out);
  int rc =
      RunProgram({kSoffice, "-env:UserInstallation=file://" + dir_ + "/profile",
                  "--headless", "--convert-to", "xlsx", "--outdir", out, ours_},
                 dir_ + "/soffice.log");
  ASSERT_EQ(rc, 0) << ReadFile(dir_ + "/soffice.log");
  SpreadSheet theirs;
  theirs.LoadFromFile(out + "/ours.xlsx");
  // What our file holds (a formula typed with a syntax error is a text
  // there).
  SpreadSheet saved;
  saved.LoadFromFile(ours_);
  // LibreOffice writes its own formulas and styles back: the values and the
  // sheets must be ours.
  CompareOptions options;
  options.formulas = false;
  options.styles = false;
  options.sizes = false;
  options.print = false;
  options.view = false;
  EXPECT_EQ(CompareWorkbooks(saved, theirs, options), "");
}

TEST_F(XLSXInteropTest, OpenpyxlReadsTheCachedValues) {
  if (access(kPython, X_OK) != 0) GTEST_SKIP() << "no python3";
  std::string script = dir_ + "/read.py";
  std::ofstream(script) << R"(import sys, datetime
try:
    import openpyxl
    from openpyxl.utils.datetime import to_excel
except ImportError:
    print('NO-OPENPYXL')
    sys.exit(0)
wb = openpyxl.load_workbook(sys.argv[1], data_only=True)
for ws in wb.worksheets:
    for row in ws.iter_rows():
        for c in row:
            v = c.value
            if v is None:
                continue
            if isinstance(v, bool):
                v = 'TRUE' if v else 'FALSE'
            elif isinstance(v, (datetime.datetime, datetime.date)):
                v = repr(float(to_excel(v)))
            elif isinstance(v, (int, float)):
                v = repr(float(v))
            print('%s!%s\t%s' % (ws.title, c.coordinate,
                  str(v).replace('\\', '\\\\').replace('\n', '\\n')))
)";
  std::string output = dir_ + "/openpyxl.txt";
  int rc = RunProgram({kPython, script, ours_}, output);
  std::string text = ReadFile(output);
  ASSERT_EQ(rc, 0) << text;
  if (text.rfind("NO-OPENPYXL", 0) == 0) GTEST_SKIP() << "no openpyxl";
  Values ours = OurValues(book_);
  std::map<std::string, std::string> theirs;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    size_t tab = line.find('\t');
    if (tab != std::string::npos)
      theirs[line.substr(0, tab)] = line.substr(tab + 1);
  }
  for (const auto& [key, v] : ours) {
    auto it = theirs.find(key);
    ASSERT_NE(it, theirs.end()) << key << " has no value for openpyxl";
    EXPECT_TRUE(SameValue(v, it->second))
        << key << ": ours " << v.text << ", openpyxl " << it->second;
  }
  EXPECT_EQ(theirs.size(), ours.size());
}

}  // namespace
}  // namespace numira
