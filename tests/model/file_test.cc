/*
 * Tests of loading and saving a workbook through the file-format registry, using a small
 * line-based test format. Each FileTest registers TestFormat and makes a fresh temporary folder,
 * and it removes both on destruction. The tests write raw files there, load or save through the
 * workbook, and then check the workbook, the file contents and how many files the folder holds.
 * They check that a load replaces the workbook only on success and that a failed save leaves an
 * earlier file untouched.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "model/file_format.h"
#include "model/shared_strings.h"
#include "model_fixture.h"
#include "platform/errors.h"
#include "platform/text.h"

namespace numira {
namespace {

// A tiny line format for testing the registry: "TST" then one "row col text"
// per line; a line "FAIL" makes the reader fail half-way, a cell text "FAIL"
// makes the writer fail half-way.
class TestFormat : public FileFormat {
 public:
  std::u16string Extension() const override { return u".tst"; }
  // Content checking lets a file with another extension be recognised by its first three bytes.
  bool ChecksContent() const override { return true; }
  bool CanReadContent(std::span<const uint8_t> data) const override {
    return data.size() >= 3 && data[0] == 'T' && data[1] == 'S' &&
           data[2] == 'T';
  }
  bool HasReader() const override { return true; }
  bool HasWriter() const override { return true; }
  void Read(Workbook& book, std::span<const uint8_t> data) const override {
    std::istringstream in(std::string(data.begin(), data.end()));
    std::string line;
    // The first line is the header and is skipped.
    std::getline(in, line);
    // Every cell read goes into one new sheet named Letto.
    Sheet* sheet = book.AppendSheet(u"Letto");
    while (std::getline(in, line)) {
      // Throwing here, after earlier lines created cells, leaves a half-read workbook that the
      // load must discard.
      if (line == "FAIL") throw ReaderError(u"broken test file");
      std::istringstream fields(line);
      int row, column;
      std::string text;
      fields >> row >> column >> text;
      sheet->CreateCell(row, column)->SetString(FromUtf8(text));
    }
  }
  void Write(Workbook& book, OutputStream& out) const override {
    out.Write("TST\n");
    Sheet* sheet = book.sheet(0);
    // Only sheet 0 is written, one line per cell, in the order ForEachCell visits them.
    sheet->ForEachCell(CellArea::Whole(), [&](Cell* cell) {
      std::string text = ToUtf8(cell->GetText());
      out.Write(std::to_string(cell->RowIndex()) + " " +
                std::to_string(cell->ColumnIndex()) + " " + text + "\n");
      // The failing line has already been written when the error is thrown, so the output is
      // partial.
      if (text == "FAIL") throw Error(u"disk full");
    });
  }
};

class FileTest : public WorkbookTest {
 protected:
  FileTest() {
    auto format = std::make_unique<TestFormat>();
    format_ = format.get();
    RegisterFileFormat(std::move(format));
    char tmpl[] = "/tmp/numira_file_test_XXXXXX";
    // mkdtemp fills in the XXXXXX of the template in place and returns its path, which dir_
    // copies.
    dir_ = mkdtemp(tmpl);
  }
  ~FileTest() override {
    UnregisterFileFormat(format_);
    std::system(("rm -rf " + dir_).c_str());
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void WriteFile(const std::string& name, const std::string& content) {
    std::ofstream(Path(name), std::ios::binary) << content;
  }
  std::string ReadFile(const std::string& name) {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in),
                       std::istreambuf_iterator<char>());
  }
  // Counts the entries of the temporary folder, skipping . and .. and any other name starting with
  // a dot.
  int FileCount() {
    int n = 0;
    DIR* d = opendir(dir_.c_str());
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] != '.') ++n;
    }
    closedir(d);
    return n;
  }

  TestFormat* format_;
  std::string dir_;
};

TEST_F(FileTest, LoadReplacesTheContentAndRecognisesContentWithoutExtension) {
  WriteFile("data.bin", "TST\n0 0 ciao\n2 1 mondo\n");
  seen = CountingObserver();
  book->LoadFromFile(Path("data.bin"));
  // A single data-change notification covers the whole load, not one per cell.
  EXPECT_EQ(seen.data_changes, 1);
  // The loaded sheet replaces the fixture's sheet rather than joining it.
  ASSERT_EQ(book->sheet_count(), 1);
  Sheet* s = book->sheet(0);
  EXPECT_EQ(s->Caption(), u"Letto");
  EXPECT_EQ(s->cell(2, 1)->GetText(), u"mondo");
  EXPECT_EQ(s->workbook(), book.get());
  // The loaded cells use the workbook's own pools.
  s->cell(0, 0)->SetString(u"altro");
  EXPECT_EQ(book->SharedStrings().GetUniqueCount(), 2u);
}

TEST_F(FileTest, AFailedLoadKeepsThePreviousWorkbook) {
  CellAt(0, 0)->SetString(u"prima");
  WriteFile("bad.tst", "TST\n0 0 dopo\nFAIL\n");
  EXPECT_THROW(book->LoadFromFile(Path("bad.tst")), ReaderError);
  ASSERT_EQ(book->sheet_count(), 1);
  EXPECT_EQ(book->sheet(0)->Caption(), u"Foglio1");
  EXPECT_EQ(book->sheet(0)->cell(0, 0)->GetText(), u"prima");
  // The previous string is still held once, by its own cell alone.
  EXPECT_EQ(book->sheet(0)->cell(0, 0)->GetSharedString()->ref_count(), 1);
}

TEST_F(FileTest, UnknownFormatsAreRefused) {
  WriteFile("data.xyz", "not a workbook");
  try {
    book->LoadFromFile(Path("data.xyz"));
    FAIL();
  } catch (const FormatError& e) {
    EXPECT_EQ(e.message(), u"Unsupported document format");
  }
  EXPECT_THROW(book->SaveToFile(Path("out.xyz")), FormatError);
  // Only data.xyz is in the folder, so the refused save created no file.
  EXPECT_EQ(FileCount(), 1);
  EXPECT_THROW(book->LoadFromFile(Path("missing.tst")), Error);
}

TEST_F(FileTest, SavingWritesTheWholeFileOrLeavesTheOldOne) {
  CellAt(0, 0)->SetString(u"uno");
  book->SaveToFile(Path("out.tst"));
  EXPECT_EQ(ReadFile("out.tst"), "TST\n0 0 uno\n");
  CellAt(1, 0)->SetString(u"FAIL");
  EXPECT_THROW(book->SaveToFile(Path("out.tst")), Error);
  // The failed save left the earlier contents in place.
  EXPECT_EQ(ReadFile("out.tst"), "TST\n0 0 uno\n");
  EXPECT_EQ(FileCount(), 1);  // no temporary file left behind
  // A save into a folder that does not exist fails cleanly too.
  EXPECT_THROW(book->SaveToFile(Path("nowhere/out.tst")), Error);
}

}  // namespace
}  // namespace numira
