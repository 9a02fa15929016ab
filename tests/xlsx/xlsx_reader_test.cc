// The XLSX reader on small hand-made packages: the package and its
// relationships, cell values, styles, strings, formulas, sheet layout, print
// set-up, hyperlinks and comments.
#include <gtest/gtest.h>

#include <string>

#include "formula/coercion.h"
#include "formula/formula.h"
#include "model/cell.h"
#include "model/cell_style.h"
#include "model/containers.h"
#include "model/defined_names.h"
#include "model/formula_link.h"
#include "model/handles.h"
#include "model/history.h"
#include "model/hyperlinks.h"
#include "model/merged_cells.h"
#include "model/print_options.h"
#include "model/shared_strings.h"
#include "model/sheet.h"
#include "model/table_items.h"
#include "model/workbook.h"
#include "platform/errors.h"
#include "platform/locale.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "xlsx_test_util.h"

namespace numira {
namespace {

using xlsx_test::Loaded;
using xlsx_test::MakePackage;
using xlsx_test::Parts;
using xlsx_test::SheetXml;

// Tests the XLSX reader by building small packages in memory, loading them and checking the
// resulting workbook: sheets, cell values, shared strings, formulas, styles, layout, print set-up,
// hyperlinks, comments and workbook options. Every test goes through the XLSXReaderTest fixture,
// which pins the regional settings to the United States for the fixture's lifetime and translates
// the core texts before any load. ReadSheetXml wraps one sheet's data into a package and returns
// the loaded workbook. LoadError returns the text of the Error a load throws, so refusals compare
// as plain strings. Repeat builds the long runs of cells and rows that the column-wide and
// row-wide cases need.
std::string Repeat(const std::string& piece, int times) {
  std::string out;
  // Reserving up front sizes the buffer once for the whole result. For example, Repeat("<c/>", 3)
  // gives "<c/><c/><c/>", and a count of 0 gives an empty string because the loop never runs.
  out.reserve(piece.size() * static_cast<size_t>(times));
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// Each test gets a fresh fixture, so the regional settings and translated texts are set again
// before every load.
class XLSXReaderTest : public ::testing::Test {
 protected:
  // Dates typed or shown as text, such as "1/2/1904", and numbers read from the sheet data both
  // depend on these settings. The messages and load warnings compared below are the texts in force
  // after TranslateCoreTexts.
  XLSXReaderTest() : settings_(RegionalSettings::UnitedStates()) {
    TranslateCoreTexts();
  }
  // A workbook of one sheet holding sheet_data (and styles when given).
  std::unique_ptr<Workbook> ReadSheetXml(const std::string& sheet_data,
                                         const std::string& styles = "",
                                         const std::string& strings = "",
                                         const std::string& after = "") {
    // The sheet part is always present. SheetXml takes the cell data and the markup that goes
    // after it.
    Parts parts{{"xl/worksheets/sheet1.xml", SheetXml(sheet_data, after)}};
    // An empty styles or strings argument adds no part, so the package keeps whatever MakePackage
    // gives by default.
    if (!styles.empty()) parts["xl/styles.xml"] = styles;
    if (!strings.empty()) parts["xl/sharedStrings.xml"] = strings;
    return Loaded(MakePackage(parts));
  }
  // Wraps style elements in a styleSheet root in the main namespace, which is the shape the reader
  // expects for xl/styles.xml.
  static std::string Styles(const std::string& body) {
    return std::string("<styleSheet xmlns=\"") + xlsx_test::kMain + "\">" +
           body + "</styleSheet>";
  }
  // Wraps si elements in an sst root in the main namespace, for xl/sharedStrings.xml.
  static std::string Strings(const std::string& body) {
    return std::string("<sst xmlns=\"") + xlsx_test::kMain + "\">" + body +
           "</sst>";
  }
  // The error a package gives, or "" when it loads.
  static std::string LoadError(const std::string& package) {
    // Only Error is caught here. Any other exception escapes and fails the test, so an empty
    // result always means the package loaded.
    try {
      Loaded(package);
    } catch (const Error& e) {
      return e.what();
    }
    return "";
  }

 private:
  // Held as a member so that the United States settings cover the whole test, loads and checks
  // alike.
  ScopedRegionalSettings settings_;
};

// --- The package -------------------------------------------------------------

TEST_F(XLSXReaderTest, PackagesWithoutAWorkbookAreUnsupported) {
  // Gives the package-level relationships the text "<absent>". With no usable root relationships
  // the reader finds no workbook and refuses the package as unsupported.
  std::string no_rels = MakePackage({{"_rels/.rels", "<absent>"}});
  EXPECT_EQ(LoadError(no_rels), "Unsupported document type");
  // The workbook part is declared with a word-processing content type, which the reader refuses
  // with the same message.
  std::string other_type = MakePackage(
      {{"[Content_Types].xml",
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
        "content-types\"><Override PartName=\"/xl/workbook.xml\" "
        "ContentType=\"application/vnd.ms-word.document+xml\"/></Types>"}});
  EXPECT_EQ(LoadError(other_type), "Unsupported document type");
}

TEST_F(XLSXReaderTest, AWorkbookPartWithoutOverrideIsAccepted) {
  // The content types list is empty. The reader still finds the workbook through its relationships
  // and reads A1 as 5.
  std::string package = MakePackage(
      {{"[Content_Types].xml",
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
        "content-types\"/>"},
       {"xl/worksheets/sheet1.xml",
        SheetXml("<row r=\"1\"><c r=\"A1\"><v>5</v></c></row>")}});
  auto book = Loaded(package);
  EXPECT_EQ(book->sheet(0)->cell(0, 0)->GetFloat(), 5);
}

TEST_F(XLSXReaderTest, AMissingSheetPartNamesThePart) {
  std::string package = MakePackage({}, {"Foglio1"});
  // The expected message shows that a part given as "<absent>" is not in the package. The reader
  // names the missing sheet part by its path.
  std::string broken = MakePackage({{"xl/worksheets/sheet1.xml", "<absent>"}});
  EXPECT_EQ(LoadError(broken),
            "File \"xl/worksheets/sheet1.xml\" cannot be found in the package");
}

TEST_F(XLSXReaderTest, AnUnknownRelationshipIdIsAnError) {
  // The only sheet points at rId9, which the workbook's relationships do not define. The error
  // quotes the id.
  std::string package =
      MakePackage({{"xl/workbook.xml",
                    std::string("<workbook xmlns=\"") + xlsx_test::kMain +
                        "\" xmlns:r=\"" + xlsx_test::kRel +
                        "\"><sheets><sheet name=\"A\" sheetId=\"1\" "
                        "r:id=\"rId9\"/></sheets></workbook>"}});
  EXPECT_EQ(LoadError(package), "The \"rId9\" relationship ID is invalid");
}

TEST_F(XLSXReaderTest, SheetsKeepTheirNamesOrderAndVisibility) {
  Parts parts;
  // The third argument's sheet names line up with the sheet elements. The second sheet carries
  // state="hidden".
  std::string package = MakePackage(
      {{"xl/workbook.xml",
        std::string("<workbook xmlns=\"") + xlsx_test::kMain + "\" xmlns:r=\"" +
            xlsx_test::kRel +
            "\"><sheets><sheet name=\"Vendite\" sheetId=\"1\" r:id=\"rId1\"/>"
            "<sheet name=\"Q1-Q2\" sheetId=\"2\" r:id=\"rId2\" "
            "state=\"hidden\"/></sheets><bookViews/></workbook>"}},
      {"Vendite", "Q1-Q2"});
  // Order follows the sheet elements: index 0 is "Vendite" and index 1 is the hidden "Q1-Q2".
  auto book = Loaded(package);
  ASSERT_EQ(book->sheet_count(), 2);
  EXPECT_EQ(book->sheet(0)->Caption(), u"Vendite");
  EXPECT_EQ(book->sheet(1)->Caption(), u"Q1-Q2");
  EXPECT_TRUE(book->sheet(0)->Visible());
  EXPECT_FALSE(book->sheet(1)->Visible());
}

TEST_F(XLSXReaderTest, ASheetNameUsedTwiceIsRefused) {
  // The two names differ only in case and still clash. The message quotes the later spelling.
  std::string package = MakePackage({}, {"Dati", "dati"});
  EXPECT_EQ(LoadError(package), "The sheet name \"dati\" is used twice");
}

// --- Cell values -------------------------------------------------------------

struct ValueCase {
  // The whole c element, placed alone in row 1, so each case reads back from cell (0, 0).
  const char* cell;  // the c element
  // Ignored when error is set; Variant() fills the slot in those cases.
  Variant expected;
  // kNone means the case compares a value; any other code means the cell must hold that error.
  ErrorCode error = ErrorCode::kNone;
};

TEST_F(XLSXReaderTest, CellValuesByType) {
  // The long decimal rounds to the nearest double, which equals 0.1234. Booleans come from the
  // digits 1 and 0 under t="b".
  const ValueCase cases[] = {
      {"<c r=\"A1\"><v>42</v></c>", Variant(42.0)},
      {"<c r=\"A1\" t=\"n\"><v>-1.5e-3</v></c>", Variant(-0.0015)},
      {"<c r=\"A1\"><v>0.123399999999999999998</v></c>", Variant(0.1234)},
      {"<c r=\"A1\" t=\"b\"><v>1</v></c>", Variant(true)},
      {"<c r=\"A1\" t=\"b\"><v>0</v></c>", Variant(false)},
      // Error constants stay errors.
      {"<c r=\"A1\" t=\"e\"><v>#N/A</v></c>", Variant(), ErrorCode::kNA},
      {"<c r=\"A1\" t=\"e\"><v>#DIV/0!</v></c>", Variant(), ErrorCode::kDiv0},
      // A text cell without a formula keeps its text.
      {"<c r=\"A1\" t=\"str\"><v>ciao</v></c>", Variant(u"ciao")},
      {"<c r=\"A1\" t=\"inlineStr\"><is><t>Città</t></is></c>",
       Variant(u"Città")},
      // Without a type, what does not read as a number is text.
      {"<c r=\"A1\"><v>abc</v></c>", Variant(u"abc")},
      // Control characters travel escaped.
      {"<c r=\"A1\" t=\"inlineStr\"><is><t>a_x0001_b_x005F_x0041_</t></is></c>",
       Variant(u"a\x01"
               u"b_x0041_")},
      {"<c r=\"A1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">  x  "
       "</t></is></c>",
       Variant(u"  x  ")},
  };
  // Each case loads its own workbook, so no case sees another's styles or strings.
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.cell);
    auto book = ReadSheetXml(std::string("<row r=\"1\">") + c.cell + "</row>");
    Cell* cell = book->sheet(0)->cell(0, 0);
    ASSERT_NE(cell, nullptr);
    // Errors compare by code, strings by text and kind. Any other value must either match exactly
    // or be a number with the same double, so a numeric case passes whatever number kind the cell
    // stores.
    if (c.error != ErrorCode::kNone) {
      EXPECT_EQ(cell->ValueKind(), CellValueKind::kError);
      EXPECT_EQ(cell->GetErrorCode(), c.error);
    } else if (c.expected.IsString()) {
      EXPECT_EQ(cell->ValueKind(), CellValueKind::kString);
      EXPECT_EQ(cell->GetVariant().AsString(), c.expected.AsString());
    } else {
      EXPECT_TRUE(cell->GetVariant().SameAs(c.expected) ||
                  (cell->GetVariant().IsNumber() &&
                   cell->GetVariant().ToDouble() == c.expected.ToDouble()))
          << ToUtf8(cell->GetText());
    }
  }
}

TEST_F(XLSXReaderTest, CellsWithoutReferencesFollowTheirNeighbours) {
  // A row without r follows the previous row, and a cell without r follows its left neighbour. So
  // the first row is row 1 with A1=1 and B1=2. After C4=3 the next cell is D4=4. The last row,
  // coming after row 4, is row 5 with A5=5.
  auto book = ReadSheetXml(
      "<row><c><v>1</v></c><c><v>2</v></c></row>"
      "<row r=\"4\"><c r=\"C4\"><v>3</v></c><c><v>4</v></c></row>"
      "<row><c><v>5</v></c></row>");
  Sheet* s = book->sheet(0);
  EXPECT_EQ(s->cell(0, 0)->GetFloat(), 1);
  EXPECT_EQ(s->cell(0, 1)->GetFloat(), 2);
  EXPECT_EQ(s->cell(3, 2)->GetFloat(), 3);
  EXPECT_EQ(s->cell(3, 3)->GetFloat(), 4);
  EXPECT_EQ(s->cell(4, 0)->GetFloat(), 5);
}

TEST_F(XLSXReaderTest, SharedStringsPlainAndRich) {
  // Three entries: "plain", a rich text of two runs, and "plain" again. The rPh phonetic run adds
  // nothing to the text.
  std::string strings = Strings(
      "<si><t>plain</t></si>"
      "<si><r><t>bold </t><rPr/></r><r><rPr><b/><sz val=\"14\"/>"
      "<rFont val=\"Arial\"/></rPr><t>part</t></r><rPh><t>ignored</t></rPh>"
      "</si><si><t>plain</t></si>");
  auto book = ReadSheetXml(
      "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" "
      "t=\"s\"><v>1</v></c><c r=\"C1\" t=\"s\"><v>2</v></c></row>",
      "", strings);
  Sheet* s = book->sheet(0);
  // Equal texts are one string object.
  EXPECT_EQ(s->cell(0, 0)->GetSharedString(), s->cell(0, 2)->GetSharedString());
  // The first run "bold " has 5 characters, so the second run, with Arial, size 14 and bold,
  // starts at offset 5 of "bold part".
  const SharedString* rich = s->cell(0, 1)->GetSharedString();
  ASSERT_TRUE(rich->is_formatted());
  EXPECT_EQ(rich->text(), u"bold part");
  ASSERT_EQ(rich->runs().size(), 2u);
  EXPECT_EQ(rich->runs()[1].start, 5);
  EXPECT_EQ(rich->runs()[1].font->name, u"Arial");
  EXPECT_EQ(rich->runs()[1].font->size, 14);
  EXPECT_TRUE(rich->runs()[1].font->style & kFontBold);
}

TEST_F(XLSXReaderTest, ASharedStringIndexBeyondTheTableIsAnError) {
  // The table has five entries, indexes 0 to 4, so index 7 is out of range and refuses the load.
  std::string strings = Strings(
      "<si><t>a</t></si><si><t>b</t></si><si><t>c</t></si><si><t>d</t></si>"
      "<si><t>e</t></si>");
  Parts parts{
      {"xl/sharedStrings.xml", strings},
      {"xl/worksheets/sheet1.xml",
       SheetXml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>7</v></c></row>")}};
  EXPECT_EQ(LoadError(MakePackage(parts)),
            "The \"7\" shared string index is invalid");
}

TEST_F(XLSXReaderTest, ANumberThatIsNoneIsAnError) {
  // Under t="n", "1,5" is not a number in the file's syntax. The decimal comma refuses the load
  // instead of turning the value into text.
  std::string package = MakePackage(
      {{"xl/worksheets/sheet1.xml",
        SheetXml("<row r=\"1\"><c r=\"A1\" t=\"n\"><v>1,5</v></c></row>")}});
  EXPECT_EQ(LoadError(package), "'1,5' is not a valid floating point value");
}

// --- Formulas
// ------------------------------------------------------------------

TEST_F(XLSXReaderTest, FormulasAreParsedAfterEverySheetExists) {
  // A1 on "Prima" refers to "Dopo", which the file defines only later. Parsing formulas once every
  // sheet exists lets the reference resolve: Dopo!A1 is 21, so A1 gives 42. The _xlfn. prefix is
  // dropped for STDEV.S.
  std::string package = MakePackage(
      {{"xl/worksheets/sheet1.xml",
        SheetXml("<row r=\"1\"><c r=\"A1\"><f>Dopo!A1*2</f><v>0</v></c>"
                 "<c r=\"B1\"><f>_xlfn.STDEV.S(1,2,3)</f></c></row>")},
       {"xl/worksheets/sheet2.xml",
        SheetXml("<row r=\"1\"><c r=\"A1\"><v>21</v></c></row>")}},
      {"Prima", "Dopo"});
  auto book = Loaded(package);
  Cell* a1 = book->sheet(0)->cell(0, 0);
  ASSERT_EQ(a1->ValueKind(), CellValueKind::kFormula);
  EXPECT_EQ(FormulaResultValue(a1->GetFormula()).ToDouble(), 42);
  // The sample standard deviation of 1, 2 and 3 is 1: the mean is 2, the squared deviations sum to
  // 2, and 2 divided by n-1=2 is 1, whose root is 1.
  EXPECT_NEAR(
      FormulaResultValue(book->sheet(0)->cell(0, 1)->GetFormula()).ToDouble(),
      1, 1e-12);
}

// Cached values in the file are stale here: loading computes every formula,
// whether the workbook calculates automatically or on request.
TEST_F(XLSXReaderTest, LoadedFormulasAreComputedInEitherCalculationMode) {
  // Both formulas cache 7. The checks expect 42 and 43, so the cached values are replaced by
  // computed ones.
  std::string package =
      MakePackage({{"xl/worksheets/sheet1.xml",
                    SheetXml("<row r=\"1\"><c r=\"A1\"><v>21</v></c>"
                             "<c r=\"B1\"><f>A1*2</f><v>7</v></c>"
                             "<c r=\"C1\"><f>B1+1</f><v>7</v></c></row>")}});
  // The option is set on a fresh Workbook before xlsx_test::Load, so the mode is in force while
  // loading.
  for (bool automatic : {true, false}) {
    SCOPED_TRACE(automatic ? "automatic" : "on request");
    Workbook book;
    book.behavior_options().automatic_calculation = automatic;
    xlsx_test::Load(book, package);
    Sheet* s = book.sheet(0);
    // B1 is A1*2 = 21*2 = 42 and C1 is B1+1 = 43, in both modes.
    EXPECT_EQ(FormulaResultValue(s->cell(0, 1)->GetFormula()).ToDouble(), 42);
    EXPECT_EQ(FormulaResultValue(s->cell(0, 2)->GetFormula()).ToDouble(), 43);
  }
}

// The master B1 carries the text A1*10. The follower B2 shifts it one row down to A2*10, giving
// 2*10 = 20 instead of its cached 20 being merely kept.
TEST_F(XLSXReaderTest, SharedFormulasReachOnlyTheirOwnCells) {
  // B3 lies inside the master's range but is no part of the group: it keeps
  // its constant.
  auto book = ReadSheetXml(
      "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><f t=\"shared\" "
      "ref=\"B1:B3\" si=\"0\">A1*10</f><v>10</v></c></row>"
      "<row r=\"2\"><c r=\"A2\"><v>2</v></c><c r=\"B2\"><f t=\"shared\" "
      "si=\"0\"/><v>20</v></c></row>"
      "<row r=\"3\"><c r=\"A3\"><v>3</v></c><c r=\"B3\"><v>99</v></c></row>");
  Sheet* s = book->sheet(0);
  ASSERT_EQ(s->cell(1, 1)->ValueKind(), CellValueKind::kFormula);
  EXPECT_EQ(FormulaText(s->cell(1, 1)->GetFormula()), u"A2*10");
  EXPECT_EQ(FormulaResultValue(s->cell(1, 1)->GetFormula()).ToDouble(), 20);
  // B3 has no f element, so the ref range B1:B3 alone does not make it a follower. It stays a
  // float with 99.
  EXPECT_EQ(s->cell(2, 1)->ValueKind(), CellValueKind::kFloat);
  EXPECT_EQ(s->cell(2, 1)->GetFloat(), 99);
}

// Every program numbers the shared formulas of each sheet from 0: a
// follower takes the master of its own sheet, never the one another sheet
// gives the same index.
TEST_F(XLSXReaderTest, SharedFormulaIndexesBelongToTheirSheet) {
  // Each sheet defines groups 0 and 1 with different masters. On sheet 2, group 1 is MOD and group
  // 0 is A1+100, the reverse of sheet 1's numbering.
  std::string package = MakePackage(
      {{"xl/worksheets/sheet1.xml",
        SheetXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><f "
                 "t=\"shared\" ref=\"B1:B4\" si=\"0\">POWER(2,A1)</f><v>0</v>"
                 "</c><c r=\"C1\"><f t=\"shared\" ref=\"C1:C2\" si=\"1\">A1*10"
                 "</f><v>0</v></c></row>"
                 "<row r=\"2\"><c r=\"A2\"><v>2</v></c><c r=\"B2\"><f "
                 "t=\"shared\" si=\"0\"/><v>0</v></c><c r=\"C2\"><f "
                 "t=\"shared\" si=\"1\"/><v>0</v></c></row>"
                 "<row r=\"3\"><c r=\"A3\"><v>3</v></c><c r=\"B3\"><f "
                 "t=\"shared\" si=\"0\"/><v>0</v></c></row>"
                 "<row r=\"4\"><c r=\"A4\"><v>4</v></c><c r=\"B4\"><f "
                 "t=\"shared\" si=\"0\"/><v>0</v></c></row>")},
       {"xl/worksheets/sheet2.xml",
        SheetXml("<row r=\"1\"><c r=\"A1\"><v>8</v></c><c r=\"B1\"><f "
                 "t=\"shared\" ref=\"B1:B3\" si=\"1\">MOD(A1,7)</f><v>0</v>"
                 "</c><c r=\"C1\"><f t=\"shared\" ref=\"C1:C3\" si=\"0\">"
                 "A1+100</f><v>0</v></c></row>"
                 "<row r=\"2\"><c r=\"A2\"><v>9</v></c><c r=\"B2\"><f "
                 "t=\"shared\" si=\"1\"/><v>0</v></c><c r=\"C2\"><f "
                 "t=\"shared\" si=\"0\"/><v>0</v></c></row>"
                 "<row r=\"3\"><c r=\"A3\"><v>10</v></c><c r=\"B3\"><f "
                 "t=\"shared\" si=\"1\"/><v>0</v></c><c r=\"C3\"><f "
                 "t=\"shared\" si=\"0\"/><v>0</v></c></row>")},
       // The last sheet's group 0 would win everywhere if indexes were
       // the workbook's; its follower of a group 1 it never defines keeps
       // its cached value.
       {"xl/worksheets/sheet3.xml",
        SheetXml("<row r=\"1\"><c r=\"A1\"><f t=\"shared\" ref=\"A1:A2\" "
                 "si=\"0\">Foglio1!A1&amp;\"x\"</f><v>0</v></c></row>"
                 "<row r=\"2\"><c r=\"A2\"><f t=\"shared\" si=\"0\"/><v>0</v>"
                 "</c><c r=\"B2\"><f t=\"shared\" si=\"1\"/><v>77</v></c>"
                 "</row>")}},
      {"Foglio1", "Foglio2", "Foglio3"});
  // Followers must resolve against their own sheet's masters. For example, sheet 1's B4 becomes
  // POWER(2,A4) = 16, and sheet 2's C3 becomes A3+100 = 110.
  auto book = Loaded(package);
  // Rows and columns are zero-based. An empty text means the cell must have no formula.
  struct Follower {
    int sheet;
    int32_t row, column;
    const char* text;  // in the file syntax
    // The cell's value as ValueToText writes it.
    const char* value;
  };
  const Follower cases[] = {
      {0, 1, 1, "=POWER(2,A2)", "4"},       {0, 2, 1, "=POWER(2,A3)", "8"},
      {0, 3, 1, "=POWER(2,A4)", "16"},      {0, 1, 2, "=A2*10", "20"},
      {1, 1, 1, "=MOD(A2,7)", "2"},         {1, 2, 1, "=MOD(A3,7)", "3"},
      {1, 1, 2, "=A2+100", "109"},          {1, 2, 2, "=A3+100", "110"},
      {2, 1, 0, "=Foglio1!A2&\"x\"", "2x"}, {2, 1, 1, "", "77"},
  };
  // A default FormatSettings is what these tests use to print formulas in the file's syntax, with
  // the leading "=".
  FormatSettings file_syntax;
  for (const Follower& c : cases) {
    SCOPED_TRACE(std::to_string(c.sheet) + ": " + std::to_string(c.row) + ", " +
                 std::to_string(c.column));
    Cell* cell = book->sheet(c.sheet)->cell(c.row, c.column);
    ASSERT_NE(cell, nullptr);
    Formula* f = cell->GetFormula();
    // A missing formula prints as "", which matches the cases that expect none.
    EXPECT_EQ(f ? ToUtf8(f->AsText(file_syntax)) : "", c.text);
    Variant value = cell->GetVariant();
    EXPECT_EQ(ToUtf8(ValueToText(value)), c.value);
  }
}

TEST_F(XLSXReaderTest, ArrayFormulasSpanTheirArea) {
  // The array formula A1:A2*2 covers B1:B2. B2's own c element only carries a cached value.
  auto book = ReadSheetXml(
      "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><f t=\"array\" "
      "ref=\"B1:B2\">A1:A2*2</f><v>2</v></c></row>"
      "<row r=\"2\"><c r=\"A2\"><v>5</v></c><c r=\"B2\"><v>0</v></c></row>");
  Sheet* s = book->sheet(0);
  Formula* f = s->cell(0, 1)->GetFormula();
  ASSERT_NE(f, nullptr);
  CellArea area;
  // CellArea::Of takes left column, top row, right column and bottom row, so B1:B2 is Of(1, 0, 1,
  // 1).
  ASSERT_TRUE(FormulaArrayArea(f, &area));
  EXPECT_EQ(area, CellArea::Of(1, 0, 1, 1));
  // The cached value of B2 is the formula's to give: the cell that only
  // carried it is gone.
  EXPECT_EQ(s->cell(1, 1), nullptr);
  Variant value;
  // Position (1, 1) is B2, where the array gives A2*2 = 5*2 = 10.
  value = f->ValueAt(1, 1);
  EXPECT_EQ(value.ToDouble(), 10);
}

TEST_F(XLSXReaderTest, CellsInsideAnArrayAreaWithFormulasOfTheirOwnStay) {
  // A damaged file: B2 and B3 claim formulas inside the array area B1:B3.
  // The array formula supersedes them; they must not be freed while their
  // formulas are still to be read.
  auto book = ReadSheetXml(
      "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><f t=\"array\" "
      "ref=\"B1:B3\">A1:A3*2</f><v>2</v></c>"
      "<c r=\"C1\"><f t=\"shared\" ref=\"C1:C3\" si=\"0\">A1</f></c></row>"
      "<row r=\"2\"><c r=\"A2\"><v>5</v></c><c r=\"B2\"><f>A2+1</f><v>6</v>"
      "</c></row>"
      "<row r=\"3\"><c r=\"A3\"><v>7</v></c><c r=\"B3\"><f t=\"shared\" "
      "si=\"0\"/><v>0</v></c></row>");
  Sheet* s = book->sheet(0);
  Formula* f = s->cell(0, 1)->GetFormula();
  ASSERT_NE(f, nullptr);
  // Rows 1 and 2 take the array's values, 5*2 = 10 and 7*2 = 14. Their cells must either be gone
  // or have lost their own formulas.
  for (int32_t row : {1, 2}) {
    Variant value;
    value = f->ValueAt(row, 1);
    EXPECT_EQ(value.ToDouble(), row == 1 ? 10 : 14);
    Cell* cell = s->cell(row, 1);
    EXPECT_TRUE(cell == nullptr || cell->GetFormula() == nullptr);
  }
  // The sheet still takes new cells.
  for (int32_t row = 3; row < 200; ++row) s->CreateCell(row, 1)->SetFloat(row);
  EXPECT_EQ(s->cell(199, 1)->GetFloat(), 199);
}

TEST_F(XLSXReaderTest, ACellGivenTwiceKeepsItsLaterFormula) {
  // A damaged file gives B1, a shared formula's master, a second time.
  auto book = ReadSheetXml(
      "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><f t=\"shared\" "
      "ref=\"B1:B2\" si=\"0\">A1*10</f></c><c r=\"B1\"><f>A1*3</f></c></row>"
      "<row r=\"2\"><c r=\"A2\"><v>2</v></c><c r=\"B2\"><f t=\"shared\" "
      "si=\"0\"/></c></row>");
  Sheet* s = book->sheet(0);
  // The later element wins for B1 itself.
  EXPECT_EQ(FormulaText(s->cell(0, 1)->GetFormula()), u"A1*3");
  ASSERT_NE(s->cell(1, 1)->GetFormula(), nullptr);
  // The follower B2 takes the master's final text shifted one row, so it reads A2*3 and not A2*10.
  EXPECT_EQ(FormulaText(s->cell(1, 1)->GetFormula()), u"A2*3");
}

// A formula the parser rejects does not refuse the workbook: the cell
// keeps the formula's text and the value the file cached, with its type;
// the other formulas compute, and the load says once which cells it kept.
TEST_F(XLSXReaderTest, FormulasThatDoNotParseAreKeptAsWritten) {
  // "1" followed by 4096 copies of "+1" is 1 + 8192 = 8193 characters and would sum to 4097, the
  // value the file caches.
  const std::string too_long = "1" + Repeat("+1", 4096);  // 8193 characters
  struct Kept {
    // Zero-based column in row 1. Case i sits in the column with the letter 'A'+i.
    int32_t column;
    std::string text;  // as the file writes it
    std::string cell;  // the rest of the c element after the f
    Variant value;
  };
  // Each kept value keeps the type its t attribute gives. Column B's t="str" keeps text, C's t="b"
  // turns 1 into true, and D's t="e" keeps #N/A as an error.
  const Kept cases[] = {
      {0, "SUM(1,", "<v>6</v>", Variant(6.0)},
      {1, "(((1", "<v>abc</v>", Variant(u"abc")},
      {2, "1)", "<v>1</v>", Variant(true)},
      {3, "IF(,", "<v>#N/A</v>", Variant(ErrorCode::kNA)},
      {4, too_long, "<v>4097</v>", Variant(4097.0)},
  };
  // Parallel to cases by index: A and E have no type, B is str, C is b, D is e.
  const char* types[] = {"", " t=\"str\"", " t=\"b\"", " t=\"e\"", ""};
  std::string row1 = "<row r=\"1\">";
  for (size_t i = 0; i < std::size(cases); ++i) {
    // i runs from 0 to 4, so the letters are A to E.
    row1 += "<c r=\"" + std::string(1, static_cast<char>('A' + i)) + "1\"" +
            types[i] + "><f>" + cases[i].text + "</f>" + cases[i].cell + "</c>";
  }
  row1 += "</row>";
  // Row 2 checks that other formulas read the kept values. A2 = A1*2 = 6*2 = 12. B2 = LEN("abc") +
  // 10 = 13, where 10 is the cached value of Foglio2!A1, itself a kept "SUM(".
  std::string package = MakePackage(
      {{"xl/worksheets/sheet1.xml",
        SheetXml(row1 + "<row r=\"2\"><c r=\"A2\"><f>A1*2</f><v>0</v></c>"
                        "<c r=\"B2\"><f>LEN(B1)+Foglio2!A1</f><v>0</v></c>"
                        "</row>")},
       {"xl/worksheets/sheet2.xml",
        SheetXml("<row r=\"1\"><c r=\"A1\"><f>SUM(</f><v>10</v></c></row>")}},
      {"Foglio1", "Foglio2"});
  auto book = Loaded(package);
  Sheet* s = book->sheet(0);
  FormatSettings file_syntax;
  for (const Kept& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 12));
    Cell* cell = s->cell(0, c.column);
    ASSERT_NE(cell, nullptr);
    Formula* f = cell->GetFormula();
    ASSERT_NE(f, nullptr);
    // as_written is set only for kept formulas, and AsText gives back the file's text after "=".
    ASSERT_NE(f->as_written(), nullptr);
    EXPECT_EQ(ToUtf8(f->AsText(file_syntax)), "=" + c.text);
    EXPECT_TRUE(cell->GetVariant().SameAs(c.value))
        << ToUtf8(ValueToText(cell->GetVariant()));
  }
  EXPECT_EQ(ToUtf8(s->cell(0, 0)->GetDisplayValue().text), "6");
  // The formulas around them read the kept values.
  EXPECT_EQ(s->cell(1, 0)->GetVariant().ToDouble(), 12);
  EXPECT_EQ(s->cell(1, 1)->GetVariant().ToDouble(), 13);
  // Recalculating computes nothing for them.
  book->Recalculate();
  EXPECT_EQ(s->cell(0, 0)->GetVariant().ToDouble(), 6);
  EXPECT_EQ(s->cell(1, 0)->GetVariant().ToDouble(), 12);
  // All six kept cells, across both sheets, are named in one warning in sheet order.
  ASSERT_EQ(book->LoadWarnings().size(), 1u);
  EXPECT_EQ(ToUtf8(book->LoadWarnings()[0]),
            "Le formule che non si possono leggere restano come le ha "
            "scritte il file, con i valori salvati: Foglio1!A1, Foglio1!B1, "
            "Foglio1!C1, Foglio1!D1, Foglio1!E1, Foglio2!A1");
}

// The followers of a shared formula whose master cannot be read cannot be
// read either: they stay as written, each with its cached value. The cells
// of an array formula that cannot be read keep their cached values.
TEST_F(XLSXReaderTest, GroupsOfFormulasThatDoNotParseStayTogether) {
  // A1's shared master "(A1" does not parse, so its followers A2 and A3 cannot be built either.
  // B1's array "{1;2" does not parse, and B2 holds only a cached 2.
  auto book = ReadSheetXml(
      "<row r=\"1\"><c r=\"A1\"><f t=\"shared\" ref=\"A1:A3\" si=\"0\">(A1"
      "</f><v>1</v></c><c r=\"B1\"><f t=\"array\" ref=\"B1:B2\">{1;2</f>"
      "<v>1</v></c></row>"
      "<row r=\"2\"><c r=\"A2\"><f t=\"shared\" si=\"0\"/><v>2</v></c>"
      "<c r=\"B2\"><v>2</v></c></row>"
      "<row r=\"3\"><c r=\"A3\"><f t=\"shared\" si=\"0\"/><v>3</v></c></row>");
  Sheet* s = book->sheet(0);
  for (int32_t row : {0, 1, 2}) {
    SCOPED_TRACE(row);
    Formula* f = s->cell(row, 0)->GetFormula();
    ASSERT_NE(f, nullptr);
    ASSERT_NE(f->as_written(), nullptr);
    // The kept master and followers remember their roles through the group field.
    EXPECT_EQ(f->as_written()->group,
              row == 0 ? FormulaAsWritten::Group::kSharedMaster
                       : FormulaAsWritten::Group::kSharedFollower);
    // Rows 0 to 2 keep their cached 1, 2 and 3.
    EXPECT_EQ(s->cell(row, 0)->GetVariant().ToDouble(), row + 1);
  }
  ASSERT_NE(s->cell(0, 1)->GetFormula(), nullptr);
  // A kept array formula does not claim its area, so B2's cell survives with its float 2.
  EXPECT_FALSE(s->cell(0, 1)->GetFormula()->is_array());
  ASSERT_NE(s->cell(1, 1), nullptr);
  EXPECT_EQ(s->cell(1, 1)->GetFloat(), 2);
  ASSERT_EQ(book->LoadWarnings().size(), 1u);
  // The list runs in row order: both kept cells of row 1, then A2 and A3. Followers are named too.
  EXPECT_NE(ToUtf8(book->LoadWarnings()[0])
                .find(": Foglio1!A1, Foglio1!B1, Foglio1!A2, Foglio1!A3"),
            std::string::npos)
      << ToUtf8(book->LoadWarnings()[0]);
}

// However many cells are kept, the warning is one line naming the first.
TEST_F(XLSXReaderTest, TheWarningNamesTheFirstKeptCellsAndCountsTheRest) {
  std::string data;
  // Rows 1 to 23 each hold a "SUM(" that does not parse, so 23 cells are kept.
  for (int row = 1; row <= 23; ++row) {
    data += "<row r=\"" + std::to_string(row) + "\"><c r=\"A" +
            std::to_string(row) + "\"><f>SUM(</f><v>0</v></c></row>";
  }
  auto book = ReadSheetXml(data);
  ASSERT_EQ(book->LoadWarnings().size(), 1u);
  std::string warning = ToUtf8(book->LoadWarnings()[0]);
  EXPECT_NE(warning.find(": Foglio1!A1, Foglio1!A2, "), std::string::npos);
  // The warning names the first 20 cells and counts the other 23 - 20 = 3.
  EXPECT_TRUE(warning.ends_with(", Foglio1!A20 e altre 3")) << warning;
}

// A kept cell stays as written until the user changes it: moving it keeps
// it, undoing an edit brings it back, a new entry replaces it.
TEST_F(XLSXReaderTest, AKeptFormulaStaysUntilTheUserChangesIt) {
  auto book = ReadSheetXml(
      "<row r=\"1\"><c r=\"A1\" t=\"str\"><f>SUM(</f><v>x</v></c></row>");
  // History must be on before the edits, or Undo would have nothing to restore.
  book->SetHistoryEnabled(true);
  Sheet* s = book->sheet(0);
  // E5 is (4, 4). Moving must carry the kept formula and its cached text "x".
  s->MoveCellContent(s->cell(0, 0), s->CreateCell(4, 4));
  Cell* moved = s->cell(4, 4);
  ASSERT_NE(moved->GetFormula(), nullptr);
  ASSERT_NE(moved->GetFormula()->as_written(), nullptr);
  EXPECT_EQ(FormulaText(moved->GetFormula()), u"SUM(");
  EXPECT_EQ(moved->GetVariant().AsString(), u"x");
  // Entering a new formula replaces the kept one, which then computes 2*3 = 6.
  moved->EnterText(u"=2*3");
  EXPECT_EQ(moved->GetFormula()->as_written(), nullptr);
  EXPECT_EQ(moved->GetVariant().ToDouble(), 6);
  // The cell is looked up again because Undo may restore it as a different object.
  book->history().Undo();
  moved = s->cell(4, 4);
  ASSERT_NE(moved->GetFormula(), nullptr);
  ASSERT_NE(moved->GetFormula()->as_written(), nullptr);
  EXPECT_EQ(FormulaText(moved->GetFormula()), u"SUM(");
  EXPECT_EQ(moved->GetVariant().AsString(), u"x");
  // A load that fails leaves the previous workbook and its warnings.
  EXPECT_THROW(xlsx_test::Load(*book, "not a package"), Error);
  EXPECT_EQ(book->LoadWarnings().size(), 1u);
  // A load without kept formulas has nothing to say.
  xlsx_test::Load(*book, MakePackage({}));
  EXPECT_TRUE(book->LoadWarnings().empty());
}

TEST_F(XLSXReaderTest, DefinedNamesAndPrintAreas) {
  // Totale is workbook-wide and points to B1. Locale belongs to sheet 0 and points to A1. The
  // print area belongs to sheet 0. Perso names sheet position 7, which does not exist.
  std::string names =
      "<definedNames><definedName name=\"Totale\">Foglio1!$B$1</definedName>"
      "<definedName name=\"Locale\" localSheetId=\"0\">Foglio1!$A$1"
      "</definedName><definedName name=\"_xlnm.Print_Area\" "
      "localSheetId=\"0\">'Foglio1'!$A$1:$C$9</definedName>"
      "<definedName name=\"Perso\" localSheetId=\"7\">1</definedName>"
      "</definedNames>";
  std::string package = MakePackage(
      {{"xl/worksheets/sheet1.xml",
        SheetXml("<row r=\"1\"><c r=\"A1\"><v>4</v></c><c r=\"B1\"><v>6</v></c>"
                 "<c r=\"C1\"><f>Totale+Locale</f></c></row>")}},
      {"Foglio1"}, names);
  auto book = Loaded(package);
  DefinedNames* defined = book->defined_names();
  // The print area becomes the sheet's print options rather than a name, so the count is Totale,
  // Locale and Perso: 3.
  EXPECT_EQ(defined->Count(), 3);
  EXPECT_NE(defined->Find(u"Locale", book->sheet(0)), nullptr);
  // An unknown sheet position makes the name workbook-wide.
  EXPECT_NE(defined->Find(u"Perso", nullptr), nullptr);
  const PrintArea& area = book->sheet(0)->print_options().source.area;
  EXPECT_TRUE(area.assigned());
  // 'Foglio1'!$A$1:$C$9 gives columns 0 to 2 and rows 0 to 8.
  EXPECT_EQ(area.area(), CellArea::Of(0, 0, 2, 8));
  // C1 = Totale + Locale = B1 + A1 = 6 + 4 = 10.
  EXPECT_EQ(
      FormulaResultValue(book->sheet(0)->cell(0, 2)->GetFormula()).ToDouble(),
      10);
}

// --- Styles
// ----------------------------------------------------------------------

struct ColorCase {
  // Inserted into the second font's color element, which format 1 and so cell A1 use.
  const char* color;  // attributes of a font's color element
  // The colour the font must report. kDefaultColor stands for no colour of its own.
  uint32_t expected;
};

TEST_F(XLSXReaderTest, ColoursByEachRule) {
  // An alpha byte of FF or 80 gives the same colour, so alpha is ignored. The all-zero rgb reads
  // as no colour.
  const ColorCase cases[] = {
      {"rgb=\"FF000000\"", RgbColor(0, 0, 0)},
      {"rgb=\"00000000\"", kDefaultColor},  // no colour
      {"rgb=\"FFFF8000\"", RgbColor(255, 128, 0)},
      {"rgb=\"80FF8000\"", RgbColor(255, 128, 0)},  // alpha dropped
      {"indexed=\"10\"", RgbColor(255, 0, 0)},      // palette entry 2
      {"indexed=\"2\"", RgbColor(255, 0, 0)},
      {"indexed=\"64\"", kDefaultColor},  // system foreground
      {"indexed=\"81\"", kDefaultColor},  // beyond the palette
      {"auto=\"1\"", kDefaultColor},
      // Theme colours without a theme part: the default theme's.
      {"theme=\"4\"", RgbColor(0x4F, 0x81, 0xBD)},
      {"theme=\"1\"", kDefaultColor},  // dark text: automatic
      {"theme=\"0\" tint=\"-0.5\"", RgbColor(128, 128, 128)},
      {"theme=\"99\"", kDefaultColor},
  };
  // Each case builds two fonts. Font 0 is plain and becomes the workbook default, and only font 1
  // carries the colour.
  for (const ColorCase& c : cases) {
    SCOPED_TRACE(c.color);
    std::string styles = Styles(
        std::string("<fonts count=\"2\"><font><sz val=\"11\"/><name "
                    "val=\"Calibri\"/></font><font><color ") +
        c.color +
        "/><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
        "<cellXfs count=\"2\"><xf fontId=\"0\"/><xf fontId=\"1\"/></cellXfs>");
    auto book = ReadSheetXml(
        "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>1</v></c></row>", styles);
    EXPECT_EQ(book->sheet(0)->cell(0, 0)->StyleHandle()->font()->color,
              c.expected);
  }
}

struct FontCase {
  // The markup added inside the second font.
  const char* element;
  // The expected flag bits, with 0 meaning no flag.
  uint8_t style;
  int32_t size;
};

TEST_F(XLSXReaderTest, FontFlagsAndSizes) {
  // b without val, and b with val "true", both set bold, while val "0" clears it. Sizes 10.5 and
  // 11.5 round half to even, giving 10 and 12.
  const FontCase cases[] = {
      {"<b/>", kFontBold, 11},
      {"<b val=\"0\"/>", 0, 11},
      {"<b val=\"true\"/>", kFontBold, 11},
      {"<i val=\"1\"/>", kFontItalic, 11},
      {"<u/>", kFontUnderline, 11},
      // Every underline style underlines; "none" does not.
      {"<u val=\"single\"/>", kFontUnderline, 11},
      {"<u val=\"double\"/>", kFontUnderline, 11},
      {"<u val=\"none\"/>", 0, 11},
      {"<strike/>", kFontStrikeOut, 11},
      // Whole points, halves to the even neighbour.
      {"<sz val=\"10.5\"/>", 0, 10},
      {"<sz val=\"11.5\"/>", 0, 12},
      {"<sz val=\"14\"/>", 0, 14},
  };
  for (const FontCase& c : cases) {
    SCOPED_TRACE(c.element);
    std::string styles = Styles(
        std::string("<fonts><font><sz val=\"11\"/><name val=\"Calibri\"/>"
                    "</font><font><sz val=\"11\"/><name val=\"Calibri\"/>") +
        c.element +
        "</font></fonts><cellXfs><xf fontId=\"0\"/><xf fontId=\"1\"/>"
        "</cellXfs>");
    auto book = ReadSheetXml(
        "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>1</v></c></row>", styles);
    const FontHandle* font = book->sheet(0)->cell(0, 0)->StyleHandle()->font();
    EXPECT_EQ(font->style, c.style);
    EXPECT_EQ(font->size, c.size);
  }
}

TEST_F(XLSXReaderTest, FillsBordersAlignmentAndProtection) {
  // Format 1 uses the solid fill 2 and code 0.000. Format 2 uses the darkGrid fill 3, border 1 and
  // code 0.00%. Format 3 aligns. Format 4 inherits named style 1. Format 5 sets protection. Cells
  // A1 to E1 use them in order.
  std::string styles = Styles(
      "<numFmts><numFmt numFmtId=\"164\" formatCode=\"0.000\"/>"
      "<numFmt numFmtId=\"165\" formatCode=\"0.00%\"/></numFmts>"
      "<fonts><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
      "<fills><fill><patternFill/></fill><fill><patternFill "
      "patternType=\"gray125\"/></fill><fill><patternFill "
      "patternType=\"solid\"><fgColor rgb=\"FFFFFF00\"/><bgColor "
      "indexed=\"64\"/></patternFill></fill><fill><patternFill "
      "patternType=\"darkGrid\"><fgColor rgb=\"FF0000FF\"/><bgColor "
      "rgb=\"FFFFFFFF\"/></patternFill></fill></fills>"
      "<borders><border/><border><start style=\"thin\"/><end "
      "style=\"thick\"><color rgb=\"FF00AA00\"/></end><top "
      "style=\"none\"/><bottom style=\"double\"/></border></borders>"
      "<cellStyleXfs><xf numFmtId=\"0\" fontId=\"0\"/><xf numFmtId=\"0\" "
      "fontId=\"0\"><alignment vertical=\"top\"/><protection "
      "locked=\"0\"/></xf></cellStyleXfs>"
      "<cellXfs><xf/><xf fillId=\"2\" numFmtId=\"164\"/>"
      "<xf fillId=\"3\" borderId=\"1\" numFmtId=\"165\"/>"
      "<xf applyAlignment=\"1\"><alignment horizontal=\"center\" "
      "wrapText=\"1\" indent=\"2\" textRotation=\"45\"/></xf>"
      "<xf xfId=\"1\"/>"
      "<xf><protection locked=\"0\" hidden=\"1\"/></xf></cellXfs>");
  auto book = ReadSheetXml(
      "<row r=\"1\"><c r=\"A1\" s=\"1\"/><c r=\"B1\" s=\"2\"/><c r=\"C1\" "
      "s=\"3\"/><c r=\"D1\" s=\"4\"/><c r=\"E1\" s=\"5\"/></row>",
      styles);
  Sheet* s = book->sheet(0);
  const CellStyleHandle* solid = s->cell(0, 0)->StyleHandle();
  // For a solid pattern, the fill's fgColor is what the brush reports as its background colour:
  // yellow.
  EXPECT_EQ(solid->brush()->style, kFillSolid);
  EXPECT_EQ(solid->brush()->background_color, RgbColor(255, 255, 0));
  EXPECT_EQ(solid->format()->code, u"0.000");
  const CellStyleHandle* grid = s->cell(0, 1)->StyleHandle();
  // A patterned fill keeps both colours: blue foreground and white background.
  EXPECT_EQ(grid->brush()->style, kFillDarkGrid);
  EXPECT_EQ(grid->brush()->foreground_color, RgbColor(0, 0, 255));
  EXPECT_EQ(grid->brush()->background_color, RgbColor(255, 255, 255));
  // A custom code equal to a predefined one is the predefined format.
  EXPECT_EQ(grid->format()->id, 10);
  // start and end read as the left and right sides. top style="none" stays kNone.
  const auto& sides = grid->borders()->sides;
  EXPECT_EQ(sides[BorderSide::kLeft].style, BorderStyle::kThin);
  EXPECT_EQ(sides[BorderSide::kRight].style, BorderStyle::kThick);
  EXPECT_EQ(sides[BorderSide::kRight].color, RgbColor(0, 0xAA, 0));
  EXPECT_EQ(sides[BorderSide::kTop].style, BorderStyle::kNone);
  EXPECT_EQ(sides[BorderSide::kBottom].style, BorderStyle::kDouble);
  const CellStyleHandle* aligned = s->cell(0, 2)->StyleHandle();
  EXPECT_EQ(aligned->align_horz, HorzAlign::kCenter);
  EXPECT_TRUE(aligned->flags & kStyleWordWrap);
  // Only a positive indent is checked, not its unit.
  EXPECT_GT(aligned->indent, 0);
  EXPECT_EQ(aligned->rotation, 45);
  // The named style supplies what the format does not say.
  const CellStyleHandle* inherited = s->cell(0, 3)->StyleHandle();
  EXPECT_EQ(inherited->align_vert, VertAlign::kTop);
  EXPECT_FALSE(inherited->flags & kStyleLocked);
  const CellStyleHandle* hidden = s->cell(0, 4)->StyleHandle();
  EXPECT_FALSE(hidden->flags & kStyleLocked);
  EXPECT_TRUE(hidden->flags & kStyleHidden);
}

// What a cell format says wins over its named style: its own alignment and
// protection, also when it applies them without saying more (the defaults,
// as other programs read them); the named style gives only what the format
// leaves unsaid, and only the parts the style applies.
struct NamedStyleCase {
  // Label for SCOPED_TRACE.
  const char* name;
  // Closed by kTopUnlocked, whose leading ">" ends the start tag.
  const char* style_xf;  // the named style's xf, without its end tag
  const char* cell_xf;   // the cell's xf (xfId 1)
  VertAlign vertical;
  bool locked;
};

TEST_F(XLSXReaderTest, ACellsOwnFormatWinsOverItsNamedStyle) {
  // Every named style in the cases says top alignment and unlocked. The expected values show which
  // parts reach the cell.
  const char* kTopUnlocked =
      "><alignment vertical=\"top\"/><protection locked=\"0\"/>";
  // Without children, a cell that applies alignment and protection gets the defaults, bottom and
  // locked. A named style that applies neither gives bottom and locked even to a silent cell. The
  // cell's own children win even when it says it does not apply them.
  const NamedStyleCase cases[] = {
      {"silent cell: the style's", "<xf", "<xf xfId=\"1\"/>", VertAlign::kTop,
       false},
      {"applied defaults win", "<xf",
       "<xf xfId=\"1\" applyAlignment=\"1\" applyProtection=\"1\"/>",
       VertAlign::kBottom, true},
      // The shape of libxlsxwriter's "Hyperlink" style and its cells.
      {"style applying neither, cell applying both",
       "<xf applyAlignment=\"0\" applyProtection=\"0\"",
       "<xf xfId=\"1\" applyAlignment=\"1\" applyProtection=\"1\"/>",
       VertAlign::kBottom, true},
      {"style applying neither, silent cell",
       "<xf applyAlignment=\"0\" applyProtection=\"0\"", "<xf xfId=\"1\"/>",
       VertAlign::kBottom, true},
      {"own children win", "<xf",
       "<xf xfId=\"1\"><alignment vertical=\"center\"/><protection "
       "locked=\"1\"/></xf>",
       VertAlign::kCenter, true},
      {"own children win unapplied", "<xf",
       "<xf xfId=\"1\" applyAlignment=\"0\" applyProtection=\"0\"><alignment "
       "vertical=\"center\"/><protection locked=\"1\"/></xf>",
       VertAlign::kCenter, true},
  };
  for (const NamedStyleCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Named style 1 and cell format 1 are the ones under test, and index 0 of each list is a bare
    // xf.
    std::string styles = Styles(
        std::string("<fonts><font><sz val=\"11\"/><name val=\"Calibri\"/>"
                    "</font></fonts><cellStyleXfs><xf/>") +
        c.style_xf + kTopUnlocked + "</xf></cellStyleXfs><cellXfs><xf/>" +
        c.cell_xf + "</cellXfs>");
    auto book = ReadSheetXml(
        "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>1</v></c></row>", styles);
    const CellStyleHandle* h = book->sheet(0)->cell(0, 0)->StyleHandle();
    EXPECT_EQ(h->align_vert, c.vertical);
    EXPECT_EQ((h->flags & kStyleLocked) != 0, c.locked);
    // The inheritance rules decide the looks only. The cell still names named style 1.
    EXPECT_EQ(h->style_format, 1u);  // the cell keeps its named style
  }
}

TEST_F(XLSXReaderTest, TheFirstFontIsTheWorkbooks) {
  // The only font is Arial at 10, and format 0 uses it.
  std::string styles = Styles(
      "<fonts><font><sz val=\"10\"/><name val=\"Arial\"/></font></fonts>"
      "<cellXfs><xf fontId=\"0\"/></cellXfs>");
  auto book = ReadSheetXml(
      "<row r=\"1\"><c r=\"A1\" s=\"0\"><v>1</v></c></row>", styles);
  // Font 0 becomes the font of the workbook's default style.
  EXPECT_EQ(book->DefaultStyleHandle()->font()->name, u"Arial");
  // Cells of the first format share the default style.
  EXPECT_EQ(book->sheet(0)->cell(0, 0)->style_id(),
            book->DefaultStyleHandle()->id());
}

TEST_F(XLSXReaderTest, AStyleIndexBeyondTheFormatsIsAnError) {
  // The package's formats end before index 3, so s="3" refuses the load and the error quotes the
  // index.
  std::string package = MakePackage(
      {{"xl/worksheets/sheet1.xml",
        SheetXml("<row r=\"1\"><c r=\"A1\" s=\"3\"><v>1</v></c></row>")}});
  EXPECT_EQ(LoadError(package), "The \"3\" style index is invalid");
}

// --- Layout
// ------------------------------------------------------------------------

TEST_F(XLSXReaderTest, ColumnsRowsAndDefaults) {
  // col elements use 1-based inclusive ranges, so min 3 to max 5 hides columns 2 to 4 zero-based.
  // Column A gets width 20 marked custom.
  std::string before =
      "<sheetFormatPr defaultRowHeight=\"15\" defaultColWidth=\"10\"/>"
      "<cols><col min=\"3\" max=\"5\" hidden=\"1\" width=\"12\"/>"
      "<col min=\"1\" max=\"1\" width=\"20\" customWidth=\"1\"/></cols>";
  Parts parts{{"xl/worksheets/sheet1.xml",
               SheetXml("<row r=\"2\" ht=\"30\" customHeight=\"1\"><c "
                        "r=\"A2\"><v>1</v></c></row><row r=\"4\" "
                        "hidden=\"1\"/>",
                        "", before)}};
  auto book = Loaded(MakePackage(parts));
  Sheet* s = book->sheet(0);
  // Columns 2 to 4 exist because they are hidden, and column 5 (F) was never described.
  for (int32_t c = 2; c <= 4; ++c) {
    ASSERT_NE(s->column(c), nullptr);
    EXPECT_FALSE(s->column(c)->Visible());
  }
  EXPECT_EQ(s->column(5), nullptr);
  EXPECT_TRUE(s->column(0)->IsCustomSize());
  EXPECT_EQ(s->columns().GetItemSize(0),
            140);  // width 20 with digits of 7 pixels
  // The row heights come back in the sheet's units: the default of 15 gives 21, and row 2's 30
  // gives 41.
  EXPECT_EQ(s->options().default_row_height, 21);
  EXPECT_EQ(s->rows().GetItemSize(1), 41);
  EXPECT_TRUE(s->row(1)->IsCustomSize());
  // Row 4 has no cells, but hidden="1" alone makes the row exist.
  ASSERT_NE(s->row(3), nullptr);
  EXPECT_FALSE(s->row(3)->Visible());
}

// Cells that hold nothing but the style their row or column already shows
// cost nothing: they are not made. Those with a style of their own stay, and
// every position shows the style the file gave it.
TEST_F(XLSXReaderTest, EmptyCellsRepeatingTheirRowOrColumnStyleAreNotMade) {
  // Each "<c s=\"2\"/>" is 10 characters, and kMaxColumn + 1 of them cover every column.
  const std::string full_row = Repeat("<c s=\"2\"/>", kMaxColumn + 1);
  std::string data =
      // Row 1 in style 1 (bold): its cells in style 1 go, the others stay.
      "<row r=\"1\" s=\"1\" customFormat=\"1\"><c r=\"A1\" s=\"1\"/>"
      "<c r=\"B1\" s=\"2\"/><c r=\"C1\"/><c r=\"D1\" s=\"1\"/>"
      "<c r=\"E1\" s=\"1\"><v>5</v></c></row>"
      // Row 2 without a style, column B in style 2 (italic): B's cell in
      // B's style goes, cells in the default style go, one in a style of
      // its own stays.
      "<row r=\"2\"><c r=\"A2\"/><c r=\"B2\" s=\"2\"/><c r=\"C2\" s=\"2\"/>"
      "<c r=\"D2\" s=\"0\"/></row>"
      // Row 3: every column in style 2, which becomes the row's style.
      "<row r=\"3\">" +
      full_row +
      "</row>"
      // Row 4: the same but for one value: its cells stay.
      "<row r=\"4\"><c s=\"2\"/><c s=\"2\"><v>1</v></c>" +
      full_row.substr(20) +
      "</row>"
      // Row 5: every column in the default style, which is no row style:
      // only column B's cell stays, to show the default over B's style.
      "<row r=\"5\">" +
      Repeat("<c/>", kMaxColumn + 1) + "</row>";
  // Column B gets style 2 (italic), style 1 is bold, and style 0 is the plain default.
  Parts parts{
      {"xl/worksheets/sheet1.xml",
       SheetXml(data, "<legacyDrawing r:id=\"rId2\"/>",
                "<cols><col min=\"2\" max=\"2\" style=\"2\"/></cols>")},
      {"xl/styles.xml",
       Styles("<fonts><font/><font><b/></font><font><i/></font></fonts>"
              "<cellXfs><xf/><xf fontId=\"1\"/><xf fontId=\"2\"/></cellXfs>")},
      // A comment on a position whose cell was not made: the cell made for
      // it shows what the position showed.
      {"xl/worksheets/_rels/sheet1.xml.rels",
       std::string("<Relationships "
                   "xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                   "relationships\"><Relationship Id=\"rId1\" Type=\"") +
           xlsx_test::kRel +
           "/comments\" Target=\"../comments1.xml\"/></Relationships>"},
      {"xl/comments1.xml",
       std::string("<comments xmlns=\"") + xlsx_test::kMain +
           "\"><authors><author>Anna</author></authors><commentList>"
           "<comment ref=\"A1\" authorId=\"0\"><text><t>Nota</t></text>"
           "</comment></commentList></comments>"}};
  // Saving and reading back must give the same cells and the same shown styles as the first load.
  std::unique_ptr<Workbook> loaded = Loaded(MakePackage(parts));
  std::unique_ptr<Workbook> saved =
      Loaded(xlsx_test::Save(*loaded));  // and the same once saved
  for (Workbook* book : {loaded.get(), saved.get()}) {
    SCOPED_TRACE(book == loaded.get() ? "loaded" : "saved and read back");
    Sheet* s = book->sheet(0);
    // Row 1: B1, C1, E1 and the comment's A1; row 2: C2; row 4: all.
    EXPECT_EQ(s->row(0)->cells().size(), 4u);
    EXPECT_EQ(s->cell(0, 3), nullptr);
    EXPECT_EQ(s->row(1)->cells().size(), 1u);
    EXPECT_NE(s->cell(1, 2), nullptr);
    // Row 3's uniform style moves to the row, which then has no cells left.
    EXPECT_TRUE(s->row(2) == nullptr || s->row(2)->cells().empty());
    EXPECT_EQ(s->row(3)->cells().size(), size_t{kMaxColumn} + 1);
    // Row 5 keeps only B5, which must show the default over column B's italic.
    EXPECT_EQ(s->row(4)->cells().size(), 1u);
    struct Shown {
      int32_t row, column;
      uint8_t font_style;
    };
    // (0, 9) shows bold from row 1's style, with no cell made there. (5, 1) is row 6, which the
    // file never describes, and shows column B's italic.
    const Shown shown[] = {
        {0, 0, kFontBold},   {0, 1, kFontItalic}, {0, 2, 0},
        {0, 3, kFontBold},   {0, 4, kFontBold},   {0, 9, kFontBold},
        {1, 0, 0},           {1, 1, kFontItalic}, {1, 2, kFontItalic},
        {1, 3, 0},           {2, 0, kFontItalic}, {2, kMaxColumn, kFontItalic},
        {3, 5, kFontItalic}, {4, 1, 0},           {4, 0, 0},
        {5, 1, kFontItalic},
    };
    for (const Shown& c : shown) {
      SCOPED_TRACE(std::to_string(c.row) + ", " + std::to_string(c.column));
      EXPECT_EQ(s->GetCellStyle(c.row, c.column)->font()->style, c.font_style);
    }
  }
  // The comment's cell.
  Cell* a1 = loaded->sheet(0)->cell(0, 0);
  ASSERT_NE(a1, nullptr);
  // The cell made for the comment shows bold, what row 1 showed at A1.
  EXPECT_EQ(a1->StyleHandle()->font()->style, kFontBold);
}

// The same run of styled empty cells in every row of the sheet (a file
// styling whole columns cell by cell) becomes the style of its columns; the
// same run in only some rows stays cells.
TEST_F(XLSXReaderTest, EmptyCellsStylingWholeColumnsBecomeColumnStyles) {
  // Style 1 is bold and style 2 is italic, as in the previous test.
  std::string styles = Styles(
      "<fonts><font/><font><b/></font><font><i/></font></fonts>"
      "<cellXfs><xf/><xf fontId=\"1\"/><xf fontId=\"2\"/></cellXfs>");
  const std::string run = "<row><c s=\"2\"/></row>";
  // kMaxRow + 1 rows without r, each with an italic A cell, cover every row of column A. The run
  // becomes column A's style and no row remains.
  auto whole = ReadSheetXml(Repeat(run, kMaxRow + 1), styles);
  Sheet* s = whole->sheet(0);
  EXPECT_EQ(s->rows().Count(), 0);
  EXPECT_EQ(s->GetCellStyle(0, 0)->font()->style, kFontItalic);
  EXPECT_EQ(s->GetCellStyle(kMaxRow, 0)->font()->style, kFontItalic);
  // Column B was never styled, so (kMaxRow, 1) shows the plain default.
  EXPECT_EQ(s->GetCellStyle(kMaxRow, 1)->font()->style, 0);

  // Rows from the first of cells that only repeat what their positions
  // show wait for nothing and leave nothing.
  auto plain = ReadSheetXml(Repeat("<row><c/><c s=\"0\"/></row>", 10), styles);
  EXPECT_EQ(plain->sheet(0)->rows().Count(), 0);

  // Ten rows style A and B italic, and row 11 has a bold A with a value. The run does not cover
  // every row, so all eleven rows and their cells stay.
  auto some = ReadSheetXml(Repeat("<row><c s=\"2\"/><c s=\"2\"/></row>", 10) +
                               "<row><c s=\"1\"><v>1</v></c></row>",
                           styles);
  s = some->sheet(0);
  ASSERT_EQ(s->rows().Count(), 11);
  for (int32_t r = 0; r < 10; ++r) {
    ASSERT_NE(s->cell(r, 1), nullptr);
    EXPECT_EQ(s->cell(r, 1)->StyleHandle()->font()->style, kFontItalic);
  }
  // (11, 0) lies past every row in the file and shows the default.
  EXPECT_EQ(s->GetCellStyle(10, 0)->font()->style, kFontBold);
  EXPECT_EQ(s->GetCellStyle(10, 1)->font()->style, 0);
  EXPECT_EQ(s->GetCellStyle(11, 0)->font()->style, 0);
}

TEST_F(XLSXReaderTest, PanesSelectionAndView) {
  struct Case {
    const char* pane;
    int32_t row, column;
  } cases[] = {
      {"<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" "
       "state=\"frozen\"/>",
       0, -1},
      {"<pane xSplit=\"2\" ySplit=\"3\" activePane=\"bottomRight\" "
       "state=\"frozen\"/>",
       2, 1},
      // A split pane measures in twips: nothing is frozen.
      {"<pane xSplit=\"2000\" ySplit=\"1500\" state=\"split\"/>", -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pane);
    // The view markup goes into SheetXml's third argument, before the sheet data. Zoom 150 and
    // grid lines off are common to every case.
    std::string before =
        std::string(
            "<sheetViews><sheetView zoomScale=\"150\" "
            "zoomScaleNormal=\"150\" showGridLines=\"0\">") +
        c.pane +
        "<selection pane=\"bottomLeft\" activeCell=\"B5\" sqref=\"B5 A1:A3\"/>"
        "</sheetView></sheetViews>";
    auto book = Loaded(
        MakePackage({{"xl/worksheets/sheet1.xml", SheetXml("", "", before)}}));
    Sheet* s = book->sheet(0);
    EXPECT_EQ(s->FrozenRow(), c.row);
    EXPECT_EQ(s->FrozenColumn(), c.column);
    EXPECT_EQ(s->options().zoom_factor, 150);
    EXPECT_EQ(s->options().grid_lines, TriState::kFalse);
  }
}

TEST_F(XLSXReaderTest, MergedAreasAndHyperlinks) {
  Parts parts{
      {"xl/worksheets/sheet1.xml",
       SheetXml(
           "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>web</t></is>"
           "</c><c r=\"B1\" t=\"inlineStr\"><is><t>cella</t></is></c>"
           "</row>",
           "<mergeCells><mergeCell ref=\"C1:D2\"/><mergeCell ref=\"E1\"/>"
           "</mergeCells><hyperlinks><hyperlink ref=\"A1\" r:id=\"rId1\" "
           "tooltip=\"vai\"/><hyperlink ref=\"B1\" location=\"Foglio1!A5\" "
           "display=\"cella\"/></hyperlinks>")},
      {"xl/worksheets/_rels/sheet1.xml.rels",
       std::string("<Relationships "
                   "xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                   "relationships\"><Relationship Id=\"rId1\" Type=\"") +
           xlsx_test::kRel +
           "/hyperlink\" Target=\"https://example.org/a%20b\" "
           "TargetMode=\"External\"/></Relationships>"}};
  auto book = Loaded(MakePackage(parts));
  Sheet* s = book->sheet(0);
  // C1:D2 stays as Of(2, 0, 3, 1). E1 covers a single cell and is not kept as a merged area.
  ASSERT_EQ(s->merged_areas().Count(), 1);
  EXPECT_EQ(s->merged_areas().item(0)->area(), CellArea::Of(2, 0, 3, 1));
  ASSERT_EQ(s->hyperlinks().Count(), 2);
  Hyperlink* web = s->hyperlinks().item(0);
  EXPECT_EQ(web->Kind(), HyperlinkKind::kAddress);
  // The target is kept exactly as the relationship gives it, %20 included.
  EXPECT_EQ(web->Value(), u"https://example.org/a%20b");
  EXPECT_EQ(web->ScreenTip(), u"vai");
  Hyperlink* place = s->hyperlinks().item(1);
  EXPECT_EQ(place->Kind(), HyperlinkKind::kDocument);
  // Foglio1!A5 is a place in this workbook, so the document link's target is valid.
  EXPECT_TRUE(place->IsTargetValid());
}

TEST_F(XLSXReaderTest, PrintSetUp) {
  // Two of the three breaks are manual (rows 20 and 10), and the break at 30 is not.
  std::string after =
      "<printOptions gridLines=\"1\" gridLinesSet=\"1\" "
      "horizontalCentered=\"1\"/><pageMargins left=\"0.5\" right=\"0.5\" "
      "top=\"1\" bottom=\"1\" header=\"0.3\" footer=\"0.3\"/><pageSetup "
      "paperSize=\"9\" orientation=\"landscape\" scale=\"80\" copies=\"2\" "
      "pageOrder=\"overThenDown\" errors=\"dash\"/><headerFooter "
      "differentFirst=\"1\"><oddHeader>&amp;LSinistra&amp;CCentro</oddHeader>"
      "<oddFooter>Pagina &amp;P</oddFooter><firstHeader>&amp;RPrima"
      "</firstHeader></headerFooter><rowBreaks count=\"2\"><brk id=\"20\" "
      "man=\"1\"/><brk id=\"10\" man=\"1\"/><brk id=\"30\"/></rowBreaks>";
  // The sheetPr with fitToPage="0" goes before the data, and the print elements go after it.
  auto book = Loaded(MakePackage(
      {{"xl/worksheets/sheet1.xml",
        SheetXml("", after,
                 "<sheetPr><pageSetUpPr fitToPage=\"0\"/></sheetPr>")}}));
  const PrintOptions& p = book->sheet(0)->print_options();
  EXPECT_EQ(p.source.grid_lines, TriState::kTrue);
  EXPECT_EQ(p.printing.horizontal_centered, TriState::kTrue);
  // The file never says vertical centring, so it stays kDefault.
  EXPECT_EQ(p.printing.vertical_centered, TriState::kDefault);
  EXPECT_TRUE(p.page.margins.assigned());
  EXPECT_EQ(p.page.margins.Get(PrintMargins::kLeft), 0.5);
  EXPECT_EQ(p.page.paper.size_id(), 9);
  EXPECT_EQ(p.page.orientation, PageOrientation::kLandscape);
  EXPECT_EQ(p.page.scale(), 80);
  // With fitToPage off, scale 80 means adjusting to that scale.
  EXPECT_EQ(p.page.scale_mode(), PrintScaleMode::kAdjustToScale);
  EXPECT_EQ(p.printing.copies, 2u);
  EXPECT_EQ(p.printing.page_order, PageOrder::kOverThenDown);
  EXPECT_EQ(p.source.error_indication, PrintErrorIndication::kDash);
  // &L and &C open the left and centre sections, so "Sinistra" lands in section 0 and "Centro" in
  // section 1.
  EXPECT_EQ(p.header_footer.common_header.sections[0], u"Sinistra");
  EXPECT_EQ(p.header_footer.common_header.sections[1], u"Centro");
  // Text before any section mark is centred.
  EXPECT_EQ(p.header_footer.common_footer.sections[1], u"Pagina &P");
  // differentFirst gives the first page its own header, where &R puts "Prima" in section 2.
  EXPECT_EQ(p.header_footer.first_page_header.sections[2], u"Prima");
  // Only the manual breaks are kept, sorted: 20 and 10 become {10, 20}.
  EXPECT_EQ(p.pagination.row_breaks, (std::vector<uint32_t>{10, 20}));
}

TEST_F(XLSXReaderTest, CommentsWithTheirBoxes) {
  Parts parts{
      {"xl/worksheets/sheet1.xml",
       SheetXml("<row r=\"2\"><c r=\"B2\"><v>1</v></c></row>",
                "<legacyDrawing r:id=\"rId2\"/>")},
      {"xl/worksheets/_rels/sheet1.xml.rels",
       std::string("<Relationships "
                   "xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                   "relationships\"><Relationship Id=\"rId1\" Type=\"") +
           xlsx_test::kRel +
           "/comments\" Target=\"../comments1.xml\"/><Relationship "
           "Id=\"rId2\" Type=\"" +
           xlsx_test::kRel +
           "/vmlDrawing\" Target=\"../drawings/vmlDrawing1.vml\"/>"
           "</Relationships>"},
      {"xl/comments1.xml",
       std::string("<comments xmlns=\"") + xlsx_test::kMain +
           "\"><authors><author>Anna</author></authors><commentList>"
           "<comment ref=\"B2\" authorId=\"0\"><text><r><rPr><b/><sz "
           "val=\"9\"/><rFont val=\"Tahoma\"/></rPr><t>Nota</t></r>"
           "</text></comment><comment ref=\"C3\" authorId=\"5\"><text><t>"
           "Senza autore</t></text></comment></commentList></comments>"},
      {"xl/drawings/vmlDrawing1.vml",
       "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" "
       "xmlns:x=\"urn:schemas-microsoft-com:office:excel\"><v:shape "
       "fillcolor=\"#ffcc00\" style=\"visibility:visible\"><x:ClientData "
       "ObjectType=\"Note\"><x:Anchor>2, 15, 0, 10, 4, 15, 4, 4</x:Anchor>"
       "<x:Row>1</x:Row><x:Column>1</x:Column><x:Visible/></x:ClientData>"
       "</v:shape></xml>"}};
  auto book = Loaded(MakePackage(parts));
  DrawingObjects& c = book->sheet(0)->drawing_objects();
  DrawingObject* note = c.CommentOf(1, 1);
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->author, u"Anna");
  EXPECT_EQ(note->PlainText(), u"Nota");
  // The comment's font comes from the bold, size 9 Tahoma run.
  ASSERT_NE(note->font(), nullptr);
  EXPECT_EQ(note->font()->name, u"Tahoma");
  EXPECT_TRUE(note->visible);
  EXPECT_EQ(note->shape.fill_color, RgbColor(0xFF, 0xCC, 0));
  EXPECT_EQ(note->anchor_type(), AnchorType::kTwoCell);
  ASSERT_NE(note->anchor1().cell, nullptr);
  // The anchor's first value, 2, is the column where the box starts.
  EXPECT_EQ(note->anchor1().cell->ColumnIndex(), 2);
  DrawingObject* other = c.CommentOf(2, 2);
  ASSERT_NE(other, nullptr);
  // authorId 5 lies beyond the one author, so the author is empty.
  EXPECT_EQ(other->author, u"");
  // C3 has no VML shape and so no Visible element, and its note is hidden.
  EXPECT_FALSE(other->visible);
}

TEST_F(XLSXReaderTest, WorkbookProperties) {
  // The third argument is inserted among the workbook part's children.
  std::string package = MakePackage(
      {}, {"Foglio1"},
      "<workbookPr date1904=\"1\"/><calcPr iterate=\"1\" iterateCount=\"7\"/>"
      "<workbookProtection lockStructure=\"1\"/>");
  // The workbook part's children come in the schema's order; the
  // properties are read wherever they stand.
  auto book = Loaded(package);
  // date1904="1" selects the 1904 date system, and calcPr gives iterative calculation with at most
  // 7 steps.
  EXPECT_EQ(book->view_options().date_time_system, DateTimeSystem::k1904);
  EXPECT_TRUE(book->behavior_options().iterative_calculation);
  EXPECT_EQ(book->behavior_options().iterative_calculation_max_count, 7);
}

// XML booleans read one way in every part, whether the part is read as a
// tree (workbook, styles) or streamed (sheet data).
TEST_F(XLSXReaderTest, BooleanAttributesReadAsXmlBooleansEverywhere) {
  struct Spelling {
    const char* text;
    bool value;
  };
  // "1", "true" and "TRUE" all read as true; "0", "false" and "no" all read as false.
  const Spelling spellings[] = {{"1", true},  {"true", true},   {"TRUE", true},
                                {"0", false}, {"false", false}, {"no", false}};
  for (const Spelling& b : spellings) {
    SCOPED_TRACE(b.text);
    std::string v = b.text;
    // The same spelling sets bold and wrap text in styles, a hidden row, fitToPage and grid lines
    // in the sheet, and date1904 in the workbook.
    std::string styles =
        Styles("<fonts><font/><font><b val=\"" + v +
               "\"/></font></fonts><cellXfs><xf/><xf fontId=\"1\"><alignment "
               "wrapText=\"" +
               v + "\"/></xf></cellXfs>");
    std::string package = MakePackage(
        {{"xl/worksheets/sheet1.xml",
          SheetXml("<row r=\"2\" hidden=\"" + v +
                       "\"><c r=\"A2\" s=\"1\"><v>1</v></c></row>",
                   "",
                   "<sheetPr><pageSetUpPr fitToPage=\"" + v +
                       "\"/></sheetPr><sheetViews><sheetView "
                       "showGridLines=\"" +
                       v + "\" workbookViewId=\"0\"/></sheetViews>")},
         {"xl/styles.xml", styles}},
        {"Foglio1"}, "<workbookPr date1904=\"" + v + "\"/>");
    auto book = Loaded(package);
    Sheet* s = book->sheet(0);
    EXPECT_EQ(book->date_system() == DateTimeSystem::k1904, b.value);
    // Row 2 (index 1) is hidden exactly when the spelling reads true.
    EXPECT_EQ(!s->row(1)->Visible(), b.value);
    const CellStyleHandle* style = s->cell(1, 0)->StyleHandle();
    EXPECT_EQ((style->font()->style & kFontBold) != 0, b.value);
    EXPECT_EQ((style->flags & kStyleWordWrap) != 0, b.value);
    EXPECT_EQ(s->options().grid_lines,
              b.value ? TriState::kTrue : TriState::kFalse);
    EXPECT_EQ(
        s->print_options().page.scale_mode(),
        b.value ? PrintScaleMode::kFitToPage : PrintScaleMode::kAdjustToScale);
  }
}

// A workbook in the 1904 date system: serials count from 1 January 1904
// wherever a date is shown or typed; the worksheet functions, TESTO
// included, work on the day count of the 1900 system whatever the
// workbook's (as they do in every workbook).
TEST_F(XLSXReaderTest, The1904DateSystemShowsAndTakesDatesFromItsEpoch) {
  std::string styles = Styles(
      "<numFmts><numFmt numFmtId=\"164\" formatCode=\"yyyy-mm-dd\"/>"
      "</numFmts><cellXfs><xf/><xf numFmtId=\"164\"/></cellXfs>");
  // A1 holds serial 1 shown as yyyy-mm-dd. B1 and C1 apply functions to it. D1 adds one day under
  // the same format.
  std::string sheet = SheetXml(
      "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>1</v></c>"
      "<c r=\"B1\"><f>TEXT(A1,\"YYYY-MM-DD\")</f></c>"
      "<c r=\"C1\"><f>YEAR(A1+1462)</f></c>"
      "<c r=\"D1\" s=\"1\"><f>A1+1</f></c></row>");
  struct System {
    const char* workbook_pr;
    const char* shown;     // A1 through its format
    const char* text;      // A1's plain text (US settings)
    // The same serial plus one, through the same format.
    const char* shown_d1;  // A1+1 through the same format
  };
  // Serial 1 is 1904-01-02 from the 1904 epoch and 1900-01-01 from the 1900 one. The plain texts
  // differ the same way.
  const System systems[] = {
      {"<workbookPr date1904=\"1\"/>", "1904-01-02", "1/2/1904", "1904-01-03"},
      {"", "1900-01-01", "12/31/1899", "1900-01-02"},
  };
  for (const System& d : systems) {
    SCOPED_TRACE(d.workbook_pr);
    auto book = Loaded(MakePackage(
        {{"xl/worksheets/sheet1.xml", sheet}, {"xl/styles.xml", styles}},
        {"Foglio1"}, d.workbook_pr));
    Sheet* s = book->sheet(0);
    EXPECT_EQ(ToUtf8(s->cell(0, 0)->GetDisplayValue().text), d.shown);
    EXPECT_EQ(ToUtf8(s->cell(0, 0)->GetText()), d.text);
    EXPECT_EQ(ToUtf8(s->cell(0, 3)->GetDisplayValue().text), d.shown_d1);
    // Functions: the same results in both systems.
    EXPECT_EQ(ToUtf8(s->cell(0, 1)->GetDisplayValue().text), "1900-01-01");
    EXPECT_EQ(ToUtf8(s->cell(0, 2)->GetDisplayValue().text), "1904");
    // A date typed into the workbook is stored from its epoch.
    Cell* typed = s->CreateCell(5, 0);
    typed->EnterText(u"1/2/1904");
    EXPECT_EQ(typed->ValueKind(), CellValueKind::kDateTime);
    // Typing 1/2/1904 stores serial 1 in the 1904 system and 1463 in the 1900 one. The two epochs
    // are 1462 days apart.
    EXPECT_EQ(typed->GetDateTime(),
              book->date_system() == DateTimeSystem::k1904 ? 1 : 1463);
    EXPECT_EQ(ToUtf8(typed->GetText()), "1/2/1904");
  }
}

}  // namespace
}  // namespace numira
