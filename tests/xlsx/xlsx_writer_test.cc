// The XLSX writer's parts as text: what each model feature becomes, and the
// values formula cells carry.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "formula/formula.h"
#include "formula/parser.h"
#include "model/cell.h"
#include "model/cell_style.h"
#include "model/defined_names.h"
#include "model/format_settings.h"
#include "model/hyperlinks.h"
#include "model/print_options.h"
#include "model/sheet.h"
#include "model/workbook.h"
#include "platform/locale.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "xlsx_test_util.h"

namespace numira {
namespace {

using xlsx_test::PartOf;
using xlsx_test::Save;

// Italian settings apply to EnterText, and the first sheet is Foglio1, as the expected XML shows.
// Save uses the XLSX format directly, so no registration is needed.
class XLSXWriterTest : public ::testing::Test {
 protected:
  XLSXWriterTest() : settings_(RegionalSettings::Italian()) {
    TranslateCoreTexts();
    sheet = book.sheet(0);
  }
  // A formula in the file syntax.
  void PutFormula(int32_t row, int32_t column, const std::u16string& text) {
    Cell* cell = sheet->CreateCell(row, column);
    auto f = std::make_unique<Formula>(&book, cell);
    FormatSettings file;
    ParseFormulaText(u"=" + text, f.get(), file);
    ASSERT_FALSE(f->HasSyntaxError()) << ToUtf8(text);
    cell->SetFormula(f.release());
  }
  // Saves the whole workbook and returns the first worksheet part. A missing part yields
  // "<absent>", so Has fails and the message shows it.
  std::string Sheet1() {
    return PartOf(Save(book), "xl/worksheets/sheet1.xml");
  }
  static bool Has(const std::string& text, const std::string& piece) {
    return text.find(piece) != std::string::npos;
  }

  Workbook book;
  Sheet* sheet;

 private:
  ScopedRegionalSettings settings_;
};

// With A1 = 2, B1 carries 42. String results get t="str", booleans t="b" with 1, and errors t="e".
// Markup characters in formulas are escaped.
TEST_F(XLSXWriterTest, FormulaCellsCarryTheirValues) {
  sheet->CreateCell(0, 0)->SetFloat(2);
  PutFormula(0, 1, u"A1*21");
  PutFormula(0, 2, u"\"a\"&\"b\"");
  PutFormula(0, 3, u"A1>1");
  PutFormula(0, 4, u"1/0");
  std::string xml = Sheet1();
  EXPECT_TRUE(Has(xml, "<c r=\"B1\"><f>A1*21</f><v>42</v></c>")) << xml;
  EXPECT_TRUE(Has(xml,
                  "<c r=\"C1\" t=\"str\"><f>\"a\"&amp;\"b\"</f>"
                  "<v>ab</v></c>"))
      << xml;
  EXPECT_TRUE(Has(xml, "<c r=\"D1\" t=\"b\"><f>A1&gt;1</f><v>1</v></c>"))
      << xml;
  EXPECT_TRUE(Has(xml, "<c r=\"E1\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c>"))
      << xml;
}

// STDEV.S and IFNA get the _xlfn. prefix, while STDEV and ERROR.TYPE are written bare.
TEST_F(XLSXWriterTest, NewerFunctionsCarryTheirPrefix) {
  PutFormula(0, 0, u"STDEV.S(1,2,3)+IFNA(1,2)+STDEV(1,2)+ERROR.TYPE(#N/A)");
  std::string xml = Sheet1();
  EXPECT_TRUE(Has(xml,
                  "<f>_xlfn.STDEV.S(1,2,3)+_xlfn.IFNA(1,2)+STDEV(1,2)+"
                  "ERROR.TYPE(#N/A)</f>"))
      << xml;
}

// A typed formula the parser refused keeps its text in the model; in the
// file it is that text, never an <f> that other programs would refuse.
TEST_F(XLSXWriterTest, FormulasWithSyntaxErrorsTravelAsText) {
  // Both entries fail to parse, yet a formula object with the error remains in the model.
  sheet->CreateCell(0, 0)->EnterText(u"=SOMMA(A1:A3", true);
  sheet->CreateCell(1, 0)->EnterText(u"= 1+ \"x", true);
  ASSERT_NE(sheet->cell(0, 0)->GetFormula(), nullptr);
  ASSERT_TRUE(sheet->cell(0, 0)->GetFormula()->HasSyntaxError());
  std::string package = Save(book);
  std::string xml = PartOf(package, "xl/worksheets/sheet1.xml");
  EXPECT_FALSE(Has(xml, "<f>")) << xml;
  EXPECT_TRUE(Has(xml,
                  "<c r=\"A1\" t=\"inlineStr\"><is><t>=SOMMA(A1:A3</t>"
                  "</is></c>"))
      << xml;
  // The space after the leading = of the second entry is not in the saved text.
  EXPECT_TRUE(Has(xml, "<t>=1+ \"x</t>")) << xml;
  std::unique_ptr<Workbook> back = xlsx_test::Loaded(package);
  Cell* a1 = back->sheet(0)->cell(0, 0);
  ASSERT_NE(a1, nullptr);
  EXPECT_EQ(a1->ValueKind(), CellValueKind::kString);
  EXPECT_EQ(ToUtf8(a1->GetText()), "=SOMMA(A1:A3");
}

// A workbook read in the 1904 date system saves in it, its serials as
// they were; a date typed into it is stored from the same epoch.
TEST_F(XLSXWriterTest, AWorkbookInThe1904DateSystemSavesInIt) {
  // The package is built by hand with date1904 set, so the workbook is read in that system.
  std::string package = xlsx_test::MakePackage(
      {{"xl/worksheets/sheet1.xml",
        xlsx_test::SheetXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c>"
                            "<c r=\"B1\"><v>1.5</v></c></row>")}},
      {"Foglio1"}, "<workbookPr date1904=\"1\"/>");
  std::unique_ptr<Workbook> loaded = xlsx_test::Loaded(package);
  // Parsed as 2 January 1904 in the Italian day/month order, which is serial 1 from the 1904
  // epoch. It is saved as 1 with a date style s="1".
  loaded->sheet(0)->CreateCell(0, 2)->EnterText(u"02/01/1904");
  std::string saved = Save(*loaded);
  EXPECT_TRUE(
      Has(PartOf(saved, "xl/workbook.xml"), "<workbookPr date1904=\"1\"/>"))
      << PartOf(saved, "xl/workbook.xml");
  std::string xml = PartOf(saved, "xl/worksheets/sheet1.xml");
  EXPECT_TRUE(Has(xml, "<c r=\"A1\"><v>1</v></c>")) << xml;
  EXPECT_TRUE(Has(xml, "<v>1.5</v></c>")) << xml;
  EXPECT_TRUE(Has(xml, "r=\"C1\" s=\"1\"><v>1</v></c>")) << xml;
  std::unique_ptr<Workbook> back = xlsx_test::Loaded(saved);
  EXPECT_EQ(back->date_system(), DateTimeSystem::k1904);
  EXPECT_EQ(back->sheet(0)->cell(0, 2)->GetFloat(), 1);
  // And a workbook in the 1900 system says so.
  EXPECT_TRUE(Has(PartOf(Save(book), "xl/workbook.xml"),
                  "<workbookPr date1904=\"0\"/>"));
}

// Formulas kept as written save as the file had them: the same f text,
// group and cached value, so that another program reads what it wrote.
TEST_F(XLSXWriterTest, FormulasKeptAsWrittenSaveAsTheyWere) {
  // Each formula fails to parse, so the reader keeps the text as written. A3:A5 is a shared group
  // with A3 as master and A4 and A5 following, B3:B4 is an array, and E1 has no cached value.
  const std::string cells[] = {
      "<c r=\"A1\"><f>SUM(1,</f><v>6</v></c>",
      "<c r=\"B1\" t=\"str\"><f>\"a\"&amp;(</f><v>a&lt;b</v></c>",
      "<c r=\"C1\" t=\"b\"><f>1)</f><v>1</v></c>",
      "<c r=\"D1\" t=\"e\"><f>IF(,</f><v>#N/A</v></c>",
      "<c r=\"E1\"><f>SUM(</f></c>",
      "<c r=\"A3\"><f t=\"shared\" ref=\"A3:A5\" si=\"0\">(A1</f><v>1</v></c>",
      "<c r=\"B3\"><f t=\"array\" ref=\"B3:B4\">{1;2</f><v>1</v></c>",
      "<c r=\"A4\"><f t=\"shared\" si=\"0\"/><v>2</v></c>",
      "<c r=\"B4\"><v>2</v></c>",
      "<c r=\"A5\"><f t=\"shared\" si=\"0\"/><v>3</v></c>",
  };
  std::string data = "<row r=\"1\">";
  for (int i = 0; i < 5; ++i) data += cells[i];
  data += "</row><row r=\"3\">" + cells[5] + cells[6] + "</row><row r=\"4\">" +
          cells[7] + cells[8] + "</row><row r=\"5\">" + cells[9] + "</row>";
  std::string package = xlsx_test::MakePackage(
      {{"xl/worksheets/sheet1.xml", xlsx_test::SheetXml(data)}});
  std::unique_ptr<Workbook> loaded = xlsx_test::Loaded(package);
  std::string saved = Save(*loaded);
  std::string xml = PartOf(saved, "xl/worksheets/sheet1.xml");
  // Every source cell must appear verbatim in the saved sheet, with group attributes and cached
  // values.
  for (const std::string& cell : cells)
    EXPECT_TRUE(Has(xml, cell)) << cell << "\n" << xml;
  // Read back, they are kept again: a second save writes the same.
  std::unique_ptr<Workbook> back = xlsx_test::Loaded(saved);
  // Reading the saved package gives exactly one load warning, and saving again gives the same
  // sheet part.
  EXPECT_EQ(back->LoadWarnings().size(), 1u);
  EXPECT_EQ(PartOf(Save(*back), "xl/worksheets/sheet1.xml"), xml);
  // Once the user changes a master, its followers keep their values alone.
  back->sheet(0)->cell(2, 0)->EnterText(u"7");
  xml = PartOf(Save(*back), "xl/worksheets/sheet1.xml");
  EXPECT_TRUE(Has(xml, "<c r=\"A4\"><v>2</v></c>")) << xml;
  EXPECT_TRUE(Has(xml, "<c r=\"A5\"><v>3</v></c>")) << xml;
  EXPECT_FALSE(Has(xml, "t=\"shared\"")) << xml;
}

TEST_F(XLSXWriterTest, NumbersTravelInFull) {
  // 0.1 + 0.2 needs 17 significant digits to come back exactly. -0.0 is written as 0.
  sheet->CreateCell(0, 0)->SetFloat(0.1 + 0.2);
  sheet->CreateCell(0, 1)->SetFloat(1e-300);
  sheet->CreateCell(0, 2)->SetFloat(-0.0);
  std::string xml = Sheet1();
  EXPECT_TRUE(Has(xml, "<v>0.30000000000000004</v>")) << xml;
  EXPECT_TRUE(Has(xml, "<v>1e-300</v>")) << xml;
  EXPECT_TRUE(Has(xml, "<c r=\"C1\"><v>0</v></c>")) << xml;
}

// Even with no cells, shared strings are written with zero counts, two fills appear (none and
// gray125) and there is one cell format.
TEST_F(XLSXWriterTest, AnEmptyWorkbookStillHasStringsAndStyles) {
  std::string package = Save(book);
  std::string strings = PartOf(package, "xl/sharedStrings.xml");
  EXPECT_TRUE(Has(strings, "count=\"0\" uniqueCount=\"0\"")) << strings;
  std::string styles = PartOf(package, "xl/styles.xml");
  EXPECT_TRUE(Has(styles,
                  "<fills count=\"2\"><fill><patternFill "
                  "patternType=\"none\"/></fill><fill><patternFill "
                  "patternType=\"gray125\"/></fill></fills>"))
      << styles;
  // The workbook's default cell style is the first cell format.
  EXPECT_TRUE(Has(styles, "<cellXfs count=\"1\">")) << styles;
  std::string types = PartOf(package, "[Content_Types].xml");
  EXPECT_TRUE(Has(types, "spreadsheetml.sheet.main+xml")) << types;
}

// Equal texts share one <si>, in the order they are first used.
TEST_F(XLSXWriterTest, EqualTextsShareOneItem) {
  sheet->CreateCell(0, 0)->SetString(u"uno");
  sheet->CreateCell(1, 0)->SetString(u"due");
  sheet->CreateCell(2, 0)->SetString(u"uno");
  std::string strings = PartOf(Save(book), "xl/sharedStrings.xml");
  EXPECT_TRUE(Has(strings,
                  "count=\"2\" uniqueCount=\"2\"><si><t>uno</t></si>"
                  "<si><t>due</t></si></sst>"))
      << strings;
}

// \x01 becomes _x0001_, \r becomes &#13;, and the literal _x0041_ gets its underscore escaped as
// _x005F_ so that a reader does not decode it. xml:space="preserve" is set.
TEST_F(XLSXWriterTest, TextsXmlCannotCarryAreEscaped) {
  sheet->CreateCell(0, 0)->SetString(
      u"a\x01"
      u"b\r\nc_x0041_ <&>");
  std::string strings = PartOf(Save(book), "xl/sharedStrings.xml");
  EXPECT_TRUE(Has(strings,
                  "<t xml:space=\"preserve\">a_x0001_b&#13;\nc_x005F_"
                  "x0041_ &lt;&amp;&gt;</t>"))
      << strings;
}

// Custom codes are numbered from 164 in order of use. Id 10 is referenced without a numFmt, while
// id 7 becomes custom 166 with its regional code, and nothing gets 167.
TEST_F(XLSXWriterTest, NumberFormatsByIdAndCode) {
  Cell* a = sheet->CreateCell(0, 0);
  a->SetFloat(1);
  a->Style().DataFormat().SetFormatCode(u"0.000");
  Cell* b = sheet->CreateCell(0, 1);
  b->SetFloat(1);
  b->Style().DataFormat().SetFormatCode(u"#,##0.0");
  Cell* c = sheet->CreateCell(0, 2);
  c->SetFloat(1);
  c->Style().DataFormat().SetFormatCodeID(10);
  Cell* d = sheet->CreateCell(0, 3);
  d->SetFloat(1);
  d->Style().DataFormat().SetFormatCodeID(7);  // regional currency
  std::string styles = PartOf(Save(book), "xl/styles.xml");
  EXPECT_TRUE(Has(styles,
                  "<numFmt numFmtId=\"164\" formatCode=\"0.000\"/>"
                  "<numFmt numFmtId=\"165\" formatCode=\"#,##0.0\"/>"
                  "<numFmt numFmtId=\"166\" formatCode=\""))
      << styles;
  EXPECT_TRUE(Has(styles, "numFmtId=\"10\"")) << styles;
  EXPECT_FALSE(Has(styles, "<numFmt numFmtId=\"167\"")) << styles;
}

// FreezePanes takes a row and a column, with -1 for none; a split counts the frozen rows or
// columns plus one. Each case freezes the same sheet again, replacing the one before.
TEST_F(XLSXWriterTest, FrozenPanes) {
  struct Case {
    int32_t row, column;
    const char* pane;
  } cases[] = {
      {0, -1,
       "<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" "
       "state=\"frozen\"/>"},
      {-1, 1,
       "<pane xSplit=\"2\" topLeftCell=\"C1\" activePane=\"topRight\" "
       "state=\"frozen\"/>"},
      {2, 0,
       "<pane xSplit=\"1\" ySplit=\"3\" topLeftCell=\"B4\" "
       "activePane=\"bottomRight\" state=\"frozen\"/>"},
  };
  for (const Case& c : cases) {
    sheet->FreezePanes(c.row, c.column);
    std::string xml = Sheet1();
    EXPECT_TRUE(Has(xml, c.pane)) << xml;
  }
}

// Of(0, 0, 2, 9) gives A1:C10. The print area is written as _xlnm.Print_Area with the zero-based
// localSheetId 1 and a quoted sheet name, after the workbook name.
TEST_F(XLSXWriterTest, PrintAreasAreSheetScopedNames) {
  book.AppendSheet(u"Q1-Q2")->print_options().source.area.Set(
      CellArea::Of(0, 0, 2, 9));
  book.defined_names()->Add(u"Totale", u"=Foglio1!$A$1", nullptr);
  std::string workbook = PartOf(Save(book), "xl/workbook.xml");
  EXPECT_TRUE(Has(workbook,
                  "<definedName name=\"Totale\">Foglio1!$A$1"
                  "</definedName><definedName "
                  "name=\"_xlnm.Print_Area\" localSheetId=\"1\">"
                  "'Q1-Q2'!$A$1:$C$10</definedName>"))
      << workbook;
}

// The external address goes to the sheet's relationships, escaped and marked External, and the
// sheet refers to it by r:id. The in-workbook target is written as location without its = and with
// the tooltip.
TEST_F(XLSXWriterTest, HyperlinksByKind) {
  sheet->CreateCell(0, 0)->SetString(u"web");
  sheet->hyperlinks().Add(0, 0)->SetValue(u"https://example.org/?a=1&b=2");
  Hyperlink* place = sheet->hyperlinks().Add(1, 0);
  place->SetValue(u"=Foglio1!C3");
  place->SetScreenTip(u"vai");
  std::string package = Save(book);
  std::string xml = PartOf(package, "xl/worksheets/sheet1.xml");
  std::string rels = PartOf(package, "xl/worksheets/_rels/sheet1.xml.rels");
  EXPECT_TRUE(Has(rels,
                  "Target=\"https://example.org/?a=1&amp;b=2\" "
                  "TargetMode=\"External\""))
      << rels;
  EXPECT_TRUE(Has(xml, "<hyperlink ref=\"A1\" r:id=\"rId1\"/>")) << xml;
  EXPECT_TRUE(Has(
      xml, "<hyperlink ref=\"A2\" location=\"Foglio1!C3\" tooltip=\"vai\"/>"))
      << xml;
}

// Built with true, the format writes the template content type for its main part.
TEST_F(XLSXWriterTest, TheTemplateFormatNamesItsMainPart) {
  XLSXFileFormat format(true);
  MemoryOutputStream out;
  book.SaveToStream(out, format);
  std::string package(out.bytes().begin(), out.bytes().end());
  EXPECT_TRUE(Has(PartOf(package, "[Content_Types].xml"),
                  "spreadsheetml.template.main+xml"));
}

// The cell at (9, 3) has no value and the default style, so it neither adds a row nor extends the
// written range.
TEST_F(XLSXWriterTest, OnlyTheUsedRangeIsWritten) {
  sheet->CreateCell(4, 2)->SetFloat(1);
  sheet->CreateCell(9, 3);  // blank, default style: nothing to say
  std::string xml = Sheet1();
  EXPECT_TRUE(Has(xml,
                  "<sheetData><row r=\"5\"><c r=\"C5\"><v>1</v></c></row>"
                  "</sheetData>"))
      << xml;
}

}  // namespace
}  // namespace numira
