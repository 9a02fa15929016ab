// Arbitrary packages through the XLSX reader, and what it reads through the
// writer and back. Reader errors are expected; anything else (a crash, a
// leak, another exception, unbounded allocation or time) is a find.
//
// Input that starts like a ZIP archive is read as a package as it is (seed
// the fuzzer with real workbooks). Any other input describes one: its bytes
// are split at 0xFF into the parts of a small workbook, in the order of
// kParts below (sheet data first, since it is the most complex), and parts
// left out take a plain default. A first byte with bit 0 set makes the
// workbook two sheets.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/xlsx/xlsx_reader.h"
#include "formats/xlsx/xlsx_writer.h"
#include "formats/zip/zip_output.h"
#include "formats/zip/zip_writer.h"
#include "fuzz_pieces.h"
#include "model/file_format.h"
#include "model/workbook.h"
#include "platform/errors.h"
#include "platform/resources.h"

namespace {

constexpr char kMain[] =
    "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr char kRel[] =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr char kPackageRels[] =
    "http://schemas.openxmlformats.org/package/2006/relationships";

struct Part {
  const char* name;
  std::string fallback;
};

std::string Rels(const std::string& body) {
  return std::string("<Relationships xmlns=\"") + kPackageRels + "\">" + body +
         "</Relationships>";
}

std::string Rel(const char* id, const char* type, const char* target) {
  return std::string("<Relationship Id=\"") + id + "\" Type=\"" + kRel + "/" +
         type + "\" Target=\"" + target + "\"/>";
}

std::vector<Part> Parts(bool two_sheets) {
  std::string sheet = std::string("<worksheet xmlns=\"") + kMain +
                      "\" xmlns:r=\"" + kRel +
                      "\"><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c>"
                      "</row></sheetData><legacyDrawing r:id=\"rId2\"/>"
                      "</worksheet>";
  std::string sheets =
      "<sheet name=\"Uno\" sheetId=\"1\" r:id=\"rId1\"/>" +
      std::string(two_sheets ? "<sheet name=\"Due\" sheetId=\"2\" "
                               "r:id=\"rId2\"/>"
                             : "");
  return {
      {"xl/worksheets/sheet1.xml", sheet},
      {"xl/styles.xml", std::string("<styleSheet xmlns=\"") + kMain + "\"/>"},
      {"xl/sharedStrings.xml", std::string("<sst xmlns=\"") + kMain + "\"/>"},
      {"xl/workbook.xml", std::string("<workbook xmlns=\"") + kMain +
                              "\" xmlns:r=\"" + kRel + "\"><sheets>" + sheets +
                              "</sheets></workbook>"},
      {"xl/comments1.xml", std::string("<comments xmlns=\"") + kMain +
                               "\"><commentList/>"
                               "</comments>"},
      {"xl/drawings/vmlDrawing1.vml", "<xml/>"},
      {"xl/drawings/drawing1.xml", "<wsDr/>"},
      {"xl/theme/theme1.xml", "<theme/>"},
      {"xl/worksheets/sheet2.xml", sheet},
      {"xl/worksheets/_rels/sheet1.xml.rels",
       Rels(Rel("rId1", "comments", "../comments1.xml") +
            Rel("rId2", "vmlDrawing", "../drawings/vmlDrawing1.vml") +
            Rel("rId3", "drawing", "../drawings/drawing1.xml") +
            "<Relationship Id=\"rId4\" Type=\"" + kRel +
            "/hyperlink\" Target=\"https://example.org/\" "
            "TargetMode=\"External\"/>")},
      {"xl/_rels/workbook.xml.rels",
       Rels(Rel("rId1", "worksheet", "worksheets/sheet1.xml") +
            Rel("rId2", "worksheet", "worksheets/sheet2.xml") +
            Rel("rId3", "styles", "styles.xml") +
            Rel("rId4", "sharedStrings", "sharedStrings.xml") +
            Rel("rId5", "theme", "theme/theme1.xml"))},
      {"xl/drawings/_rels/drawing1.xml.rels",
       Rels(Rel("rId1", "image", "../media/image1.png"))},
      {"xl/media/image1.png", "\x89PNG"},
      {"_rels/.rels", Rels(Rel("rId1", "officeDocument", "xl/workbook.xml"))},
      {"[Content_Types].xml",
       "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
       "content-types\"/>"},
  };
}

std::string Describe(const uint8_t* data, size_t size) {
  std::vector<std::string> pieces = numira::PiecesAfterOptions(data, size);
  std::vector<Part> parts = Parts(size > 0 && (data[0] & 1));
  std::string package;
  numira::StringOutput output(package);
  numira::ZIPStreamWriter zip(output);
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& content =
        i < pieces.size() && !pieces[i].empty() ? pieces[i] : parts[i].fallback;
    zip.Add(parts[i].name, content);
  }
  zip.Finish();
  return package;
}

// Small enough that the fuzzer's memory limit stays far away.
numira::XLSXReaderLimits FuzzLimits() {
  numira::XLSXReaderLimits limits;
  limits.zip.max_entry_size = 16 << 20;
  limits.zip.max_total_size = 64 << 20;
  limits.zip.ratio_exempt_size = 1 << 20;
  limits.max_tree_part_size = 4 << 20;
  limits.max_cells = 200000;
  limits.max_shared_strings = 100000;
  limits.max_merged_areas = 10000;
  limits.max_merge_work = 1 << 22;
  limits.max_hyperlinks = 10000;
  limits.max_drawing_objects = 1000;
  limits.max_defined_names = 500;
  limits.max_sheets = 64;
  return limits;
}

// Loads as the application does (a fresh workbook swapped in only when the
// read worked) through a format with the fuzzing limits.
class FuzzFormat : public numira::FileFormat {
 public:
  std::u16string Extension() const override { return u".xlsx"; }
  bool HasReader() const override { return true; }
  bool HasWriter() const override { return true; }
  void Read(numira::Workbook& workbook,
            std::span<const uint8_t> data) const override {
    numira::ReadXLSX(workbook, data, FuzzLimits());
  }
  void Write(numira::Workbook& workbook,
             numira::OutputStream& out) const override {
    numira::WriteXLSX(workbook, out);
  }
  std::unique_ptr<numira::FormatSettings> CreateFormatSettings()
      const override {
    return std::make_unique<numira::FormatSettings>();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = [] {
    numira::TranslateCoreTexts();
    return true;
  }();
  (void)once;
  static const FuzzFormat format;
  std::string package;
  std::span<const uint8_t> bytes(data, size);
  if (size < 2 || data[0] != 'P' || data[1] != 'K') {
    package = Describe(data, size);
    bytes = {reinterpret_cast<const uint8_t*>(package.data()), package.size()};
  }
  numira::Workbook book;
  try {
    book.LoadFromStream(bytes, format);
  } catch (const numira::Error&) {
    return 0;
  }
  // What was read is written, and what is written reads back.
  numira::MemoryOutputStream out;
  book.SaveToStream(out, format);
  numira::Workbook copy;
  try {
    copy.LoadFromStream(out.bytes(), format);
  } catch (const numira::Error& e) {
    // Only a formula the engine prints in a form its parser refuses may
    // fail here (the formula engine's to mend); anything else is a find.
    std::string message = e.what();
    if (message.find("formula is invalid") == std::string::npos) throw;
  }
  return 0;
}
