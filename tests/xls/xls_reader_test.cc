/*
 * Builds BIFF record streams with the xls_test helpers, wraps them in a compound document, and
 * loads them through XLSFileFormat, checking the cells, strings, sheets and formulas the reader
 * produces. The fixture's Load turns a thrown Error into its message, so tests compare against ""
 * or search the message for a substring. Failing cases first set a value and then check that it
 * survived the refused load. ExpectMovedFormulasParseAlike loads one file twice, once with default
 * limits and once with reuse_moved_formulas off, and compares every formula token by token; it
 * returns how many cells reused the chain of the formula above them. The later tests run that
 * comparison on stored files, on synthetic shared formulas and on our own writer's output, and
 * finally check format registration and stored data files.
 */
#include "formats/xls/xls_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>

#include "formats/formats.h"
#include "formats/xls/xls_format.h"
#include "formula/formula.h"
#include "formula/parser.h"
#include "model/cell.h"
#include "model/containers.h"
#include "model/file_format.h"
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
    // name selects the stream name inside the compound document. A name other than Workbook is one
    // of the bad-file cases. Every call loads into the same book_.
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
  // The first three words of each cell record are row, column and XF, as the expectations below
  // confirm, for example row 1 column 0 giving cell(1, 0).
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
  // These two cells point at shared strings 0 and 1, which the test expects as "abcdeà" and "xy".
  // The CONTINUE's UTF-16 code unit 0x00E0 is à.
  Bytes sheet = Record(0x00FD, Words({0, 0, 15, 0, 0})) +
                Record(0x00FD, Words({1, 0, 15, 1, 0}));
  ASSERT_EQ(Load(xls_test::Workbook(sst, {{"S", sheet}})), "");
  EXPECT_EQ(ToUtf8(book_.sheet(0)->cell(0, 0)->GetText()), "abcdeà");
  EXPECT_EQ(ToUtf8(book_.sheet(0)->cell(1, 0)->GetText()), "xy");
}

TEST_F(XLSReaderTest, AChartSheetKeepsItsPlaceHiddenAndEmpty) {
  // The chart sheet's records contain a cell record, yet no cell appears on that sheet. The sheet
  // is still counted, so sheets after it keep their indices.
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
    // A1:A3 hold 10 each, which is why each B cell is expected to show 20.
    sheet = sheet + Record(0x0203, Words({r, 0, 15, 0, 0, 0, 0x4024}));
  }
  for (uint16_t r = 0; r < 3; ++r) {
    sheet = sheet + Record(0x0006, Words({r, 1, 15, 0, 0, 0, 0, 0, 0, 0, 5}) +
                                       Bytes{0x01, 0, 0, 1, 0});
    if (r == 0) {
      // Only the first formula record is followed by the shared formula, which covers rows 0 to 2
      // of column B. The other two cells must find it from their own records.
      sheet = sheet + Record(0x04BC, Words({0, 2}) + Bytes{1, 1} +
                                         Words({0, 9}) + expression);
    }
  }
  ASSERT_EQ(Load(xls_test::Workbook({}, {{"S", sheet}})), "");
  for (int r = 0; r < 3; ++r) {
    Cell* cell = book_.sheet(0)->cell(r, 1);
    ASSERT_NE(cell->GetFormula(), nullptr);
    // The shared formula is moved to each cell's row, giving =A1*2, =A2*2 and =A3*2.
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
  // The expected text is the value error as the translated core texts spell it.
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
  // Cutting the last 7 bytes of a valid document must be reported as truncation.
  Bytes truncated(good.begin(), good.end() - 7);
  const Case cases[] = {
      {"no workbook stream", good, u"Other", "Invalid data format"},
      {"BIFF5", xls_test::Bof(0x0005, 0x0500) + xls_test::Eof(), u"Workbook",
       "Invalid stream version"},
      {"RC4 encryption without its salt",
       xls_test::Workbook(Record(0x002F, Words({1, 1, 1})), {{"S", sheet}}),
       u"Workbook", "Internal error: \"RC4\""},
      {"XOR obfuscation",
       xls_test::Workbook(Record(0x002F, Words({0, 0, 0})), {{"S", sheet}}),
       u"Workbook", "Unsupported Encryption Algorithm"},
      {"RC4 minor version 2",
       xls_test::Workbook(Record(0x002F, Words({1, 1, 2})), {{"S", sheet}}),
       u"Workbook", "Unsupported Encryption Algorithm"},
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
  // Each case first sets A1 of book_ to 7. The refused load must leave that value, showing that a
  // failed load does not replace the workbook's contents.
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
  // The valid base file holds a shared string, a formula and a record of type 0x00E5, so random
  // damage can hit each of these record kinds.
  Bytes sst = Record(0x00FC, Words({1, 0, 1, 0}) + Narrow("hello"));
  Bytes sheet = Record(0x00FD, Words({0, 0, 15, 0, 0})) +
                Record(0x0006, Words({1, 0, 15, 0, 0, 0, 0, 0, 0, 0, 9}) +
                                   Bytes{0x25, 0, 0, 2, 0, 0, 0xC0, 0, 0xC0} +
                                   Bytes{0x42, 1, 4, 0}) +
                Record(0x00E5, Words({1, 0, 1, 0, 1}));
  Bytes good = xls_test::Workbook(sst, {{"S", sheet}});
  ASSERT_EQ(Load(good), "");
  // The fixed seed makes all 300 rounds the same on every run. Each round overwrites four random
  // bytes of a fresh copy.
  std::mt19937 random(7);
  int loaded = 0, refused = 0;
  for (int round = 0; round < 300; ++round) {
    Bytes bad = good;
    for (int k = 0; k < 4; ++k)
      bad[random() % bad.size()] = static_cast<uint8_t>(random());
    (Load(bad).empty() ? loaded : refused)++;
  }
  // The sum is always 300. What the test really checks is that no round crashes and that at least
  // one damaged copy is refused.
  EXPECT_EQ(loaded + refused, 300);
  EXPECT_GT(refused, 0);
}

// Loads a file twice: moved formulas sharing the chain of the one above
// them, and every formula decoded and parsed alone. Each formula must be
// the same chain both ways; returns how many cells shared a chain.
int ExpectMovedFormulasParseAlike(std::span<const uint8_t> file,
                                  const std::string& what) {
  SCOPED_TRACE(what);
  // reusing keeps its default limits; only alone turns off reusing moved formulas.
  XLSFileFormat reusing, alone;
  XLSReaderLimits limits;
  limits.reuse_moved_formulas = false;
  alone.set_limits(limits);
  Workbook shared_book, alone_book;
  shared_book.LoadFromStream(file, reusing);
  alone_book.LoadFromStream(file, alone);
  EXPECT_EQ(shared_book.sheet_count(), alone_book.sheet_count());
  int formulas = 0, sharing = 0;
  for (int i = 0; i < shared_book.sheet_count(); ++i) {
    Sheet* sheet = shared_book.sheet(i);
    Sheet* other = alone_book.sheet(i);
    // The chain of the last formula of each column.
    std::map<int32_t, const std::vector<FormulaToken>*> above;
    sheet->ForEachCellFast(CellArea::Whole(), [&](Cell* cell) {
      const Formula* f = cell->GetFormula();
      if (f == nullptr) return;
      ++formulas;
      std::string at = ToUtf8(sheet->Caption()) + " " +
                       std::to_string(cell->RowIndex()) + "," +
                       std::to_string(cell->ColumnIndex());
      Cell* twin = other->cell(cell->RowIndex(), cell->ColumnIndex());
      const Formula* g = twin ? twin->GetFormula() : nullptr;
      if (g == nullptr) {
        ADD_FAILURE() << at << ": no formula when parsed alone";
        return;
      }
      // The comparison reads the previous entry before overwriting it, so each cell is checked
      // against the formula visited just before it in the same column.
      if (above[cell->ColumnIndex()] == &f->tokens()) ++sharing;
      above[cell->ColumnIndex()] = &f->tokens();
      EXPECT_EQ(f->HasSyntaxError(), g->HasSyntaxError()) << at;
      EXPECT_EQ(ToUtf8(f->AsText(FormatSettings())),
                ToUtf8(g->AsText(FormatSettings())))
          << at;
      ASSERT_EQ(f->tokens().size(), g->tokens().size()) << at;
      for (size_t k = 0; k < f->tokens().size(); ++k) {
        const FormulaToken &a = f->tokens()[k], &b = g->tokens()[k];
        EXPECT_TRUE(a.kind == b.kind && a.small == b.small &&
                    a.count == b.count && a.span == b.span &&
                    a.currency == b.currency)
            << at << " token " << k;
      }
      EXPECT_EQ(f->strings(), g->strings()) << at;
      ASSERT_EQ(f->refs().size(), g->refs().size()) << at;
      auto same = [](const ReferenceComponent& x, const ReferenceComponent& y) {
        return x.flags == y.flags && x.value == y.value;
      };
      // The two books have different Sheet objects, so sheets are compared by their position. A
      // sheet found in neither book gives -1 on both sides and still matches.
      auto same_link = [&](const SheetLink& x, const SheetLink& y) {
        // Each book has its own sheets: the same index stands for the same.
        auto index = [](Workbook& book, const Sheet* s) {
          for (int k = 0; k < book.sheet_count(); ++k)
            if (book.sheet(k) == s) return k;
          return -1;
        };
        return x.kind == y.kind && x.external_index == y.external_index &&
               x.external_sheet == y.external_sheet &&
               index(shared_book, x.sheet) == index(alone_book, y.sheet);
      };
      for (size_t k = 0; k < f->refs().size(); ++k) {
        const FormulaReference &a = f->refs()[k], &b = g->refs()[k];
        EXPECT_TRUE(same(a.row1, b.row1) && same(a.column1, b.column1) &&
                    same(a.row2, b.row2) && same(a.column2, b.column2) &&
                    a.is_area == b.is_area && same_link(a.link1, b.link1) &&
                    same_link(a.link2, b.link2))
            << at << " reference " << k;
      }
      // The displayed texts must match too, so a shared chain has to compute the same result as
      // one parsed alone.
      EXPECT_EQ(ToUtf8(cell->GetText()), ToUtf8(twin->GetText())) << at;
    });
  }
  EXPECT_GT(formulas, 0);
  return sharing;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing file gives an empty vector, which the callers assert against.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST_F(XLSReaderTest, MovedFormulasAreTheChainsTheirTextsParseTo) {
  const std::string peers = std::string(NUMIRA_PEER_DATA_DIR) + "/corpus/";
  const std::string ours = std::string(NUMIRA_TEST_DATA_DIR) + "/xls/";
  for (const std::string& path :
       {peers + "lo_values.xls", peers + "gnm_values.xls",
        peers + "xlwt_basic.xls", ours + "xls_two_notes_one_cell.xls"}) {
    std::vector<uint8_t> file = ReadFileBytes(path);
    ASSERT_FALSE(file.empty()) << path;
    ExpectMovedFormulasParseAlike(file, path);
  }
  // LibreOffice writes columns filled down as shared formulas.
  std::vector<uint8_t> filled = ReadFileBytes(ours + "filled_down_lo.xls");
  ASSERT_FALSE(filled.empty());
  // This file's filled-down columns must yield more than 7·30 = 210 cells that share a chain.
  EXPECT_GT(ExpectMovedFormulasParseAlike(filled, "filled_down_lo.xls"),
            7 * 30);
}

// A shared formula's offsets wrap round the format's grid: the cell whose
// reference wraps reads another formula than the cells below it, which
// share theirs.
TEST_F(XLSReaderTest, SharedFormulasShareOnlyWhereTheirOffsetsDoNotWrap) {
  // B1:B4 = the cell above and to the left (ptgRefN, row offset -1,
  // column offset -1) plus 1; shared from B1.
  Bytes expression = Bytes{0x2C, 0xFF, 0xFF, 0xFF, 0xC0, 0x1E, 1, 0, 0x03};
  Bytes sheet;
  for (uint16_t r = 0; r < 4; ++r) {
    // A1:A4 hold 10 each, and B1:B4 share the formula from B1.
    sheet = sheet + Record(0x0203, Words({r, 0, 15, 0, 0, 0, 0x4024}));
  }
  for (uint16_t r = 0; r < 4; ++r) {
    sheet = sheet + Record(0x0006, Words({r, 1, 15, 0, 0, 0, 0, 0, 0, 0, 5}) +
                                       Bytes{0x01, 0, 0, 1, 0});
    if (r == 0) {
      sheet = sheet + Record(0x04BC, Words({0, 3}) + Bytes{1, 1} +
                                         Words({0, 9}) + expression);
    }
  }
  Bytes file = Document(xls_test::Workbook({}, {{"S", sheet}}));
  // B1's row offset of -1 wraps to the last row, giving =A65536+1, so it cannot share. B2 starts a
  // new chain and B3 and B4 reuse it, so the count is 2.
  EXPECT_EQ(ExpectMovedFormulasParseAlike(file, "wrapping"), 2);
  ASSERT_EQ(Load(xls_test::Workbook({}, {{"S", sheet}})), "");
  const char* texts[] = {"=A65536+1", "=A1+1", "=A2+1", "=A3+1"};
  for (int r = 0; r < 4; ++r) {
    const Formula* f = book_.sheet(0)->cell(r, 1)->GetFormula();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ToUtf8(f->AsText(FormatSettings())), texts[r]);
  }
}

// Our own writer writes each formula whole; columns whose neighbours differ
// only in what a moved copy must keep (absolute parts, whole lines, rows
// at the grid's end) must not share.
TEST_F(XLSReaderTest, WrittenColumnsShareOnlyMovedFormulas) {
  Workbook book;
  Sheet* sheet = book.sheet(0);
  book.AppendSheet(u"Altro");
  FormatSettings file;
  auto put = [&](int32_t row, int32_t column, const std::string& text) {
    Cell* cell = sheet->CreateCell(row, column);
    auto f = std::make_unique<Formula>(&book, cell);
    ParseFormulaText(FromUtf8(text), f.get(), file);
    ASSERT_FALSE(f->HasSyntaxError()) << text;
    cell->SetFormula(f.release());
  };
  auto rows = [](int32_t from, int32_t to) {
    std::vector<int32_t> out;
    for (int32_t r = from; r < to; ++r) out.push_back(r);
    return out;
  };
  // The rows are 0 to 39 plus the last ten rows, 65526 to 65535, so offsets meet the grid's end.
  std::vector<int32_t> all = rows(0, 40), end = rows(65526, 65536);
  all.insert(all.end(), end.begin(), end.end());
  for (int32_t r : all) {
    std::string n = std::to_string(r + 1);
    // up is the row above in 1-based form, wrapping to 65536 for row 0, so column G of row 0 reads
    // =A65536.
    std::string up = std::to_string(r == 0 ? 65536 : r);
    sheet->CreateCell(r, 0)->SetFloat(r);
    put(r, 1, "=SUM(A" + n + ":A" + n + ")*2");
    put(r, 2, r % 2 ? "=A" + n : "=$A" + n);
    put(r, 3, r % 3 ? "=A$5+A" + n : "=A5+A" + n);
    put(r, 4, r % 2 ? "=SUM(A:A)" : "=SUM(A1:A65536)");
    put(r, 5, r % 2 ? "=SUM(1:1)" : "=SUM(" + n + ":" + n + ")");
    put(r, 6, "=A" + up);
    put(r, 7, "=Altro!A" + n + "&\"x\"&{1,2}");
    put(r, 8,
        r % 4 ? "=IF(A" + n + ">3,\"a\",\"b\")"
              : "=IF(A" + n + ">3,\"a\",\"c\")");
  }
  MemoryOutputStream out;
  book.SaveToStream(out, format_);
  // More than 100 shared chains must come from the columns that really are moved copies of each
  // other.
  EXPECT_GT(ExpectMovedFormulasParseAlike(out.bytes(), "written"), 100);
}

TEST_F(XLSReaderTest, TheFormatIsRegisteredForBothExtensions) {
  RegisterStandardFileFormats();
  EXPECT_NE(FindFileFormatByExtension(u".xls"), nullptr);
  EXPECT_NE(FindFileFormatByExtension(u".xlt"), nullptr);
  // "noname" has no extension, so the format must be found from the bytes of a one-sheet workbook.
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
  // Each file in the data directory must either load or throw ReaderError. Any other exception
  // escapes and fails the test, and a refused file must keep A1 at 7.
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
  // The file gives one cell two notes. Loading must not throw, and the cell at row 24, column 0
  // still has a comment.
  ASSERT_NO_THROW(book.LoadFromStream(bytes, format));
  EXPECT_NE(book.sheet(0)->drawing_objects().CommentOf(24, 0), nullptr);
}

}  // namespace
}  // namespace numira
