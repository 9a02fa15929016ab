// What the writer saves the reader reads back as it was: the corpus
// workbooks and a workbook made here, loaded, saved as .xls and loaded
// again, compare equal; and the records the writer lays out.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "formats/formats.h"
#include "formats/ole/le_bytes.h"
#include "formats/ole/ole_document.h"
#include "formats/xls/xls_format.h"
#include "formula/formula.h"
#include "formula/parser.h"
#include "model/cell.h"
#include "model/cell_style.h"
#include "model/containers.h"
#include "model/defined_names.h"
#include "model/merged_cells.h"
#include "model/print_options.h"
#include "model/sheet.h"
#include "model/table_items.h"
#include "model/workbook.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "workbook_compare.h"

namespace numira {
namespace {

// Fixture shared by the round-trip tests: each test starts with the formats registered and the
// texts translated, then saves books into memory and can split the saved Workbook stream into its
// records.
class XLSRoundTripTest : public ::testing::Test {
 protected:
  // LoadFromFile is given only a path and no format, so the formats must be registered before any
  // test loads a corpus file.
  void SetUp() override {
    TranslateCoreTexts();
    RegisterStandardFileFormats();
  }

  // The bytes are a whole compound document, not the bare workbook stream, which is why Records
  // opens them with OLEDocumentReader before reading records.
  std::vector<uint8_t> Save(Workbook& book) {
    MemoryOutputStream out;
    book.SaveToStream(out, format_);
    return out.bytes();
  }

  // The records of the saved workbook stream: (id, body).
  std::vector<std::pair<uint16_t, std::vector<uint8_t>>> Records(
      Workbook& book) {
    std::vector<uint8_t> file = Save(book);
    OLEDocumentReader document(file);
    std::vector<uint8_t> stream =
        document.ReadStream(document.Find(u"Workbook"));
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> out;
    // Each record is a 4-byte head of two little-endian 16-bit words, id then body size, followed
    // by the body; the loop stops once fewer than 4 bytes remain. Example: a head 0A 00 00 00
    // gives id 0x000A with an empty body, and at moves on by 4.
    for (size_t at = 0; at + 4 <= stream.size();) {
      uint16_t id = le::Get16(&stream[at]), size = le::Get16(&stream[at + 2]);
      out.emplace_back(id,
                       std::vector<uint8_t>(stream.begin() + at + 4,
                                            stream.begin() + at + 4 + size));
      at += 4 + size;
    }
    return out;
  }

  // Parses text into a Formula bound to the cell and hands it to the cell; columns above 0 makes
  // it an array formula, so 2 and 2 at row 7, column 1 fill a 2 by 2 block for {1,2;3,4}.
  void PutFormula(Sheet* sheet, int32_t row, int32_t column,
                  std::u16string_view text, int32_t columns = 0,
                  int32_t rows = 0) {
    Cell* cell = sheet->CreateCell(row, column);
    auto f = std::make_unique<Formula>(sheet->workbook(), cell);
    ParseFormulaText(text, f.get(), FormatSettings());
    // An ASSERT inside a void helper returns from the helper only; the calling test records the
    // failure and goes on.
    ASSERT_FALSE(f->HasSyntaxError()) << ToUtf8(text);
    // raw is kept because release() moves ownership to the cell and leaves f empty, so
    // SetArrayArea must go through raw.
    Formula* raw = f.get();
    cell->SetFormula(f.release());
    if (columns > 0) raw->SetArrayArea(columns, rows);
  }

  // The same format object writes in Save and reads in LoadFromStream, so each round trip uses one
  // format both ways.
  XLSFileFormat format_;
};

// Default options compare every part; tests that start from .xlsx switch off what .xls cannot
// hold.
CompareOptions WhatTheFormatKeeps() { return CompareOptions(); }

// Each corpus file is loaded by path, saved to bytes, loaded back from those bytes and compared;
// CompareWorkbooks returns an empty string when nothing differs.
TEST_F(XLSRoundTripTest, CorpusWorkbooksComeBackEqual) {
  for (const char* name :
       {"lo_values.xls", "gnm_values.xls", "xlwt_basic.xls"}) {
    // Names the file in any failure raised during this iteration.
    SCOPED_TRACE(name);
    Workbook original;
    original.LoadFromFile(std::string(NUMIRA_PEER_DATA_DIR) + "/corpus/" +
                          name);
    std::vector<uint8_t> bytes = Save(original);
    Workbook again;
    again.LoadFromStream(bytes, format_);
    EXPECT_EQ(CompareWorkbooks(original, again, WhatTheFormatKeeps()), "");
  }
}

// Workbooks of the other format keep their values and formulas; their
// styles meet the limits of this one (fewer font families, a palette).
TEST_F(XLSRoundTripTest, XLSXWorkbooksKeepTheirValuesAndFormulas) {
  for (const char* name : {"lo_values.xlsx", "opx_values.xlsx",
                           "gnm_values.xlsx", "lxw_basic.xlsx"}) {
    SCOPED_TRACE(name);
    Workbook original;
    original.LoadFromFile(std::string(NUMIRA_PEER_DATA_DIR) + "/corpus/" +
                          name);
    std::vector<uint8_t> bytes = Save(original);
    Workbook again;
    again.LoadFromStream(bytes, format_);
    // Values and formulas stay compared; only the four parts below are switched off.
    CompareOptions options = WhatTheFormatKeeps();
    options.styles = false;
    options.sizes = false;
    options.view = false;   // the format says every view option
    options.print = false;  // even and first pages have no own header
    EXPECT_EQ(CompareWorkbooks(original, again, options), "");
  }
}

TEST_F(XLSRoundTripTest, AMadeWorkbookComesBackEqual) {
  Workbook book;
  // Two sheets so a formula can reach the second by its quoted name, 'Altro foglio'.
  Sheet* data = book.sheet(0);
  data->SetCaption(u"Dati");
  Sheet* other = book.AppendSheet(u"Altro foglio");
  data->CreateCell(0, 0)->SetFloat(42);
  data->CreateCell(1, 0)->SetFloat(-0.1);
  data->CreateCell(2, 0)->SetString(u"Città di Perù ☺");
  data->CreateCell(3, 0)->SetBoolean(true);
  data->CreateCell(4, 0)->SetErrorCode(ErrorCode::kNA);
  // A 10000-character text is too long for one record body, so its characters must run on into
  // further records.
  data->CreateCell(5, 0)->SetString(std::u16string(10000, u'x'));
  Cell* styled = data->CreateCell(6, 0);
  styled->SetFloat(0.25);
  styled->Style().DataFormat().SetFormatCode(u"0.0%");
  styled->Style().Font().SetStyleBit(kFontBold, true);
  styled->Style().Font().SetColor(RgbColor(255, 0, 0));
  styled->Style().Brush().SetBackgroundColor(RgbColor(255, 255, 0));
  styled->Style().SetAlignHorz(HorzAlign::kCenter);
  styled->Style().Borders(BorderSide::kBottom).SetStyle(BorderStyle::kThin);
  // Rate refers to Dati!$A$1, so the formula using it adds 42 and the 8 put on the other sheet, 50
  // after Recalculate.
  book.defined_names()->Add(u"Rate", u"=Dati!$A$1");
  PutFormula(data, 0, 1, u"=A1*2+A2");
  PutFormula(data, 1, 1, u"=IF(A4,\"yes\",\"no\")");
  PutFormula(data, 2, 1, u"=IFERROR(1/0,\"none\")");
  PutFormula(data, 3, 1, u"=SUMIFS(A1:A2,A1:A2,\">0\")");
  PutFormula(data, 4, 1, u"=Rate+'Altro foglio'!A1");
  PutFormula(data, 5, 1, u"=SUM(A:A)");
  PutFormula(data, 6, 1, u"=A1>1");
  // The array fills rows 7 and 8 of column 1 and the next, so the next formula goes to row 9 to
  // stay clear of it.
  PutFormula(data, 7, 1, u"={1,2;3,4}", 2, 2);
  PutFormula(data, 9, 1, u"=CONCATENATE(A3,\"!\")");
  other->CreateCell(0, 0)->SetFloat(8);
  data->merged_areas().Add(CellArea::Of(3, 0, 4, 1));
  data->FreezePanes(1, 1);
  PrintOptions& print = data->print_options();
  print.page.margins.Set(PrintMargins::kLeft, 0.5);
  print.page.margins.Set(PrintMargins::kHeader, 0.3);
  print.page.orientation = PageOrientation::kLandscape;
  print.page.SetFitToWidth(1);
  print.page.SetFitToHeight(2);
  print.page.paper.SetSizeId(9);
  print.header_footer.common_header.SetSection(0, u"Offerta");
  print.header_footer.common_footer.SetSection(2, u"Pagina &P");
  print.source.grid_lines = TriState::kTrue;
  print.printing.horizontal_centered = TriState::kTrue;
  print.pagination.row_breaks = {10, 20};
  print.source.area.Set(CellArea::Of(0, 0, 3, 9));
  // The format says each view option (no "as the workbook says").
  for (Sheet* s : {data, other}) {
    s->options().grid_lines = TriState::kFalse;
    s->options().headers = TriState::kTrue;
    s->options().show_formulas = TriState::kFalse;
    s->options().zero_values = TriState::kTrue;
  }
  data->columns().GetOrCreateItem(2)->SetSize(150);
  data->rows().GetOrCreateItem(3)->SetVisible(false);
  // Recalculate before saving so the file holds each formula's result; B3 reads back "none"
  // because 1/0 is an error and IFERROR then gives its second argument.
  book.Recalculate();
  std::vector<uint8_t> bytes = Save(book);
  Workbook again;
  again.LoadFromStream(bytes, format_);
  EXPECT_EQ(CompareWorkbooks(book, again, WhatTheFormatKeeps()), "");
  EXPECT_EQ(ToUtf8(again.sheet(0)->cell(2, 1)->GetText()), "none");
}

// The checks need the long string to take at least three records: the one with id 0x00FC and two
// following records with id 0x003C, each body at most 8224 bytes.
TEST_F(XLSRoundTripTest, LongStringsContinueWithTheirFlagByte) {
  Workbook book;
  book.sheet(0)->CreateCell(0, 0)->SetString(std::u16string(10000, u'z'));
  auto records = Records(book);
  size_t sst = 0;
  while (sst < records.size() && records[sst].first != 0x00FC) ++sst;
  ASSERT_LT(sst + 2, records.size());
  EXPECT_EQ(records[sst + 1].first, 0x003C);
  EXPECT_EQ(records[sst + 1].second[0], 1);  // the flag byte
  EXPECT_EQ(records[sst + 2].first, 0x003C);
  for (const auto& [id, body] : records) EXPECT_LE(body.size(), 8224u);
  // The search starts at sst, so the 0x00FF record must come after the string record.
  size_t ext = sst;
  while (ext < records.size() && records[ext].first != 0x00FF) ++ext;
  ASSERT_LT(ext, records.size());
  EXPECT_EQ(records[ext].second.size(), 2u + 8u);  // one bucket
}

// Each record with id 0x0085 starts its body with a 32-bit stream offset; at that offset there
// must be a BOF as Bof in xls_test_util.h builds it, id 0x0809, then the size word and the version
// word, so the type 0x0010 sits at offset + 6.
TEST_F(XLSRoundTripTest, BoundSheetsPointAtTheirSheetsBof) {
  Workbook book;
  book.AppendSheet(u"Second");
  std::vector<uint8_t> file = Save(book);
  OLEDocumentReader document(file);
  std::vector<uint8_t> stream = document.ReadStream(document.Find(u"Workbook"));
  int sheets = 0;
  for (size_t at = 0; at + 4 <= stream.size();) {
    uint16_t id = le::Get16(&stream[at]), size = le::Get16(&stream[at + 2]);
    if (id == 0x0085) {
      uint32_t offset = le::Get32(&stream[at + 4]);
      // The offset must leave room for the 8 bytes read from there.
      ASSERT_LT(offset + 8, stream.size());
      EXPECT_EQ(le::Get16(&stream[offset]), 0x0809);
      EXPECT_EQ(le::Get16(&stream[offset + 6]), 0x0010);
      ++sheets;
    }
    at += 4 + size;
  }
  // A new Workbook already has sheet 0, so with the appended one there are two.
  EXPECT_EQ(sheets, 2);
}

// Formula records have id 0x0006; the test reads the cached result at fixed byte positions of each
// body, and a text result is expected in a record with id 0x0207 right after its formula.
TEST_F(XLSRoundTripTest, FormulaResultsAreCachedWithTheirType) {
  Workbook book;
  Sheet* s = book.sheet(0);
  PutFormula(s, 0, 0, u"=1<2");
  PutFormula(s, 1, 0, u"=\"a\"&\"b\"");
  book.Recalculate();
  auto records = Records(book);
  std::vector<std::vector<uint8_t>> formulas;
  bool string_follows = false;
  for (size_t i = 0; i < records.size(); ++i) {
    if (records[i].first != 0x0006) continue;
    formulas.push_back(records[i].second);
    // Only a record directly after the formula counts; its first byte must be 2, the length of
    // "ab".
    if (i + 1 < records.size() && records[i + 1].first == 0x0207) {
      string_follows = true;
      EXPECT_EQ(records[i + 1].second[0], 2);  // "ab"
    }
  }
  // One record per PutFormula call, no more.
  ASSERT_EQ(formulas.size(), 2u);
  EXPECT_EQ(formulas[0][6], 1);  // Boolean
  EXPECT_EQ(formulas[0][8], 1);  // TRUE
  EXPECT_EQ(formulas[0][12], 0xFF);
  EXPECT_EQ(formulas[1][6], 0);  // text, in the STRING record
  EXPECT_TRUE(string_follows);
}

}  // namespace
}  // namespace numira

namespace numira {
namespace {

// The peers saved the same workbook in both formats: its values, and its
// comments with their texts and authors, read the same from both.
TEST(XLSPeerTwinsTest, TheXLSReadsLikeItsXLSXTwin) {
  // A plain TEST, not the fixture, so it does the same setup the fixture's SetUp does.
  TranslateCoreTexts();
  RegisterStandardFileFormats();
  for (const char* stem : {"lo_values", "gnm_values"}) {
    SCOPED_TRACE(stem);
    std::string base = std::string(NUMIRA_PEER_DATA_DIR) + "/corpus/" + stem;
    Workbook xls, xlsx;
    xls.LoadFromFile(base + ".xls");
    xlsx.LoadFromFile(base + ".xlsx");
    // The peers name some functions and links differently in the two
    // formats (TRUE() and TRUE, STDEV.S and STDEV, a link into the file
    // itself as a file address), and their defined names: the values and
    // the comments are the same.
    CompareOptions options;
    options.styles = false;
    options.sizes = false;
    options.view = false;
    options.print = false;
    options.formulas = false;
    // The .xlsx is the reference; the result holds one difference per line.
    std::string differences = CompareWorkbooks(xlsx, xls, options);
    // Only the names, links and sheet states the peers write differently.
    std::istringstream lines(differences);
    for (std::string line; std::getline(lines, line);) {
      // Any other kind of difference fails the test and prints its line.
      bool expected = line.starts_with("name ") ||
                      line.starts_with("defined names") ||
                      line.find("hyperlinks") != std::string::npos ||
                      line.find("visibility") != std::string::npos;
      EXPECT_TRUE(expected) << line;
    }
    int comments = 0;
    for (int i = 0; i < xls.sheet_count(); ++i) {
      DrawingObjects& a = xls.sheet(i)->drawing_objects();
      DrawingObjects& b = xlsx.sheet(i)->drawing_objects();
      // Sheets are paired by index, and the comment counts must match before texts are matched.
      ASSERT_EQ(a.CommentCount(), b.CommentCount());
      // Each .xlsx comment needs a comment with the same plain text somewhere in the .xls sheet;
      // the order of the objects is not compared.
      for (int k = 0; k < b.Count(); ++k) {
        DrawingObject* theirs = b.item(k);
        if (theirs->kind() != ContainerKind::kComment) continue;
        ++comments;
        bool found = false;
        for (int j = 0; j < a.Count(); ++j) {
          found |= a.item(j)->kind() == ContainerKind::kComment &&
                   a.item(j)->PlainText() == theirs->PlainText();
        }
        EXPECT_TRUE(found) << ToUtf8(theirs->PlainText());
      }
    }
    // Stops the test passing when neither file yields a single comment.
    EXPECT_GT(comments, 0);
  }
}

}  // namespace
}  // namespace numira
