#include "formats/xls/xls_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "formats/formats.h"
#include "formats/xls/xls_format.h"
#include "formula/formula.h"
#include "model/cell.h"
#include "model/containers.h"
#include "model/sheet.h"
#include "model/workbook.h"
#include "platform/errors.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "xls_test_util.h"

namespace numira {
namespace {

using xls_test::Bytes;
using xls_test::Document;
using xls_test::Narrow;
using xls_test::Record;
using xls_test::Words;
using xls_test::operator+;

class XLSReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { TranslateCoreTexts(); }

  // Loads a stream; "" or the error's message.
  std::string Load(const Bytes& stream, const char16_t* name = u"Workbook") {
    Bytes file = Document(stream, name);
    try {
      book_.LoadFromStream(file, format_);
    } catch (const Error& e) {
      return e.what();
    }
    return "";
  }

  Workbook book_;
  XLSFileFormat format_;
};

TEST_F(XLSReaderTest, CellRecordsGiveTheirValues) {
  Bytes sheet =
      Record(0x0203, Words({0, 0, 15}) + Bytes{0, 0, 0, 0, 0, 0, 0x45, 0x40}) +
      // RK 1.23 as an integer 123 divided by 100.
      Record(0x027E, Words({1, 0, 15}) + Words({(123 << 2) | 3, 0})) +
      // MULRK: three values, each with its XF.
      Record(0x00BD, Words({2, 1, 15, (1 << 2) | 2, 0, 15, (2 << 2) | 2, 0, 15,
                            (3 << 2) | 2, 0, 3})) +
      Record(0x0204, Words({3, 0, 15}) + Narrow("plain")) +
      Record(0x0205, Words({4, 0, 15}) + Bytes{1, 0}) +
      Record(0x0205, Words({4, 1, 15}) + Bytes{0x07, 1});
  ASSERT_EQ(Load(xls_test::Workbook({}, {{"Data", sheet}})), "");
  Sheet* s = book_.sheet(0);
  EXPECT_EQ(ToUtf8(s->Caption()), "Data");
  EXPECT_EQ(s->cell(0, 0)->GetFloat(), 42);
  EXPECT_DOUBLE_EQ(s->cell(1, 0)->GetFloat(), 1.23);
  EXPECT_EQ(s->cell(2, 1)->GetFloat(), 1);
  EXPECT_EQ(s->cell(2, 2)->GetFloat(), 2);
  EXPECT_EQ(s->cell(2, 3)->GetFloat(), 3);
  EXPECT_EQ(ToUtf8(s->cell(3, 0)->GetText()), "plain");
  EXPECT_TRUE(s->cell(4, 0)->GetBoolean());
  EXPECT_EQ(s->cell(4, 1)->GetErrorCode(), ErrorCode::kDiv0);
}

TEST_F(XLSReaderTest, SharedStringsContinueAcrossRecordsAndWidths) {
  // "abcdef": three 8-bit characters in the SST record, the rest as UTF-16
  // in a CONTINUE that starts with its own flag byte.
  Bytes sst = Record(0x00FC, Words({2, 0, 2, 0}) + Words({6}) + Bytes{0} +
                                 Bytes{'a', 'b', 'c'}) +
              Record(0x003C, Bytes{1, 'd', 0, 'e', 0, 0xE0, 0x00} + Words({2}) +
                                 Bytes{0, 'x', 'y'});
  Bytes sheet = Record(0x00FD, Words({0, 0, 15, 0, 0})) +
                Record(0x00FD, Words({1, 0, 15, 1, 0}));
  ASSERT_EQ(Load(xls_test::Workbook(sst, {{"S", sheet}})), "");
  EXPECT_EQ(ToUtf8(book_.sheet(0)->cell(0, 0)->GetText()), "abcdeà");
  EXPECT_EQ(ToUtf8(book_.sheet(0)->cell(1, 0)->GetText()), "xy");
}

TEST_F(XLSReaderTest, AChartSheetKeepsItsPlaceHiddenAndEmpty) {
  Bytes chart_records = Record(0x0203, Words({0, 0, 15, 0, 0, 0, 0}));
  Bytes stream = xls_test::Workbook(
      {},
      {{"Data", Record(0x0203, Words({0, 0, 15, 0, 0, 0, 0x4045}))},
       {"Chart", chart_records}},
      0x0020);
  ASSERT_EQ(Load(stream), "");
  ASSERT_EQ(book_.sheet_count(), 2);
  EXPECT_EQ(book_.sheet(1)->cell(0, 0), nullptr);
  EXPECT_EQ(book_.sheet(0)->cell(0, 0)->GetFloat(), 42);
}

TEST_F(XLSReaderTest, RecordsAfterAnEofWaitForTheNextBof) {
  Bytes sheet = Record(0x0203, Words({0, 0, 15, 0, 0, 0, 0x4045})) +
                xls_test::Eof() +
                Record(0x0203, Words({5, 5, 15, 0, 0, 0, 0x4045}));
  ASSERT_EQ(Load(xls_test::Workbook({}, {{"S", sheet}})), "");
  EXPECT_NE(book_.sheet(0)->cell(0, 0), nullptr);
  EXPECT_EQ(book_.sheet(0)->cell(5, 5), nullptr);
}

TEST_F(XLSReaderTest, SharedFormulasGiveEachCellItsOwnFormula) {
  // B1:B3 = the cell to the left times 2, shared from B1 (ptgRefN with
  // column offset -1).
  Bytes expression = Bytes{0x2C, 0, 0, 0xFF, 0xC0, 0x1E, 2, 0, 0x05};
  Bytes sheet;
  for (uint16_t r = 0; r < 3; ++r) {
    sheet = sheet + Record(0x0203, Words({r, 0, 15, 0, 0, 0, 0x4024}));
  }
  for (uint16_t r = 0; r < 3; ++r) {
    sheet = sheet + Record(0x0006, Words({r, 1, 15, 0, 0, 0, 0, 0, 0, 0, 5}) +
                                       Bytes{0x01, 0, 0, 1, 0});
    if (r == 0) {
      sheet = sheet + Record(0x04BC, Words({0, 2}) + Bytes{1, 1} +
                                         Words({0, 9}) + expression);
    }
  }
  ASSERT_EQ(Load(xls_test::Workbook({}, {{"S", sheet}})), "");
  for (int r = 0; r < 3; ++r) {
    Cell* cell = book_.sheet(0)->cell(r, 1);
    ASSERT_NE(cell->GetFormula(), nullptr);
    EXPECT_EQ(ToUtf8(cell->GetFormula()->AsText(FormatSettings())),
              "=A" + std::to_string(r + 1) + "*2");
    EXPECT_EQ(cell->GetFloat(), 20);
  }
}

TEST_F(XLSReaderTest, AnUnknownTokenLeavesAFormulaShowingValueError) {
  Bytes sheet =
      Record(0x0006, Words({0, 0, 15, 0, 0, 0, 0, 0, 0, 0, 1}) + Bytes{0x18});
  ASSERT_EQ(Load(xls_test::Workbook({}, {{"S", sheet}})), "");
  Cell* cell = book_.sheet(0)->cell(0, 0);
  ASSERT_NE(cell->GetFormula(), nullptr);
  EXPECT_EQ(ToUtf8(cell->GetText()), "#VALORE!");
}

TEST_F(XLSReaderTest, BadFilesEndInAClearErrorAndLoseNothing) {
  struct Case {
    const char* what;
    Bytes stream;
    const char16_t* name;
    const char* message;
  };
  Bytes sheet = Record(0x0203, Words({0, 0, 15, 0, 0, 0, 0x4045}));
  Bytes good = xls_test::Workbook({}, {{"S", sheet}});
  Bytes truncated(good.begin(), good.end() - 7);
  const Case cases[] = {
      {"no workbook stream", good, u"Other", "Invalid data format"},
      {"BIFF5", xls_test::Bof(0x0005, 0x0500) + xls_test::Eof(), u"Workbook",
       "Invalid stream version"},
      {"encrypted",
       xls_test::Workbook(Record(0x002F, Words({1, 1, 1})), {{"S", sheet}}),
       u"Workbook", "encrypted"},
      {"truncated", truncated, u"Workbook", "truncated"},
      {"short cell",
       xls_test::Workbook({}, {{"S", Record(0x0203, Words({0}))}}), u"Workbook",
       "damaged"},
      {"bad string index",
       xls_test::Workbook({}, {{"S", Record(0x00FD, Words({0, 0, 15, 9, 0}))}}),
       u"Workbook", "shared string"},
      {"no sheets", xls_test::Bof(0x0005) + xls_test::Eof(), u"Workbook",
       "Invalid data format"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Workbook before;
    book_.sheet(0)->CreateCell(0, 0)->SetFloat(7);
    std::string error = Load(c.stream, c.name);
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_EQ(book_.sheet(0)->cell(0, 0)->GetFloat(), 7);
  }
}

TEST_F(XLSReaderTest, CorruptedStreamsNeverCrash) {
  Bytes sst = Record(0x00FC, Words({1, 0, 1, 0}) + Narrow("hello"));
  Bytes sheet = Record(0x00FD, Words({0, 0, 15, 0, 0})) +
                Record(0x0006, Words({1, 0, 15, 0, 0, 0, 0, 0, 0, 0, 9}) +
                                   Bytes{0x25, 0, 0, 2, 0, 0, 0xC0, 0, 0xC0} +
                                   Bytes{0x42, 1, 4, 0}) +
                Record(0x00E5, Words({1, 0, 1, 0, 1}));
  Bytes good = xls_test::Workbook(sst, {{"S", sheet}});
  ASSERT_EQ(Load(good), "");
  std::mt19937 random(7);
  int loaded = 0, refused = 0;
  for (int round = 0; round < 300; ++round) {
    Bytes bad = good;
    for (int k = 0; k < 4; ++k)
      bad[random() % bad.size()] = static_cast<uint8_t>(random());
    (Load(bad).empty() ? loaded : refused)++;
  }
  EXPECT_EQ(loaded + refused, 300);
  EXPECT_GT(refused, 0);
}

TEST_F(XLSReaderTest, TheFormatIsRegisteredForBothExtensions) {
  RegisterStandardFileFormats();
  EXPECT_NE(FindFileFormatByExtension(u".xls"), nullptr);
  EXPECT_NE(FindFileFormatByExtension(u".xlt"), nullptr);
  Bytes file = Document(xls_test::Workbook({}, {{"S", {}}}));
  const FileFormat* found = FindFileFormatForLoading("noname", file);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(ToUtf8(found->Extension()), ".xls");
}

}  // namespace
}  // namespace numira

namespace numira {
namespace {

// Files the fuzzer found (tests/data/xls): each loads or is refused with a
// reader error, and a refused load keeps the workbook as it was.
TEST(XLSFuzzFindsTest, EachLoadsOrIsRefused) {
  TranslateCoreTexts();
  XLSFileFormat format;
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(
           std::string(NUMIRA_TEST_DATA_DIR) + "/xls")) {
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream in(entry.path(), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    Workbook book;
    book.sheet(0)->CreateCell(0, 0)->SetFloat(7);
    try {
      book.LoadFromStream(bytes, format);
    } catch (const ReaderError&) {
      EXPECT_EQ(book.sheet(0)->cell(0, 0)->GetFloat(), 7);
    }
    ++files;
  }
  EXPECT_GE(files, 1);
}

TEST(XLSFuzzFindsTest, ASecondNoteForACellIsLeftOut) {
  TranslateCoreTexts();
  XLSFileFormat format;
  std::ifstream in(
      std::string(NUMIRA_TEST_DATA_DIR) + "/xls/xls_two_notes_one_cell.xls",
      std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  Workbook book;
  ASSERT_NO_THROW(book.LoadFromStream(bytes, format));
  EXPECT_NE(book.sheet(0)->drawing_objects().CommentOf(24, 0), nullptr);
}

}  // namespace
}  // namespace numira
