// Packages for the XLSX tests: a minimal workbook around the parts a test
// gives, built byte by byte (tests/zip's builder) so that a test can damage
// any of it; loading and saving through the XLSX format.
#ifndef NUMIRA_TESTS_XLSX_XLSX_TEST_UTIL_H_
#define NUMIRA_TESTS_XLSX_XLSX_TEST_UTIL_H_

#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "formats/xlsx/xlsx_format.h"
#include "formats/zip/zip_reader.h"
#include "model/file_format.h"
#include "model/workbook.h"
#include "zip/zip_test_util.h"

namespace numira::xlsx_test {

inline constexpr char kMain[] =
    "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr char kRel[] =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Parts of a package by name; missing standard parts are filled in by
// MakePackage.
using Parts = std::map<std::string, std::string>;

inline std::string SheetXml(const std::string& sheet_data,
                            const std::string& after = "",
                            const std::string& before = "") {
  return std::string("<worksheet xmlns=\"") + kMain + "\" xmlns:r=\"" + kRel +
         "\">" + before + "<sheetData>" + sheet_data + "</sheetData>" + after +
         "</worksheet>";
}

// A workbook of the given sheets (names; parts xl/worksheets/sheetN.xml),
// styles, theme and shared strings when given, and whatever else parts
// holds.
inline std::string MakePackage(
    Parts parts, std::vector<std::string> sheet_names = {"Foglio1"},
    const std::string& workbook_extra = "") {
  std::string rels =
      "<Relationships "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/"
      "relationships\">";
  std::string sheets;
  for (size_t i = 0; i < sheet_names.size(); ++i) {
    std::string n = std::to_string(i + 1);
    rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + kRel +
            "/worksheet\" Target=\"worksheets/sheet" + n + ".xml\"/>";
    sheets += "<sheet name=\"" + sheet_names[i] + "\" sheetId=\"" + n +
              "\" r:id=\"rId" + n + "\"/>";
    parts.try_emplace("xl/worksheets/sheet" + n + ".xml", SheetXml(""));
  }
  if (parts.count("xl/styles.xml")) {
    rels += std::string("<Relationship Id=\"rIdS\" Type=\"") + kRel +
            "/styles\" Target=\"styles.xml\"/>";
  }
  if (parts.count("xl/theme/theme1.xml")) {
    rels += std::string("<Relationship Id=\"rIdH\" Type=\"") + kRel +
            "/theme\" Target=\"theme/theme1.xml\"/>";
  }
  if (parts.count("xl/sharedStrings.xml")) {
    rels += std::string("<Relationship Id=\"rIdT\" Type=\"") + kRel +
            "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
  }
  rels += "</Relationships>";
  parts.try_emplace("xl/_rels/workbook.xml.rels", rels);
  parts.try_emplace("xl/workbook.xml",
                    std::string("<workbook xmlns=\"") + kMain +
                        "\" xmlns:r=\"" + kRel + "\"><sheets>" + sheets +
                        "</sheets>" + workbook_extra + "</workbook>");
  parts.try_emplace(
      "_rels/.rels",
      std::string("<Relationships "
                  "xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                  "relationships\"><Relationship Id=\"rId1\" Type=\"") +
          kRel + "/officeDocument\" Target=\"xl/workbook.xml\"/>" +
          "</Relationships>");
  parts.try_emplace(
      "[Content_Types].xml",
      "<Types "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/"
      "content-types\"><Override PartName=\"/xl/workbook.xml\" "
      "ContentType=\"application/"
      "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
      "</Types>");
  std::vector<zip_test::TestEntry> entries;
  for (auto& [name, content] : parts) {
    if (content == "<absent>") continue;
    entries.push_back({name, content});
  }
  return zip_test::BuildZip(entries).bytes;
}

inline std::span<const uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

inline const XLSXFileFormat& Format() {
  static XLSXFileFormat format;
  return format;
}

// Loads a package into a workbook (throws what the load throws).
inline void Load(Workbook& book, const std::string& package) {
  book.LoadFromStream(Bytes(package), Format());
}

inline std::unique_ptr<Workbook> Loaded(const std::string& package) {
  auto book = std::make_unique<Workbook>();
  Load(*book, package);
  return book;
}

inline std::string Save(Workbook& book) {
  MemoryOutputStream out;
  book.SaveToStream(out, Format());
  return std::string(out.bytes().begin(), out.bytes().end());
}

// One part of a saved package.
inline std::string PartOf(const std::string& package, const std::string& name) {
  ZIPStreamReader zip(package);
  std::string out;
  if (!zip.Extract(name, out)) return "<absent>";
  return out;
}

}  // namespace numira::xlsx_test

#endif  // NUMIRA_TESTS_XLSX_XLSX_TEST_UTIL_H_
