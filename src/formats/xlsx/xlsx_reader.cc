// The package and the workbook part: relationships, content types, the
// order in which parts are read, sheets, defined names, and the formulas
// and hyperlinks that wait until every sheet exists.
#include "formats/xlsx/xlsx_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

#include "formats/crypto/encrypted_package.h"
#include "formats/xlsx/xlsx_reader_internal.h"
#include "formats/zip/zip_path.h"
#include "formula/formula.h"
#include "formula/moved_text.h"
#include "formula/parser.h"
#include "model/cell.h"
#include "model/defined_names.h"
#include "model/formula_link.h"
#include "model/hyperlinks.h"
#include "model/print_options.h"
#include "model/shared_strings.h"
#include "model/sheet.h"
#include "model/workbook.h"
#include "platform/errors.h"
#include "platform/resources.h"
#include "platform/text.h"

namespace numira {
namespace xlsx {
namespace {

std::u16string Quoted(std::u16string_view pattern, std::string_view value) {
  return FormatText(pattern, FromUtf8(value));
}

// The area of a print-area text ('My sheet'!$A$1:$C$9; the first of several
// areas), or an invalid area.
CellArea PrintAreaOf(std::string_view text) {
  size_t comma = text.find(',');
  if (comma != std::string_view::npos) {
    // A comma inside a quoted sheet name does not end the area.
    size_t bang = text.rfind('!', comma);
    if (bang != std::string_view::npos) text = text.substr(0, comma);
  }
  size_t bang = text.rfind('!');
  if (bang != std::string_view::npos) text = text.substr(bang + 1);
  std::string plain;
  for (char c : text) {
    if (c != '$') plain += c;
  }
  CellArea area;
  if (!ParseAreaReference(plain, &area)) return CellArea{-1, -1, -1, -1};
  return area;
}

}  // namespace

// --- Relationships -----------------------------------------------------------

void Relationships::Add(Relationship r) {
  for (Relationship& existing : items_) {
    if (existing.id == r.id) {
      existing = std::move(r);
      return;
    }
  }
  items_.push_back(std::move(r));
}

const Relationship* Relationships::ById(std::string_view id) const {
  for (const Relationship& r : items_) {
    if (r.id == id) return &r;
  }
  return nullptr;
}

const Relationship* Relationships::FirstOfKind(std::string_view kind) const {
  for (const Relationship& r : items_) {
    if (EqualsIgnoreCase(r.kind, kind)) return &r;
  }
  return nullptr;
}

// --- The package
// ---------------------------------------------------------------

void ThrowReaderError(std::u16string message) { throw ReaderError(message); }

Package::Package(std::span<const uint8_t> data, const XLSXReaderLimits& limits)
    : limits_(limits), zip_(data, limits.zip) {
  // Every part may be read twice over; small parts (relationships) often
  // are.
  for (const ZIPFileEntry& e : zip_.entries())
    read_budget_ += e.uncompressed_size;
  read_budget_ = read_budget_ * 2 + (uint64_t{16} << 20);
}

void Package::CountRead(const ZIPFileEntry& entry) const {
  read_ += entry.uncompressed_size;
  if (read_ > read_budget_) {
    ThrowReaderError(
        u"The package refers to its parts more often than a workbook can");
  }
}

std::optional<ZIPEntryReader> Package::OpenPart(std::string_view name) const {
  if (!name.empty() && name.front() == '.') name.remove_prefix(1);
  const ZIPFileEntry* entry = zip_.Find(name);
  if (entry == nullptr) return std::nullopt;
  CountRead(*entry);
  return zip_.Open(*entry);
}

bool Package::PartExists(std::string_view name) const {
  if (!name.empty() && name.front() == '.') name.remove_prefix(1);
  return zip_.Exists(name);
}

std::string Package::ReadPart(std::string_view name, uint64_t max_size) const {
  if (!name.empty() && name.front() == '.') name.remove_prefix(1);
  const ZIPFileEntry* entry = zip_.Find(name);
  if (entry == nullptr) {
    ThrowReaderError(
        Quoted(u"File \"%s\" cannot be found in the package", name));
  }
  if (entry->uncompressed_size > max_size) {
    ThrowReaderError(FromUtf8("The \"" + std::string(name) +
                              "\" part is larger than " +
                              std::to_string(max_size >> 20) +
                              " MB, more than a workbook part may hold"));
  }
  CountRead(*entry);
  std::string bytes;
  ZIPEntryReader reader = zip_.Open(*entry);
  reader.ReadAll(bytes);
  return bytes;
}

void Package::LoadTree(std::string_view name, XMLDocument& document) const {
  document.Load(ReadPart(name, limits_.max_tree_part_size), name,
                limits_.max_xml_depth);
}

std::string Package::MainPart() const {
  Relationships root = ReadRelationships("");
  const Relationship* office = root.FirstOfKind("officeDocument");
  if (office == nullptr || office->external) return {};
  // Content types come from the Override elements only.
  if (!PartExists("[Content_Types].xml")) return office->target;
  XMLDocument doc;
  LoadTree("[Content_Types].xml", doc);
  std::string type;
  ForEachChild(doc.root(), "Override", [&](pugi::xml_node o) {
    if (SameZIPName(ZIPLookupName(StringAttribute(o, "PartName")),
                    ZIPLookupName(office->target))) {
      type = StringAttribute(o, "ContentType");
    }
  });
  for (char& c : type) c = AsciiLower(c);
  if (!type.empty() &&
      type.find("spreadsheetml.sheet.main") == std::string::npos &&
      type.find("spreadsheetml.template.main") == std::string::npos) {
    return {};
  }
  return office->target;
}

Relationships Package::ReadRelationships(std::string_view part_name) const {
  Relationships rels;
  std::string rels_name = part_name.empty() ? std::string("_rels/.rels")
                                            : RelationshipsPartName(part_name);
  if (!PartExists(rels_name)) return rels;
  XMLDocument doc;
  LoadTree(rels_name, doc);
  std::string_view folder = PartFolder(part_name);
  ForEachChild(doc.root(), "Relationship", [&](pugi::xml_node node) {
    Relationship r;
    r.id = StringAttribute(node, "Id");
    r.kind = RelationshipKind(StringAttribute(node, "Type"));
    std::string target(StringAttribute(node, "Target"));
    std::replace(target.begin(), target.end(), '\\', '/');
    r.external =
        EqualsIgnoreCase(StringAttribute(node, "TargetMode"), "External");
    if (!r.external && !EqualsIgnoreCase(r.kind, "hyperlink"))
      target = JoinPartTarget(folder, target);
    r.target = r.external || EqualsIgnoreCase(r.kind, "hyperlink")
                   ? target
                   : RemoveParentSegments(target);
    rels.Add(std::move(r));
  });
  return rels;
}

// --- Reader ------------------------------------------------------------------

Reader::Reader(Workbook& workbook, std::span<const uint8_t> data,
               const XLSXReaderLimits& limits)
    : book_(workbook), data_(data), limits_(limits), package_(data, limits) {}

Reader::~Reader() {
  for (SharedString* s : held_strings_) s->Release();
}

void Reader::Warning(std::u16string_view message) {
  // Warnings are not shown; the first few are kept.
  if (warnings_.size() < 64) warnings_.emplace_back(message);
}

void Reader::CountCell() {
  if (++cells_ > limits_.max_cells) {
    Error(FromUtf8("The workbook holds more than " +
                   std::to_string(limits_.max_cells) +
                   " cells, more than can be loaded"));
  }
  CountMemory(kCellBytes);
}

void Reader::CountMemory(uint64_t bytes) {
  memory_ += bytes;
  if (memory_ > limits_.max_memory) MemoryError(memory_);
  if ((++memory_counts_ & 0xFFFF) == 0) CheckProjectedMemory();
}

void Reader::SetStreamedPart(const ZIPEntryReader* part) {
  streamed_part_ = part;
  memory_at_part_start_ = memory_;
  deferred_memory_ = 0;
}

double Reader::StreamedProgress() const {
  if (streamed_part_ == nullptr) return 0;
  uint64_t read = streamed_part_->position();
  uint64_t size = streamed_part_->entry().uncompressed_size;
  if (read < limits_.memory_projection_start || read >= size) return 0;
  return static_cast<double>(read) / static_cast<double>(size);
}

void Reader::SetDeferredMemory(uint64_t bytes) {
  deferred_memory_ = bytes;
  CheckProjectedMemory();
}

void Reader::CheckProjectedMemory() {
  // What a part's first megabytes hold is what its rest will: a file that
  // repeats millions of cells in a few compressed bytes is refused at once
  // rather than when the memory is gone.
  double progress = StreamedProgress();
  if (progress <= 0) return;
  double grown =
      static_cast<double>(memory_ + deferred_memory_ - memory_at_part_start_);
  double projected =
      static_cast<double>(memory_at_part_start_) + grown / progress;
  if (projected > static_cast<double>(limits_.max_memory))
    MemoryError(static_cast<uint64_t>(projected));
}

void Reader::MemoryError(uint64_t needed) const {
  Error(FromUtf8("The workbook would take about " +
                 std::to_string((needed + (1 << 20) - 1) >> 20) +
                 " MB of memory, more than the " +
                 std::to_string(limits_.max_memory >> 20) +
                 " MB a load may take (NUMIRA_LOAD_MEMORY_MB sets it)"));
}

void Reader::CountMergedArea(uint64_t work) {
  merge_work_ += work;
  if (++merged_areas_ > limits_.max_merged_areas ||
      merge_work_ > limits_.max_merge_work) {
    Error(u"The workbook holds more merged cells than can be loaded");
  }
}

void Reader::CountHyperlink() {
  if (++hyperlink_count_ > limits_.max_hyperlinks)
    Error(u"The workbook holds more hyperlinks than can be loaded");
}

void Reader::CountDrawingObject() {
  if (++drawing_objects_ > limits_.max_drawing_objects) {
    Error(
        u"The workbook holds more drawing objects and comments than can be "
        u"loaded");
  }
}

// --- Reader: the load --------------------------------------------------------

void Reader::Read() {
  if (IsEncryptedXLSXPackage(data_)) {
    Error(
        u"The workbook is encrypted with a password; encrypted workbooks "
        u"cannot be opened yet");
  }
  std::string main = package_.MainPart();
  if (main.empty()) Error(u"Unsupported document type");
  ReadWorkbook(main);
  ApplyPendingHyperlinks();
  ParseFormulas();
}

void Reader::ReadWorkbook(std::string_view part_name) {
  Relationships rels = ReadRelationships(part_name);
  if (const Relationship* r = rels.FirstOfKind("theme"); r && !r->external)
    ReadTheme(r->target);
  if (const Relationship* r = rels.FirstOfKind("styles"); r && !r->external) {
    ReadStyles(r->target);
  } else {
    ReadStyles({});  // the plain default formats
  }
  if (const Relationship* r = rels.FirstOfKind("sharedStrings");
      r && !r->external) {
    ReadSharedStrings(r->target);
  }

  XMLDocument doc;
  LoadTree(part_name, doc);
  pugi::xml_node root = doc.root();
  ReadWorkbookProperties(root);

  int position = 0, total = 0;
  ForEachChild(Child(root, "sheets"), "sheet",
               [&](pugi::xml_node) { ++total; });
  ForEachChild(Child(root, "sheets"), "sheet", [&](pugi::xml_node node) {
    const char* id = PrefixedAttribute(node, "id");
    const Relationship* r = id ? rels.ById(id) : nullptr;
    if (r == nullptr) {
      Error(Quoted(u"The \"%s\" relationship ID is invalid", id ? id : ""));
    }
    int here = position++;
    if (!EqualsIgnoreCase(r->kind, "worksheet") || r->external) return;
    if (static_cast<uint64_t>(book_.sheet_count()) >= limits_.max_sheets) {
      Error(FromUtf8("The workbook holds more than " +
                     std::to_string(limits_.max_sheets) +
                     " sheets, more than can be loaded"));
    }
    std::u16string name = FromUtf8(StringAttribute(node, "name"));
    if (!name.empty() && book_.FindSheet(name.substr(0, 31)) != nullptr) {
      Error(FormatText(u"The sheet name \"%s\" is used twice", name));
    }
    Sheet* sheet = book_.AppendSheet(name);
    std::string_view state = StringAttribute(node, "state");
    if (EqualsIgnoreCase(state, "hidden") ||
        EqualsIgnoreCase(state, "veryHidden")) {
      sheet->SetVisible(false);
    }
    sheets_by_position_[std::to_string(here)] = sheet;
    ReadWorksheet(sheet, r->target);
    book_.ReportProgress(10 + 80 * position / total);
  });

  // External links have no home in the workbook yet: formulas that refer
  // to them read as unknown references.
  ReadDefinedNames(root);

  pugi::xml_node view = Child(Child(root, "bookViews"), "workbookView");
  if (view) {
    book_.SetCurrentSheetIndex(static_cast<int>(std::clamp<int64_t>(
        IntAttribute(view, "activeTab", book_.current_sheet_index()), 0,
        std::max(0, book_.sheet_count() - 1))));
    ViewOptions& options = book_.view_options();
    options.horizontal_scroll_bar =
        BoolAttribute(view, "showHorizontalScroll", true);
    options.vertical_scroll_bar =
        BoolAttribute(view, "showVerticalScroll", true);
  }
}

void Reader::ReadWorkbookProperties(pugi::xml_node root) {
  BehaviorOptions& behavior = book_.behavior_options();
  ViewOptions& view = book_.view_options();
  pugi::xml_node calc = Child(root, "calcPr");
  behavior.iterative_calculation_max_count = static_cast<int32_t>(
      std::clamp<int64_t>(IntAttribute(calc, "iterateCount", 100), 1, 32767));
  behavior.iterative_calculation = BoolAttribute(calc, "iterate", false);
  view.r1c1_reference =
      EqualsIgnoreCase(StringAttribute(calc, "refMode"), "R1C1");
  view.date_time_system =
      BoolAttribute(Child(root, "workbookPr"), "date1904", false)
          ? DateTimeSystem::k1904
          : DateTimeSystem::k1900;
  // Password hashes have no home in the workbook yet; the structure lock
  // does.
  pugi::xml_node protection = Child(root, "workbookProtection");
  behavior.protected_structure =
      protection && BoolAttribute(protection, "lockStructure", false);
}

void Reader::ReadDefinedNames(pugi::xml_node root) {
  DefinedNames* names = book_.defined_names();
  uint64_t count = 0;
  ForEachChild(
      Child(root, "definedNames"), "definedName", [&](pugi::xml_node node) {
        if (++count > limits_.max_defined_names)
          Error(u"The workbook holds more names than can be loaded");
        Sheet* scope = nullptr;
        if (const char* id = Attribute(node, "localSheetId")) {
          auto it = sheets_by_position_.find(std::string(TrimSpaces(id)));
          if (it == sheets_by_position_.end()) {
            Warning(Quoted(u"Sheet with ID=\"%s\" cannot be found", id));
          } else {
            scope = it->second;
          }
        }
        std::string_view name = StringAttribute(node, "name");
        std::string text = Text(node);
        if (EqualsIgnoreCase(name, "_xlnm.Print_Area")) {
          CellArea area = PrintAreaOf(text);
          if (scope && area.IsValid())
            scope->print_options().source.area.Set(area);
          return;
        }
        if (name.empty()) return;
        names->Add(FromUtf8(name), FromUtf8(text), scope);
      });
  // A name may refer to a name defined after it.
  if (names->Count() > 1) names->ReparseAll();
}

void Reader::ApplyPendingHyperlinks() {
  for (PendingHyperlink& p : hyperlinks_)
    p.link->SetAddress(p.target, p.location);
  hyperlinks_.clear();
}

void Reader::ParseFormulas() {
  const FormatSettings& settings = book_.format_settings();
  // Shared formulas' masters by sheet and index (each sheet numbers its own
  // groups from 0), found through their cells: a damaged file may give a
  // cell twice, and its later formula replaces (and frees) the earlier one.
  std::map<std::pair<const Sheet*, int64_t>, Cell*> masters;
  // The last formula read in each column of the current sheet: a formula
  // below it whose text is its text moved is copied, not parsed again.
  struct ColumnModel {
    const Formula* formula = nullptr;
    std::u16string text;
    std::vector<RowMention> rows;
    int32_t row = 0;
  };
  std::vector<ColumnModel> models;
  const Sheet* models_sheet = nullptr;
  std::vector<RowMention> rows;
  std::vector<Cell*> covered;  // by array formulas
  // Each pending formula is dropped once read: the formulas take the memory
  // it leaves.
  for (; !formulas_.empty(); formulas_.pop_front()) {
    PendingFormula& p = formulas_.front();
    Cell* cell = p.cell;
    std::u16string& text = p.text;
    int32_t row = cell->RowIndex(), column = cell->ColumnIndex();
    if (cell->sheet() != models_sheet) {
      models.clear();
      models_sheet = cell->sheet();
    }
    if (models.size() <= static_cast<size_t>(column)) models.resize(column + 1);
    ColumnModel& model = models[column];
    // A formula the parser rejects, or one longer than formulas may be,
    // stays as the file wrote it; the rest of the workbook loads.
    auto keep = [&] {
      FormulaAsWritten kept;
      kept.value = p.cached;
      if (p.shared && p.shared_index >= 0) {
        kept.group = FormulaAsWritten::Group::kSharedMaster;
        kept.shared_index = p.shared_index;
      } else if (p.array) {
        kept.group = FormulaAsWritten::Group::kArray;
      }
      if (kept.group != FormulaAsWritten::Group::kNone) {
        CellArea ref = p.ref.IsValid() ? p.ref : CellArea::Cell(row, column);
        kept.area = CellArea::Of(ref.left - column, ref.top - row,
                                 ref.right - column, ref.bottom - row);
      }
      KeepAsWritten(cell, std::move(text), std::move(kept));
      model.formula = nullptr;
      if (p.shared && p.shared_index >= 0)
        masters[{cell->sheet(), p.shared_index}] = cell;
    };
    // Longer texts than the format allows are kept as written, never
    // parsed.
    if (IsFormulaTooLong(text)) {
      keep();
      continue;
    }
    bool with_sign = text.starts_with(u'=');
    if (!with_sign) text.insert(0, 1, u'=');
    bool rows_known = !p.array && FindRowMentions(text, &rows);
    Formula* raw;
    if (rows_known && model.formula &&
        IsMovedText(model.text, model.rows, text, rows, row - model.row)) {
      raw = CloneFormulaFor(model.formula, cell, false);
    } else {
      auto formula = std::make_unique<Formula>(&book_, cell);
      ParseFormulaText(text, formula.get(), settings);
      if (formula->HasSyntaxError()) {
        if (!with_sign) text.erase(0, 1);
        keep();
        continue;
      }
      raw = formula.release();
      rows_known = rows_known && MentionsMatchReferences(*raw, row, rows);
    }
    cell->SetFormula(raw);
    if (rows_known) {
      model.formula = raw;
      model.text = std::move(text);
      model.rows.swap(rows);
      model.row = row;
    } else {
      model.formula = nullptr;
    }
    if (p.array && p.ref.IsValid()) {
      // The area starts at the formula's cell; the cached values the other
      // cells of the area carry in the file are the formula's to give.
      CellArea area = CellArea::Of(column, row, column + p.ref.Width() - 1,
                                   row + p.ref.Height() - 1)
                          .Clamped();
      raw->SetArrayArea(area.Width(), area.Height());
      cell->sheet()->ForEachCellFast(area, [&](Cell* other) {
        if (other != cell) covered.push_back(other);
      });
    }
    if (p.shared && p.shared_index >= 0)
      masters[{cell->sheet(), p.shared_index}] = cell;
  }
  // Cells of a shared formula take the master moved to their own place;
  // only the cells that say they belong to it, never the rest of its range.
  for (const SharedFollower& f : followers_) {
    auto it = masters.find({f.cell->sheet(), f.shared_index});
    if (it == masters.end()) continue;  // keeps its cached value
    const Formula* master = it->second->GetFormula();
    if (master == nullptr || f.cell == it->second) continue;
    if (master->as_written()) {
      // The master could not be read, nor can its followers: they stay as
      // written too, each with its own cached value.
      FormulaAsWritten kept;
      kept.value = f.cell->GetVariant();
      kept.group = FormulaAsWritten::Group::kSharedFollower;
      kept.shared_index = f.shared_index;
      KeepAsWritten(f.cell, master->Text(settings), std::move(kept));
      continue;
    }
    f.cell->SetFormula(CloneFormulaFor(master, f.cell, false));
  }
  followers_.clear();
  WarnOfKeptFormulas();
  // The other cells of array areas: the array gives their values, so those
  // that only carried a cached value go. Only now, once every formula has
  // its cell; one with a formula of its own (a damaged file) keeps it until
  // the calculation finds it superseded.
  std::sort(covered.begin(), covered.end());
  covered.erase(std::unique(covered.begin(), covered.end()), covered.end());
  for (Cell* other : covered) {
    if (other->GetFormula() != nullptr) continue;
    if (other->style_id() == 0 && !other->IsAnchored()) {
      other->sheet()->FreeCell(other);
    } else {
      other->ClearValue();
    }
  }
}

void Reader::KeepAsWritten(Cell* cell, std::u16string text,
                           FormulaAsWritten as_written) {
  auto formula = std::make_unique<Formula>(&book_, cell);
  formula->KeepAsWritten(std::move(text), std::move(as_written));
  cell->SetFormula(formula.release());
  kept_formulas_.push_back(cell);
}

void Reader::WarnOfKeptFormulas() {
  if (kept_formulas_.empty()) return;
  // Named in the workbook's order: sheet, row, column.
  std::unordered_map<const Sheet*, int> sheet_index;
  for (int i = 0; i < book_.sheet_count(); ++i) sheet_index[book_.sheet(i)] = i;
  struct Place {
    int sheet;
    int32_t row, column;
    auto operator<=>(const Place&) const = default;
  };
  std::vector<Place> places;
  places.reserve(kept_formulas_.size());
  for (const Cell* cell : kept_formulas_) {
    // A damaged file may give a cell again, with a formula that reads.
    const Formula* f = cell->GetFormula();
    if (f == nullptr || f->as_written() == nullptr) continue;
    places.push_back(
        {sheet_index[cell->sheet()], cell->RowIndex(), cell->ColumnIndex()});
  }
  kept_formulas_.clear();
  if (places.empty()) return;
  std::sort(places.begin(), places.end());
  places.erase(std::unique(places.begin(), places.end()), places.end());
  // One line, however many: the first cells and how many more.
  constexpr size_t kNamed = 20;
  std::u16string cells;
  for (size_t i = 0; i < places.size() && i < kNamed; ++i) {
    if (i > 0) cells += u", ";
    cells += SheetNameText(book_.sheet(places[i].sheet)) + u"!" +
             FromUtf8(CellReferenceText(places[i].row, places[i].column));
  }
  if (places.size() > kNamed) {
    cells += FormatText(GetResourceText(sAndMore),
                        static_cast<int>(places.size() - kNamed));
  }
  book_.AddLoadWarning(
      FormatText(GetResourceText(sFormulasKeptAsWritten), cells));
}

}  // namespace xlsx

// --- Entry points ------------------------------------------------------------

uint64_t DefaultLoadMemoryBudget() {
  if (const char* mb = std::getenv("NUMIRA_LOAD_MEMORY_MB")) {
    std::optional<int64_t> n = xlsx::ParseInteger(mb);
    if (n && *n > 0 && *n < (int64_t{1} << 40)) return uint64_t(*n) << 20;
  }
  long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || page <= 0) return uint64_t{4} << 30;
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(page) / 4;
}

bool IsEncryptedXLSXPackage(std::span<const uint8_t> data) {
  static constexpr uint8_t kCompoundSignature[] = {0xD0, 0xCF, 0x11, 0xE0,
                                                   0xA1, 0xB1, 0x1A, 0xE1};
  if (data.size() < 512 ||
      std::memcmp(data.data(), kCompoundSignature, sizeof kCompoundSignature))
    return false;
  // The directory names the stream in UTF-16.
  static const char16_t kName[] = u"EncryptedPackage";
  std::string needle;
  for (char16_t c : std::u16string_view(kName)) {
    needle += static_cast<char>(c & 0xFF);
    needle += static_cast<char>(c >> 8);
  }
  std::string_view haystack(reinterpret_cast<const char*>(data.data()),
                            data.size());
  return haystack.find(needle) != std::string_view::npos;
}

XLSXContent InspectXLSXContent(std::span<const uint8_t> data) {
  if (!ZIPStreamReader::HasZIPSignature(data)) return XLSXContent::kOther;
  try {
    xlsx::Package package(data, XLSXReaderLimits());
    return package.MainPart().empty() ? XLSXContent::kOther
                                      : XLSXContent::kWorkbook;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (...) {
    return XLSXContent::kDamaged;
  }
}

void ReadXLSX(Workbook& workbook, std::span<const uint8_t> data,
              const XLSXReaderLimits& limits) {
  if (IsEncryptedPackage(data)) {
    crypto::SecureBytes plain = DecryptPackageForWorkbook(workbook, data);
    if (IsEncryptedXLSXPackage(plain)) {
      throw ReaderError(u"The encrypted package holds another one");
    }
    xlsx::Reader reader(workbook, plain, limits);
    reader.Read();
    return;
  }
  xlsx::Reader reader(workbook, data, limits);
  reader.Read();
}

}  // namespace numira
