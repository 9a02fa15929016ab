// Pagination worked out by hand: every column 100 pixels (75 points) and
// every row 41 pixels (30 points and the grid line), so that an A4 portrait
// page with the default 12.7 mm margins (523.3 x 769.9 points printable) holds
// 6 columns and 25 rows at 100 %.
#include "print/pagination.h"

#include <gtest/gtest.h>

#include <vector>

#include "model/cell.h"
#include "model/defined_names.h"
#include "model/sheet.h"
#include "model/table_items.h"
#include "model/workbook.h"

namespace numira {
namespace {

class PaginationTest : public ::testing::Test {
 protected:
  PaginationTest() : sheet(book.sheet(0)) {
    // 100 pixels are 75 points: 523.3 / 75 = 6.98 gives 6 columns a page, and 769.9 / 30 = 25.7
    // gives 25 rows.
    sheet->options().default_column_width = 100;
    sheet->options().default_row_height = 41;
  }
  // Something in every cell of the rows and columns given (0-based).
  void Fill(int32_t rows, int32_t columns) {
    for (int32_t r = 0; r < rows; ++r)
      for (int32_t c = 0; c < columns; ++c)
        sheet->CreateCell(r, c)->SetFloat(1);
  }
  PrintOptions& options() { return sheet->print_options(); }
  // Pages are recomputed from the current options on every call.
  SheetPages Pages() { return PaginateSheet(*sheet); }

  // `book` is declared before `sheet`, so it is built before the constructor's initializer reads
  // book.sheet(0).
  Workbook book;
  Sheet* sheet;
};

// Turns (first, last) pairs into inclusive spans.
std::vector<LineSpan> Spans(std::initializer_list<std::pair<int, int>> list) {
  std::vector<LineSpan> spans;
  for (auto [first, last] : list) spans.push_back({first, last});
  return spans;
}

TEST_F(PaginationTest, SetUpsSplitRowsAndColumns) {
  struct Case {
    const char* name;
    void (*set_up)(PrintOptions&);
    std::vector<LineSpan> rows, columns;
    double scale;
  };
  // Each case is a worked division. Landscape: 769.9 / 75 gives 10 columns and 523.3 / 30 gives 17
  // rows. At 50 % the rows are 15 points, so 769.9 / 15 gives 51 rows. Letter: 540 / 75 gives 7
  // columns and 720 / 30 gives 24 rows. One-inch margins: 451.3 / 75 gives 6 columns and 697.9 /
  // 30 gives 23 rows.
  const Case cases[] = {
      {"A4 portrait, default margins", [](PrintOptions&) {},
       Spans({{0, 24}, {25, 49}, {50, 59}}), Spans({{0, 5}, {6, 11}, {12, 12}}),
       1},
      {"landscape: 769.9 x 523.3",
       [](PrintOptions& o) {
         o.page.orientation = PageOrientation::kLandscape;
       },
       Spans({{0, 16}, {17, 33}, {34, 50}, {51, 59}}),
       Spans({{0, 9}, {10, 12}}), 1},
      {"50 %", [](PrintOptions& o) { o.page.SetScale(50); },
       Spans({{0, 50}, {51, 59}}), Spans({{0, 12}}), 0.5},
      {"Letter: 540 x 720", [](PrintOptions& o) { o.page.paper.SetSizeId(1); },
       Spans({{0, 23}, {24, 47}, {48, 59}}), Spans({{0, 6}, {7, 12}}), 1},
      {"one-inch margins: 451.3 x 697.9",
       [](PrintOptions& o) {
         for (auto m : {PrintMargins::kLeft, PrintMargins::kRight,
                        PrintMargins::kTop, PrintMargins::kBottom})
           o.page.margins.Set(m, 1);
       },
       Spans({{0, 22}, {23, 45}, {46, 59}}), Spans({{0, 5}, {6, 11}, {12, 12}}),
       1},
      // 13 columns of 75 points in 523.3: at most 53 %; then 30 x 0.53 =
      // 15.9 points a row, 48 rows a page.
      {"fit to one page wide", [](PrintOptions& o) { o.page.SetFitToWidth(1); },
       Spans({{0, 47}, {48, 59}}), Spans({{0, 12}}), 0.53},
      // 60 rows of 30 points in 769.9: at most 42 %.
      {"fit to one page",
       [](PrintOptions& o) {
         o.page.SetFitToWidth(1);
         o.page.SetFitToHeight(1);
       },
       Spans({{0, 59}}), Spans({{0, 12}}), 0.42},
      {"manual breaks before row 11 and column D",
       [](PrintOptions& o) {
         // Each break starts a page at row 10 or column 3, and the counting of 25 rows or 6
         // columns starts again from there.
         o.pagination.row_breaks = {10};
         o.pagination.column_breaks = {3};
       },
       Spans({{0, 9}, {10, 34}, {35, 59}}), Spans({{0, 2}, {3, 8}, {9, 12}}),
       1},
      {"fitting ignores manual breaks",
       [](PrintOptions& o) {
         o.pagination.row_breaks = {10};
         o.page.SetFitToWidth(1);
         o.page.SetFitToHeight(1);
       },
       Spans({{0, 59}}), Spans({{0, 12}}), 0.42},
      {"a print area",
       [](PrintOptions& o) {
         o.source.area.Set({2, 2, 4, 4});
       },
       Spans({{2, 4}}), Spans({{2, 4}}), 1},
  };
  Fill(60, 13);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cells are filled once; only the options are reset, so each set-up starts from the defaults.
    options().Reset();
    c.set_up(options());
    SheetPages p = Pages();
    EXPECT_EQ(p.row_bands, c.rows);
    EXPECT_EQ(p.column_bands, c.columns);
    EXPECT_DOUBLE_EQ(p.scale, c.scale);
    // One page for each pair of row band and column band.
    EXPECT_EQ(p.pages.size(), c.rows.size() * c.columns.size());
  }
}

TEST_F(PaginationTest, PagesGoDownThenOverUnlessAskedOtherwise) {
  Fill(60, 13);
  SheetPages down = Pages();
  // Three row bands by three column bands. Going down first, pages[1] is the second row band, and
  // pages[3] starts the second column band.
  ASSERT_EQ(down.pages.size(), 9u);
  EXPECT_EQ(down.pages[1].rows, (LineSpan{25, 49}));
  EXPECT_EQ(down.pages[1].columns, (LineSpan{0, 5}));
  EXPECT_EQ(down.pages[3].columns, (LineSpan{6, 11}));
  // Going over first, pages[1] is the second column band; page numbers count from 1.
  options().printing.page_order = PageOrder::kOverThenDown;
  SheetPages over = Pages();
  EXPECT_EQ(over.pages[1].rows, (LineSpan{0, 24}));
  EXPECT_EQ(over.pages[1].columns, (LineSpan{6, 11}));
  EXPECT_EQ(over.pages[8].number, 9);
}

TEST_F(PaginationTest, HiddenLinesTakeNoRoomAndBigLinesGetTheirOwnPage) {
  Fill(60, 3);
  // The 10 hidden rows take no room, so the first band holds rows 0 to 34, of which 25 are
  // visible.
  for (int32_t r = 5; r < 15; ++r)
    sheet->rows().GetOrCreateItem(r)->SetVisible(false);
  // 1000 pixels is 750 points, more than 523.3, so column 1 fills a page alone and neither
  // neighbour can join it.
  sheet->columns().GetOrCreateItem(1)->SetSize(1000);  // wider than a page
  SheetPages p = Pages();
  EXPECT_EQ(p.row_bands, Spans({{0, 34}, {35, 59}}));
  EXPECT_EQ(p.column_bands, Spans({{0, 0}, {1, 1}, {2, 2}}));
}

TEST_F(PaginationTest, TitleRowsRepeatOnTheLaterPages) {
  Fill(60, 2);
  book.defined_names()->Add(u"_xlnm.Print_Titles", u"=Foglio1!$1:$2", sheet);
  LineSpan rows, columns;
  // $1:$2 gives the 0-based rows 0 to 1 and no title columns.
  PrintTitles(*sheet, &rows, &columns);
  EXPECT_EQ(rows, (LineSpan{0, 1}));
  EXPECT_TRUE(columns.empty());
  // The first page shows the titles in place; the others give them 60
  // points: 23 rows of 30 in 709.9.
  SheetPages p = Pages();
  EXPECT_EQ(p.row_bands, Spans({{0, 24}, {25, 47}, {48, 59}}));
}

TEST_F(PaginationTest, NothingToPrint) {
  EXPECT_FALSE(PrintedArea(*sheet).IsValid());
  // With no cells there is no printed area and so no pages.
  EXPECT_TRUE(Pages().pages.empty());
  sheet->CreateCell(3, 2)->SetString(u"x");
  // The area starts at the only cell, row 3 and column 2, and one page holds it.
  CellArea a = PrintedArea(*sheet);
  EXPECT_EQ(a.top, 3);
  EXPECT_EQ(a.left, 2);
  EXPECT_EQ(Pages().pages.size(), 1u);
}

}  // namespace
}  // namespace numira
