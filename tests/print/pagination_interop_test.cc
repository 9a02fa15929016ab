// Our page counts against LibreOffice's: each workbook is saved as XLSX
// with its page set-up, LibreOffice headless exports it to PDF, and the
// PDF's page count (pdfinfo) must equal ours; the page set-up also reads
// back from our own file to the same pages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "formats/formats.h"
#include "model/cell.h"
#include "model/defined_names.h"
#include "model/sheet.h"
#include "model/table_items.h"
#include "model/workbook.h"
#include "print/pagination.h"
#include "program_runner.h"

namespace numira {
namespace {

namespace fs = std::filesystem;

// The PDF's page count, or -1.
int PdfPages(const std::string& pdf, const std::string& log) {
  if (RunProgram({"/usr/bin/pdfinfo", pdf}, log) != 0) return -1;
  std::string info = ReadFile(log);
  size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

TEST(PaginationInteropTest, PageCountsAgreeWithLibreOffice) {
  RegisterStandardFileFormats();
  const fs::path dir = fs::temp_directory_path() /
                       ("numira-pages-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // Columns of 127 pixels (95.25 points: 5.49 to an A4 portrait width) and
  // rows of 37 pixels (27 points: 28.5 to its height), so that the peer's
  // own rounding of sizes cannot move a line across a page edge.
  struct Case {
    const char* name;
    int rows, columns;
    std::function<void(Sheet*)> set_up;
    // Where the peer differs on purpose: its page count (else ours).
    int peer_pages = -1;
  } cases[] = {
      {"a4", 60, 13, [](Sheet*) {}},
      {"landscape", 60, 13,
       [](Sheet* s) {
         s->print_options().page.orientation = PageOrientation::kLandscape;
       }},
      {"letter", 80, 7,
       [](Sheet* s) { s->print_options().page.paper.SetSizeId(1); }},
      {"scale", 100, 13,
       [](Sheet* s) { s->print_options().page.SetScale(60); }},
      {"fit", 100, 13,
       [](Sheet* s) { s->print_options().page.SetFitToWidth(1); }},
      {"breaks", 50, 8,
       [](Sheet* s) {
         s->print_options().pagination.row_breaks = {10, 20};
         s->print_options().pagination.column_breaks = {2};
       }},
      {"hidden", 60, 4,
       [](Sheet* s) {
         for (int r = 10; r < 40; ++r)
           s->rows().GetOrCreateItem(r)->SetVisible(false);
       }},
      // 5 pages with the titles repeated, 4 without: the peer's PDF export
      // does not repeat the print titles of a workbook file (one written by
      // openpyxl neither).
      {"titles", 110, 3,
       [](Sheet* s) {
         s->workbook()->defined_names()->Add(u"_xlnm.Print_Titles",
                                             u"=Foglio1!$1:$3", s);
       },
       4},
      {"area", 60, 13,
       [](Sheet* s) {
         s->print_options().source.area.Set({1, 1, 3, 40});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Workbook book;
    Sheet* sheet = book.sheet(0);
    for (int col = 0; col < c.columns; ++col)
      sheet->columns().GetOrCreateItem(col)->SetSize(127);
    for (int r = 0; r < c.rows; ++r) {
      sheet->rows().GetOrCreateItem(r)->SetSize(37);
      for (int col = 0; col < c.columns; ++col)
        sheet->CreateCell(r, col)->SetFloat(r * 100 + col);
    }
    PrintMargins& m = sheet->print_options().page.margins;
    for (auto side : {PrintMargins::kLeft, PrintMargins::kRight,
                      PrintMargins::kTop, PrintMargins::kBottom})
      m.Set(side, 0.5);
    m.Set(PrintMargins::kHeader, 0.25);
    m.Set(PrintMargins::kFooter, 0.25);
    if (!sheet->print_options().page.paper.assigned())
      sheet->print_options().page.paper.SetSizeId(9);
    c.set_up(sheet);
    const size_t ours = PaginateSheet(*sheet).pages.size();
    const std::string xlsx = (dir / (std::string(c.name) + ".xlsx")).string();
    book.SaveToFile(xlsx);

    Workbook back;
    back.LoadFromFile(xlsx);
    EXPECT_EQ(PaginateSheet(*back.sheet(0)).pages.size(), ours)
        << "read back from our file";

    const std::string log = (dir / "soffice.log").string();
    int rc = RunProgram(
        {"/usr/bin/soffice",
         "-env:UserInstallation=file://" + (dir / "profile").string(),
         "--headless", "--convert-to", "pdf", "--outdir", dir.string(), xlsx},
        log);
    ASSERT_EQ(rc, 0) << ReadFile(log);
    int theirs = PdfPages((dir / (std::string(c.name) + ".pdf")).string(),
                          (dir / "pdfinfo.log").string());
    EXPECT_EQ(c.peer_pages >= 0 ? c.peer_pages : static_cast<int>(ours),
              theirs);
  }
  if (!::testing::Test::HasFailure()) fs::remove_all(dir);
}

}  // namespace
}  // namespace numira
