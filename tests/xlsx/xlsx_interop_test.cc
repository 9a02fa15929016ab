// Other programs read what we write: LibreOffice (headless) converts our
// workbook to text and to its own XLSX, openpyxl reads the values we cache
// with the formulas; their values agree with ours. Needs
// libreoffice-calc-nogui and python3-openpyxl (scripts/setup-debian --test).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
#include "functions/function_table.h"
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
#include "program_runner.h"
#include "workbook_compare.h"
#include "xlsx_test_util.h"

namespace numira {
namespace {

namespace fs = std::filesystem;

constexpr char kSoffice[] = "/usr/bin/soffice";
constexpr char kPython[] = "/usr/bin/python3";

// Cell values as text: numbers in full, texts as they are, TRUE/FALSE,
// English error names.
struct Value {
  // Only 'n' is compared by number in SameValue; the other kinds compare their text exactly.
  // Values parsed from LibreOffice's CSV carry '?' because only our side's kind is used.
  char kind;  // n s b e
  std::string text;
};
using Values = std::map<std::string, Value>;  // "Sheet!A1"

// Gathers every position that holds a stored cell, plus every position inside an array formula's
// area, and reads one value for each. Keys are "Sheet!A1" with 1-based rows. A value that is none
// of the four kinds adds no entry, so positions with nothing to show drop out.
Values OurValues(Workbook& book) {
  Values out;
  for (int s = 0; s < book.sheet_count(); ++s) {
    Sheet* sheet = book.sheet(s);
    // The ordered set removes duplicates, so a position that both holds a stored cell and lies in
    // an array area is read once.
    std::set<std::pair<int32_t, int32_t>> positions;
    for (SheetItem* item : sheet->rows().list().items()) {
      for (Cell* cell : static_cast<Row*>(item)->cells().items())
        positions.emplace(item->index(), cell->ColumnIndex());
    }
    // An array's area can cover positions with no stored cell, so the whole area is listed. For
    // example, the A12:A14 array built below adds (11,0), (12,0) and (13,0).
    for (Formula* f : sheet->array_formulas()) {
      CellArea a;
      // An array formula whose area cannot be found adds no positions.
      if (!FormulaArrayArea(f, &a)) continue;
      for (int32_t r = a.top; r <= a.bottom; ++r) {
        for (int32_t c = a.left; c <= a.right; ++c) positions.emplace(r, c);
      }
    }
    for (auto [row, column] : positions) {
      {
        // May be null for positions that come only from an array area.
        Cell* cell = sheet->cell(row, column);
        Variant v;
        // The syntax-error check must come before the plain formula branch, because such a formula
        // has no result to compare; the file holds its text instead.
        if (cell && cell->GetFormula() &&
            cell->GetFormula()->HasSyntaxError()) {
          // Saved as the text the user typed.
          v = Variant(cell->GetFormula()->AsText(book.format_settings()));
        } else if (cell && cell->GetFormula()) {
          // The cached result, which is the value written next to the formula in the file.
          v = FormulaResultValue(cell->GetFormula());
        } else if (!cell || cell->IsBlank()) {
          // A blank or absent cell can still show an element of an array formula covering it. If
          // no array covers it, v keeps its default and no entry is added.
          Recalculator& controller = *book.recalculator();
          Formula* array = controller.ArrayFormulaAt(sheet, row, column);
          if (array) v = controller.ReadArrayElement(array, row, column);
        } else {
          v = cell->GetVariant();
        }
        // The key is the sheet caption, column letters and 1-based row. For example, row 11,
        // column 0 on "Conti d'Italia" gives "Conti d'Italia!A12", the same form the CSV parser
        // and openpyxl's coordinates produce.
        std::string key = ToUtf8(sheet->Caption()) + "!" +
                          ToUtf8(ColumnName(column)) + std::to_string(row + 1);
        if (v.IsError()) {
          // Error names are taken in English so the comparison does not depend on which
          // translations are loaded.
          out[key] = {'e', ToUtf8(EnglishErrorText(v.AsError()))};
        } else if (v.IsString()) {
          out[key] = {'s', ToUtf8(v.AsString())};
        } else if (v.IsBoolean()) {
          out[key] = {'b', v.AsBoolean() ? "TRUE" : "FALSE"};
        } else if (v.IsNumber()) {
          // %.17g prints enough significant digits to identify any double. For example, 0.1 + 0.2
          // prints as 0.30000000000000004.
          char b[32];
          std::snprintf(b, sizeof b, "%.17g", v.ToDouble());
          out[key] = {'n', b};
        }
      }
    }
  }
  return out;
}

// Numbers are compared within a tolerance; strings, booleans and errors must match as text. A peer
// text that does not start with a number never equals one of our numbers.
bool SameValue(const Value& ours, const std::string& theirs) {
  if (ours.kind == 'n') {
    char* end = nullptr;
    double t = std::strtod(theirs.c_str(), &end);
    // strtod consumed nothing, so the peer wrote text (such as "TRUE") where we hold a number.
    if (end == theirs.c_str()) return false;
    // Our text always comes from %.17g, so it is parsed without checking.
    double o = std::strtod(ours.text.c_str(), nullptr);
    // The relative bound allows a peer that prints fewer digits. For 1.5e15 it allows a difference
    // of 1.5e6. The absolute floor of 1e-12 covers values near zero: for 2.5e-9 the relative bound
    // would be 2.5e-18, so 1e-12 applies, and 0 against 2.5e-9 still fails.
    return std::fabs(o - t) <= std::max(1e-12, 1e-9 * std::fabs(o));
  }
  // Strings, TRUE/FALSE and error names must be identical byte for byte.
  return ours.text == theirs;
}

class XLSXInteropTest : public ::testing::Test {
 protected:
  // Translations and file formats are set up before anything is saved. Each test gets its own
  // temporary folder and a freshly built and saved workbook.
  void SetUp() override {
    TranslateCoreTexts();
    RegisterStandardFileFormats();
    char pattern[] = "/tmp/numira-interop-XXXXXX";
    // mkdtemp rewrites the XXXXXX in pattern in place, so pattern then names the created folder. A
    // failed ASSERT here returns from SetUp.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    BuildWorkbook();
    ours_ = dir_ + "/ours.xlsx";
    // All three tests read this one saved file; book_ stays in memory for OurValues.
    book_.SaveToFile(ours_);
  }
  void TearDown() override {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing during teardown.
    fs::remove_all(dir_, ignored);
  }

  // Parses with a default FormatSettings, so texts use English function names and comma separators
  // whatever the user locale. When columns > 0 the formula becomes an array formula spanning
  // columns by rows.
  void PutFormula(Sheet* sheet, int32_t row, int32_t column,
                  const std::u16string& text, int32_t columns = 0,
                  int32_t rows = 0) {
    Cell* cell = sheet->CreateCell(row, column);
    auto f = std::make_unique<Formula>(&book_, cell);
    FormatSettings file;
    ParseFormulaText(u"=" + text, f.get(), file);
    // An ASSERT failure here returns only from this helper; BuildWorkbook goes on.
    ASSERT_FALSE(f->HasSyntaxError()) << ToUtf8(text);
    Formula* raw = f.get();
    // After release the unique_ptr no longer owns the formula. raw is kept so the array area can
    // be set after the formula is attached to the cell.
    cell->SetFormula(f.release());
    if (columns > 0) raw->SetArrayArea(columns, rows);
  }

  // Dati holds values of each kind: numbers, texts that need escaping, booleans, an error, a
  // formatted number and a styled text. "Conti d'Italia" holds formulas over them. The apostrophe
  // in that sheet's name has to survive sheet references and the CSV file name.
  void BuildWorkbook() {
    Sheet* d = book_.sheet(0);
    d->SetCaption(u"Dati");
    // These cover a large value, a tiny value, zero and 0.1 + 0.2, to check that full precision
    // survives the file.
    const double numbers[] = {42,     -17, 3.14159265358979, 1.5e15,
                              2.5e-9, 0,   0.1 + 0.2,        123456.789};
    for (int i = 0; i < 8; ++i) d->CreateCell(i, 0)->SetFloat(numbers[i]);
    d->CreateCell(0, 1)->SetString(u"Città di Perù");
    d->CreateCell(1, 1)->SetString(u"dice \"ciao\", poi <esce> & basta");
    d->CreateCell(2, 1)->SetString(u"Ελληνικά 日本語 ☺");
    d->CreateCell(3, 1)->SetBoolean(true);
    d->CreateCell(4, 1)->SetBoolean(false);
    // #N/A in B6; IFNA on the formula sheet reads it and returns "vuoto".
    d->CreateCell(5, 1)->SetErrorCode(ErrorCode::kNA);
    // B7 carries a date-time number format; the LibreOffice text test skips it because the export
    // writes it as displayed.
    Cell* date = d->CreateCell(6, 1);
    date->SetFloat(45351.5);
    date->Style().DataFormat().SetFormatCode(u"dd/mm/yyyy hh:mm");
    Cell* bold = d->CreateCell(7, 1);
    bold->SetString(u"grassetto");
    bold->Style().Font().SetStyle(kFontBold);
    d->merged_areas().Add(CellArea::Of(3, 0, 4, 1));
    d->CreateCell(0, 3)->SetString(u"unite");

    // A name with an apostrophe, which has to be quoted in references such as the ones PutFormula
    // parses.
    Sheet* f = book_.AppendSheet(u"Conti d'Italia");
    PutFormula(f, 0, 0, u"SUM(Dati!A1:A8)");
    PutFormula(f, 1, 0, u"AVERAGE(Dati!A1:A3)");
    PutFormula(f, 2, 0, u"IF(Dati!B4,\"si\",\"no\")");
    PutFormula(f, 3, 0, u"CONCATENATE(Dati!B1,\"-\",Dati!A1)");
    PutFormula(f, 4, 0, u"ROUND(Dati!A3,2)");
    PutFormula(f, 5, 0, u"1/0");
    PutFormula(f, 6, 0, u"ISERROR(1/0)");
    PutFormula(f, 7, 0, u"STDEV.S(Dati!A1:A4)");
    PutFormula(f, 8, 0, u"IFNA(Dati!B6,\"vuoto\")");
    // An exact match on -17 finds A2 and returns B2, the text with quotes, a comma, < and &. This
    // exercises CSV quoting and XML escaping in a computed result.
    PutFormula(f, 9, 0, u"VLOOKUP(-17,Dati!A1:B8,2,FALSE)");
    PutFormula(f, 10, 0, u"DATE(2024,1,31)+30");
    // The results are 84, -34 and 6.28318530717958 in A12:A14. They reach OurValues only through
    // ReadArrayElement, because those cells are blank.
    PutFormula(f, 11, 0, u"Dati!A1:A3*2", 1, 3);  // A12:A14
    PutFormula(f, 14, 0, u"UPPER(Dati!B1)");
    // Spreadsheet MOD takes the sign of the divisor, so this gives "1 resto".
    PutFormula(f, 15, 0, u"MOD(-3,2)&\" resto\"");
    // Typed with a syntax error: other programs open the file without a
    // repair and show the text.
    f->CreateCell(16, 0)->EnterText(u"=SOMMA(A1:A3", true);
    // Results must be computed before SetUp saves, so the file holds cached values for openpyxl's
    // data_only read and for OurValues.
    book_.Recalculate();
  }

  // LibreOffice's values of every sheet, as its text export writes them.
  Values LibreOfficeValues() {
    // A user installation inside the temporary folder, so LibreOffice starts with a fresh profile
    // that is removed with the folder.
    std::string profile = "file://" + dir_ + "/profile";
    std::string out = dir_ + "/csv";
    fs::create_directories(out);
    // The export writes one CSV per sheet, named ours-<sheet caption>.csv, as read below.
    int rc =
        RunProgram({kSoffice, "-env:UserInstallation=" + profile, "--headless",
                    "--convert-to",
                    "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,"
                    "false,false,false,-1",
                    "--outdir", out, ours_},
                   dir_ + "/soffice.log");
    // EXPECT rather than ASSERT, so whatever was written is still parsed and reported.
    EXPECT_EQ(rc, 0) << ReadFile(dir_ + "/soffice.log");
    Values values;
    for (int s = 0; s < book_.sheet_count(); ++s) {
      std::string name = ToUtf8(book_.sheet(s)->Caption());
      std::string csv = ReadFile(out + "/ours-" + name + ".csv");
      EXPECT_FALSE(csv.empty())
          << name << ": " << ReadFile(dir_ + "/soffice.log");
      // CSV with quotes doubled inside quoted fields.
      int32_t row = 0, column = 0;
      std::string field;
      bool quoted = false;
      // Stores the finished field under the same key form as OurValues, then clears it for the
      // next field.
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
          // Inside quotes a doubled quote is one literal quote. For example, "dice ""ciao"", poi"
          // yields dice "ciao", poi.
          if (c == '"' && i + 1 < csv.size() && csv[i + 1] == '"') {
            field += '"';
            ++i;
          } else if (c == '"') {
            // Closing quote: any further characters before the next comma are appended unquoted.
            quoted = false;
          } else {
            field += c;
          }
        } else if (c == '"') {
          quoted = true;
        } else if (c == ',') {
          // A comma outside quotes ends the field. Commas inside quotes were handled above, so
          // B2's comma stays in its text.
          flush();
          ++column;
        } else if (c == '\n') {
          // A newline outside quotes ends the row and resets the column. A newline inside quotes
          // was kept in the field by the quoted branch.
          flush();
          ++row;
          column = 0;
        } else if (c != '\r') {
          field += c;
        }
      }
      // Stores the last field when the file does not end with a newline.
      flush();
    }
    return values;
  }

  // dir_ is the temporary folder; ours_ is the workbook saved in SetUp.
  std::string dir_, ours_;
  Workbook book_;
};

// Each of our values must appear in LibreOffice's export and agree with it. Then each exported
// value must be one of ours. B7 is checked for presence but not compared.
TEST_F(XLSXInteropTest, LibreOfficeReadsOurValues) {
  if (access(kSoffice, X_OK) != 0) GTEST_SKIP() << "no LibreOffice";
  Values ours = OurValues(book_);
  Values theirs = LibreOfficeValues();
  int compared = 0;
  for (const auto& [key, v] : ours) {
    auto it = theirs.find(key);
    // ASSERT stops at the first key LibreOffice shows nothing for.
    ASSERT_NE(it, theirs.end()) << key << " missing";
    // The text export writes dates as shown even when asked for values;
    // LibreOffice's own package below compares them as numbers.
    if (key == "Dati!B7") continue;
    EXPECT_TRUE(SameValue(v, it->second.text))
        << key << ": ours " << v.text << ", LibreOffice " << it->second.text;
    ++compared;
  }
  // Catches cells where LibreOffice shows a value but we have none.
  for (const auto& [key, v] : theirs)
    EXPECT_TRUE(ours.count(key)) << key << " only in LibreOffice's: " << v.text;
  std::printf("LibreOffice agrees on %d cells\n", compared);
}

// LibreOffice converts our file to its own XLSX; we load that and compare it with our file read
// back.
TEST_F(XLSXInteropTest, LibreOfficesOwnPackageReadsBackTheSame) {
  if (access(kSoffice, X_OK) != 0) GTEST_SKIP() << "no LibreOffice";
  std::string out = dir_ + "/lo";
  fs::create_directories(out);
  // The output keeps the input's base name, so it is written as lo/ours.xlsx.
  int rc =
      RunProgram({kSoffice, "-env:UserInstallation=file://" + dir_ + "/profile",
                  "--headless", "--convert-to", "xlsx", "--outdir", out, ours_},
                 dir_ + "/soffice.log");
  ASSERT_EQ(rc, 0) << ReadFile(dir_ + "/soffice.log");
  Workbook theirs;
  theirs.LoadFromFile(out + "/ours.xlsx");
  // What our file holds (a formula typed with a syntax error is a text
  // there).
  Workbook saved;
  saved.LoadFromFile(ours_);
  // LibreOffice writes its own formulas and styles back: the values and the
  // sheets must be ours.
  CompareOptions options;
  // With these off, CompareWorkbooks checks values and sheets. An empty string means no
  // difference.
  options.formulas = false;
  options.styles = false;
  options.sizes = false;
  options.print = false;
  options.view = false;
  EXPECT_EQ(CompareWorkbooks(saved, theirs, options), "");
}

// Python with openpyxl loads our file with data_only=True, so it reads the cached results instead
// of formulas, and prints one "Sheet!A1<TAB>value" line per non-empty cell.
TEST_F(XLSXInteropTest, OpenpyxlReadsTheCachedValues) {
  if (access(kPython, X_OK) != 0) GTEST_SKIP() << "no python3";
  std::string script = dir_ + "/read.py";
  // Booleans print as TRUE/FALSE. Dates become serial numbers again through to_excel. Numbers
  // print as repr(float), so integers and floats compare alike. Backslashes and newlines are
  // escaped so each value stays on one line.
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
  // rfind at position 0 is a prefix test. The script prints NO-OPENPYXL and exits 0 when the
  // module cannot be imported.
  if (text.rfind("NO-OPENPYXL", 0) == 0) GTEST_SKIP() << "no openpyxl";
  Values ours = OurValues(book_);
  std::map<std::string, std::string> theirs;
  std::istringstream lines(text);
  // Lines without a tab are ignored, so other printed text does not become a key.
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
  // Every one of our keys was found above, so equal sizes mean openpyxl read no cell we do not
  // have.
  EXPECT_EQ(theirs.size(), ours.size());
}

// --- Corpus round trips ------------------------------------------------------

// Every cell's format as openpyxl reads it (kAttributesScript).
constexpr char kAttributesScript[] =
    R"py(# Prints what openpyxl reads of every cell's format, the named styles, the
# row heights and the hyperlinks of a workbook: one "key<TAB>what<TAB>value"
# line each. Colours print as the file names them: a theme slot with its
# tint, or the value (indexed colours through the palette).
import sys
import warnings
try:
    import openpyxl
    from openpyxl.comments import comment_sheet
    from openpyxl.styles.colors import COLOR_INDEX
except ImportError:
    print('NO-OPENPYXL')
    sys.exit(0)

warnings.simplefilter('ignore')

# Comments are not compared; one naming a missing author must not stop
# the reading.
_comments = comment_sheet.CommentSheet.comments
def _safe_comments(self):
    try:
        yield from _comments.fget(self)
    except IndexError:
        return
comment_sheet.CommentSheet.comments = property(_safe_comments)

wb = openpyxl.load_workbook(sys.argv[1])
palette = list(wb._colors) if getattr(wb, '_colors', None) else list(COLOR_INDEX)

def color(c):
    if c is None or c.type == 'auto':
        return '-'
    if c.type == 'theme':
        return 'theme%d' % c.theme + ('~%r' % c.tint if c.tint else '')
    if c.type == 'indexed':
        if c.indexed >= len(palette) or c.indexed >= 64:
            return '-'  # the system colours
        return 'rgb' + palette[c.indexed][-6:].upper()
    v = c.rgb
    if not isinstance(v, str) or v == '00000000':
        return '-'
    return 'rgb' + v[-6:].upper()

def font(f):
    return '%s|%s|b%s|i%s|u%s|s%s|%s|cs%s|fam%s|sch%s|va%s' % (
        f.name, f.sz, bool(f.b), bool(f.i),
        '' if f.u in (None, 'none') else f.u, bool(f.strike), color(f.color),
        f.charset, f.family, f.scheme, f.vertAlign)

def fill(fl):
    pt = getattr(fl, 'patternType', None)
    if pt is None or pt == 'none':
        return 'none'
    if pt == 'solid':  # paints its pattern colour
        return 'solid|' + color(fl.fgColor)
    return '%s|%s|%s' % (pt, color(fl.fgColor), color(fl.bgColor))

def border(b):
    sides = []
    for name in ('left', 'right', 'top', 'bottom'):
        side = getattr(b, name)
        style = side.style if side is not None else None
        sides.append('%s:%s:%s' % (name, style or '',
                                   color(side.color) if style else ''))
    return ' '.join(sides)

def alignment(a):
    return 'h%s|v%s|w%s|s%s|i%s|r%s' % (
        a.horizontal or 'general', a.vertical or 'bottom', bool(a.wrap_text),
        bool(a.shrink_to_fit), int(a.indent or 0), int(a.textRotation or 0))

def protection(p):
    return 'locked%s|hidden%s' % (p.locked is None or bool(p.locked),
                                  bool(p.hidden))

def out(key, what, value):
    print('%s\t%s\t%s' % (key, what, value))

for ws in wb.worksheets:
    for row in ws.iter_rows():
        for c in row:
            if not c.has_style and c.value is None:
                continue
            key = '%s!%s' % (ws.title, c.coordinate)
            out(key, 'font', font(c.font))
            out(key, 'fill', fill(c.fill))
            out(key, 'border', border(c.border))
            out(key, 'numfmt', c.number_format)
            out(key, 'alignment', alignment(c.alignment))
            out(key, 'protection', protection(c.protection))
            try:
                style = c.style
            except IndexError:  # a style format without a name
                style = 'xf%d' % c._style.xfId
            out(key, 'style', style)
            h = c.hyperlink
            if h is not None:
                out(key, 'hyperlink', '%s|%s|%s|%s' % (
                    h.target, h.location, h.display, h.tooltip))
    for r, d in sorted(ws.row_dimensions.items()):
        if d.ht is not None or d.hidden:
            out('%s!%d' % (ws.title, r), 'row',
                '%r|hidden%s' % (d.ht, bool(d.hidden)))
for s in wb._named_styles:
    out('style:' + s.name, 'named', 'builtin%s|hidden%s|%s|%s|%s|%s|%s|%s' % (
        s.builtinId, bool(s.hidden), font(s.font), fill(s.fill),
        border(s.border), s.number_format, alignment(s.alignment),
        protection(s.protection)))
)py";

// "key\tattribute" to value.
using Attributes = std::map<std::string, std::string>;

// What still differs, and why: not a loss of ours.
struct KnownDifference {
  // Matched against the peer name Compare receives: "openpyxl" or "LibreOffice".
  const char* peer;
  const char* file;
  // Matched whole against the attribute key. Row keys name no column, as in "Dati!7\trow".
  const char* key;  // "Sheet!A1\tattribute"
  const char* reason;
};
// An entry excuses a mismatch only for its exact peer, file and key. The mismatch is still printed
// and counted as known.
constexpr KnownDifference kKnownDifferences[] = {
    {"openpyxl", "gnm_values.xlsx", "Dati!G6\tborder",
     "Gnumeric names the left and right borders start and end, which "
     "openpyxl does not read; ours names them left and right (LibreOffice "
     "reads both the same)"},
    {"LibreOffice", "opx_values.xlsx", "Dati!7\trow",
     "LibreOffice snaps row heights to whole pixels in packages whose "
     "properties name Microsoft Excel as their producer (40 pt shows as "
     "39.75); both files say 40, ours names no producer"},
};

// Lists the corpus's .xlsx files, sorted, leaving out those whose names start with enc_. Each test
// converts them with our command line and compares what a peer reads of the original and of our
// copy.
class CorpusInteropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/numira-corpus-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    script_ = dir_ + "/attributes.py";
    // The attribute script is written once per test into the temporary folder.
    std::ofstream(script_) << kAttributesScript;
    for (const auto& entry : fs::directory_iterator(
             std::string(NUMIRA_PEER_DATA_DIR) + "/corpus")) {
      std::string name = entry.path().filename().string();
      // Encrypted workbooks are not read yet.
      if (entry.path().extension() == ".xlsx" && name.rfind("enc_", 0) != 0)
        files_.push_back(name);
    }
    // Directory order is unspecified; sorting keeps the processing and output order stable.
    std::sort(files_.begin(), files_.end());
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  static std::string Corpus(const std::string& name) {
    return std::string(NUMIRA_PEER_DATA_DIR) + "/corpus/" + name;
  }
  // Our round trip of a corpus workbook, through the command line.
  std::string Converted(const std::string& name) {
    // The output keeps the corpus file's name, so keys, known differences and LibreOffice's
    // outputs line up by name. Each call overwrites convert.log.
    fs::create_directories(dir_ + "/ours");
    std::string out = dir_ + "/ours/" + name;
    int rc = RunProgram({NUMIRA_CLI, "convert", Corpus(name), out},
                        dir_ + "/convert.log");
    // EXPECT, so the path is still returned and the later read reports what it finds.
    EXPECT_EQ(rc, 0) << name << ": " << ReadFile(dir_ + "/convert.log");
    return out;
  }
  // What openpyxl reads; false when it is not installed.
  bool Read(const std::string& file, Attributes* attributes) {
    std::string output = dir_ + "/attributes.txt";
    int rc = RunProgram({kPython, script_, file}, output);
    std::string text = ReadFile(output);
    EXPECT_EQ(rc, 0) << file << ": " << text;
    if (text.rfind("NO-OPENPYXL", 0) == 0) return false;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      size_t tab = line.find('\t');
      // Without a first tab, second stays npos and the line is skipped.
      size_t second = tab == std::string::npos ? tab : line.find('\t', tab + 1);
      if (second == std::string::npos) continue;
      (*attributes)[line.substr(0, second)] = line.substr(second + 1);
    }
    // A run that produced no usable line fails here, although openpyxl was present.
    EXPECT_FALSE(attributes->empty()) << file << ": " << text;
    return true;
  }
  // Compares what a peer read of the original and of our round trip.
  void Compare(const std::string& peer, const std::string& file,
               const Attributes& original, const Attributes& ours) {
    // Counts each original attribute our copy reads the same. A difference excuses itself only
    // through kKnownDifferences; otherwise it is a failure. Keys found only in ours always fail.
    int compared = 0, known = 0;
    for (const auto& [key, value] : original) {
      auto it = ours.find(key);
      // An attribute our copy lacks compares as "<missing>", so the message shows it and a known
      // difference could still excuse it.
      std::string theirs = it == ours.end() ? "<missing>" : it->second;
      if (theirs == value) {
        ++compared;
        continue;
      }
      const KnownDifference* reason = nullptr;
      for (const KnownDifference& k : kKnownDifferences) {
        if (peer == k.peer && file == k.file && key == k.key) reason = &k;
      }
      if (reason) {
        ++known;
        std::printf("%s %s %s: %s vs %s, known: %s\n", peer.c_str(),
                    file.c_str(), key.c_str(), value.c_str(), theirs.c_str(),
                    reason->reason);
        continue;
      }
      ADD_FAILURE() << peer << " reads " << file << " " << key
                    << " differently: original " << value << ", ours "
                    << theirs;
    }
    // The reverse direction has no known differences: anything the original lacks fails.
    for (const auto& [key, value] : ours) {
      if (!original.count(key)) {
        ADD_FAILURE() << peer << " reads " << file << " " << key
                      << " only in ours: " << value;
      }
    }
    // Requires at least one equal attribute, so a file whose attributes were not read cannot pass
    // empty.
    EXPECT_GT(compared, 0) << peer << " " << file;
    std::printf("%s: %s, %d attributes the same, %d known differences\n",
                peer.c_str(), file.c_str(), compared, known);
  }

  std::string dir_, script_;
  std::vector<std::string> files_;
};

// openpyxl reads every cell's fonts, colours (theme slots and tints),
// fills, borders, number formats, alignment, protection and named style,
// the named styles, the row heights and the hyperlinks of our round trip
// as of the original.
TEST_F(CorpusInteropTest, OpenpyxlReadsOurRoundTripAsTheOriginal) {
  if (access(kPython, X_OK) != 0) GTEST_SKIP() << "no python3";
  ASSERT_FALSE(files_.empty());
  for (const std::string& file : files_) {
    Attributes original, ours;
    // GTEST_SKIP ends the whole test. It can only happen on the first file, because openpyxl is
    // either importable or not.
    if (!Read(Corpus(file), &original)) GTEST_SKIP() << "no openpyxl";
    // Once the original was read, the module is present, so reading our copy must succeed too.
    ASSERT_TRUE(Read(Converted(file), &ours));
    Compare("openpyxl", file, original, ours);
  }
}

// LibreOffice opens the original and our round trip alike: both saved by it
// as its own XLSX read the same (the same attributes as above).
TEST_F(CorpusInteropTest, LibreOfficeReadsOurRoundTripAsTheOriginal) {
  // LibreOffice saves the originals and then our round trips as its own XLSX, one batched run
  // each. openpyxl's attributes of both outputs must match.
  if (access(kSoffice, X_OK) != 0) GTEST_SKIP() << "no LibreOffice";
  if (access(kPython, X_OK) != 0) GTEST_SKIP() << "no python3";
  ASSERT_FALSE(files_.empty());
  // Both from the same folder, so that relative link targets read alike.
  std::string in = dir_ + "/in";
  fs::create_directories(in);
  // A failed ASSERT inside this lambda returns from the lambda, not from the test.
  auto convert = [&](const std::string& outdir) {
    std::vector<std::string> args = {
        kSoffice,     "-env:UserInstallation=file://" + dir_ + "/profile",
        "--headless", "--convert-to",
        "xlsx",       "--outdir",
        outdir};
    // All files go through one soffice run; each output is named after its input inside outdir.
    for (const std::string& file : files_) args.push_back(in + "/" + file);
    int rc = RunProgram(args, dir_ + "/soffice.log");
    ASSERT_EQ(rc, 0) << ReadFile(dir_ + "/soffice.log");
  };
  for (const std::string& file : files_)
    fs::copy_file(Corpus(file), in + "/" + file);
  convert(dir_ + "/lo_original");
  // overwrite_existing is needed because the originals were copied here under the same names.
  for (const std::string& file : files_) {
    fs::copy_file(Converted(file), in + "/" + file,
                  fs::copy_options::overwrite_existing);
  }
  convert(dir_ + "/lo_ours");
  for (const std::string& file : files_) {
    Attributes original, ours;
    if (!Read(dir_ + "/lo_original/" + file, &original))
      GTEST_SKIP() << "no openpyxl";
    ASSERT_TRUE(Read(dir_ + "/lo_ours/" + file, &ours));
    Compare("LibreOffice", file, original, ours);
  }
}

// --- Function names ----------------------------------------------------------

// Arguments each function computes with; an error other than #NAME? is
// fine, only whether LibreOffice knows the name as written matters. Every
// function files name with "_xlfn." is here, and functions that do not take
// it although dotted or once an add-in's.
struct FunctionCall {
  // Written between parentheses after the name. C1:C5 and D1:D5 hold the numbers the test writes;
  // B1 is the first call's own formula cell, used by FORMULATEXT and ISFORMULA.
  const char16_t* name;
  const char16_t* arguments;
};
// Row r of the test sheet holds kFunctionCalls[r]: its name in column A and its formula in column
// B.
constexpr FunctionCall kFunctionCalls[] = {
    // Taking the prefix.
    {u"ACOT", u"1"},
    {u"ACOTH", u"2"},
    {u"AGGREGATE", u"9,4,C1:C5"},
    {u"ARABIC", u"\"XIV\""},
    {u"BASE", u"10,2"},
    {u"BETA.DIST", u"0.5,2,3,TRUE"},
    {u"BETA.INV", u"0.5,2,3"},
    {u"BINOM.DIST", u"3,10,0.5,FALSE"},
    {u"BINOM.DIST.RANGE", u"10,0.5,3"},
    {u"BINOM.INV", u"10,0.5,0.5"},
    {u"BITAND", u"6,3"},
    {u"BITLSHIFT", u"1,2"},
    {u"BITOR", u"6,3"},
    {u"BITRSHIFT", u"8,2"},
    {u"BITXOR", u"6,3"},
    {u"CEILING.MATH", u"1.5"},
    {u"CEILING.PRECISE", u"1.5"},
    {u"CHISQ.DIST", u"1,2,TRUE"},
    {u"CHISQ.DIST.RT", u"1,2"},
    {u"CHISQ.INV", u"0.5,2"},
    {u"CHISQ.INV.RT", u"0.5,2"},
    {u"CHISQ.TEST", u"C1:C5,D1:D5"},
    {u"COMBINA", u"4,2"},
    {u"CONFIDENCE.NORM", u"0.05,1,10"},
    {u"CONFIDENCE.T", u"0.05,1,10"},
    {u"COT", u"1"},
    {u"COTH", u"1"},
    {u"COVARIANCE.P", u"C1:C5,D1:D5"},
    {u"COVARIANCE.S", u"C1:C5,D1:D5"},
    {u"CSC", u"1"},
    {u"CSCH", u"1"},
    {u"DAYS", u"45010,45000"},
    {u"DECIMAL", u"\"FF\",16"},
    {u"ERF.PRECISE", u"1"},
    {u"ERFC.PRECISE", u"1"},
    {u"EXPON.DIST", u"1,1,TRUE"},
    {u"F.DIST", u"1,2,3,TRUE"},
    {u"F.DIST.RT", u"1,2,3"},
    {u"F.INV", u"0.5,2,3"},
    {u"F.INV.RT", u"0.5,2,3"},
    {u"F.TEST", u"C1:C5,D1:D5"},
    {u"FLOOR.MATH", u"1.5"},
    {u"FLOOR.PRECISE", u"1.5"},
    {u"FORMULATEXT", u"B1"},
    {u"GAMMA", u"2.5"},
    {u"GAMMA.DIST", u"1,2,3,TRUE"},
    {u"GAMMA.INV", u"0.5,2,3"},
    {u"GAMMALN.PRECISE", u"2"},
    {u"GAUSS", u"1"},
    {u"HYPGEOM.DIST", u"1,4,8,20,TRUE"},
    {u"IFNA", u"1,2"},
    {u"IMCOSH", u"\"1+i\""},
    {u"IMCOT", u"\"1+i\""},
    {u"IMCSC", u"\"1+i\""},
    {u"IMCSCH", u"\"1+i\""},
    {u"IMSEC", u"\"1+i\""},
    {u"IMSECH", u"\"1+i\""},
    {u"IMSINH", u"\"1+i\""},
    {u"IMTAN", u"\"1+i\""},
    {u"ISFORMULA", u"B1"},
    {u"ISOWEEKNUM", u"45000"},
    {u"LOGNORM.DIST", u"1,0,1,TRUE"},
    {u"LOGNORM.INV", u"0.5,0,1"},
    {u"MODE.MULT", u"C1:C5"},
    {u"MODE.SNGL", u"D1:D5"},
    {u"MUNIT", u"1"},
    {u"NEGBINOM.DIST", u"1,2,0.5,TRUE"},
    {u"NETWORKDAYS.INTL", u"45000,45010"},
    {u"NORM.DIST", u"1,0,1,TRUE"},
    {u"NORM.INV", u"0.5,0,1"},
    {u"NORM.S.DIST", u"1,TRUE"},
    {u"NORM.S.INV", u"0.5"},
    {u"NUMBERVALUE", u"\"1.5\""},
    {u"PDURATION", u"0.1,1,2"},
    {u"PERCENTILE.EXC", u"C1:C5,0.5"},
    {u"PERCENTILE.INC", u"C1:C5,0.5"},
    {u"PERCENTRANK.EXC", u"C1:C5,2"},
    {u"PERCENTRANK.INC", u"C1:C5,2"},
    {u"PERMUTATIONA", u"3,2"},
    {u"PHI", u"1"},
    {u"POISSON.DIST", u"1,2,TRUE"},
    {u"QUARTILE.EXC", u"C1:C5,1"},
    {u"QUARTILE.INC", u"C1:C5,1"},
    {u"RANK.AVG", u"2,C1:C5"},
    {u"RANK.EQ", u"2,C1:C5"},
    {u"RRI", u"2,1,2"},
    {u"SEC", u"1"},
    {u"SECH", u"1"},
    {u"SHEET", u"C1"},
    {u"SHEETS", u"C1"},
    {u"SKEW.P", u"D1:D5"},
    {u"STDEV.P", u"C1:C5"},
    {u"STDEV.S", u"C1:C5"},
    {u"T.DIST", u"1,2,TRUE"},
    {u"T.DIST.2T", u"1,2"},
    {u"T.DIST.RT", u"1,2"},
    {u"T.INV", u"0.5,2"},
    {u"T.INV.2T", u"0.5,2"},
    {u"T.TEST", u"C1:C5,D1:D5,2,1"},
    {u"UNICHAR", u"65"},
    {u"UNICODE", u"\"A\""},
    {u"VAR.P", u"C1:C5"},
    {u"VAR.S", u"C1:C5"},
    {u"WEIBULL.DIST", u"1,2,3,TRUE"},
    {u"WORKDAY.INTL", u"45000,5"},
    {u"XOR", u"TRUE,FALSE"},
    {u"Z.TEST", u"C1:C5,2"},
    // Not taking it.
    {u"ISO.CEILING", u"1.5"},
    {u"ERROR.TYPE", u"#N/A"},
    {u"EDATE", u"45000,1"},
    {u"EOMONTH", u"45000,1"},
    {u"NETWORKDAYS", u"45000,45010"},
    {u"WORKDAY", u"45000,5"},
    {u"YEARFRAC", u"45000,45100"},
    {u"WEEKNUM", u"45000"},
    {u"IFERROR", u"1,2"},
    {u"SUMIFS", u"C1:C5,D1:D5,\">2\""},
    {u"COUNTIFS", u"C1:C5,\">2\""},
    {u"AVERAGEIF", u"C1:C5,\">2\""},
    {u"BIN2DEC", u"\"101\""},
    {u"ERF", u"1"},
    {u"MROUND", u"7,2"},
    {u"QUOTIENT", u"7,2"},
    {u"CEILING", u"1.5,1"},
    {u"STDEV", u"C1:C5"},
    {u"PERCENTILE", u"C1:C5,0.5"},
};

// Where LibreOffice (7.4) parts from the format's list of prefixed names:
// Excel names these with the prefix, LibreOffice knows them only without it
// (and writes them so), or not at all.
struct NameException {
  // Compared with the UTF-8 form of a FunctionCall name.
  const char* name;
  const char* reason;
};
// A listed name skips both the same-name and known-name checks; it is printed and counted instead.
constexpr NameException kLibreOfficeNameExceptions[] = {
    {"IMCOSH", "known only unprefixed"},
    {"IMCOT", "known only unprefixed"},
    {"IMCSC", "known only unprefixed"},
    {"IMCSCH", "known only unprefixed"},
    {"IMSEC", "known only unprefixed"},
    {"IMSECH", "known only unprefixed"},
    {"IMSINH", "known only unprefixed"},
    {"IMTAN", "known only unprefixed"},
    {"NETWORKDAYS.INTL", "known only unprefixed"},
    {"WORKDAY.INTL", "known only unprefixed"},
    {"BINOM.DIST.RANGE", "unknown with or without the prefix"},
};

// The formula text and value of a cell in a worksheet part (empty when
// absent).
struct CellXml {
  // type is the cell's t attribute, formula the text of <f>, value the text of <v>.
  std::string type, formula, value;
};
// Plain string search over the sheet XML. The quote after the reference keeps "B3" from matching
// <c r="B30". head runs to the first '>' and holds the attributes; body runs from there to </c>.
CellXml FindCell(const std::string& xml, const std::string& reference) {
  CellXml cell;
  size_t start = xml.find("<c r=\"" + reference + "\"");
  if (start == std::string::npos) return cell;
  size_t end = xml.find("</c>", start);
  size_t close = xml.find('>', start);
  if (end == std::string::npos || close == std::string::npos) return cell;
  std::string head = xml.substr(start, close - start);
  if (size_t t = head.find(" t=\""); t != std::string::npos)
    cell.type = head.substr(t + 4, head.find('"', t + 4) - t - 4);
  std::string body = xml.substr(close, end - close);
  // Returns the text between the tag's '>' and its closing tag. For example, <v>#NAME?</v> gives
  // "#NAME?".
  auto element = [&](const std::string& name) {
    size_t open = body.find("<" + name);
    if (open == std::string::npos) return std::string();
    size_t from = body.find('>', open) + 1;
    return body.substr(from, body.find("</" + name + ">", from) - from);
  };
  cell.formula = element("f");
  cell.value = element("v");
  return cell;
}

// The name a formula text calls first ("_xlfn.SEC" of "_xlfn.SEC(1)").
std::string CalledName(const std::string& formula) {
  // When there is no '(', find returns npos and the whole text is returned.
  return formula.substr(0, formula.find('('));
}

// We write each function's name with the prefix exactly when LibreOffice
// does, and LibreOffice, recalculating, knows every name as we write it:
// no #NAME?.
TEST(FunctionNameInteropTest, LibreOfficeKnowsEveryFunctionAsWeNameIt) {
  // Builds one formula per FunctionCall, saves the workbook and has LibreOffice recalculate it and
  // save its own XLSX. Then it compares the name each file writes for the same cell, and whether
  // LibreOffice's result is #NAME?.
  if (access(kSoffice, X_OK) != 0) GTEST_SKIP() << "no LibreOffice";
  TranslateCoreTexts();
  RegisterStandardFileFormats();
  // Every function the table prefixes is called.
  for (const FunctionTableEntry& e : FunctionTable()) {
    if (!e.later_edition) continue;
    bool called = false;
    for (const FunctionCall& c : kFunctionCalls)
      called = called || std::u16string_view(c.name) == e.english;
    EXPECT_TRUE(called) << "no call of " << ToUtf8(e.english);
  }
  // A plain TEST has no fixture, so it makes and removes its own folder.
  char pattern[] = "/tmp/numira-functions-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::string dir = pattern;
  // The destructor removes the folder on every way out of the test, including ASSERT returns and
  // skips.
  struct RemovedAtEnd {
    std::string dir;
    ~RemovedAtEnd() {
      std::error_code ignored;
      fs::remove_all(dir, ignored);
    }
  } removed{dir};
  Workbook book;
  Sheet* sheet = book.sheet(0);
  // Numeric arguments for the ranges the calls use: C1:C5 and D1:D5.
  const double kFirst[] = {1, 2, 3, 4, 5}, kSecond[] = {2, 4, 7, 8, 10};
  for (int i = 0; i < 5; ++i) {
    sheet->CreateCell(i, 2)->SetFloat(kFirst[i]);
    sheet->CreateCell(i, 3)->SetFloat(kSecond[i]);
  }
  // After the loop, row equals the number of calls and bounds the checking loop below.
  int32_t row = 0;
  for (const FunctionCall& c : kFunctionCalls) {
    sheet->CreateCell(row, 0)->SetString(c.name);
    Cell* cell = sheet->CreateCell(row, 1);
    auto f = std::make_unique<Formula>(&book, cell);
    FormatSettings file;
    // For example, BASE with "10,2" becomes =BASE(10,2).
    std::u16string text =
        std::u16string(u"=") + c.name + u"(" + c.arguments + u")";
    ParseFormulaText(text, f.get(), file);
    ASSERT_FALSE(f->HasSyntaxError()) << ToUtf8(text);
    cell->SetFormula(f.release());
    ++row;
  }
  // Computes our results so the saved file carries cached values alongside the formulas.
  book.Recalculate();
  std::string ours = dir + "/funzioni.xlsx";
  book.SaveToFile(ours);

  // A profile that recalculates every formula of an XLSX file it opens.
  fs::create_directories(dir + "/profile/user");
  // Written before soffice starts, inside the profile folder passed through -env:UserInstallation,
  // so LibreOffice reads it when it opens the file.
  std::ofstream(dir + "/profile/user/registrymodifications.xcu")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<oor:items "
         "xmlns:oor=\"http://openoffice.org/2001/registry\" "
         "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
         "<item oor:path=\"/org.openoffice.Office.Calc/Formula/Load\"><prop "
         "oor:name=\"OOXMLRecalcMode\" oor:op=\"fuse\"><value>0</value>"
         "</prop></item></oor:items>\n";
  int rc = RunProgram(
      {kSoffice, "-env:UserInstallation=file://" + dir + "/profile",
       "--headless", "--convert-to", "xlsx", "--outdir", dir + "/lo", ours},
      dir + "/soffice.log");
  ASSERT_EQ(rc, 0) << ReadFile(dir + "/soffice.log");
  // PartOf takes the first sheet's XML out of each package, so both files are compared at the same
  // cell references.
  std::string our_xml =
      xlsx_test::PartOf(ReadFile(ours), "xl/worksheets/sheet1.xml");
  std::string their_xml = xlsx_test::PartOf(ReadFile(dir + "/lo/funzioni.xlsx"),
                                            "xl/worksheets/sheet1.xml");
  int prefixed = 0, exceptions = 0;
  for (int32_t r = 0; r < row; ++r) {
    std::string reference = "B" + std::to_string(r + 1);
    CellXml mine = FindCell(our_xml, reference);
    CellXml theirs = FindCell(their_xml, reference);
    std::string name = ToUtf8(kFunctionCalls[r].name);
    SCOPED_TRACE(name);
    ASSERT_FALSE(mine.formula.empty()) << our_xml;
    if (mine.formula.rfind("_xlfn.", 0) == 0) ++prefixed;
    // Compares only the called names. "_xlfn.SEC" against "SEC" counts as different, which is what
    // tests the prefix.
    bool same = CalledName(mine.formula) == CalledName(theirs.formula);
    // Only a #NAME? error result means LibreOffice does not know the name; other errors are
    // accepted.
    bool known = !(theirs.type == "e" && theirs.value == "#NAME?");
    const NameException* exception = nullptr;
    for (const NameException& e : kLibreOfficeNameExceptions) {
      if (name == e.name) exception = &e;
    }
    if (exception) {
      std::printf("%s: %s, LibreOffice's %s (%s): %s\n", name.c_str(),
                  mine.formula.c_str(), theirs.formula.c_str(),
                  known ? "known" : "#NAME?", exception->reason);
      ++exceptions;
      continue;
    }
    EXPECT_TRUE(same) << "ours " << mine.formula << ", LibreOffice's "
                      << theirs.formula;
    EXPECT_TRUE(known) << "LibreOffice does not know " << mine.formula;
  }
  // Prints how many calls there were, how many we wrote with the prefix, and how many names were
  // excused.
  std::printf(
      "%d functions called, %d with the prefix; LibreOffice names all but %d "
      "as we do\n",
      row, prefixed, exceptions);
}

}  // namespace
}  // namespace numira
