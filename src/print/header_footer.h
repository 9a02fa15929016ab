// The header and footer codes of printed pages: a section's text with its
// codes (&P page, &N pages, &D date, &T time, &F file, &A sheet, &Z folder,
// && an ampersand) filled in, cut into runs by its font codes (&"Font,Style",
// &12 size, &B bold, &I italic, &U underline, &S strikeout, &X superscript,
// &Y subscript, &K colour).
#ifndef NUMIRA_PRINT_HEADER_FOOTER_H_
#define NUMIRA_PRINT_HEADER_FOOTER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/print_options.h"

namespace numira {

// What the codes of a page's header and footer stand for.
struct HeaderFooterContext {
  int page = 1;
  int pages = 1;
  std::u16string date;  // already formatted, as the regional short date
  std::u16string time;
  std::u16string file;    // the file name without its folder
  std::u16string folder;  // the folder, with its final separator
  std::u16string sheet;
};

// A piece of text in one font. Empty font name and size 0: the default.
struct HeaderFooterRun {
  std::u16string text;
  std::u16string font;
  double size = 0;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeout = false;
  bool superscript = false;
  bool subscript = false;
  uint32_t color = 0;  // RGB
  bool has_color = false;
};

// A section's runs (neighbouring runs in one font are joined; a section
// that shows nothing gives none).
std::vector<HeaderFooterRun> ExpandHeaderFooter(
    std::u16string_view section, const HeaderFooterContext& context);

// The run texts joined: what the section reads.
std::u16string HeaderFooterPlainText(const std::vector<HeaderFooterRun>& runs);

// The header or footer text a page shows: the first page's or the even
// pages' own when the sheet gives them, else the common one.
const PrintHeaderFooterText& PageHeader(const PrintHeaderFooter& hf, int page);
const PrintHeaderFooterText& PageFooter(const PrintHeaderFooter& hf, int page);

}  // namespace numira

#endif  // NUMIRA_PRINT_HEADER_FOOTER_H_
