// The state of one XLSX save: the parts written so far with their content
// types and relationships, the cell formats, strings and images met in the
// sheets. Internal to src/formats/xlsx.
#ifndef NUMIRA_FORMATS_XLSX_XLSX_WRITER_INTERNAL_H_
#define NUMIRA_FORMATS_XLSX_XLSX_WRITER_INTERNAL_H_

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "formats/xlsx/xlsx_writer.h"
#include "formats/xlsx/xml_writer.h"
#include "formats/zip/zip_output.h"
#include "formats/zip/zip_writer.h"
#include "model/column_width.h"
#include "model/handles.h"

namespace numira {

class CellStyleHandle;
class FontHandle;
class SharedImage;
class SharedString;
class Workbook;
class Sheet;

namespace xlsx {

// The relationships of one part; targets are part names from the package
// root until written.
class WriterRelationships {
 public:
  // Returns the new relationship's id ("rId1", "rId2"...).
  std::string Add(std::string_view kind, std::string target,
                  bool external = false);
  bool empty() const { return items_.empty(); }
  // The relationships part of owner ("" for the package itself).
  std::string Xml(std::string_view owner) const;

 private:
  struct Item {
    std::string kind, target;
    bool external;
  };
  std::vector<Item> items_;
};

class Writer {
 public:
  Writer(Workbook& workbook, OutputStream& out,
         const XLSXWriterOptions& options);
  void Write();

  // --- Package (xlsx_writer.cc) ---
  // A whole part, with an Override for its content type when one is given.
  void AddPart(std::string_view name, std::string_view data,
               std::string_view content_type);
  void AddRelationships(std::string_view owner, const WriterRelationships& r);
  Workbook& workbook() { return book_; }
  const ExcelColumnWidthHelper& widths() const { return widths_; }
  // The shared strings index of a text, adding it on first use.
  uint32_t StringIndex(const SharedString* s);
  // A formatted text's runs (r elements; it has at least one), the text
  // before the first one in a run of its own.
  static void AppendRuns(XMLBuilder& x, const SharedString& s);

  // --- Styles (xlsx_writer_styles.cc) ---
  // The cellXfs index of a cell format, adding it on first use.
  int32_t FormatIndex(uint32_t style_id);
  int32_t FormatIndex(CellStyleHandle* handle);
  std::string StylesXml();
  // The theme part: the workbook's theme colours and fonts (the file's, or
  // the default ones) with a plain format scheme.
  std::string ThemeXml() const;
  // A font as the children of font (name_element "name") or rPr ("rFont").
  static void AppendFont(XMLBuilder& x, const FontHandle& font,
                         std::string_view name_element);
  // A rich-text run's rPr with its font, when the font says anything.
  static void AppendRunFont(XMLBuilder& x, const FontHandle& font);
  // A colour element: the theme colour it names, else its value; nothing
  // for an automatic colour.
  static void AppendColor(XMLBuilder& x, std::string_view element,
                          uint32_t color, const ThemeColor& theme = {});

  // --- Drawings (xlsx_writer_drawing.cc) ---
  // Writes the drawing part of a sheet (and its images); returns its part
  // name, or "" when the sheet has no pictures, shapes or text boxes.
  std::string WriteDrawing(Sheet* sheet, int index);
  // Writes the VML and comments parts of a sheet; returns their names, or
  // empty names when the sheet has no comments.
  std::pair<std::string, std::string> WriteComments(Sheet* sheet, int index);

 private:
  // The media part of an image, written on its first use.
  std::string MediaPart(const SharedImage* image);
  void WriteWorksheet(Sheet* sheet, int index,
                      WriterRelationships& workbook_rels);
  std::string SharedStringsXml();
  std::string WorkbookXml(const std::vector<std::string>& sheet_ids);
  std::string ContentTypesXml() const;

  Workbook& book_;
  StreamOutput output_;
  ZIPStreamWriter zip_;
  XLSXWriterOptions options_;
  ExcelColumnWidthHelper widths_;

  std::vector<std::pair<std::string, std::string>> overrides_;
  std::set<std::string> image_types_;

  // Cell formats: index by style id, and the handles in cellXfs order.
  std::vector<int32_t> format_of_id_;
  std::vector<CellStyleHandle*> formats_;

  std::unordered_map<const SharedString*, uint32_t> string_index_;
  std::vector<const SharedString*> strings_;

  std::unordered_map<const SharedImage*, std::string> images_;
  int image_count_ = 0;
};

}  // namespace xlsx
}  // namespace numira

#endif  // NUMIRA_FORMATS_XLSX_XLSX_WRITER_INTERNAL_H_
