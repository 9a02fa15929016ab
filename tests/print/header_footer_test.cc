/*
 * Checks how a header or footer section with '&' codes expands into runs of text and font settings
 * for one page, and which header or footer a page number selects. The text codes take their values
 * from a shared context. The font codes never show up in the text; they only start new runs.
 */
#include "print/header_footer.h"

#include <gtest/gtest.h>

#include "platform/text.h"

namespace numira {
namespace {

// A fixed context for page 3 of 12, which every expected text below relies on.
HeaderFooterContext Context() {
  HeaderFooterContext c;
  c.page = 3;
  c.pages = 12;
  c.date = u"14/12/2026";
  c.time = u"20:35";
  c.file = u"Offerta.xlsx";
  c.folder = u"/home/anna/";
  c.sheet = u"Foglio1";
  return c;
}

TEST(HeaderFooterTest, CodesAreFilledIn) {
  const struct {
    const char16_t* section;
    const char* text;
  } cases[] = {
      {u"Pagina &P di &N", "Pagina 3 di 12"},
      {u"&P+1 / &P-2", "4 / 1"},
      {u"&D &T", "14/12/2026 20:35"},
      {u"&Z&F - &A", "/home/anna/Offerta.xlsx - Foglio1"},
      {u"Rossi && Figli", "Rossi & Figli"},
      {u"&\"Arial,Bold\"&14Titolo", "Titolo"},
      {u"&KFF0000Rosso&K000000 nero", "Rosso nero"},
      {u"&B&I&U&S&X&Ytesto&G", "testo"},
      {u"&Q sconosciuto", " sconosciuto"},  // an unknown code shows nothing
      {u"finale &", "finale "},
      {u"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(
        ToUtf8(HeaderFooterPlainText(ExpandHeaderFooter(c.section, Context()))),
        c.text)
        << ToUtf8(c.section);
  }
}

TEST(HeaderFooterTest, FontCodesCutTheTextIntoRuns) {
  // Five runs: "a" plain, "b" bold, "c" after the second &B turned bold off and the font code set
  // Times New Roman italic at 16, "d" red, and "e" after "-,Regular", which keeps the font name
  // but resets the style.
  auto runs = ExpandHeaderFooter(
      u"a&Bb&B&\"Times New Roman,Italic\"&16c&KFF0000d&\"-,Regular\"e",
      Context());
  ASSERT_EQ(runs.size(), 5u);
  EXPECT_EQ(ToUtf8(runs[0].text), "a");
  EXPECT_FALSE(runs[0].bold);
  EXPECT_TRUE(runs[1].bold);
  EXPECT_EQ(ToUtf8(runs[2].font), "Times New Roman");
  EXPECT_TRUE(runs[2].italic);
  EXPECT_EQ(runs[2].size, 16);
  EXPECT_TRUE(runs[3].has_color);
  EXPECT_EQ(runs[3].color, 0xFF0000u);
  EXPECT_EQ(ToUtf8(runs[4].font), "Times New Roman");  // "-" keeps it
  EXPECT_FALSE(runs[4].italic);
  EXPECT_EQ(runs[4].size, 16);
}

// Page 1 takes the first-page header and even pages the even-page header, but only once those have
// content; every other page falls back to the common one.
TEST(HeaderFooterTest, FirstAndEvenPagesHaveTheirOwnWhenGiven) {
  PrintHeaderFooter hf;
  hf.common_header.SetSection(1, u"comune");
  EXPECT_EQ(&PageHeader(hf, 1), &hf.common_header);
  hf.first_page_header.SetSection(1, u"prima");
  hf.even_pages_header.SetSection(1, u"pari");
  EXPECT_EQ(&PageHeader(hf, 1), &hf.first_page_header);
  EXPECT_EQ(&PageHeader(hf, 2), &hf.even_pages_header);
  EXPECT_EQ(&PageHeader(hf, 3), &hf.common_header);
  // No even-page footer was set, so page 2 falls back to the common footer.
  EXPECT_EQ(&PageFooter(hf, 2), &hf.common_footer);
}

}  // namespace
}  // namespace numira
