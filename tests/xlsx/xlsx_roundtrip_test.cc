// Load, save, load gives the same workbook: for the peer-made workbooks of
// the corpus and for generated ones that use every feature the format
// carries (styles, layout, names, links, comments, drawings, print set-up).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "formats/formats.h"
#include "formula/formula.h"
#include "formula/parser.h"
#include "model/cell.h"
#include "model/cell_style.h"
#include "model/containers.h"
#include "model/defined_names.h"
#include "model/format_settings.h"
#include "model/handles.h"
#include "model/hyperlinks.h"
#include "model/merged_cells.h"
#include "model/print_options.h"
#include "model/shared_strings.h"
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
using xlsx_test::Save;

// What CompareWorkbooks leaves out of drawing objects.
std::string Drawings(Workbook& book) {
  // Writes one line per drawing object, sheet by sheet, in list order: sheet index, kind, anchor,
  // pixel bounds, visibility, name and description, plain text, shape and text-box settings and
  // restrictions. RoundTrip compares the two strings, so a dropped field, a moved bound or a
  // reordered object each show as a differing line.
  std::ostringstream o;
  for (int s = 0; s < book.sheet_count(); ++s) {
    DrawingObjects& list = book.sheet(s)->drawing_objects();
    for (int i = 0; i < list.Count(); ++i) {
      DrawingObject* c = list.item(i);
      PixelRect r = c->GetBounds();
      o << s << ":" << int(c->kind()) << " " << int(c->anchor_type()) << " "
        << r.left << "," << r.top << "," << r.right << "," << r.bottom
        << " vis " << c->visible << " " << ToUtf8(c->name) << "/"
        << ToUtf8(c->description) << " text " << ToUtf8(c->PlainText())
        << " fill " << c->shape.fill_color << " line " << c->shape.line_color
        << "/" << c->shape.line_width << "/" << int(c->shape.line_style)
        << " type " << int(c->shape.type) << " align "
        << int(c->text_box.align_horz) << int(c->text_box.align_vert)
        << " restr " << int(c->restrictions);
      // Image, font and hyperlink are written only when present, so a copy that gains or loses one
      // of them also differs.
      if (c->image())
        o << " image " << c->image()->type() << " "
          << c->image()->bytes().size();
      if (c->font())
        o << " font " << ToUtf8(c->font()->name) << c->font()->size;
      if (c->hyperlink) o << " link " << ToUtf8(c->hyperlink->value);
      o << "\n";
    }
  }
  return o.str();
}

class XLSXRoundTripTest : public ::testing::Test {
 protected:
  // settings_ keeps the Italian regional settings for the whole test, so regional syntax such as
  // SOMMA and #RIF! applies. The corpus tests load by path alone through LoadFromFile, after the
  // standard formats are registered here.
  XLSXRoundTripTest() : settings_(RegionalSettings::Italian()) {
    TranslateCoreTexts();
    RegisterStandardFileFormats();
  }
  // Saves and loads back; the copy must equal the original.
  std::unique_ptr<Workbook> RoundTrip(Workbook& book) {
    // Recalculate runs before saving, so formula cells go out with current values and the
    // comparison covers them too.
    book.Recalculate();
    std::string package = Save(book);
    std::unique_ptr<Workbook> copy = Loaded(package);
    // EXPECT rather than ASSERT: both comparisons report, and the copy is still returned for the
    // caller's own checks. An empty string from CompareWorkbooks means no difference was found.
    EXPECT_EQ(CompareWorkbooks(book, *copy), "");
    EXPECT_EQ(Drawings(book), Drawings(*copy));
    return copy;
  }

 private:
  // Declared as a member, so it is built before the constructor body runs and lasts until the
  // fixture is destroyed.
  ScopedRegionalSettings settings_;
};

TEST_F(XLSXRoundTripTest, EveryCorpusWorkbook) {
  // directory_iterator gives no fixed order. Each file is loaded into a fresh Workbook, so no file
  // depends on another.
  for (const auto& entry : std::filesystem::directory_iterator(
           std::string(NUMIRA_PEER_DATA_DIR) + "/corpus")) {
    std::string name = entry.path().filename().string();
    // rfind with position 0 is a prefix test: names starting with enc_ are skipped, along with
    // anything that is not .xlsx.
    if (entry.path().extension() != ".xlsx" || name.rfind("enc_", 0) == 0)
      continue;
    // Any failure inside the loop is reported with the file name.
    SCOPED_TRACE(name);
    Workbook book;
    book.LoadFromFile(entry.path().string());
    // The first trip checks the reader against peer files; the second, from the copy, checks that
    // the writer's own output is stable.
    std::unique_ptr<Workbook> copy = RoundTrip(book);
    // And once more from the copy: what we write reads back as written.
    RoundTrip(*copy);
  }
}

TEST_F(XLSXRoundTripTest, TheFunctionCasesWorkbook) {
  Workbook book;
  book.LoadFromFile(std::string(NUMIRA_PEER_DATA_DIR) + "/fcases/cases_A.xlsx");
  RoundTrip(book);
}

class GeneratedWorkbook {
 public:
  // The first sheet is renamed Dati, which is how the generated formulas and names refer to it.
  GeneratedWorkbook() {
    book = std::make_unique<Workbook>();
    data = book->sheet(0);
    data->SetCaption(u"Dati");
  }

  // Takes a fresh handle from the pool, lets edit fill it, then interns it. edit gets the pool so
  // it can intern sub-handles (fonts, brushes, borders, formats). The pointer returned belongs to
  // the pool.
  CellStyleHandle* Style(
      const std::function<void(CellStyleHandle&, CellStylePool&)>& edit) {
    CellStylePool& pool = book->cell_styles();
    auto h = pool.CreateHandle();
    edit(*h, pool);
    return pool.Intern(std::move(h));
  }
  // Parses in file syntax, since FormatSettings is left at its defaults rather than the regional
  // ones. The "=" is prepended here. The cell takes ownership through release(), and raw is kept
  // so the array area can be set after the hand-over. An area is set only when array_columns is
  // above 0; for example, (2, 1) is two columns by one row.
  void PutFormula(Sheet* sheet, int32_t row, int32_t column,
                  const std::u16string& text, int32_t array_columns = 0,
                  int32_t array_rows = 0) {
    Cell* cell = sheet->CreateCell(row, column);
    auto f = std::make_unique<Formula>(book.get(), cell);
    FormatSettings file;
    ParseFormulaText(u"=" + text, f.get(), file);
    EXPECT_FALSE(f->HasSyntaxError()) << ToUtf8(text);
    Formula* raw = f.get();
    cell->SetFormula(f.release());
    if (array_columns > 0) raw->SetArrayArea(array_columns, array_rows);
  }

  std::unique_ptr<Workbook> book;
  Sheet* data;
};

TEST_F(XLSXRoundTripTest, EveryStyleFeature) {
  GeneratedWorkbook g;
  CellStylePool& pool = g.book->cell_styles();
  int32_t row = 0;
  // Each call puts row + 0.5 in column A with one style and moves to the next row, so every style
  // gets its own row.
  auto styled = [&](CellStyleHandle* h) {
    Cell* cell = g.data->CreateCell(row, 0);
    cell->SetFloat(row + 0.5);
    CellStyle(cell).SetHandle(h);
    ++row;
  };
  // Fonts.
  for (uint8_t style : {0, 1, 2, 4, 8, 15}) {
    // Size and red channel come from style, so each font differs: style 8 gives size 17 and red
    // 80.
    styled(g.Style([&](CellStyleHandle& h, CellStylePool& p) {
      auto f = std::make_unique<FontHandle>();
      f->name = u"Arial";
      f->size = 9 + style;
      f->style = style;
      f->color = RgbColor(10 * style, 20, 30);
      h.SetFont(p.fonts().Intern(std::move(f)));
    }));
  }
  // Fills: solid and every pattern with two colours.
  for (uint8_t fill = kFillSolid; fill <= kFillLightTrellis; ++fill) {
    // The green channel is 255 - fill, so each brush differs. Only patterned fills get a
    // foreground colour.
    styled(g.Style([&](CellStyleHandle& h, CellStylePool& p) {
      auto b = std::make_unique<BrushHandle>();
      b->style = fill;
      b->background_color = RgbColor(255, 255 - fill, 0);
      if (fill != kFillSolid) b->foreground_color = RgbColor(0, 0, fill * 10);
      h.SetBrush(p.brushes().Intern(std::move(b)));
    }));
  }
  // Borders: every line style on some side, with and without colours.
  for (int line = static_cast<int>(BorderStyle::kHair);
       line <= static_cast<int>(BorderStyle::kNone); ++line) {
    // The style goes on side line % 4, and the next side is always thin. For a value of 5, side 1
    // gets style 5 coloured (5,0,0), because 5 is odd, and side 2 is thin.
    styled(g.Style([&](CellStyleHandle& h, CellStylePool& p) {
      auto b = std::make_unique<BordersHandle>();
      b->sides[line % 4].style = static_cast<BorderStyle>(line);
      if (line % 2)
        b->sides[line % 4].color = RgbColor(static_cast<uint8_t>(line), 0, 0);
      b->sides[(line + 1) % 4].style = BorderStyle::kThin;
      h.SetBorders(p.borders().Intern(std::move(b)));
    }));
  }
  // Alignment and protection.
  for (int horz = static_cast<int>(HorzAlign::kGeneral);
       horz <= static_cast<int>(HorzAlign::kDistributed); ++horz) {
    styled(g.Style([&](CellStyleHandle& h, CellStylePool&) {
      h.align_horz = static_cast<HorzAlign>(horz);
      h.align_vert = static_cast<VertAlign>(horz % 5);
      // ?: binds looser than |, so odd values get word wrap alone and even values get
      // shrink-to-fit together with locked.
      h.flags = static_cast<uint8_t>(
          horz % 2 ? kStyleWordWrap : kStyleShrinkToFit | kStyleLocked);
      if (horz == 3) h.flags |= kStyleHidden;
    }));
  }
  // Indent and rotation are tested on one style with left alignment.
  styled(g.Style([&](CellStyleHandle& h, CellStylePool&) {
    h.align_horz = HorzAlign::kLeft;
    h.indent = 18;  // two levels
    h.rotation = 45;
  }));
  styled(
      g.Style([&](CellStyleHandle& h, CellStylePool&) { h.rotation = 255; }));
  // Number formats: predefined, regional currency, custom.
  for (int32_t id : {1, 4, 7, 10, 14, 22, 44, 49}) {
    styled(g.Style([&](CellStyleHandle& h, CellStylePool& p) {
      h.SetFormat(p.formats().Predefined(id));
    }));
  }
  for (const char16_t* code :
       {u"0.000", u"#,##0.00\" €\";[Red]-#,##0.00\" €\"", u"dd/mm/yyyy hh:mm",
        u"[h]:mm:ss", u"0;-0;\"zero\""}) {
    styled(g.Style([&](CellStyleHandle& h, CellStylePool& p) {
      auto f = std::make_unique<FormatHandle>();
      f->code = code;
      f->id = -1;
      h.SetFormat(p.formats().Intern(std::move(f)));
    }));
  }
  // A blank cell that only carries a style, and a row and a column style.
  CellStyle(g.data->CreateCell(row, 3))
      .SetHandle(g.Style([&](CellStyleHandle& h, CellStylePool&) {
        h.align_horz = HorzAlign::kRight;
      }));
  SheetItem* styled_row = g.data->rows().GetOrCreateItem(row + 2);
  CellStyle(styled_row)
      .SetHandle(g.Style([&](CellStyleHandle& h, CellStylePool& p) {
        auto b = std::make_unique<BrushHandle>();
        b->background_color = RgbColor(200, 200, 255);
        h.SetBrush(p.brushes().Intern(std::move(b)));
      }));
  SheetItem* styled_column = g.data->columns().GetOrCreateItem(6);
  CellStyle(styled_column)
      .SetHandle(g.Style([&](CellStyleHandle& h, CellStylePool&) {
        h.align_horz = HorzAlign::kCenter;
      }));
  // The workbook's own default font.
  CellStyle(g.book.get()).Font().SetName(u"Carlito");
  (void)pool;
  RoundTrip(*g.book);
}

TEST_F(XLSXRoundTripTest, ValuesFormulasAndNames) {
  GeneratedWorkbook g;
  Sheet* d = g.data;
  // Each value kind in turn. 1e-300 and 0.1 + 0.2 test full precision.
  d->CreateCell(0, 0)->SetFloat(3.25);
  d->CreateCell(0, 1)->SetInteger(-7);
  d->CreateCell(0, 2)->SetCurrency(123456);
  d->CreateCell(0, 3)->SetDateTime(45351.75);
  d->CreateCell(0, 4)->SetBoolean(true);
  d->CreateCell(0, 5)->SetErrorCode(ErrorCode::kNA);
  // Tab, newline, a control character and a literal _x0041_ must all come back as written, and the
  // literal must not be read as an escape. The spaced string below needs its spaces kept.
  d->CreateCell(0, 6)->SetString(u"Città\ttab\nriga \x01 _x0041_");
  d->CreateCell(0, 7)->SetString(u"  spazi  ");
  d->CreateCell(0, 8)->SetFloat(1e-300);
  d->CreateCell(0, 9)->SetFloat(0.1 + 0.2);
  // Rich text.
  FontHandle* bold = g.book->cell_styles().fonts().Intern([] {
    auto f = std::make_unique<FontHandle>();
    f->style = kFontBold;
    return f;
  }());
  FontHandle* red = g.book->cell_styles().fonts().Intern([] {
    auto f = std::make_unique<FontHandle>();
    f->color = RgbColor(255, 0, 0);
    f->name = u"Arial";
    return f;
  }());
  // Runs start at 0 and 10: "grassetto " is ten characters long, so run 1 covers "rosso" in red
  // Arial.
  d->CreateCell(1, 0)->SetSharedString(
      g.book->SharedStrings().AddFormattedString(u"grassetto rosso",
                                                 {{0, bold}, {10, red}}));

  // The hyphen forces quoting in references, as in 'Q1-Q2'!. The hidden sheet is sheet 2, which is
  // checked after the round trip.
  Sheet* q = g.book->AppendSheet(u"Q1-Q2");
  Sheet* hidden = g.book->AppendSheet(u"Nascosto");
  hidden->SetVisible(false);
  hidden->CreateCell(0, 0)->SetString(u"segreto");
  // Names first: formulas find them as they are parsed.
  g.book->defined_names()->Add(u"Totale", u"=Dati!$A$1", nullptr);
  // Locale is scoped to sheet q; Totale, added with nullptr, is workbook-wide. Formulas use both.
  g.book->defined_names()->Add(u"Locale", u"='Q1-Q2'!$A$1", q);
  q->CreateCell(0, 0)->SetFloat(5);
  g.PutFormula(q, 0, 1, u"'Q1-Q2'!A1*2+Dati!A1");
  g.PutFormula(q, 1, 0, u"STDEV.S(1,2,3,4)");
  g.PutFormula(q, 1, 1, u"IFNA(NA(),\"vuoto\")");
  g.PutFormula(q, 1, 2, u"Totale*2");
  g.PutFormula(q, 1, 3, u"Locale+1");
  g.PutFormula(q, 2, 0, u"Dati!A1:B1*2", 2, 1);  // array over A3:B3
  // Error, boolean and string results, and a sum over a range that includes the array cells.
  g.PutFormula(q, 3, 0, u"1/0");
  g.PutFormula(q, 3, 1, u"A1>3");
  g.PutFormula(q, 3, 2, u"\"a\"&\"b\"");
  g.PutFormula(q, 3, 3, u"SUM(A1:A3)");
  // Sheet 1 is made current so that a saved active sheet other than the first is checked.
  g.book->SetCurrentSheetIndex(1);
  std::unique_ptr<Workbook> copy = RoundTrip(*g.book);
  EXPECT_EQ(copy->current_sheet_index(), 1);
  EXPECT_FALSE(copy->sheet(2)->Visible());
  // A date-time reads back as the number it is.
  EXPECT_EQ(copy->sheet(0)->cell(0, 3)->GetFloat(), 45351.75);
  // The run checks go beyond CompareWorkbooks: the second run must still start at 10 and use
  // Arial.
  const SharedString* rich = copy->sheet(0)->cell(1, 0)->GetSharedString();
  ASSERT_TRUE(rich->is_formatted());
  ASSERT_EQ(rich->runs().size(), 2u);
  EXPECT_EQ(rich->runs()[1].start, 10);
  EXPECT_EQ(rich->runs()[1].font->name, u"Arial");
}

TEST_F(XLSXRoundTripTest, LayoutLinksCommentsAndPrinting) {
  GeneratedWorkbook g;
  Sheet* d = g.data;
  // Thirty values over columns 0 to 4, row r in column r % 5.
  for (int32_t r = 0; r < 30; ++r) d->CreateCell(r, r % 5)->SetFloat(r);
  d->rows().GetOrCreateItem(3)->SetSize(40);
  d->rows().GetOrCreateItem(4)->SetVisible(false);
  d->rows().GetOrCreateItem(50)->SetSize(33);  // a row without cells
  d->columns().GetOrCreateItem(1)->SetSize(120);
  d->columns().GetOrCreateItem(2)->SetVisible(false);
  d->columns().GetOrCreateItem(3)->SetSize(10);
  d->columns().GetOrCreateItem(4)->SetSize(10);
  d->columns().GetOrCreateItem(20)->SetVisible(false);  // beyond the cells
  d->options().default_row_height = 24;
  d->options().default_column_width = 70;
  d->options().zoom_factor = 150;
  d->options().grid_lines = TriState::kFalse;
  d->options().zero_values = TriState::kFalse;
  // As the writer test's frozen panes show, (1, 0) freezes two rows and one column.
  d->FreezePanes(1, 0);
  d->SetProtected(true);
  // CellArea::Of takes column, row, column, row, as the writer test's print area shows, so this
  // merge spans G1:I3 and the next spans A41:A46.
  d->merged_areas().Add(CellArea::Of(6, 0, 8, 2));
  d->merged_areas().Add(CellArea::Of(0, 40, 0, 45));

  d->CreateCell(31, 0)->SetString(u"web");
  // The ampersand in the address must be escaped in the file. The mail link adds display text, and
  // the in-workbook link spans B34:C34 with a screen tip.
  d->hyperlinks().Add(31, 0)->SetValue(u"https://example.org/a?b=1&c=2");
  Hyperlink* mail = d->hyperlinks().Add(32, 0);
  mail->SetValue(u"mailto:anna@example.org?subject=Ciao");
  mail->SetDisplayText(u"scrivi");
  Hyperlink* place = d->hyperlinks().Add(CellArea::Of(1, 33, 2, 33));
  place->SetValue(u"=Dati!C3");
  place->SetScreenTip(u"vai a C3");

  // Two comments. Only the second has visible set, so both visibility states are compared.
  DrawingObject* note = d->drawing_objects().AddComment(d->CreateCell(10, 1));
  note->author = u"Anna";
  note->SetText(u"Nota\nsu due righe");
  DrawingObject* shown = d->drawing_objects().AddComment(d->CreateCell(12, 3));
  shown->author = u"Bruno";
  shown->SetText(u"visibile");
  shown->visible = true;

  // A picture (bytes of a tiny PNG), a shape and a text box.
  static constexpr unsigned char kPng[] = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D,
      0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01,
      0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00,
      0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0x0F, 0x00, 0x00,
      0x01, 0x01, 0x00, 0x05, 0x18, 0xD8, 0x4E, 0x00, 0x00, 0x00, 0x00, 0x49,
      0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  // The bytes are stored whole; Drawings compares the image type and the byte count.
  std::string png(reinterpret_cast<const char*>(kPng), sizeof kPng);
  DrawingObject* picture = d->drawing_objects().AddPicture(
      g.book->Images().Add(png, "png"), 15, 2, 64, 48);
  picture->name = u"Logo";
  picture->description = u"il logo";
  // Absolute and two-cell anchors are given pixel bounds. Drawings compares those bounds, so
  // converting an anchor on save must keep them.
  DrawingObject* shape = d->drawing_objects().Add(ContainerKind::kShape);
  shape->SetAnchorType(AnchorType::kAbsolute);
  shape->SetBounds({300, 200, 400, 260});
  shape->shape.type = ShapeType::kEllipse;
  shape->shape.fill_color = RgbColor(0, 128, 255);
  shape->shape.line_color = RgbColor(0, 0, 0);
  shape->shape.line_width = 2;
  shape->shape.line_style = 1;
  DrawingObject* box = d->drawing_objects().Add(ContainerKind::kTextBox);
  box->SetAnchorType(AnchorType::kTwoCell);
  box->SetBounds({100, 500, 260, 580});
  box->SetText(u"Prima riga\nSeconda riga");
  box->text_box.align_horz = 1;
  box->text_box.align_vert = 1;
  box->hyperlink = std::make_unique<HyperlinkData>();
  box->hyperlink->value = u"https://example.org/";

  PrintOptions& p = d->print_options();
  // Header and footer sections carry & codes, which must come back exactly as written.
  p.header_footer.common_header.SetSection(0, u"Sinistra");
  p.header_footer.common_header.SetSection(1, u"&P di &N");
  p.header_footer.common_footer.SetSection(2, u"Destra && basta");
  p.header_footer.first_page_header.SetSection(1, u"Prima pagina");
  p.header_footer.even_pages_footer.SetSection(0, u"Pari");
  p.header_footer.align_with_margins = TriState::kFalse;
  p.header_footer.scale_with_document = TriState::kTrue;
  p.page.margins.Set(PrintMargins::kLeft, 0.5);
  p.page.margins.Set(PrintMargins::kTop, 1.25);
  p.page.margins.Set(PrintMargins::kRight, 0.5);
  p.page.margins.Set(PrintMargins::kBottom, 1);
  p.page.margins.Set(PrintMargins::kHeader, 0.3);
  p.page.margins.Set(PrintMargins::kFooter, 0.3);
  p.page.orientation = PageOrientation::kLandscape;
  p.page.paper.SetSizeId(9);
  p.page.SetScale(85);
  p.page.first_page_number = 3;
  p.pagination.row_breaks = {10, 25};
  p.pagination.column_breaks = {4};
  p.printing.black_and_white = TriState::kTrue;
  p.printing.draft = TriState::kFalse;
  p.printing.copies = 2;
  p.printing.horizontal_centered = TriState::kTrue;
  p.printing.page_order = PageOrder::kOverThenDown;
  // Of(0, 0, 4, 29) is A1:E30, the filled columns and rows.
  p.source.area.Set(CellArea::Of(0, 0, 4, 29));
  p.source.error_indication = PrintErrorIndication::kNA;
  p.source.grid_lines = TriState::kTrue;
  p.source.headers = TriState::kFalse;

  // A second sheet tests fit-to-page with 0 for height, a custom paper size and a pane with both
  // splits.
  Sheet* fit = g.book->AppendSheet(u"Adatta");
  fit->print_options().page.SetFitToWidth(1);
  fit->print_options().page.SetFitToHeight(0);
  fit->print_options().page.paper.SetCustomSize(8.5, 14);
  fit->FreezePanes(2, 3);
  RoundTrip(*g.book);
}

TEST_F(XLSXRoundTripTest, TheOtherDateSystemAndOptions) {
  GeneratedWorkbook g;
  g.book->view_options().date_time_system = DateTimeSystem::k1904;
  // Called after the option change and before any date is stored.
  g.book->OptionsViewChanged();
  g.data->CreateCell(0, 0)->SetDateTime(1000.5);
  std::unique_ptr<Workbook> copy = RoundTrip(*g.book);
  EXPECT_EQ(copy->view_options().date_time_system, DateTimeSystem::k1904);
}

}  // namespace
}  // namespace numira

namespace numira {
namespace {

// What structural edits leave behind (shifted formulas, references that
// went away, moved merged areas, hyperlinks, comments, names and print
// areas, sorted rows) saves and loads back unchanged.
TEST_F(XLSXRoundTripTest, StructuralEditsSurviveASave) {
  // Sheet 0 keeps its default name Foglio1, which the formulas and names refer to. Cell (r, c)
  // holds r * 4 + c.
  Workbook book;
  Sheet* s = book.sheet(0);
  Sheet* t = book.AppendSheet(u"Altro");
  for (int32_t r = 0; r < 10; ++r) {
    for (int32_t c = 0; c < 4; ++c) s->CreateCell(r, c)->SetFloat(r * 4 + c);
  }
  // EnterText parses with the Italian regional settings, hence SOMMA.
  s->CreateCell(10, 0)->EnterText(u"=SOMMA(A1:A10)+$B$9");
  s->CreateCell(10, 1)->EnterText(u"=B4*2");
  t->CreateCell(0, 0)->EnterText(u"=Foglio1!C8+SOMMA(Foglio1!A2:D3)");
  s->merged_areas().Add({5, 6, 6, 7});
  s->hyperlinks().Add(8, 2)->SetValue(u"https://esempio.it/");
  s->drawing_objects().AddComment(s->CreateCell(9, 3))->SetText(u"nota");
  book.defined_names()->Add(u"Zona", u"=Foglio1!$A$5:$C$9");
  s->print_options().source.area.Set({0, 0, 3, 10});
  s->DeleteRows(3, 1);  // B4 goes: =B4*2 becomes =#RIF!*2
  // The edits run in order: delete, insert, move, sort. Each step acts on the result of the one
  // before.
  s->InsertColumns(1, 2);
  s->MoveCells({0, 0, 0, 2}, 12, 0);
  s->Sort({3, 4, 5, 8}, {{3, SortOrder::kDescending}});
  // The cell that held =B4*2 at (10, 1) went up one row with the deletion and right two columns
  // with the insertion, to (9, 3).
  EXPECT_EQ(s->cell(9, 3)->GetFormula()->AsText(book.format_settings()),
            u"=#RIF!*2");
  std::unique_ptr<Workbook> copy = RoundTrip(book);
  // Zona was A5:C9. Deleting row 4 makes it A4:C8, and inserting two columns at B widens it to
  // A4:E8.
  EXPECT_EQ(copy->defined_names()->Find(u"Zona", nullptr)->Reference(),
            u"=Foglio1!$A$4:$E$8");
}

}  // namespace
}  // namespace numira
