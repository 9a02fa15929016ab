// What the XLSX reader and writer share: the package vocabulary (namespaces,
// relationship and content types), cell references, numbers in the
// invariant form, the text escapes of SpreadsheetML strings and colours.
// Internal to src/formats/xlsx.
#ifndef NUMIRA_FORMATS_XLSX_XLSX_COMMON_H_
#define NUMIRA_FORMATS_XLSX_XLSX_COMMON_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/types.h"

namespace numira {
struct PrintHeaderFooterText;
}  // namespace numira

namespace numira::xlsx {

// --- Vocabulary ------------------------------------------------------------

inline constexpr std::string_view kMainNamespace =
    "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr std::string_view kRelationshipsNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr std::string_view kPackageRelationshipsNamespace =
    "http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr std::string_view kContentTypesNamespace =
    "http://schemas.openxmlformats.org/package/2006/content-types";
inline constexpr std::string_view kDrawingNamespace =
    "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing";
inline constexpr std::string_view kDrawingMainNamespace =
    "http://schemas.openxmlformats.org/drawingml/2006/main";
inline constexpr std::string_view kVmlNamespace =
    "urn:schemas-microsoft-com:vml";
inline constexpr std::string_view kVmlOfficeNamespace =
    "urn:schemas-microsoft-com:office:office";
inline constexpr std::string_view kVmlExcelNamespace =
    "urn:schemas-microsoft-com:office:excel";

// Relationship types are these prefixes plus a last segment ("worksheet").
inline constexpr std::string_view kRelationshipTypePrefix =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
// The strict variant of the same vocabulary, accepted when reading.
inline constexpr std::string_view kStrictRelationshipTypePrefix =
    "http://purl.oclc.org/ooxml/officeDocument/relationships/";

// The last path segment of a relationship type of either vocabulary, or ""
// for a type of another vocabulary.
std::string_view RelationshipKind(std::string_view type);

inline constexpr std::string_view kWorkbookContentType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+"
    "xml";
inline constexpr std::string_view kTemplateContentType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.template."
    "main+xml";
inline constexpr std::string_view kWorksheetContentType =
    "application/"
    "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
inline constexpr std::string_view kSharedStringsContentType =
    "application/"
    "vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml";
inline constexpr std::string_view kThemeContentType =
    "application/vnd.openxmlformats-officedocument.theme+xml";
inline constexpr std::string_view kStylesContentType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";
inline constexpr std::string_view kCommentsContentType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.comments+xml";
inline constexpr std::string_view kDrawingContentType =
    "application/vnd.openxmlformats-officedocument.drawing+xml";
inline constexpr std::string_view kExternalLinkContentType =
    "application/"
    "vnd.openxmlformats-officedocument.spreadsheetml.externalLink+xml";
inline constexpr std::string_view kRelationshipsContentType =
    "application/vnd.openxmlformats-package.relationships+xml";
inline constexpr std::string_view kVmlContentType =
    "application/vnd.openxmlformats-officedocument.vmlDrawing";

// The relationships part of a part: xl/workbook.xml gives
// xl/_rels/workbook.xml.rels.
std::string RelationshipsPartName(std::string_view part_name);

// --- ASCII helpers ---------------------------------------------------------

inline char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix);
// The part of a qualified XML name after its prefix ("x:row" gives "row").
inline std::string_view LocalName(std::string_view name) {
  size_t colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}
std::string_view TrimSpaces(std::string_view text);

// --- Values ----------------------------------------------------------------

// A decimal integer (optional sign, surrounding blanks allowed); nullopt for
// anything else or a value outside the 64-bit range.
std::optional<int64_t> ParseInteger(std::string_view text);
// A number in the invariant form ("." decimals, optional exponent); nullopt
// for anything else, infinities and NaN included.
std::optional<double> ParseNumber(std::string_view text);
// XML booleans ("1", "true", "0", "false"): the one reading of every
// boolean attribute of every part. An integer is true when not zero,
// otherwise only "true" (any case) is true.
bool ParseBoolean(std::string_view text);
// The same, telling a text that is no boolean at all (nullopt) from false.
std::optional<bool> BooleanValue(std::string_view text);

// The shortest text that reads back as the same double ("0.1", "1e+20").
// Appends to out; returns the number of characters written.
size_t AppendNumber(std::string& out, double value);
std::string NumberText(double value);
// Decimal digits of an integer, appended.
void AppendInteger(std::string& out, int64_t value);

// --- Cell references ---------------------------------------------------------

// "B12" gives row 11, column 1; "$B$12" as well. Letters alone give row -1,
// digits alone column -1. False when the text is neither, or an index lies
// outside the grid.
bool ParseCellReference(std::string_view text, int32_t* row, int32_t* column);
// "A1:C3" or a single cell; whole columns ("A:C") and rows ("2:4") give the
// full extent. False for anything else.
bool ParseAreaReference(std::string_view text, CellArea* area);
// "B12" (and "$B$12" with absolute).
void AppendCellReference(std::string& out, int32_t row, int32_t column,
                         bool absolute = false);
std::string CellReferenceText(int32_t row, int32_t column,
                              bool absolute = false);
// "A1:C3", or "A1" for a single cell.
std::string AreaReferenceText(const CellArea& area, bool absolute = false);

// --- Text ------------------------------------------------------------------

// UTF-8 to UTF-16 with the "_xHHHH_" escapes of SpreadsheetML strings
// decoded (cell texts, comments); broken sequences give U+FFFD.
std::u16string DecodeStringText(std::string_view utf8);
void AppendUtf16(std::u16string& out, std::string_view utf8);

// --- Colours ---------------------------------------------------------------

// 0x00BBGGRR from red, green and blue.
inline uint32_t ColorFromRgb(uint32_t rrggbb) {
  return ((rrggbb >> 16) & 0xFF) | (rrggbb & 0xFF00) | ((rrggbb & 0xFF) << 16);
}
inline uint32_t RgbFromColor(uint32_t bbggrr) {
  return ((bbggrr & 0xFF) << 16) | (bbggrr & 0xFF00) | ((bbggrr >> 16) & 0xFF);
}
// Six or eight hex digits (the alpha byte of eight is dropped); nullopt for
// anything else.
std::optional<uint32_t> ParseHexColor(std::string_view text);
// The HSL lightness of a colour changed by a tint (-1..1): towards white for
// a positive tint, towards black for a negative one.
uint32_t ApplyTint(uint32_t color, double tint);
// Lightness modulation and offset of DrawingML (fractions, 1 = 100%).
uint32_t ApplyLuminance(uint32_t color, double mod, double off);
// The colour darkened to a fraction (DrawingML shade).
uint32_t ApplyShade(uint32_t color, double shade);
// The 56 colours of the default BIFF8 palette (indexes 8..63), 0x00BBGGRR.
uint32_t DefaultPaletteColor(int index);  // 0..55

// Header and footer texts: "&L" left "&C" centre "&R" right (also the
// texts of BIFF8 HEADER and FOOTER records). Text before the first marker
// is centred; "&&" is a literal ampersand and no marker.
PrintHeaderFooterText SplitHeaderFooter(std::u16string_view text);

}  // namespace numira::xlsx

#endif  // NUMIRA_FORMATS_XLSX_XLSX_COMMON_H_
