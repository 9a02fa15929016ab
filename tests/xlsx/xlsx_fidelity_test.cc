// A workbook loaded and saved again carries what its file said: theme
// colours with their tints and the theme they name, named cell styles,
// fonts that leave out their name or size, a cell's own format over its
// named style's, row heights in points, links to a place in another
// workbook, and the "_xlfn." prefix exactly on the functions that take it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "formats/formats.h"
#include "formula/formula.h"
#include "formula/parser.h"
#include "model/cell.h"
#include "model/cell_style.h"
#include "model/format_settings.h"
#include "model/handles.h"
#include "model/hyperlinks.h"
#include "model/sheet.h"
#include "model/table_items.h"
#include "model/workbook.h"
#include "platform/locale.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "workbook_compare.h"
#include "xlsx_test_util.h"

namespace numira {
namespace {

using xlsx_test::Loaded;
using xlsx_test::MakePackage;
using xlsx_test::PartOf;
using xlsx_test::Parts;
using xlsx_test::Save;
using xlsx_test::SheetXml;

// Namespace of the DrawingML main schema, bound to the a: prefix that every element of the theme
// part below uses.
constexpr char kDrawingMain[] =
    "http://schemas.openxmlformats.org/drawingml/2006/main";

// A theme with the palette of later Office versions, so that its colours
// differ from the default theme's.
std::string ThemeXml() {
  // Builds one colour slot holding a literal RGB value, e.g. srgb("dk2", "44546A") gives
  // <a:dk2><a:srgbClr val="44546A"/></a:dk2>; dk1 and lt1 are written by hand because they use
  // system colours with a last-known value instead.
  auto srgb = [](const char* slot, const char* rgb) {
    return std::string("<a:") + slot + "><a:srgbClr val=\"" + rgb +
           "\"/></a:" + slot + ">";
  };
  // These slot values are what the theme-colour expectations trace back to: index 3 is expected to
  // show 44546A and index 10 to show 0563C1, the dk2 and hlink values given here.
  return std::string("<a:theme xmlns:a=\"") + kDrawingMain +
         "\" name=\"Tema\"><a:themeElements><a:clrScheme name=\"Colori\">"
         "<a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/></a:dk1>"
         "<a:lt1><a:sysClr val=\"window\" lastClr=\"FFFFFF\"/></a:lt1>" +
         srgb("dk2", "44546A") + srgb("lt2", "E7E6E6") +
         srgb("accent1", "4472C4") + srgb("accent2", "ED7D31") +
         srgb("accent3", "A5A5A5") + srgb("accent4", "FFC000") +
         srgb("accent5", "5B9BD5") + srgb("accent6", "70AD47") +
         srgb("hlink", "0563C1") + srgb("folHlink", "954F72") +
         "</a:clrScheme><a:fontScheme name=\"Colori\"><a:majorFont><a:latin "
         "typeface=\"Calibri Light\"/><a:ea typeface=\"\"/><a:cs "
         "typeface=\"\"/></a:majorFont><a:minorFont><a:latin "
         "typeface=\"Calibri\"/><a:ea typeface=\"\"/><a:cs typeface=\"\"/>"
         "</a:minorFont></a:fontScheme></a:themeElements></a:theme>";
}

std::string Styles(const std::string& body) {
  // Wraps the given fonts, fills, borders and formats in a styles part in the spreadsheet main
  // namespace; the lists inside carry no count attributes.
  return std::string("<styleSheet xmlns=\"") + xlsx_test::kMain + "\">" + body +
         "</styleSheet>";
}

bool Has(const std::string& text, const std::string& piece) {
  // The saved-part checks match fragments this way, so attribute order and spacing inside an
  // expected fragment must be exactly what the writer produces.
  return text.find(piece) != std::string::npos;
}

class XLSXFidelityTest : public ::testing::Test {
 protected:
  // Members are initialised before the constructor body, so the Italian settings are already in
  // force when the core texts are translated and the file formats registered, and they stay in
  // force while the fixture lives.
  XLSXFidelityTest() : settings_(RegionalSettings::Italian()) {
    TranslateCoreTexts();
    RegisterStandardFileFormats();
  }
  // Saves and loads back: the copy equals the original.
  std::string SaveChecked(Workbook& book) {
    std::string package = Save(book);
    std::unique_ptr<Workbook> copy = Loaded(package);
    // An empty string from CompareWorkbooks means no difference was found; EXPECT rather than
    // ASSERT lets the caller still inspect the saved parts when it fails.
    EXPECT_EQ(CompareWorkbooks(book, *copy), "");
    // Returns the package bytes so a test can read single parts of exactly what was compared.
    return package;
  }

 private:
  ScopedRegionalSettings settings_;
};

// --- Theme colours -----------------------------------------------------------

struct ThemeCase {
  // Label, also given to the Named entry at the same position; the two arrays are paired by index,
  // not by this text.
  const char* cell;
  // Theme slot index the loaded colour must name.
  int index;
  // Tint as read, compared as a double; 0 stands for a colour with no tint attribute, as A1, B1,
  // E1 ground and E1 border show.
  double tint;
  uint32_t shown;         // through the file's theme (Excel's palette)
  const char* attribute;  // as the saved styles name it
};

TEST_F(XLSXFidelityTest, ThemeColoursAndTintsComeBack) {
  // A1 uses the theme-1 font, B1 the underlined theme-10 font, C1 a darkened theme 4, D1 a
  // lightened solid fill, and E1 a darkGrid fill over theme 5 with a theme-3 left border; each
  // cell's s index is its column's position.
  std::string styles = Styles(
      "<fonts><font><sz val=\"11\"/><color theme=\"1\"/><name "
      "val=\"Calibri\"/></font>"
      "<font><u/><sz val=\"11\"/><color theme=\"10\"/><name "
      "val=\"Calibri\"/></font>"
      "<font><sz val=\"11\"/><color theme=\"4\" tint=\"-0.249977111117893\"/>"
      "<name val=\"Calibri\"/></font></fonts>"
      "<fills><fill><patternFill patternType=\"none\"/></fill><fill>"
      "<patternFill patternType=\"gray125\"/></fill><fill><patternFill "
      "patternType=\"solid\"><fgColor theme=\"4\" "
      "tint=\"0.79998168889431442\"/><bgColor indexed=\"64\"/></patternFill>"
      "</fill><fill><patternFill patternType=\"darkGrid\"><fgColor "
      "theme=\"0\" tint=\"-0.14999847407452621\"/><bgColor theme=\"5\"/>"
      "</patternFill></fill></fills>"
      "<borders><border/><border><left style=\"thin\"><color theme=\"3\"/>"
      "</left></border></borders>"
      "<cellXfs><xf/><xf fontId=\"1\"/><xf fontId=\"2\"/><xf fillId=\"2\"/>"
      "<xf fillId=\"3\" borderId=\"1\"/></cellXfs>");
  std::string sheet =
      "<row r=\"1\"><c r=\"A1\" s=\"0\"/><c r=\"B1\" s=\"1\"/><c r=\"C1\" "
      "s=\"2\"/><c r=\"D1\" s=\"3\"/><c r=\"E1\" s=\"4\"/></row>";
  std::unique_ptr<Workbook> book =
      Loaded(MakePackage({{"xl/worksheets/sheet1.xml", SheetXml(sheet)},
                          {"xl/styles.xml", styles},
                          {"xl/theme/theme1.xml", ThemeXml()}}));
  Sheet* s = book->sheet(0);
  // Both helpers read the style of the first row's cell in the given zero-based column, so A1 is
  // column 0 and E1 column 4.
  auto font = [&](int column) { return s->GetCellStyle(0, column)->font(); };
  auto brush = [&](int column) { return s->GetCellStyle(0, column)->brush(); };
  // Pairs each loaded colour's theme reference with the RGB it resolves to, in the same order as
  // cases below.
  struct Named {
    const char* cell;
    ThemeColor theme;
    uint32_t color;
  };
  // For D1's solid fill, the file's fgColor is the colour the cell shows and lands in the brush's
  // background fields; in E1's darkGrid fill, fgColor is the pattern and bgColor the ground, so
  // they land in foreground and background.
  const Named named[] = {
      // The theme's text colour shows as the automatic one.
      {"A1 font", font(0)->theme_color, font(0)->color},
      {"B1 font", font(1)->theme_color, font(1)->color},
      {"C1 font", font(2)->theme_color, font(2)->color},
      {"D1 fill", brush(3)->background_theme, brush(3)->background_color},
      {"E1 pattern", brush(4)->foreground_theme, brush(4)->foreground_color},
      {"E1 ground", brush(4)->background_theme, brush(4)->background_color},
      {"E1 border",
       s->GetCellStyle(0, 4)->borders()->sides[BorderSide::kLeft].theme,
       s->GetCellStyle(0, 4)->borders()->sides[BorderSide::kLeft].color},
  };
  // Worked example for E1 pattern: theme 0 resolves to the white lt1 slot, and a tint of -0.15
  // scales it by 0.85, 255 × 0.85 ≈ 217 = D9, hence D9D9D9. The D1 and E1 pattern attributes
  // expect the file's tints written back one digit shorter than the file gave them.
  const ThemeCase cases[] = {
      {"A1 font", 1, 0, kDefaultColor, "<color theme=\"1\"/>"},
      {"B1 font", 10, 0, RgbColor(0x05, 0x63, 0xC1), "<color theme=\"10\"/>"},
      {"C1 font", 4, -0.249977111117893, RgbColor(0x2F, 0x55, 0x97),
       "<color theme=\"4\" tint=\"-0.249977111117893\"/>"},
      {"D1 fill", 4, 0.79998168889431442, RgbColor(0xDA, 0xE3, 0xF3),
       "<fgColor theme=\"4\" tint=\"0.7999816888943144\"/>"},
      {"E1 pattern", 0, -0.14999847407452621, RgbColor(0xD9, 0xD9, 0xD9),
       "<fgColor theme=\"0\" tint=\"-0.1499984740745262\"/>"},
      {"E1 ground", 5, 0, RgbColor(0xED, 0x7D, 0x31), "<bgColor theme=\"5\"/>"},
      {"E1 border", 3, 0, RgbColor(0x44, 0x54, 0x6A), "<color theme=\"3\"/>"},
  };
  // Saving also reloads and compares, so the expectations below hold for the loaded workbook and
  // the written styles alike.
  std::string package = SaveChecked(*book);
  std::string saved = PartOf(package, "xl/styles.xml");
  // cases and named are walked by the same index, so an entry added to one must go at the same
  // position in the other.
  for (size_t i = 0; i < std::size(cases); ++i) {
    const ThemeCase& c = cases[i];
    SCOPED_TRACE(c.cell);
    EXPECT_EQ(named[i].theme.index, c.index);
    EXPECT_DOUBLE_EQ(named[i].theme.tint, c.tint);
    EXPECT_EQ(named[i].color, c.shown);
    EXPECT_TRUE(Has(saved, c.attribute)) << saved;
  }
  // The theme part goes with them, with the file's colours and fonts.
  std::string theme = PartOf(package, "xl/theme/theme1.xml");
  for (const char* piece :
       {"<a:accent1><a:srgbClr val=\"4472C4\"/></a:accent1>",
        "<a:hlink><a:srgbClr val=\"0563C1\"/></a:hlink>",
        "<a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/></a:dk1>",
        "<a:majorFont><a:latin typeface=\"Calibri Light\"/>"}) {
    EXPECT_TRUE(Has(theme, piece)) << piece << "\n" << theme;
  }
  // The saved theme must also be reachable, through a workbook relationship pointing at it and a
  // content-type override declaring it.
  EXPECT_TRUE(Has(PartOf(package, "xl/_rels/workbook.xml.rels"),
                  "relationships/theme\" Target=\"theme/theme1.xml\""));
  EXPECT_TRUE(Has(PartOf(package, "[Content_Types].xml"),
                  "PartName=\"/xl/theme/theme1.xml\" ContentType=\"application/"
                  "vnd.openxmlformats-officedocument.theme+xml\""));

  // A colour set by value is no theme colour any more.
  s->cell(0, 1)->Style().Font().SetColor(RgbColor(255, 0, 0));
  EXPECT_FALSE(font(1)->theme_color.IsSet());
  saved = PartOf(Save(*book), "xl/styles.xml");
  EXPECT_TRUE(Has(saved, "<u/><sz val=\"11\"/><color rgb=\"FFFF0000\"/>"))
      << saved;
  // Only B1 named theme 10, so no theme="10" may remain anywhere in the saved styles.
  EXPECT_FALSE(Has(saved, "theme=\"10\"")) << saved;
}

// A workbook built in code has no theme part, yet the saved package gets one holding the default
// palette rather than the one from ThemeXml.
TEST_F(XLSXFidelityTest, AWorkbookWithoutAThemeGetsTheDefaultPalette) {
  Workbook book;
  book.sheet(0)->CreateCell(0, 0)->SetFloat(1);
  std::string theme = PartOf(Save(book), "xl/theme/theme1.xml");
  // The palette cells without a theme part show (the reader's default).
  for (const char* piece :
       {"<a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/></a:dk1>",
        "<a:lt1><a:sysClr val=\"window\" lastClr=\"FFFFFF\"/></a:lt1>",
        "<a:accent1><a:srgbClr val=\"4F81BD\"/></a:accent1>",
        "<a:hlink><a:srgbClr val=\"0000FF\"/></a:hlink>",
        "<a:minorFont><a:latin typeface=\"Calibri\"/>"}) {
    EXPECT_TRUE(Has(theme, piece)) << piece << "\n" << theme;
  }
}

// --- Named styles ------------------------------------------------------------

TEST_F(XLSXFidelityTest, NamedCellStylesAndTheCellsUsingThemComeBack) {
  // Three named styles: Normal on style format 0, the built-in Hyperlink (id 8) on format 1 with
  // every apply flag off, and Titolo mio on format 2, which centres; A1 uses cell format 1 and so
  // style format 1, B1 cell format 2 and style format 2.
  std::string styles = Styles(
      "<fonts><font><sz val=\"11\"/><name val=\"Calibri\"/></font><font><u/>"
      "<sz val=\"11\"/><color theme=\"10\"/><name val=\"Calibri\"/></font>"
      "</fonts><cellStyleXfs count=\"3\"><xf numFmtId=\"0\" fontId=\"0\"/>"
      "<xf numFmtId=\"0\" fontId=\"1\" applyNumberFormat=\"0\" "
      "applyFill=\"0\" applyBorder=\"0\" applyAlignment=\"0\" "
      "applyProtection=\"0\"/><xf numFmtId=\"0\" fontId=\"0\"><alignment "
      "horizontal=\"center\"/></xf></cellStyleXfs>"
      "<cellXfs><xf xfId=\"0\"/><xf fontId=\"1\" xfId=\"1\"/><xf xfId=\"2\">"
      "<alignment horizontal=\"center\"/></xf></cellXfs>"
      "<cellStyles><cellStyle name=\"Hyperlink\" xfId=\"1\" builtinId=\"8\"/>"
      "<cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/><cellStyle "
      "name=\"Titolo mio\" xfId=\"2\" customBuiltin=\"1\"/></cellStyles>");
  std::unique_ptr<Workbook> book = Loaded(MakePackage(
      {{"xl/worksheets/sheet1.xml",
        SheetXml("<row r=\"1\"><c r=\"A1\" s=\"1\"/><c r=\"B1\" s=\"2\"/>"
                 "</row>")},
       {"xl/styles.xml", styles}}));
  const NamedCellStyles& named = book->cell_styles().named_styles();
  // Named styles keep the file's order, Hyperlink before Normal, not an order by format index or
  // built-in id.
  ASSERT_EQ(named.styles().size(), 3u);
  EXPECT_EQ(named.styles()[0].name, u"Hyperlink");
  EXPECT_EQ(named.styles()[0].builtin_id, 8);
  EXPECT_EQ(named.styles()[2].name, u"Titolo mio");
  // A style with no builtinId attribute reads as -1 and keeps its customBuiltin flag.
  EXPECT_EQ(named.styles()[2].builtin_id, -1);
  EXPECT_TRUE(named.styles()[2].custom_builtin);
  Sheet* s = book->sheet(0);
  // style_format is the index into cellStyleXfs that the cell format's xfId named.
  EXPECT_EQ(s->GetCellStyle(0, 0)->style_format, 1u);
  EXPECT_EQ(s->GetCellStyle(0, 1)->style_format, 2u);

  // Saving adds count="3" to cellStyles and writes each cell format with all its indices, even
  // where the file left them out.
  std::string saved = PartOf(SaveChecked(*book), "xl/styles.xml");
  for (const char* piece :
       {"<cellStyles count=\"3\"><cellStyle name=\"Hyperlink\" xfId=\"1\" "
        "builtinId=\"8\"/><cellStyle name=\"Normal\" xfId=\"0\" "
        "builtinId=\"0\"/><cellStyle name=\"Titolo mio\" xfId=\"2\" "
        "customBuiltin=\"1\"/></cellStyles>",
        // The Hyperlink style keeps what it said it applies.
        "applyNumberFormat=\"0\" applyFill=\"0\" applyBorder=\"0\" "
        "applyAlignment=\"0\" applyProtection=\"0\"/>",
        // The cells keep their styles; a cell applies what its style does
        // not give (the Hyperlink style gives no alignment or protection).
        "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" "
        "xfId=\"1\" applyNumberFormat=\"1\" applyFill=\"1\" applyBorder=\"1\" "
        "applyAlignment=\"1\" applyProtection=\"1\"/>",
        "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" "
        "xfId=\"2\"><alignment horizontal=\"center\"/></xf>"}) {
    EXPECT_TRUE(Has(saved, piece)) << piece << "\n" << saved;
  }
}

// --- Fonts
// ---------------------------------------------------------------------

TEST_F(XLSXFidelityTest, FontsWithoutNameOrSizeStayWithout) {
  // Font 0 gives its elements in an unusual order; fonts 1 to 3 give only bold, only a size, or a
  // name with superscript. A1 to C1 use them in that order, while D1 holds the rich shared string.
  std::string styles = Styles(
      "<fonts><font><name val=\"Calibri\"/><family val=\"2\"/><color "
      "theme=\"1\"/><sz val=\"11\"/><scheme val=\"minor\"/></font>"
      "<font><b val=\"1\"/></font><font><sz val=\"14\"/></font>"
      "<font><name val=\"Arial\"/><vertAlign val=\"superscript\"/></font>"
      "</fonts><cellXfs><xf/><xf fontId=\"1\"/><xf fontId=\"2\"/><xf "
      "fontId=\"3\"/></cellXfs>");
  // Rich text: a run in the cell's font, a bold run, a run in Arial.
  std::string strings =
      std::string("<sst xmlns=\"") + xlsx_test::kMain +
      "\"><si><r><t>piano </t></r><r><rPr><b/></rPr><t>grassetto </t></r>"
      "<r><rPr><rFont val=\"Arial\"/></rPr><t>Arial</t></r></si></sst>";
  std::unique_ptr<Workbook> book = Loaded(MakePackage(
      {{"xl/worksheets/sheet1.xml",
        SheetXml("<row r=\"1\"><c r=\"A1\" s=\"1\"/><c r=\"B1\" s=\"2\"/><c "
                 "r=\"C1\" s=\"3\"/><c r=\"D1\" t=\"s\"><v>0</v></c></row>")},
       {"xl/styles.xml", styles},
       {"xl/sharedStrings.xml", strings}}));
  // A1's font is font 1, the bold-only one; the name and size it shows are filled in from the
  // default, while the omitted mask records that the file gave neither name, size nor charset.
  const FontHandle* bold = book->sheet(0)->GetCellStyle(0, 0)->font();
  // Shown in the default face and size, but not said.
  EXPECT_EQ(bold->name, u"Calibri");
  EXPECT_EQ(bold->size, 11);
  EXPECT_EQ(bold->omitted,
            kFontNameOmitted | kFontSizeOmitted | kFontCharsetOmitted);
  std::string package = SaveChecked(*book);
  // Runs whose text starts or ends with a space are saved with xml:space="preserve"; the last run,
  // which has none, is saved without it, and the run properties stay just what the file gave.
  std::string runs = PartOf(package, "xl/sharedStrings.xml");
  EXPECT_TRUE(Has(runs,
                  "<si><r><t xml:space=\"preserve\">piano </t></r><r><rPr><b/>"
                  "</rPr><t xml:space=\"preserve\">grassetto </t></r><r><rPr>"
                  "<rFont val=\"Arial\"/></rPr><t>Arial</t></r></si>"))
      << runs;
  // The writer uses its own element order, so font 0 comes back as sz, color, name, family,
  // scheme, and b val="1" is written as a bare <b/>; fonts that omitted a name or size get none
  // added.
  std::string saved = PartOf(package, "xl/styles.xml");
  for (const char* piece :
       {"<font><sz val=\"11\"/><color theme=\"1\"/><name val=\"Calibri\"/>"
        "<family val=\"2\"/><scheme val=\"minor\"/></font>",
        "<font><b/></font>", "<font><sz val=\"14\"/></font>",
        "<font><vertAlign val=\"superscript\"/><name val=\"Arial\"/></font>"}) {
    EXPECT_TRUE(Has(saved, piece)) << piece << "\n" << saved;
  }
  // No font in the file gave a charset, so none may be written for any of them.
  EXPECT_FALSE(Has(saved, "charset")) << saved;
}

// --- A cell's own format over its named style's
// --------------------------------

// libxlsxwriter's hyperlink cell: its format applies the default alignment
// and protection over the "Hyperlink" style's top alignment and unlocking
// (openpyxl and LibreOffice read the cell locked and bottom-aligned).
TEST_F(XLSXFidelityTest, TheCorpusHyperlinkCellIsLockedAndBottomAligned) {
  Workbook book;
  // Loads a workbook from the peer data corpus whose sheet Vendite has a hyperlink cell at A14.
  book.LoadFromFile(std::string(NUMIRA_PEER_DATA_DIR) +
                    "/corpus/lxw_basic.xlsx");
  // Run on the loaded book and on its saved-and-reloaded copy, so the reader and the writer both
  // must keep the cell's own alignment and protection over its named style's.
  auto check = [](Workbook& b) {
    const CellStyleHandle* h =
        b.FindSheet(u"Vendite")->GetCellStyle(13, 0);  // A14
    EXPECT_TRUE(h->flags & kStyleLocked);
    EXPECT_EQ(h->align_vert, VertAlign::kBottom);
    const NamedCellStyles& named = b.cell_styles().named_styles();
    // FormatOf gives the named style format the cell's style refers to; the loop then finds which
    // named style owns that format, and the last matching style decides the flag.
    const StyleFormat* format = named.FormatOf(*h);
    ASSERT_NE(format, nullptr);
    bool hyperlink = false;
    for (const NamedCellStyle& style : named.styles()) {
      if (&named.formats()[style.format] == format)
        hyperlink = style.name == u"Hyperlink" && style.builtin_id == 8;
    }
    EXPECT_TRUE(hyperlink);
  };
  check(book);
  std::unique_ptr<Workbook> copy = Loaded(SaveChecked(book));
  check(*copy);
}

// --- Row heights
// -----------------------------------------------------------------

TEST_F(XLSXFidelityTest, RowHeightsComeBackInThePointsTheFileGave) {
  // Heights as text, including fractional ones and one below a point; each must come back as
  // exactly the same text.
  const char* heights[] = {"40", "15", "12.75", "15.6", "409.5", "0.75", "33"};
  std::string rows;
  // Rows numbered from 1, each with one value cell so that the row exists; one custom height
  // equals the default of 15 and must still be kept as custom.
  for (size_t i = 0; i < std::size(heights); ++i) {
    rows += "<row r=\"" + std::to_string(i + 1) + "\" ht=\"" + heights[i] +
            "\" customHeight=\"1\"><c r=\"A" + std::to_string(i + 1) +
            "\"><v>1</v></c></row>";
  }
  std::unique_ptr<Workbook> book = Loaded(MakePackage(
      {{"xl/worksheets/sheet1.xml",
        SheetXml(rows, "", "<sheetFormatPr defaultRowHeight=\"15\"/>")}}));
  std::string sheet = PartOf(SaveChecked(*book), "xl/worksheets/sheet1.xml");
  for (size_t i = 0; i < std::size(heights); ++i) {
    // The writer puts customHeight before ht, the reverse of the input's order, so the expected
    // text follows the writer's order.
    std::string row = "<row r=\"" + std::to_string(i + 1) +
                      "\" customHeight=\"1\" ht=\"" + heights[i] + "\">";
    EXPECT_TRUE(Has(sheet, row)) << row << "\n" << sheet;
  }
  // A height the user changes is written from its pixels.
  book->sheet(0)->rows().GetOrCreateItem(0)->SetSize(40);
  EXPECT_EQ(book->sheet(0)->row(0)->FilePoints(), 0);
  sheet = PartOf(Save(*book), "xl/worksheets/sheet1.xml");
  EXPECT_TRUE(Has(sheet, "<row r=\"1\" customHeight=\"1\" ht=\"29.25\">"))
      << sheet;
}

// --- Hyperlinks
// ------------------------------------------------------------------

TEST_F(XLSXFidelityTest, ALinkToAPlaceInAnotherWorkbookKeepsBoth) {
  // The sheet's relationship part names the other workbook as an external target under rId1.
  std::string rels =
      std::string(
          "<Relationships xmlns=\"http://schemas.openxmlformats.org/"
          "package/2006/relationships\"><Relationship Id=\"rId1\" "
          "Type=\"") +
      xlsx_test::kRel +
      "/hyperlink\" Target=\"altro.xlsx\" TargetMode=\"External\"/>"
      "</Relationships>";
  // A1 links to a place inside that workbook through both r:id and location; A2 links only to a
  // place in this workbook.
  std::string links =
      "<hyperlinks><hyperlink ref=\"A1\" r:id=\"rId1\" "
      "location=\"Foglio2!A1\" display=\"altrove\"/><hyperlink ref=\"A2\" "
      "location=\"Foglio1!B2\"/></hyperlinks>";
  std::unique_ptr<Workbook> book = Loaded(
      MakePackage({{"xl/worksheets/sheet1.xml",
                    SheetXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row "
                             "r=\"2\"><c r=\"A2\"><v>2</v></c></row>",
                             links)},
                   {"xl/worksheets/_rels/sheet1.xml.rels", rels}}));
  Hyperlinks& list = book->sheet(0)->hyperlinks();
  ASSERT_EQ(list.Count(), 2);
  // A link with both parts reads as an address whose value joins the target and the place with #;
  // a location alone reads as a link within the document.
  EXPECT_EQ(list.item(0)->Kind(), HyperlinkKind::kAddress);
  EXPECT_EQ(list.item(0)->Value(), u"altro.xlsx#Foglio2!A1");
  EXPECT_EQ(list.item(1)->Kind(), HyperlinkKind::kDocument);

  std::string package = SaveChecked(*book);
  std::string sheet = PartOf(package, "xl/worksheets/sheet1.xml");
  // Saved, the joined value is split back into r:id and location, and the display text is kept.
  EXPECT_TRUE(Has(sheet,
                  "<hyperlink ref=\"A1\" r:id=\"rId1\" location=\"Foglio2!A1\" "
                  "display=\"altrove\"/>"))
      << sheet;
  EXPECT_TRUE(Has(sheet, "<hyperlink ref=\"A2\" location=\"Foglio1!B2\"/>"))
      << sheet;
  EXPECT_TRUE(Has(PartOf(package, "xl/worksheets/_rels/sheet1.xml.rels"),
                  "Target=\"altro.xlsx\" TargetMode=\"External\""));

  // An address typed anew drops the place.
  list.item(0)->SetValue(u"https://example.org");
  EXPECT_EQ(list.item(0)->Value(), u"https://example.org");
  EXPECT_FALSE(Has(PartOf(Save(*book), "xl/worksheets/sheet1.xml"),
                   "location=\"Foglio2!A1\""));
}

// --- Function names
// ----------------------------------------------------------------

// The published list of the functions files name with "_xlfn.": those added
// after the format's first edition. ISO.CEILING, ERROR.TYPE and the older
// analysis functions are not on it.
struct PrefixCase {
  // Formula as typed, without the leading =.
  const char16_t* formula;
  // Text expected inside the saved <f> element.
  const char* written;
};

TEST_F(XLSXFidelityTest, OnlyTheLaterFunctionsTakeThePrefix) {
  // Prefixed functions sit beside unprefixed relatives (CEILING.MATH and CEILING, NETWORKDAYS.INTL
  // and NETWORKDAYS, STDEV.S and STDEV), and ISO.CEILING and ERROR.TYPE have dots yet no prefix,
  // so a dot alone cannot decide.
  const PrefixCase cases[] = {
      {u"SEC(1)", "_xlfn.SEC(1)"},
      {u"SECH(1)", "_xlfn.SECH(1)"},
      {u"CSC(1)", "_xlfn.CSC(1)"},
      {u"COT(1)", "_xlfn.COT(1)"},
      {u"ACOT(1)", "_xlfn.ACOT(1)"},
      {u"STDEV.S(1,2)", "_xlfn.STDEV.S(1,2)"},
      {u"CEILING.MATH(1.5)", "_xlfn.CEILING.MATH(1.5)"},
      {u"NETWORKDAYS.INTL(1,9)", "_xlfn.NETWORKDAYS.INTL(1,9)"},
      {u"DAYS(9,1)", "_xlfn.DAYS(9,1)"},
      {u"IFNA(1,2)", "_xlfn.IFNA(1,2)"},
      {u"ISO.CEILING(1.5)", "ISO.CEILING(1.5)"},
      {u"ERROR.TYPE(#N/A)", "ERROR.TYPE(#N/A)"},
      {u"EDATE(1,1)", "EDATE(1,1)"},
      {u"NETWORKDAYS(1,9)", "NETWORKDAYS(1,9)"},
      {u"IFERROR(1,2)", "IFERROR(1,2)"},
      {u"CEILING(1.5,1)", "CEILING(1.5,1)"},
      {u"STDEV(1,2)", "STDEV(1,2)"},
  };
  Workbook book;
  Sheet* sheet = book.sheet(0);
  int row = 0;
  for (const PrefixCase& c : cases) {
    // One formula per row down column A; afterwards row is the number of cases, which bounds the
    // reload loop.
    Cell* cell = sheet->CreateCell(row++, 0);
    // The formula is handed to its cell with release only after the syntax check; if the ASSERT
    // returns early, the unique_ptr still frees it.
    auto f = std::make_unique<Formula>(&book, cell);
    FormatSettings file;
    // Parsed with a default-constructed FormatSettings rather than the workbook's, with =
    // prepended because the case texts leave it out.
    ParseFormulaText(std::u16string(u"=") + c.formula, f.get(), file);
    ASSERT_FALSE(f->HasSyntaxError()) << ToUtf8(c.formula);
    cell->SetFormula(f.release());
  }
  std::string package = Save(book);
  std::string xml = PartOf(package, "xl/worksheets/sheet1.xml");
  for (const PrefixCase& c : cases) {
    // The written formula has no = and carries _xlfn. exactly where the case says.
    EXPECT_TRUE(Has(xml, std::string("<f>") + c.written + "</f>"))
        << c.written << "\n"
        << xml;
  }
  // Read back, the prefixed names are the same functions.
  std::unique_ptr<Workbook> copy = Loaded(package);
  // Each reloaded formula, printed under the copy's settings, must equal the one built, printed
  // under the original's, so the prefix is taken off on reading.
  for (int r = 0; r < row; ++r) {
    EXPECT_EQ(copy->sheet(0)->cell(r, 0)->GetFormula()->AsText(
                  copy->format_settings()),
              sheet->cell(r, 0)->GetFormula()->AsText(book.format_settings()));
  }
}

}  // namespace
}  // namespace numira
