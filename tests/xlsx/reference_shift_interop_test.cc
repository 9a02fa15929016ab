// Inserting and deleting rows, columns and cells moves formula references
// as LibreOffice moves them: one workbook with references of every shape,
// each edit made by our model and by LibreOffice (headless, through a Basic
// macro), and the formulas of both results compared as our reader reads
// them. Needs libreoffice-calc-nogui (scripts/setup-debian --test).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "formats/formats.h"
#include "formula/formula.h"
#include "model/cell.h"
#include "model/sheet.h"
#include "model/table_items.h"
#include "model/workbook.h"
#include "platform/convert.h"
#include "platform/locale.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "program_runner.h"

namespace numira {
namespace {

namespace fs = std::filesystem;

constexpr char kSoffice[] = "/usr/bin/soffice";
constexpr char kTimeout[] = "/usr/bin/timeout";

// The formulas typed on the two sheets: every shape of reference, on the
// sheet that changes and from the other one.
const char16_t* const kDataFormulas[] = {
    u"=A1",
    u"=$A$1",
    u"=A$5",
    u"=$B5",
    u"=C4",
    u"=SOMMA(B2:D6)",
    u"=SOMMA($B$2:$D$6)",
    u"=SOMMA(B$2:D$6)",
    u"=SOMMA($B2:$D6)",
    u"=SOMMA(A:A)",
    u"=SOMMA(B:C)",
    u"=SOMMA(3:4)",
    u"=SOMMA($2:$6)",
    u"=SOMMA(B4:B4)",
    u"=SOMMA(A3:E3)",
    u"=SOMMA(C2:C9)",
    u"=SOMMA(B4:D4)",
    u"=A1+B2*C3",
    u"=E10",
    u"=Altro!A5+Altro!B2",
    u"=SOMMA($C:$C)+SOMMA(4:4)",
    u"=MEDIA(D2:D3;B7:C8)",
};
const char16_t* const kOtherFormulas[] = {
    u"=Dati!C5",           u"=SOMMA(Dati!B2:D6)", u"=Dati!$A$1",
    u"=SOMMA(Dati!A:A)",   u"=SOMMA(Dati!3:5)",   u"=Dati!B4",
    u"=SOMMA(Dati!B3:D3)", u"=Dati!$D$2:$D$3",
};

// One edit of the sheet "Dati", as the macro's plan line and as our call.
struct Edit {
  const char* kind;    // insrows delrows inscols delcols, or a cell shift:
                       // insdown insright delup delleft
  int32_t a, b, c, d;  // first and count, or left top right bottom
};
const Edit kEdits[] = {
    {"insrows", 2, 2, 0, 0}, {"delrows", 3, 1, 0, 0},  {"delrows", 1, 3, 0, 0},
    {"delrows", 0, 1, 0, 0}, {"inscols", 2, 1, 0, 0},  {"delcols", 1, 2, 0, 0},
    {"delcols", 3, 1, 0, 0}, {"delcols", 0, 1, 0, 0},  {"insdown", 1, 2, 3, 2},
    {"delup", 1, 3, 3, 3},   {"insright", 2, 1, 2, 5}, {"delleft", 1, 1, 1, 8},
    {"delup", 1, 1, 4, 5},
};

void Apply(Sheet* sheet, const Edit& e) {
  std::string kind = e.kind;
  CellArea area = CellArea::Of(e.a, e.b, e.c, e.d);
  if (kind == "insrows") return sheet->InsertRows(e.a, e.b);
  if (kind == "delrows") return sheet->DeleteRows(e.a, e.b);
  if (kind == "inscols") return sheet->InsertColumns(e.a, e.b);
  if (kind == "delcols") return sheet->DeleteColumns(e.a, e.b);
  if (kind == "insdown")
    return sheet->InsertCells(area, ShiftMode::kVertically);
  if (kind == "insright")
    return sheet->InsertCells(area, ShiftMode::kHorizontally);
  if (kind == "delup") return sheet->DeleteCells(area, ShiftMode::kVertically);
  if (kind == "delleft")
    return sheet->DeleteCells(area, ShiftMode::kHorizontally);
  FAIL() << kind;
}

// The macro LibreOffice runs: for each line of the plan, open the file,
// make the edit, save the result as XLSX.
const char kMacro[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE script:module PUBLIC "-//OpenOffice.org//DTD OfficeDocument 1.0//EN" "module.dtd">
<script:module xmlns:script="http://openoffice.org/2000/script" script:name="Module1" script:language="StarBasic">
Sub RunPlan(planPath As String)
  Dim line As String
  Dim n As Integer
  n = FreeFile
  Open planPath For Input As #n
  Do While Not EOF(n)
    Line Input #n, line
    If Len(line) &gt; 0 Then ApplyEdit(Split(line, &quot;|&quot;))
  Loop
  Close #n
End Sub

Sub ApplyEdit(p)
  Dim args(0) As New com.sun.star.beans.PropertyValue
  args(0).Name = &quot;Hidden&quot;
  args(0).Value = True
  Dim doc As Object
  doc = StarDesktop.loadComponentFromURL(ConvertToURL(p(0)), &quot;_blank&quot;, 0, args())
  Dim sh As Object
  sh = doc.Sheets.getByName(p(2))
  Dim kind As String
  kind = p(3)
  Dim a As New com.sun.star.table.CellRangeAddress
  a.Sheet = sh.RangeAddress.Sheet
  Select Case kind
    Case &quot;insrows&quot;
      sh.Rows.insertByIndex(CLng(p(4)), CLng(p(5)))
    Case &quot;delrows&quot;
      sh.Rows.removeByIndex(CLng(p(4)), CLng(p(5)))
    Case &quot;inscols&quot;
      sh.Columns.insertByIndex(CLng(p(4)), CLng(p(5)))
    Case &quot;delcols&quot;
      sh.Columns.removeByIndex(CLng(p(4)), CLng(p(5)))
    Case Else
      a.StartColumn = CLng(p(4))
      a.StartRow = CLng(p(5))
      a.EndColumn = CLng(p(6))
      a.EndRow = CLng(p(7))
      If kind = &quot;insdown&quot; Then sh.insertCells(a, com.sun.star.sheet.CellInsertMode.DOWN)
      If kind = &quot;insright&quot; Then sh.insertCells(a, com.sun.star.sheet.CellInsertMode.RIGHT)
      If kind = &quot;delup&quot; Then sh.removeRange(a, com.sun.star.sheet.CellDeleteMode.UP)
      If kind = &quot;delleft&quot; Then sh.removeRange(a, com.sun.star.sheet.CellDeleteMode.LEFT)
  End Select
  Dim f(0) As New com.sun.star.beans.PropertyValue
  f(0).Name = &quot;FilterName&quot;
  f(0).Value = &quot;Calc MS Excel 2007 XML&quot;
  doc.storeToURL(ConvertToURL(p(1)), f())
  doc.close(True)
End Sub
</script:module>
)";

// A reference to another sheet that became invalid keeps its sheet with us
// ("Dati!#RIF!", as the other format's own program writes it); LibreOffice
// writes "#RIF!" alone. Both are the same error: the sheet is dropped.
std::string WithoutSheetOfInvalid(std::string text) {
  static const std::regex kPrefix(R"(('[^']*'|[A-Za-z0-9_.]+)!#RIF!)");
  return std::regex_replace(text, kPrefix, "#RIF!");
}

// "Sheet!A1" -> the formula as typed, for every formula cell.
using Formulas = std::map<std::string, std::string>;

Formulas FormulasOf(Workbook& book) {
  Formulas out;
  for (int s = 0; s < book.sheet_count(); ++s) {
    Sheet* sheet = book.sheet(s);
    sheet->ForEachCell(CellArea::Whole(), [&](Cell* cell) {
      if (cell->GetFormula() == nullptr) return;
      out[ToUtf8(sheet->Caption() + u"!" + ColumnName(cell->ColumnIndex()) +
                 IntegerToText(cell->RowIndex() + 1))] =
          WithoutSheetOfInvalid(ToUtf8(cell->EditText()));
    });
  }
  return out;
}

class ReferenceShiftInteropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TranslateCoreTexts();
    RegisterStandardFileFormats();
    char pattern[] = "/tmp/numira-shift-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  std::string dir_;
  ScopedRegionalSettings settings_{RegionalSettings::Italian()};
};

TEST_F(ReferenceShiftInteropTest, FormulasMoveAsLibreOfficeMovesThem) {
  if (access(kSoffice, X_OK) != 0) GTEST_SKIP() << "no LibreOffice";
  const std::string base = dir_ + "/base.xlsx";
  {
    Workbook book;
    Sheet* data = book.sheet(0);
    data->SetCaption(u"Dati");
    Sheet* other = book.AppendSheet(u"Altro");
    for (int32_t r = 0; r < 12; ++r) {
      for (int32_t c = 0; c < 6; ++c)
        data->CreateCell(r, c)->SetFloat(r * 10 + c + 1);
    }
    other->CreateCell(4, 0)->SetFloat(5);
    other->CreateCell(1, 1)->SetFloat(7);
    int32_t row = 0;
    for (const char16_t* f : kDataFormulas)
      data->CreateCell(row++, 7)->EnterText(f);
    row = 0;
    for (const char16_t* f : kOtherFormulas)
      other->CreateCell(row++, 0)->EnterText(f);
    for (const auto& [cell, text] : FormulasOf(book))
      ASSERT_EQ(text.find("#"), std::string::npos) << cell << " " << text;
    book.SaveToFile(base);
  }

  // LibreOffice's results: a profile of our own holding the macro.
  const std::string profile = "file://" + dir_ + "/profile";
  int rc =
      RunProgram({kTimeout, "120", kSoffice, "-env:UserInstallation=" + profile,
                  "--headless", "--terminate_after_init"},
                 dir_ + "/soffice.log");
  ASSERT_EQ(rc, 0) << ReadFile(dir_ + "/soffice.log");
  const std::string module = dir_ + "/profile/user/basic/Standard/Module1.xba";
  ASSERT_TRUE(fs::exists(module));
  std::ofstream(module, std::ios::trunc) << kMacro;
  std::ofstream plan(dir_ + "/plan.txt");
  for (size_t i = 0; i < std::size(kEdits); ++i) {
    const Edit& e = kEdits[i];
    plan << base << "|" << dir_ << "/lo" << i << ".xlsx|Dati|" << e.kind << "|"
         << e.a << "|" << e.b << "|" << e.c << "|" << e.d << "\n";
  }
  plan.close();
  rc = RunProgram(
      {kTimeout, "300", kSoffice, "-env:UserInstallation=" + profile,
       "--headless",
       "macro:///Standard.Module1.RunPlan(\"" + dir_ + "/plan.txt\")"},
      dir_ + "/soffice.log");
  ASSERT_EQ(rc, 0) << ReadFile(dir_ + "/soffice.log");

  for (size_t i = 0; i < std::size(kEdits); ++i) {
    const Edit& e = kEdits[i];
    SCOPED_TRACE(std::string(e.kind) + " " + std::to_string(e.a) + "," +
                 std::to_string(e.b) + "," + std::to_string(e.c) + "," +
                 std::to_string(e.d));
    const std::string theirs_path = dir_ + "/lo" + std::to_string(i) + ".xlsx";
    ASSERT_TRUE(fs::exists(theirs_path)) << ReadFile(dir_ + "/soffice.log");
    Workbook ours;
    ours.LoadFromFile(base);
    Apply(ours.FindSheet(u"Dati"), e);
    Workbook theirs;
    theirs.LoadFromFile(theirs_path);
    Formulas expected = FormulasOf(theirs);
    Formulas got = FormulasOf(ours);
    EXPECT_EQ(got.size(), expected.size());
    for (const auto& [cell, text] : expected) {
      auto it = got.find(cell);
      EXPECT_TRUE(it != got.end() && it->second == text)
          << cell << ": LibreOffice " << text << ", ours "
          << (it == got.end() ? "(none)" : it->second);
    }
  }
}

}  // namespace
}  // namespace numira
