/*
 * Checks how cell styles are stored and shared, plus the column-width conversions. Each cell
 * points at a handle in the workbook's CellStylePool, and cells with equal content share one
 * handle. An edit made through Style() moves the cell to the pooled handle that matches the new
 * content, and a handle that loses its last user leaves the pool. Borders are mirrored onto
 * neighbouring cells, row and column styles reach their cells, and ResetContent restores the
 * default theme and named styles.
 */
#include <gtest/gtest.h>

#include "model/cell_style.h"
#include "model/column_width.h"
#include "model/handles.h"
#include "model_fixture.h"
#include "platform/errors.h"

namespace numira {
namespace {

using StyleTest = WorkbookTest;

// The two cells set the same bold and red fill in opposite orders, so sharing one handle shows
// that handles are matched by content and not by edit history. A reference count of 2 means
// exactly these two cells use that handle.
TEST_F(StyleTest, EqualStylesShareOneHandle) {
  Cell* a = CellAt(0, 0);
  Cell* b = CellAt(5, 5);
  // A newly created cell starts on the workbook's default handle.
  EXPECT_EQ(a->StyleHandle(), book->DefaultStyleHandle());
  a->Style().Font().SetStyleBit(kFontBold, true);
  a->Style().Brush().SetBackgroundColor(RgbColor(255, 0, 0));
  b->Style().Brush().SetBackgroundColor(RgbColor(255, 0, 0));
  b->Style().Font().SetStyleBit(kFontBold, true);
  EXPECT_EQ(a->StyleHandle(), b->StyleHandle());
  EXPECT_NE(a->StyleHandle(), book->DefaultStyleHandle());
  EXPECT_EQ(a->StyleHandle()->ref_count(), 2);
}

TEST_F(StyleTest, WritingTheSameValueCreatesNothing) {
  Cell* a = CellAt(0, 0);
  a->Style().Font().SetSize(14);
  CellStyleHandle* h = a->StyleHandle();
  size_t styles = book->cell_styles().size();
  size_t fonts = book->cell_styles().fonts().size();
  // Writing a size the font already has must keep the same handle and add no style or font entry
  // to the pool.
  a->Style().Font().SetSize(14);
  EXPECT_EQ(a->StyleHandle(), h);
  EXPECT_EQ(book->cell_styles().size(), styles);
  EXPECT_EQ(book->cell_styles().fonts().size(), fonts);
}

// The edits between BeginUpdate and EndUpdate cancel out, so the cell must end on its earlier
// handle and no layout change may be reported.
TEST_F(StyleTest, AnEditUndoneInsideOneUpdateReturnsToTheSameHandle) {
  Cell* a = CellAt(0, 0);
  a->Style().SetAlignHorz(HorzAlign::kCenter);
  CellStyleHandle* before = a->StyleHandle();
  // Assigning a fresh observer zeroes the counts while `seen` keeps its address, so the workbook
  // still reports to it and only the update below is counted.
  seen = CountingObserver();
  CellStyle style = a->Style();
  style.BeginUpdate();
  style.SetAlignHorz(HorzAlign::kRight);
  style.Font().SetStyleBit(kFontItalic, true);
  style.SetAlignHorz(HorzAlign::kCenter);
  style.Font().SetStyleBit(kFontItalic, false);
  style.EndUpdate();
  EXPECT_EQ(a->StyleHandle(), before);
  EXPECT_EQ(seen.layout_changes, 0);
}

// Turning word wrap on adds one handle. Turning it off puts the cell back on the default handle,
// and the pool shrinks to its baseline because that handle has lost its only user.
TEST_F(StyleTest, ChangedHandlesAreFreedWithTheirLastUser) {
  Cell* a = CellAt(0, 0);
  size_t baseline = book->cell_styles().size();
  a->Style().SetWordWrap(true);
  EXPECT_EQ(book->cell_styles().size(), baseline + 1);
  a->Style().SetWordWrap(false);
  EXPECT_EQ(a->StyleHandle(), book->DefaultStyleHandle());
  EXPECT_EQ(book->cell_styles().size(), baseline);
}

TEST_F(StyleTest, FillChangesStayLocalAndBordersMirrorOntoNeighbours) {
  Cell* centre = CellAt(1, 1);
  Cell* below = CellAt(2, 1);
  Cell* right = CellAt(1, 2);
  // A fill belongs to one cell, so the neighbours stay on the default handle.
  centre->Style().Brush().SetBackgroundColor(RgbColor(0, 255, 0));
  EXPECT_EQ(below->StyleHandle(), book->DefaultStyleHandle());
  EXPECT_EQ(right->StyleHandle(), book->DefaultStyleHandle());
  // Setting centre's bottom border shows up as the top border of the cell below it. The right
  // neighbour's left side stays kDefault because only the bottom border changed.
  centre->Style().Borders(BorderSide::kBottom).SetStyle(BorderStyle::kThick);
  EXPECT_EQ(below->Style().Borders(BorderSide::kTop).Style(),
            BorderStyle::kThick);
  EXPECT_EQ(right->Style().Borders(BorderSide::kLeft).Style(),
            BorderStyle::kDefault);
  // A colour set on centre's right border is mirrored onto the left border of the cell to its
  // right.
  centre->Style().Borders(BorderSide::kRight).SetColor(RgbColor(1, 2, 3));
  EXPECT_EQ(right->Style().Borders(BorderSide::kLeft).Color(),
            RgbColor(1, 2, 3));
  EXPECT_EQ(sheet->cell(0, 1), nullptr);  // no neighbour is created
}

TEST_F(StyleTest, FormatCodesSelectPredefinedIds) {
  Cell* a = CellAt(0, 0);
  // The code "0.00" matches predefined id 2. The code "0.000" matches no id, so FormatCodeID gives
  // -1 while FormatCode keeps the text.
  a->Style().DataFormat().SetFormatCode(u"0.00");
  EXPECT_EQ(a->Style().DataFormat().FormatCodeID(), 2);
  a->Style().DataFormat().SetFormatCode(u"0.000");
  EXPECT_EQ(a->Style().DataFormat().FormatCodeID(), -1);
  EXPECT_EQ(a->Style().DataFormat().FormatCode(), u"0.000");
  // Id 23 is rejected with an Error whose message quotes the id.
  try {
    a->Style().DataFormat().SetFormatCodeID(23);
    FAIL() << "id 23 accepted";
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), u"The \"23\" format code ID is invalid");
  }
  // A rejected id leaves the earlier code in place.
  EXPECT_EQ(a->Style().DataFormat().FormatCode(), u"0.000");
  // Each of these ids is accepted and reads back unchanged.
  for (int id : {0, 1, 14, 22, 37, 49}) {
    a->Style().DataFormat().SetFormatCodeID(id);
    EXPECT_EQ(a->Style().DataFormat().FormatCodeID(), id);
  }
}

TEST_F(StyleTest, RowAndColumnStylesReachTheirCells) {
  Cell* a = CellAt(0, 0);
  a->Style().Brush().SetBackgroundColor(RgbColor(0, 0, 255));
  // Creates a second cell in row 0 before the row is styled.
  CellAt(0, 3);
  auto* column = sheet->columns().GetOrCreateItem(5);
  column->Style().Brush().SetBackgroundColor(RgbColor(255, 0, 0));
  auto* row = sheet->rows().GetOrCreateItem(0);
  // Row 0 is made bold after column 5 was given a red fill, so the cell where they cross must
  // exist on its own and carry both.
  row->Style().Font().SetStyleBit(kFontBold, true);
  // Existing cells turn bold and keep their own fill.
  EXPECT_TRUE(a->Style().Font().Style() & kFontBold);
  EXPECT_EQ(a->Style().Brush().BackgroundColor(), RgbColor(0, 0, 255));
  // The crossing of the bold row and the red column becomes bold and red.
  Cell* crossing = sheet->cell(0, 5);
  ASSERT_NE(crossing, nullptr);
  EXPECT_TRUE(crossing->Style().Font().Style() & kFontBold);
  EXPECT_EQ(crossing->Style().Brush().BackgroundColor(), RgbColor(255, 0, 0));
  // New cells inherit from their row and column.
  EXPECT_TRUE(CellAt(0, 9)->Style().Font().Style() & kFontBold);
  // Row 7 has no style, so a new cell in column 5 gets the red fill but not bold.
  Cell* in_column = CellAt(7, 5);
  EXPECT_EQ(in_column->Style().Brush().BackgroundColor(), RgbColor(255, 0, 0));
  EXPECT_FALSE(in_column->Style().Font().Style() & kFontBold);
  // For a cell that was never created, GetCellStyle returns the handle of its column.
  EXPECT_EQ(sheet->GetCellStyle(50, 5), column->StyleHandle());
}

TEST_F(StyleTest, TheDefaultStyleChangesEveryUnstyledCell) {
  Cell* a = CellAt(0, 0);
  // The new font name reaches a cell with no style of its own, and that cell still counts as
  // default.
  book->DefaultCellStyle().Font().SetName(u"Arial");
  EXPECT_EQ(a->Style().Font().Name(), u"Arial");
  EXPECT_TRUE(a->Style().IsDefault());
  // ResetContent brings back the default font, and a sheet is appended before sheet(0) is used.
  book->ResetContent();
  book->AppendSheet();
  EXPECT_EQ(book->sheet(0)->CreateCell(0, 0)->Style().Font().Name(),
            u"Calibri");
}

// A theme colour is a colour the theme names: it travels with the colour it
// shows, and a colour set by value drops it.
TEST_F(StyleTest, ThemeColoursTravelWithTheirColours) {
  CellStylePool& pool = book->cell_styles();
  // The font and brush are cloned from the defaults, given a colour together with its theme tag,
  // and interned. The style built from them is then interned too.
  auto font = pool.fonts().default_handle()->Clone();
  font->color = RgbColor(0x05, 0x63, 0xC1);
  font->theme_color = {10, 0};
  auto brush = pool.brushes().default_handle()->Clone();
  brush->background_color = RgbColor(0xDA, 0xE3, 0xF3);
  brush->background_theme = {4, 0.8};
  auto themed =
      pool.CreateHandle(pool.fonts().Intern(std::move(font)), nullptr, nullptr,
                        pool.brushes().Intern(std::move(brush)));
  themed->style_format = 0;
  CellStyleHandle* handle = pool.Intern(std::move(themed));
  Cell* a = CellAt(0, 0);
  a->Style().SetAlignHorz(HorzAlign::kCenter);
  // A row given the themed style passes it on whole to its cells.
  auto* row = sheet->rows().GetOrCreateItem(0);
  // The row passes on its font and brush, theme tags included, while cell a keeps its own centre
  // alignment.
  row->Style().SetHandle(handle);
  EXPECT_EQ(a->Style().Font().handle().theme_color, (ThemeColor{10, 0}));
  EXPECT_EQ(a->Style().Brush().handle().background_theme, (ThemeColor{4, 0.8}));
  EXPECT_EQ(a->Style().Brush().BackgroundColor(), RgbColor(0xDA, 0xE3, 0xF3));
  EXPECT_EQ(a->Style().AlignHorz(), HorzAlign::kCenter);
  // Setting a colour by value clears the theme tag on both the font and the brush.
  a->Style().Font().SetColor(RgbColor(255, 0, 0));
  a->Style().Brush().SetBackgroundColor(RgbColor(0, 255, 0));
  EXPECT_FALSE(a->Style().Font().handle().theme_color.IsSet());
  EXPECT_FALSE(a->Style().Brush().handle().background_theme.IsSet());
  // The same colour by value is another font: a save names it by value.
  auto by_value = handle->font()->Clone();
  // SetColor with the same RGB still drops the theme tag, so the clone no longer equals the themed
  // font.
  by_value->SetColor(handle->font()->color);
  EXPECT_FALSE(by_value->Equals(*handle->font()));
}

// A new workbook has the default theme and the one "Normal" style, also
// after its content was reset.
TEST_F(StyleTest, ResettingBringsBackTheDefaultThemeAndNormalStyle) {
  CellStylePool& pool = book->cell_styles();
  // Changes theme colour 4 and adds a named style so that the reset below has something to undo.
  pool.theme().colors[4].rgb = RgbColor(1, 2, 3);
  pool.named_styles().AddStyle({.name = u"Titolo", .format = 0});
  // The pool reference taken above is still used after the reset, so the test relies on the pool
  // object outliving ResetContent.
  book->ResetContent();
  EXPECT_EQ(pool.theme().colors[4].rgb, RgbColor(0x4F, 0x81, 0xBD));
  ASSERT_EQ(pool.named_styles().styles().size(), 1u);
  EXPECT_EQ(pool.named_styles().styles()[0].name, u"Normal");
  EXPECT_EQ(pool.named_styles().styles()[0].builtin_id, 0);
  EXPECT_EQ(pool.named_styles().formats().size(), 1u);
}

TEST_F(StyleTest, IndentIsClamped) {
  Cell* a = CellAt(0, 0);
  // The indent is clamped to the range 0 to 250. For example, 400 becomes 250 and -3 becomes 0.
  a->Style().SetAlignHorzIndent(400);
  EXPECT_EQ(a->Style().AlignHorzIndent(), 250);
  a->Style().SetAlignHorzIndent(-3);
  EXPECT_EQ(a->Style().AlignHorzIndent(), 0);
}

TEST(ColumnWidthTest, ConversionsMatchTheExcelUnits) {
  // The expected values agree by plain arithmetic: 61 = 8 × 7 + 5, and 8.7109375 = 2230/256.
  ExcelColumnWidthHelper helper(FontMetrics{7, 15});
  EXPECT_DOUBLE_EQ(helper.CharsToWidth(8), 8.7109375);
  EXPECT_EQ(helper.WidthToPixels(8.7109375), 61);
  EXPECT_EQ(helper.CharsToPixels(8), 61);
  EXPECT_DOUBLE_EQ(helper.PixelsToWidth(61), 8.7109375);
  // Converting levels 1 to 10 to pixels and back must give the same level.
  for (int levels = 1; levels <= 10; ++levels) {
    EXPECT_EQ(helper.IndentPixelsToLevels(helper.IndentLevelsToPixels(levels)),
              levels);
  }
}

}  // namespace
}  // namespace numira
