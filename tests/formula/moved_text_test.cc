#include "formula/moved_text.h"

#include <gtest/gtest.h>

#include <memory>

#include "formula_fixture.h"
#include "model/formula_link.h"

namespace numira {
namespace {

class MovedTextTest : public FormulaTest {
 protected:
  void SetUp() override {
    FormulaTest::SetUp();
    book->AppendSheet(u"AB1");
  }

  // What a reader does: `text` at `row` (0-based, column C) is copied from
  // `model` parsed at `model_row` when the scan says it is the model moved.
  // Whenever it is, the copy must be the formula a parse of the text gives.
  bool CopiedLikeParsed(std::u16string_view model, int32_t model_row,
                        std::u16string_view text, int32_t row) {
    Cell* model_cell = sheet->CreateCell(model_row, 2);
    Formula parsed_model(book.get(), model_cell);
    EXPECT_TRUE(ParseFormulaText(model, &parsed_model, file_));
    std::vector<RowMention> model_rows, rows;
    if (!FindRowMentions(model, &model_rows) ||
        !MentionsMatchReferences(parsed_model, model_row, model_rows) ||
        !FindRowMentions(text, &rows) ||
        !IsMovedText(model, model_rows, text, rows, row - model_row)) {
      return false;
    }
    Cell* cell = sheet->CreateCell(row, 2);
    std::unique_ptr<Formula> copy(CloneFormulaFor(&parsed_model, cell, false));
    Formula parsed(book.get(), cell);
    EXPECT_TRUE(ParseFormulaText(text, &parsed, file_));
    EXPECT_EQ(U8(copy->AsText(file_)), U8(parsed.AsText(file_)))
        << U8(model) << " -> " << U8(text);
    return true;
  }

  FormatSettings file_;
};

TEST_F(MovedTextTest, FilledDownFormulasAreCopies) {
  struct Case {
    const char16_t* model;
    int32_t model_row;
    const char16_t* text;
    int32_t row;
  };
  const Case cases[] = {
      {u"=SUM(A1:I1)", 0, u"=SUM(A2:I2)", 1},
      {u"=SUM(A9:I9)", 8, u"=SUM(A10:I10)", 9},
      {u"=A5*$B$1+B$2", 4, u"=A9*$B$1+B$2", 8},
      {u"=IF(A1>0,\"A1\",B1)", 0, u"=IF(A2>0,\"A1\",B2)", 1},
      {u"=Foglio1!A3+'AB1'!B3", 2, u"=Foglio1!A4+'AB1'!B4", 3},
      {u"=LOG10(A1)+1E5", 0, u"=LOG10(A2)+1E5", 1},
      {u"=SUM(A:A)-A1", 0, u"=SUM(A:A)-A2", 1},
      {u"=A2-A1", 1, u"=A1048576-A1048575", 1048575},
      {u"=A2", 1, u"=A1", 0},  // moved up
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(CopiedLikeParsed(c.model, c.model_row, c.text, c.row))
        << U8(c.model) << " -> " << U8(c.text);
  }
}

TEST_F(MovedTextTest, OtherTextsAreParsed) {
  struct Case {
    const char16_t* model;
    const char16_t* text;  // one row below
  };
  const Case cases[] = {
      {u"=SUM(A1:I1)", u"=SUM(A1:I2)"},  // one corner only
      {u"=SUM(A1:I1)", u"=SUM(A3:I3)"},  // moved by two
      {u"=$A$1", u"=$A$2"},              // absolute row changed
      {u"=A1+1", u"=A2+2"},              // another constant
      {u"=\"A1\"", u"=\"A2\""},          // texts are not references
      {u"=AB1!A1", u"=AB2!A2"},          // the sheet name changes
      {u"=SUM(1:1)", u"=SUM(2:2)"},      // whole rows
      {u"=A1", u"=a2"},                  // case differs
      {u"=A01", u"=A02"},                // leading zero
      {u"=SUM(A1,B1)", u"=SUM(A2;B2)"},  // separators differ
      {u"=ABCD1", u"=ABCD2"},            // not a reference
      {u"=A1", u"=A1048577"},            // beyond the last row
      {u"=A1+\"x", u"=A2+\"x"},          // unterminated text
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(CopiedLikeParsed(c.model, 0, c.text, 1))
        << U8(c.model) << " -> " << U8(c.text);
  }
}

TEST(RowMentionsTest, FindsTheRowsOfCellReferencesOnly) {
  std::vector<RowMention> rows;
  ASSERT_TRUE(FindRowMentions(
      u"=SUM($A$10:b2)+LOG10(C3)+'D4'!E5+\"F6\"+Tbl[G7]+H8!I9", &rows));
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0].row, 9);
  EXPECT_TRUE(rows[0].absolute);
  EXPECT_EQ(rows[1].row, 1);
  EXPECT_FALSE(rows[1].absolute);
  EXPECT_EQ(rows[2].row, 2);  // C3, an argument of LOG10
  EXPECT_EQ(rows[3].row, 4);  // E5 after the quoted sheet
  EXPECT_EQ(rows[3].pos, 31u);
  EXPECT_EQ(rows[3].length, 1u);
  EXPECT_EQ(rows[4].row, 8);  // I9; H8 names its sheet
  EXPECT_FALSE(FindRowMentions(u"=A1&'B2", &rows));
  EXPECT_FALSE(FindRowMentions(u"=Tbl[[#This Row],[A]", &rows));
}

}  // namespace
}  // namespace numira
