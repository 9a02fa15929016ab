/*
 * Tests the BIFF formula encoder and decoder against a workbook fixture with two sheets and two
 * defined names. Most cases parse a formula into a cell, encode it to token bytes, decode those
 * bytes to text and reparse that text, so a shape passes only if it prints as it was written.
 * Other cases check exact token bytes or give hand-made byte sequences to the decoder, including
 * malformed ones that must yield no text. The fixture's encode and decode contexts map sheets,
 * names and unknown function names to indexes and back, and the two directions must stay
 * consistent.
 */
#include "formats/xls/biff_formula.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "formats/ole/le_bytes.h"
#include "formula/formula.h"
#include "formula/parser.h"
#include "model/cell.h"
#include "model/defined_names.h"
#include "model/format_settings.h"
#include "model/sheet.h"
#include "model/workbook.h"
#include "platform/resources.h"
#include "platform/text.h"

namespace numira {
namespace {

class BiffFormulaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TranslateCoreTexts();
    book_.sheet(0)->SetCaption(u"Data");
    book_.AppendSheet(u"My sheet");
    // Under the encoder's IndexOf + 1, Rate and Total get one-based name indexes, which the
    // decoder turns back into list positions by subtracting 1.
    book_.defined_names()->Add(u"Rate", u"=Data!$A$1");
    book_.defined_names()->Add(u"Total", u"=Data!$B$1:$B$4");
  }

  // Parses a file-syntax formula into a cell at (row, column) of Data.
  std::unique_ptr<Formula> Parse(std::u16string_view text, int32_t row,
                                 int32_t column) {
    // The cell gives the formula its anchor, which relative references are measured from.
    Cell* cell = book_.sheet(0)->CreateCell(row, column);
    auto f = std::make_unique<Formula>(&book_, cell);
    ParseFormulaText(text, f.get(), settings_);
    // A non-fatal check, so the formula is still returned and the test goes on to report the rest.
    EXPECT_FALSE(f->HasSyntaxError()) << ToUtf8(text);
    return f;
  }

  BiffEncodeContext EncodeContext() {
    BiffEncodeContext c;
    c.sheet_index = [this](const Sheet* s) { return book_.IndexOfSheet(s); };
    c.name_index = [this](std::u16string_view caption, const Sheet*) {
      return book_.defined_names()->IndexOf(caption, nullptr) + 1;
    };
    // Names not yet seen are numbered from 100 in first-seen order: the first new name gets a list
    // size of 1, plus 99, which is 100, and a later lookup of index i gives i + 100, which is the
    // same number.
    c.function_name_index = [this](std::u16string_view name) {
      for (size_t i = 0; i < functions_.size(); ++i) {
        if (SameText(functions_[i], name)) return static_cast<int>(i) + 100;
      }
      functions_.emplace_back(name);
      return static_cast<int>(functions_.size()) + 99;
    };
    return c;
  }

  // The anchor must be the same one used for encoding, or relative references decode to other
  // cells.
  BiffDecodeContext DecodeContext(int32_t row, int32_t column) {
    BiffDecodeContext c;
    c.anchor_row = row;
    c.anchor_column = column;
    // A sheet index past the last sheet gives no prefix.
    c.sheet_prefix = [this](uint16_t i) -> std::optional<std::u16string> {
      if (i >= book_.sheet_count()) return std::nullopt;
      return SheetNameText(book_.sheet(i)) + u"!";
    };
    // Indexes from 100 up are looked up in the function list first; 0 and indexes past the name
    // count give nothing.
    c.name = [this](uint16_t i) -> std::optional<std::u16string> {
      if (i >= 100 && i - 100u < functions_.size()) return functions_[i - 100];
      if (i == 0 || i > book_.defined_names()->Count()) return std::nullopt;
      return book_.defined_names()->item(i - 1)->Caption();
    };
    return c;
  }

  // Text -> tokens -> bytes -> text.
  std::u16string RoundTrip(std::u16string_view text, int32_t row = 4,
                           int32_t column = 1) {
    std::unique_ptr<Formula> f = Parse(text, row, column);
    BiffExpression bytes = EncodeBiffFormula(*f, EncodeContext());
    std::optional<std::u16string> back = DecodeBiffFormula(
        bytes.tokens, bytes.extra, DecodeContext(row, column));
    // The marker string makes a decode failure show up as a readable mismatch in EXPECT_EQ.
    if (!back) return u"<undecodable>";
    // The decoded text has no leading "=", so it is added; reparsing prints the text the same way
    // the input was written.
    std::unique_ptr<Formula> again = Parse(u"=" + *back, row, column);
    return again->AsText(settings_);
  }

  Workbook book_;
  FormatSettings settings_;
  std::vector<std::u16string> functions_;
};

TEST_F(BiffFormulaTest, FormulaShapesSurviveTheBytes) {
  const char16_t* const kShapes[] = {
      u"=1+2*3",
      u"=(1+2)*3",
      u"=-A1^2",
      u"=A1%",
      u"=(A1+B1)%",
      u"=A1&\"x\"&B$2",
      u"=\"say \"\"hi\"\"\"",
      u"=\"\"",
      u"=TRUE",
      u"=#DIV/0!",
      u"=#N/A",
      u"=3.14159265358979",
      u"=1E+300",
      u"=0.1",
      u"=70000",
      u"=$A$1+A1+$A1+A$1",
      u"=SUM(A1:B3)",
      u"=SUM($A$1:$C$3,D4)",
      u"=SUM(A:C)",
      u"=SUM(1:3)",
      u"=SUM(Data!A1:B2)",
      u"='My sheet'!B2*2",
      u"=SUM('My sheet'!$A$1:$A$9)",
      u"=IF(A1>0,\"pos\",IF(A1<0,\"neg\",\"zero\"))",
      u"=IF(A1=0,1)",
      u"=ROUND(A1,2)",
      u"=NOW()",
      u"=PI()",
      u"=INDEX(A1:B2,1,1)",
      u"=VLOOKUP(A1,A1:C9,2,FALSE)",
      u"=CHOOSE(2,A1,B1,C1)",
      u"=ROW(B2:B3)",
      u"=IFERROR(1/0,\"none\")",
      u"=SUMIFS(A1:A9,B1:B9,\">1\")",
      u"=Rate*Total",
      u"=SUM(Total)",
      u"={1,2;3,4}",
      u"=SUM({1,2,3})",
      u"={\"a\",TRUE,#N/A}",
      u"=A1:B2 B1:C3",
      u"=AREAS((A1,B2))",
      u"=A1<>B1",
      u"=A1<=B1",
      u"=MID(\"abc\",2,1)",
      u"=DATE(2024,1,31)",
      u"=CONCATENATE(\"a\",\"b\",\"c\")",
  };
  // SCOPED_TRACE names the formula in any failure inside the loop.
  for (const char16_t* text : kShapes) {
    SCOPED_TRACE(ToUtf8(text));
    EXPECT_EQ(ToUtf8(RoundTrip(text)), ToUtf8(text));
  }
}

TEST_F(BiffFormulaTest, ASumOfARelativeAreaWritesTheFieldsTheFormatWants) {
  // The anchor at row 4, column 1 lies outside the area, yet the expected bytes hold the area's
  // own rows and not offsets from the anchor.
  std::unique_ptr<Formula> f = Parse(u"=SUM(A1:A3)", 4, 1);
  BiffExpression e = EncodeBiffFormula(*f, EncodeContext());
  // ptgArea (reference class), rows 0 and 2, columns 0 with both relative
  // bits, then ptgFuncVar: 1 argument, SUM (4).
  const std::vector<uint8_t> expected = {0x25, 0,    0,    2, 0, 0, 0xC0,
                                         0,    0xC0, 0x42, 1, 4, 0};
  EXPECT_EQ(e.tokens, expected);
}

TEST_F(BiffFormulaTest, IfAndIndexUseTheVariableCallAndTheirClasses) {
  std::unique_ptr<Formula> f = Parse(u"=IF(A1=0,1,2)", 0, 3);
  BiffExpression e = EncodeBiffFormula(*f, EncodeContext());
  const std::vector<uint8_t> expected_if = {0x44, 0,    0,    0, 0xC0, 0x1E, 0,
                                            0,    0x0B, 0x1E, 1, 0,    0x1E, 2,
                                            0,    0x42, 3,    1, 0};
  EXPECT_EQ(e.tokens, expected_if);
  f = Parse(u"=INDEX(A1:B2,1,1)", 0, 3);
  e = EncodeBiffFormula(*f, EncodeContext());
  // Only the ends of the INDEX expression are checked: the first token, and in the last four bytes
  // the variable call, the argument count 3 and the function number 29, read little-endian.
  ASSERT_GE(e.tokens.size(), 4u);
  EXPECT_EQ(e.tokens[0], 0x25);
  EXPECT_EQ(e.tokens[e.tokens.size() - 4], 0x42);
  EXPECT_EQ(e.tokens[e.tokens.size() - 3], 3);
  EXPECT_EQ(le::Get16(&e.tokens[e.tokens.size() - 2]), 29);
}

TEST_F(BiffFormulaTest, WholeColumnsWriteAllRows) {
  // The 0x3FFF masks drop the two top flag bits, leaving column 0 in both column fields, while the
  // rows span 0 to 65535 whatever the anchor.
  std::unique_ptr<Formula> f = Parse(u"=SUM(A:A)", 7, 2);
  BiffExpression e = EncodeBiffFormula(*f, EncodeContext());
  ASSERT_GE(e.tokens.size(), 9u);
  EXPECT_EQ(le::Get16(&e.tokens[1]), 0);
  EXPECT_EQ(le::Get16(&e.tokens[3]), 65535);
  EXPECT_EQ(le::Get16(&e.tokens[5]) & 0x3FFF, 0);
  EXPECT_EQ(le::Get16(&e.tokens[7]) & 0x3FFF, 0);
}

TEST_F(BiffFormulaTest, SharedFormulaOffsetsAreFromEachCell) {
  // ptgRefN: row offset -1, column offset 0, both relative.
  const std::vector<uint8_t> bytes = {0x2C, 0xFF, 0xFF, 0x00, 0xC0};
  // The same bytes decode relative to each anchor: a row offset of -1 from zero-based row 5 gives
  // row 4, which prints as D5, and column offset 0 from column 3 gives D.
  for (int32_t row : {1, 5, 100}) {
    std::optional<std::u16string> text =
        DecodeBiffFormula(bytes, {}, DecodeContext(row, 3));
    ASSERT_TRUE(text);
    EXPECT_EQ(ToUtf8(*text), "D" + std::to_string(row));
  }
}

TEST_F(BiffFormulaTest, AChoiceAttributeSkipsItsJumpTable) {
  // CHOOSE(1,2,3,4) as writers with jump tables store it.
  const std::vector<uint8_t> bytes = {
      0x1E, 1,    0,  // 1
      0x19, 0x04, 3,   0,    8,    0, 12,
      0,    16,   0,   20,   0,           // choose, 3 offsets + 1
      0x1E, 2,    0,   0x19, 0x08, 8, 0,  // 2, goto
      0x1E, 3,    0,   0x19, 0x08, 4, 0,  // 3, goto
      0x1E, 4,    0,   0x19, 0x08, 0, 0,  // 4, goto
      0x42, 4,    100, 0};
  // The decoder must skip the jump table and the gotos and give the plain call.
  std::optional<std::u16string> text =
      DecodeBiffFormula(bytes, {}, DecodeContext(0, 0));
  ASSERT_TRUE(text);
  EXPECT_EQ(ToUtf8(*text), "CHOOSE(1,2,3,4)");
}

TEST_F(BiffFormulaTest, ASumAttributeIsASum) {
  const std::vector<uint8_t> bytes = {0x25, 0,    0,    2,    0, 0, 0xC0,
                                      0,    0xC0, 0x19, 0x10, 0, 0};
  // The attribute after the area, with no function token, must decode as SUM.
  std::optional<std::u16string> text =
      DecodeBiffFormula(bytes, {}, DecodeContext(4, 1));
  ASSERT_TRUE(text);
  EXPECT_EQ(ToUtf8(*text), "SUM(A1:A3)");
}

TEST_F(BiffFormulaTest, BrokenExpressionsAreUndecodable) {
  const std::vector<std::vector<uint8_t>> kBroken = {
      {0x18},                       // no such token
      {0x03},                       // an operator without operands
      {0x1E, 1},                    // short
      {0x1E, 1, 0, 0x1E, 2, 0},     // two results
      {0x02, 0, 0, 0, 0, 0x03},     // a data table inside
      {0x41, 0xFF, 0x7F},           // no function of that number
      {0x23, 9, 0, 0, 0},           // no such name
      {0x20, 0, 0, 0, 0, 0, 0, 0},  // array without its data
      {0x17, 200, 0, 'a'},          // string past the end
      {0x1C, 0x55},                 // no such error
  };
  // Each case must give no text; streaming the first byte identifies which case failed.
  for (const auto& bytes : kBroken) {
    EXPECT_FALSE(DecodeBiffFormula(bytes, {}, DecodeContext(0, 0)))
        << int(bytes[0]);
  }
}

TEST_F(BiffFormulaTest, ExpReferencesNameTheRecordThatFollows) {
  // A five-byte expression that starts with 1 counts as a reference to a following record; one
  // that starts with another token does not.
  EXPECT_TRUE(IsBiffFormulaReference(std::vector<uint8_t>{1, 0, 0, 0, 0}));
  EXPECT_FALSE(IsBiffFormulaReference(std::vector<uint8_t>{0x1E, 0, 0}));
}

TEST_F(BiffFormulaTest, ReferencesOutsideTheGridBecomeRefErrors) {
  // A70000 and IW1 lie outside the grid the bytes can address and come back as #REF!, while IV1
  // just fits.
  std::unique_ptr<Formula> f = Parse(u"=A70000+IV1+IW1", 0, 0);
  BiffExpression e = EncodeBiffFormula(*f, EncodeContext());
  std::optional<std::u16string> text =
      DecodeBiffFormula(e.tokens, e.extra, DecodeContext(0, 0));
  ASSERT_TRUE(text);
  EXPECT_EQ(ToUtf8(*text), "#REF!+IV1+#REF!");
}

}  // namespace
}  // namespace numira
