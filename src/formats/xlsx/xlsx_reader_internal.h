// The state of one XLSX load, shared by the reader's parts: package access,
// styles, strings, sheets, drawings and the formulas waiting for every sheet
// to exist. Internal to src/formats/xlsx.
#ifndef NUMIRA_FORMATS_XLSX_XLSX_READER_INTERNAL_H_
#define NUMIRA_FORMATS_XLSX_XLSX_READER_INTERNAL_H_

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "formats/xlsx/xlsx_reader.h"
#include "formats/xlsx/xml_reader.h"
#include "formats/zip/zip_reader.h"
#include "model/column_width.h"
#include "model/handles.h"
#include "model/types.h"
#include "platform/variant.h"

namespace numira {

class SharedString;
class Workbook;
class Cell;
class DrawingObject;
class Hyperlink;
class Sheet;
struct FormattedRun;
struct FormulaAsWritten;

namespace xlsx {

struct Relationship {
  std::string id;
  std::string target;  // a part name, or the target as written when external
  std::string kind;    // last segment of the type ("worksheet")
  bool external = false;
};

class Relationships {
 public:
  // Ids that occur twice keep the last target and type.
  void Add(Relationship r);
  const Relationship* ById(std::string_view id) const;
  const Relationship* FirstOfKind(std::string_view kind) const;
  const std::vector<Relationship>& items() const { return items_; }

 private:
  std::vector<Relationship> items_;
};

// References held on interned handles for as long as the load runs, so that
// a cell giving its reference back never frees one the reader still lists.
template <class T>
class HeldList {
 public:
  HeldList() = default;
  HeldList(const HeldList&) = delete;
  HeldList& operator=(const HeldList&) = delete;
  ~HeldList() { Clear(); }
  T* Add(T* h) {
    if (h) h->AddRef();
    items_.push_back(h);
    return h;
  }
  void Clear() {
    for (T* h : items_) {
      if (h) h->Release();
    }
    items_.clear();
  }
  bool empty() const { return items_.empty(); }
  // nullptr outside the list.
  T* At(int64_t index) const {
    return index >= 0 && static_cast<uint64_t>(index) < items_.size()
               ? items_[static_cast<size_t>(index)]
               : nullptr;
  }

 private:
  std::vector<T*> items_;
};

// A colour as a file gives it: the colour it shows, and the theme colour
// it names when it names one.
struct ColorRef {
  uint32_t color = kDefaultColor;
  ThemeColor theme = {};
  bool IsSet() const { return color != kDefaultColor || theme.IsSet(); }
};

// A cell format as the file gives it, before the fallbacks apply.
struct XfRecord {
  std::optional<int64_t> font_id, fill_id, border_id, format_id;
  int64_t style_xf = 0;
  std::optional<bool> apply_font, apply_fill, apply_border, apply_format,
      apply_alignment, apply_protection;
  pugi::xml_node alignment, protection;
};

// A formula cell waiting for every sheet and name to exist.
struct PendingFormula {
  Cell* cell;
  std::u16string text;  // whole, as the file wrote it
  CellArea ref;
  bool array = false;
  bool shared = false;
  int64_t shared_index = -1;  // si of a shared formula's master
  // The value the file cached, which the cell keeps when the formula
  // cannot be read.
  Variant cached;
};

// A cell that takes a shared formula's master moved to its place: the
// master of that index on the cell's own sheet.
struct SharedFollower {
  Cell* cell;
  int64_t shared_index;
};

struct PendingHyperlink {
  Hyperlink* link;
  std::u16string target;
  std::u16string location;  // inside the target document, when it has one
};

// The parts of a package by name.
class Package {
 public:
  Package(std::span<const uint8_t> data, const XLSXReaderLimits& limits);

  bool PartExists(std::string_view name) const;
  // The part's bytes; a missing part raises "File "%s" cannot be found in
  // the package".
  std::string ReadPart(std::string_view name, uint64_t max_size) const;
  void LoadTree(std::string_view name, XMLDocument& document) const;
  // A pull reader over a part (nullopt when there is no such part).
  std::optional<ZIPEntryReader> OpenPart(std::string_view name) const;
  // The relationships of a part (an empty list when it has none); "" is
  // the package itself.
  Relationships ReadRelationships(std::string_view part_name) const;
  // The main part, or "" when the package holds no workbook or template.
  std::string MainPart() const;

 private:
  // Counts what is read: a package whose parts refer to the same large
  // part again and again would otherwise make the reader work without end.
  void CountRead(const ZIPFileEntry& entry) const;

  XLSXReaderLimits limits_;
  ZIPStreamReader zip_;
  uint64_t read_budget_ = 0;
  mutable uint64_t read_ = 0;
};

[[noreturn]] void ThrowReaderError(std::u16string message);

// What the model takes for each thing a load makes, as loads count it
// against their memory budget: a cell (24 bytes, its slot in its row and
// the pools' slack), a row, a formula (and its text while it waits), a
// string (and its characters).
inline constexpr uint64_t kCellBytes = 40;
inline constexpr uint64_t kRowBytes = 96;
inline constexpr uint64_t kFormulaBytes = 256;
inline constexpr uint64_t kStringBytes = 96;

class Reader {
 public:
  Reader(Workbook& workbook, std::span<const uint8_t> data,
         const XLSXReaderLimits& limits);
  ~Reader();

  void Read();

  // --- Package (xlsx_reader.cc) ---
  Workbook& workbook() { return book_; }
  const XLSXReaderLimits& limits() const { return limits_; }
  bool PartExists(std::string_view name) const {
    return package_.PartExists(name);
  }
  std::string ReadPart(std::string_view name, uint64_t max_size) const {
    return package_.ReadPart(name, max_size);
  }
  void LoadTree(std::string_view name, XMLDocument& document) const {
    package_.LoadTree(name, document);
  }
  Relationships ReadRelationships(std::string_view part_name) const {
    return package_.ReadRelationships(part_name);
  }
  [[noreturn]] void Error(std::u16string message) const {
    ThrowReaderError(std::move(message));
  }
  void Warning(std::u16string_view message);
  const ExcelColumnWidthHelper& widths() const { return widths_; }

  // Counted resources; each raises an error naming the limit when exceeded.
  void CountCell();
  // Memory the workbook takes (an estimate), checked against the budget.
  void CountMemory(uint64_t bytes);
  // The sheet part being streamed, whose size and progress project what
  // the rest of it will take (nullptr outside sheets).
  void SetStreamedPart(const ZIPEntryReader* part);
  // How much of the streamed part was read (0 to 1); 0 while too little was
  // read to tell what the rest holds.
  double StreamedProgress() const;
  // Memory that cells waiting to be made would take once made; it counts in
  // the projection only, and checks it.
  void SetDeferredMemory(uint64_t bytes);
  void CountMergedArea(uint64_t work);
  void CountHyperlink();
  void CountDrawingObject();

  // --- Styles (xlsx_reader_styles.cc) ---
  void ReadTheme(std::string_view part_name);
  void ReadStyles(std::string_view part_name);
  // A colour element (color, fgColor, bgColor...); kDefaultColor for
  // automatic and none. For text, the theme's system text colour is the
  // automatic one.
  ColorRef ReadColor(pugi::xml_node node, bool text = false);
  // A font element (font, rPr) applied to a copy of base.
  std::unique_ptr<FontHandle> ReadFont(pugi::xml_node node,
                                       const FontHandle& base);
  FontHandle* InternFont(std::unique_ptr<FontHandle> font);
  // The cell format with that index (cellXfs); raises the style error for
  // an index outside the list.
  CellStyleHandle* CellFormat(int64_t index) const;
  // A theme colour by DrawingML name (accent1, tx1...), kDefaultColor when
  // unknown.
  uint32_t SchemeColor(std::string_view name) const;

  // --- Strings and sheets (xlsx_reader_sheet.cc) ---
  void ReadSharedStrings(std::string_view part_name);
  SharedString* SharedStringAt(int64_t index) const;
  // Interns a plain or formatted text, holding a reference for the load.
  SharedString* InternString(std::u16string text,
                             std::vector<FormattedRun> runs, bool formatted);
  void ReadWorksheet(Sheet* sheet, std::string_view part_name);
  std::deque<PendingFormula>& pending_formulas() { return formulas_; }
  std::vector<SharedFollower>& shared_followers() { return followers_; }
  std::vector<PendingHyperlink>& pending_hyperlinks() { return hyperlinks_; }
  std::u16string CutText(std::u16string text) const;

  // --- Drawings and comments (xlsx_reader_drawing.cc) ---
  void ReadComments(Sheet* sheet, std::string_view part_name,
                    std::string_view vml_part);
  void ReadDrawing(Sheet* sheet, std::string_view part_name);
  // Rich text of a string item (si, is, a comment's text) from a tree.
  SharedString* ReadRichText(pugi::xml_node node);

 private:
  void ReadWorkbook(std::string_view part_name);
  void ReadWorkbookProperties(pugi::xml_node root);
  void ReadDefinedNames(pugi::xml_node root);
  void ApplyPendingHyperlinks();
  void ParseFormulas();
  // Gives the cell a formula kept as written (text and cached value as the
  // file has them) and names it in the load's warning.
  void KeepAsWritten(Cell* cell, std::u16string text,
                     FormulaAsWritten as_written);
  void WarnOfKeptFormulas();

  void ReadPalette(pugi::xml_node root);
  BrushHandle* ReadFill(pugi::xml_node fill);
  BordersHandle* ReadBorder(pugi::xml_node border);
  XfRecord ReadXf(pugi::xml_node xf) const;
  CellStyleHandle* BuildCellFormat(const XfRecord& xf,
                                   const std::vector<XfRecord>& style_xfs);
  // The style formats (cellStyleXfs) and the named styles (cellStyles).
  void ReadNamedStyles(pugi::xml_node root,
                       const std::vector<XfRecord>& style_xfs);
  void ApplyAlignment(CellStyleHandle& h, pugi::xml_node alignment);
  static void ApplyProtection(CellStyleHandle& h, pugi::xml_node protection);
  FormatHandle* NumberFormat(int64_t id);

  Workbook& book_;
  std::span<const uint8_t> data_;
  XLSXReaderLimits limits_;
  Package package_;
  std::vector<std::u16string> warnings_;
  ExcelColumnWidthHelper widths_;

  // Styles.
  std::vector<uint32_t> palette_;
  HeldList<FontHandle> fonts_;
  HeldList<BrushHandle> fills_;
  HeldList<BordersHandle> borders_;
  std::map<int64_t, FormatHandle*> custom_formats_;
  HeldList<FormatHandle> held_formats_;
  HeldList<CellStyleHandle> cell_formats_;
  HeldList<CellStyleHandle> differential_formats_;

  // Strings.
  std::vector<SharedString*> strings_;       // one per si, in order
  std::vector<SharedString*> held_strings_;  // one reference each

  // Sheets by the position of their sheet element, for localSheetId.
  std::map<std::string, Sheet*> sheets_by_position_;
  // A deque: a sheet may hold a million formulas, and a growing vector
  // would copy them and touch twice the memory.
  std::deque<PendingFormula> formulas_;
  std::vector<SharedFollower> followers_;
  std::vector<Cell*> kept_formulas_;  // kept as written
  std::vector<PendingHyperlink> hyperlinks_;

  [[noreturn]] void MemoryError(uint64_t needed) const;
  void CheckProjectedMemory();

  uint64_t cells_ = 0;
  uint64_t memory_ = 0;  // estimated
  uint64_t memory_counts_ = 0;
  uint64_t deferred_memory_ = 0;
  const ZIPEntryReader* streamed_part_ = nullptr;
  uint64_t memory_at_part_start_ = 0;
  uint64_t merged_areas_ = 0;
  uint64_t merge_work_ = 0;
  uint64_t hyperlink_count_ = 0;
  uint64_t drawing_objects_ = 0;
};

}  // namespace xlsx
}  // namespace numira

#endif  // NUMIRA_FORMATS_XLSX_XLSX_READER_INTERNAL_H_
