// Broken and hostile packages: each is refused with a message saying what
// is wrong, the workbook that was open stays as it was, and nothing a
// package declares makes the reader allocate or work beyond its limits.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "formats/xlsx/xlsx_format.h"
#include "model/cell.h"
#include "model/handles.h"
#include "model/sheet.h"
#include "model/table_items.h"
#include "model/workbook.h"
#include "platform/errors.h"
#include "platform/locale.h"
#include "platform/resources.h"
#include "xlsx_test_util.h"

namespace numira {
namespace {

using xlsx_test::MakePackage;
using xlsx_test::Parts;
using xlsx_test::SheetXml;
using zip_test::Poke16;
using zip_test::Poke32;

// Package with one sheet holding the given sheetData content and, after it, whatever after gives,
// such as merges or hyperlinks.
std::string Sheet(const std::string& data, const std::string& after = "") {
  return MakePackage({{"xl/worksheets/sheet1.xml", SheetXml(data, after)}});
}

std::string Repeated(const std::string& piece, size_t times) {
  // Concatenates piece the given number of times, reserving the full length first; zero times
  // gives an empty string.
  std::string out;
  out.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// A sheet of rows of cells that hold nothing but a style of their own,
// perhaps after a first row that holds a value (the same run in every row
// from the first waits to see whether it styles whole columns); `end` closes
// the sheet data.
std::string StyledCells(int rows, int columns, bool value_first = true,
                        const std::string& end = "</sheetData>") {
  // Cells carry no r attribute, so each takes the next column, and each row the next row number.
  std::string row = "<row>" + Repeated("<c s=\"1\"/>", columns) + "</row>";
  std::string sheet = SheetXml(
      (value_first ? "<row><c><v>1</v></c></row>" : "") + Repeated(row, rows));
  // Replaces the last closing sheetData tag, 12 characters long, with end, which lets a caller
  // damage the sheet there.
  sheet.replace(sheet.rfind("</sheetData>"), 12, end);
  // Style 1 is the bold font's format, so every s="1" cell holds a style of its own beside the
  // default one.
  return MakePackage(
      {{"xl/worksheets/sheet1.xml", sheet},
       {"xl/styles.xml",
        std::string("<styleSheet xmlns=\"") + xlsx_test::kMain +
            "\"><fonts><font/><font><b/></font></fonts><cellXfs><xf/>"
            "<xf fontId=\"1\"/></cellXfs></styleSheet>"}});
}

struct HostileCase {
  const char* name;
  std::function<std::string()> package;
  // An empty piece matches any message, since find of an empty string returns 0; the test still
  // demands a non-empty message.
  const char* error;  // a piece of the message
  // Optional change to the reader's limits, so that a small package can reach a limit; null keeps
  // the defaults.
  std::function<void(XLSXReaderLimits&)> limits = nullptr;
};

std::vector<HostileCase> Cases() {
  std::vector<HostileCase> cases = {
      {"no archive at all", [] { return std::string(5000, 'x'); },
       "Unsupported document type"},
      {"an empty file", [] { return std::string(); },
       "Unsupported document type"},
      {"truncated in the middle",
       [] {
         std::string p = Sheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");
         // Cuts the archive in half, through its entries and before its central directory.
         return p.substr(0, p.size() / 2);
       },
       ""},
      {"truncated before the end record",
       [] {
         std::string p = Sheet("");
         // Drops the last 10 bytes, cutting into the archive's end record.
         return p.substr(0, p.size() - 10);
       },
       ""},
      {"a corrupted entry",
       [] {
         std::vector<zip_test::TestEntry> entries;
         Parts parts{{"xl/worksheets/sheet1.xml", SheetXml("")}};
         std::string p = MakePackage(parts);
         // Rebuild with the sheet stored, then flip one of its bytes.
         ZIPStreamReader zip(p);
         for (const ZIPFileEntry& e : zip.entries()) {
           std::string content;
           zip.Extract(e.name, content);
           entries.push_back({e.name, content, 0});
         }
         zip_test::BuiltZip built = zip_test::BuildZip(entries);
         for (size_t i = 0; i < entries.size(); ++i) {
           // built.data[i] is the offset of entry i's data; with the sheet stored rather than
           // compressed, the flipped byte lands inside the sheet's own content.
           if (entries[i].name == "xl/worksheets/sheet1.xml")
             built.bytes[built.data[i] + 10] ^= 0x20;
         }
         return built.bytes;
       },
       "is corrupted"},
      {"an unknown compression method",
       [] {
         std::string p = Sheet("");
         zip_test::BuiltZip built;
         ZIPStreamReader zip(p);
         std::vector<zip_test::TestEntry> entries;
         for (const ZIPFileEntry& e : zip.entries()) {
           std::string content;
           zip.Extract(e.name, content);
           entries.push_back({e.name, content, 0});
         }
         built = zip_test::BuildZip(entries);
         for (size_t i = 0; i < entries.size(); ++i) {
           if (entries[i].name != "xl/worksheets/sheet1.xml") continue;
           // The method is changed in both the local and the central header, so the two agree and
           // only the method itself is unknown.
           Poke16(built.bytes, built.local[i] + zip_test::kLocalMethod, 14);
           Poke16(built.bytes, built.central[i] + zip_test::kCentralMethod, 14);
         }
         return built.bytes;
       },
       ""},
      {"an entry declaring four gigabytes",
       [] {
         std::string p = Sheet("");
         ZIPStreamReader zip(p);
         std::vector<zip_test::TestEntry> entries;
         for (const ZIPFileEntry& e : zip.entries()) {
           std::string content;
           zip.Extract(e.name, content);
           // These entries leave the method at the TestEntry default, unlike the rebuilt entries
           // above, which pass 0.
           entries.push_back({e.name, content});
         }
         zip_test::BuiltZip built = zip_test::BuildZip(entries);
         for (size_t i = 0; i < entries.size(); ++i) {
           if (entries[i].name != "xl/worksheets/sheet1.xml") continue;
           // Both headers claim 0xFFFFFFF0 bytes for the sheet; the load must be refused without
           // allocating that much.
           Poke32(built.bytes, built.local[i] + zip_test::kLocalSize,
                  0xFFFFFFF0u);
           Poke32(built.bytes, built.central[i] + zip_test::kCentralSize,
                  0xFFFFFFF0u);
         }
         return built.bytes;
       },
       ""},
      {"a sheet that inflates beyond the accepted ratio",
       [] {
         // 1 << 20 rows of six-byte <row/> give 6 MiB of highly repetitive XML; with the exemption
         // lowered to 1 MiB and the ratio cap at 100, this part is checked against the cap.
         return Sheet(Repeated("<row/>", 1 << 20));  // 6 MB of XML
       },
       "",
       [](XLSXReaderLimits& l) {
         l.zip.ratio_exempt_size = 1 << 20;
         l.zip.max_expansion_ratio = 100;
       }},
      {"a column beyond XFD",
       [] { return Sheet("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>"); },
       "The \"XFE1\" column index is invalid"},
      {"a row beyond the last",
       [] { return Sheet("<row r=\"1048577\"><c><v>1</v></c></row>"); },
       "The \"1048577\" row index is invalid"},
      {"cells running past the last column",
       [] {
         // 16385 cells without positions, one more than the 16384 columns up to XFD, so the last
         // one runs past it.
         return Sheet("<row r=\"1\">" + Repeated("<c/>", 16385) + "</row>");
       },
       "column index is invalid"},
      {"a style index beyond the formats",
       [] { return Sheet("<row r=\"1\"><c r=\"A1\" s=\"99\"/></row>"); },
       "The \"99\" style index is invalid"},
      {"a negative shared string index",
       [] {
         return Sheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>-1</v></c></row>");
       },
       "The \"-1\" shared string index is invalid"},
      {"elements nested a hundred thousand deep",
       [] { return Sheet(Repeated("<x>", 100000) + Repeated("</x>", 100000)); },
       "nest deeper than"},
      {"deep nesting in a part read whole",
       [] {
         // The styles part nests 5000 deep, far less than the sheet case's 100000, and must still
         // hit the nesting limit.
         return MakePackage(
             {{"xl/styles.xml", "<styleSheet>" + Repeated("<a>", 5000) +
                                    Repeated("</a>", 5000) + "</styleSheet>"}});
       },
       "nest deeper than"},
      {"entities expanding a billionfold",
       [] {
         // Each entity from b to j holds ten references to the one before, and a holds ten
         // characters: a=10, b=100, and so on up to j=10^10 characters. The declaration itself is
         // refused, so nothing is expanded.
         std::string dtd =
             "<?xml version=\"1.0\"?><!DOCTYPE w [<!ENTITY a "
             "\"aaaaaaaaaa\">";
         for (char c = 'b'; c <= 'j'; ++c) {
           std::string prev(1, static_cast<char>(c - 1));
           dtd += std::string("<!ENTITY ") + c + " \"" +
                  Repeated("&" + prev + ";", 10) + "\">";
         }
         dtd += "]>";
         return MakePackage(
             {{"xl/worksheets/sheet1.xml",
               dtd + "<worksheet><sheetData><row><c t=\"inlineStr\"><is><t>"
                     "&j;</t></is></c></row></sheetData></worksheet>"}});
       },
       "document type declaration is not allowed"},
      {"a document type in a part read whole",
       [] {
         return MakePackage({{"xl/workbook.xml",
                              "<!DOCTYPE w [<!ENTITY a \"b\">]><workbook/>"}});
       },
       "document type declaration is not allowed"},
      {"a sheet that is no XML",
       [] {
         // An unclosed sheet, which is no well-formed XML.
         return MakePackage(
             {{"xl/worksheets/sheet1.xml", "<worksheet><sheetData>"}});
       },
       "part is damaged"},
      {"more cells than allowed",
       [] {
         // 200 cells in one row against a limit of 100.
         return Sheet("<row r=\"1\">" + Repeated("<c><v>1</v></c>", 200) +
                      "</row>");
       },
       "cells, more than can be loaded",
       [](XLSXReaderLimits& l) { l.max_cells = 100; }},
      {"more memory than a load may take", [] { return StyledCells(400, 100); },
       "MB of memory, more than the 1 MB",
       [](XLSXReaderLimits& l) { l.max_memory = 1 << 20; }},
      {"strings that would take more memory than a load may",
       [] {
         // 20000 shared strings with no cell using them must still be refused by the memory
         // budget.
         return MakePackage(
             {{"xl/sharedStrings.xml",
               "<sst>" + Repeated("<si><t>x</t></si>", 20000) + "</sst>"}});
       },
       "MB of memory, more than the 1 MB",
       [](XLSXReaderLimits& l) { l.max_memory = 1 << 20; }},
      {"more shared strings than allowed",
       [] {
         return MakePackage(
             {{"xl/sharedStrings.xml",
               "<sst>" + Repeated("<si><t>x</t></si>", 300) + "</sst>"}});
       },
       "more shared strings",
       [](XLSXReaderLimits& l) { l.max_shared_strings = 100; }},
      {"merges that would visit too many cells",
       [] {
         // Each merge covers A1:Z200, 26 × 200 = 5200 cells, and there are 100 of them: 520000
         // cell visits against a limit of 100000. Each of the 200 rows holds a value.
         std::string rows;
         for (int r = 1; r <= 200; ++r)
           rows += "<row r=\"" + std::to_string(r) + "\"><c><v>1</v></c></row>";
         return Sheet(rows, "<mergeCells>" +
                                Repeated("<mergeCell ref=\"A1:Z200\"/>", 100) +
                                "</mergeCells>");
       },
       "more merged cells",
       [](XLSXReaderLimits& l) { l.max_merge_work = 100000; }},
      {"too many hyperlinks",
       [] {
         return Sheet(
             "", "<hyperlinks>" +
                     Repeated("<hyperlink ref=\"A1\" location=\"A2\"/>", 50) +
                     "</hyperlinks>");
       },
       "more hyperlinks", [](XLSXReaderLimits& l) { l.max_hyperlinks = 10; }},
      {"a part larger than a tree may be",
       [] {
         // 2 << 20 spaces make a 2 MiB styles part against a 1 MiB limit for parts read as a whole
         // tree.
         return MakePackage(
             {{"xl/styles.xml",
               "<styleSheet>" + std::string(2 << 20, ' ') + "</styleSheet>"}});
       },
       "more than a workbook part may hold",
       [](XLSXReaderLimits& l) { l.max_tree_part_size = 1 << 20; }},
      {"too many sheets",
       [] {
         std::vector<std::string> names;
         for (int i = 0; i < 20; ++i) names.push_back("S" + std::to_string(i));
         // 20 sheet names, twice the limit of 10; MakePackage gets no parts of its own here.
         return MakePackage({}, names);
       },
       "sheets, more than can be loaded",
       [](XLSXReaderLimits& l) { l.max_sheets = 10; }},
      {"sheets that all read one large part",
       [] {
         // One relationship, rId1, pointing at the only sheet part.
         std::string rels =
             "<Relationships xmlns=\"http://schemas.openxmlformats.org/"
             "package/2006/relationships\"><Relationship Id=\"rId1\" "
             "Type=\"" +
             std::string(xlsx_test::kRel) +
             "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
             "</Relationships>";
         std::string sheets;
         // 100 sheets all point at rId1, so the same 400000-row part would be read 100 times.
         for (int i = 0; i < 100; ++i) {
           sheets += "<sheet name=\"S" + std::to_string(i) +
                     "\" sheetId=\"1\" r:id=\"rId1\"/>";
         }
         return MakePackage(
             {{"xl/_rels/workbook.xml.rels", rels},
              {"xl/workbook.xml", std::string("<workbook xmlns=\"") +
                                      xlsx_test::kMain + "\" xmlns:r=\"" +
                                      xlsx_test::kRel + "\"><sheets>" + sheets +
                                      "</sheets></workbook>"},
              {"xl/worksheets/sheet1.xml",
               SheetXml(Repeated("<row/>", 400000))}});
       },
       "refers to its parts more often"},
  };
  return cases;
}

class XLSXHostileTest : public ::testing::TestWithParam<size_t> {
 protected:
  XLSXHostileTest() : settings_(RegionalSettings::Italian()) {
    TranslateCoreTexts();
  }

 private:
  ScopedRegionalSettings settings_;
};

TEST_P(XLSXHostileTest, IsRefusedAndTheOpenWorkbookStays) {
  // Built once for all instances; the instantiation below calls Cases again only for its size.
  static const std::vector<HostileCase> cases = Cases();
  const HostileCase& c = cases[GetParam()];
  SCOPED_TRACE(c.name);
  XLSXFileFormat format;
  XLSXReaderLimits limits;
  // The case's limits, if any, are applied to a fresh reader before the load.
  if (c.limits) c.limits(limits);
  format.set_limits(limits);

  // The workbook already holds a renamed sheet and a value at C3; a refused load must leave both
  // as they were.
  Workbook book;
  book.sheet(0)->SetCaption(u"Aperto");
  book.sheet(0)->CreateCell(2, 1)->SetFloat(42);
  std::string package = c.package();
  try {
    book.LoadFromStream(xlsx_test::Bytes(package), format);
    // FAIL ends the test here, so reaching it means the hostile package loaded.
    FAIL() << "loaded";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()), "");
    EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos)
        << e.what();
    // Prints each message so its wording can be read in the test log.
    std::printf("%s: %s\n", c.name, e.what());
  }
  ASSERT_EQ(book.sheet_count(), 1);
  EXPECT_EQ(book.sheet(0)->Caption(), u"Aperto");
  ASSERT_NE(book.sheet(0)->cell(2, 1), nullptr);
  EXPECT_EQ(book.sheet(0)->cell(2, 1)->GetFloat(), 42);
}

// One instance per case, whose parameter is the case's index in Cases.
INSTANTIATE_TEST_SUITE_P(Packages, XLSXHostileTest,
                         ::testing::Range<size_t>(0, Cases().size()));

TEST(XLSXHostileFacts, TheContentCheckRefusesWhatIsNoPackage) {
  XLSXFileFormat format;
  std::string text(1000, 'a');
  // 1000 plain letters are not taken for a package.
  EXPECT_FALSE(format.CanReadContent(xlsx_test::Bytes(text)));
  // A damaged package is still the reader's to refuse, with its reason.
  std::string package = Sheet("");
  package.resize(package.size() - 30);
  // A package missing its last 30 bytes is still recognised, leaving the load, not the content
  // check, to refuse it with a reason.
  EXPECT_TRUE(format.CanReadContent(xlsx_test::Bytes(package)));
}

// A sheet whose first part already shows that the whole would take more
// than the budget is refused there, with the memory the whole would take,
// before it takes it: 900 rows of 1000 styled cells (9 MB of sheet data,
// about 36 MB once loaded) against a budget of 8 MB.
TEST(XLSXMemoryBudgetTest, ALargeSheetIsProjectedFromItsFirstPart) {
  ScopedRegionalSettings italian(RegionalSettings::Italian());
  XLSXFileFormat format;
  XLSXReaderLimits limits;
  // Projection starts after the first 64 KiB, against an 8 MiB budget.
  limits.memory_projection_start = 64 << 10;
  limits.max_memory = 8 << 20;
  format.set_limits(limits);
  // Returns the refusal's message, or "loaded" when nothing was thrown; on refusal the fresh
  // workbook must have no A1 cell. format is captured by reference, so later set_limits calls
  // change what this uses.
  auto refusal = [&](const std::string& package) {
    Workbook book;
    try {
      book.LoadFromStream(xlsx_test::Bytes(package), format);
    } catch (const Error& e) {
      EXPECT_EQ(book.sheet(0)->cell(0, 0), nullptr);
      return std::string(e.what());
    }
    return std::string("loaded");
  };
  // Cells made as they come: counting them would have stopped at the
  // budget (and said 9 MB); the projection saw the whole.
  std::string made = refusal(StyledCells(900, 1000));
  // The projected total follows "about "; stoi reads the digits after it, which must be at least
  // 30, not the 9 MB that counting up to the budget would report.
  size_t about = made.find("about ");
  ASSERT_NE(about, std::string::npos) << made;
  EXPECT_GE(std::stoi(made.substr(about + 6)), 30) << made;
  // The same run in every row from the first waits to see whether it fills
  // its columns, and is made only at the end: the refusal comes before the
  // damage the file has there.
  std::string damaged = StyledCells(900, 1000, false, "</sheetDat>");
  std::string waiting = refusal(damaged);
  EXPECT_NE(waiting.find("MB of memory, more than the 8 MB"), std::string::npos)
      << waiting;
  // (Damaged there, it is refused all the same.)
  limits.max_memory = 64 << 20;
  format.set_limits(limits);
  EXPECT_NE(refusal(damaged).find("damaged"), std::string::npos)
      << refusal(damaged);
}

TEST(XLSXMemoryBudgetTest,
     TheDefaultBudgetIsTheEnvironmentsOrAQuarterOfMemory) {
  // The variable's current value is kept and restored at the end; EXPECT failures are non-fatal,
  // so the restore still runs.
  const char* saved = std::getenv("NUMIRA_LOAD_MEMORY_MB");
  std::string kept = saved ? saved : "";
  setenv("NUMIRA_LOAD_MEMORY_MB", "123", 1);
  // 123 MiB in bytes, 123 × 1048576 = 128974848; a default-constructed XLSXReaderLimits must take
  // the same budget.
  EXPECT_EQ(DefaultLoadMemoryBudget(), uint64_t{123} << 20);
  EXPECT_EQ(XLSXReaderLimits().max_memory, uint64_t{123} << 20);
  // An empty, zero, negative or non-numeric value is ignored, and the budget falls back to a
  // quarter of physical memory, pages × page size / 4.
  for (const char* ignored : {"", "0", "-5", "lots"}) {
    setenv("NUMIRA_LOAD_MEMORY_MB", ignored, 1);
    uint64_t quarter = static_cast<uint64_t>(sysconf(_SC_PHYS_PAGES)) *
                       static_cast<uint64_t>(sysconf(_SC_PAGE_SIZE)) / 4;
    EXPECT_EQ(DefaultLoadMemoryBudget(), quarter) << ignored;
  }
  if (saved) {
    setenv("NUMIRA_LOAD_MEMORY_MB", kept.c_str(), 1);
  } else {
    unsetenv("NUMIRA_LOAD_MEMORY_MB");
  }
}

}  // namespace
}  // namespace numira
