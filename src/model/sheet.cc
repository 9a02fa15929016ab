/*
 * Implements the worksheet: a grid of pooled rows, each holding a list of pooled cells sorted by
 * column, plus columns allocated with new. Every cell holds one reference to its style in the
 * workbook's pool; NewCell takes it, and DeleteCell or the destructor gives it back. Edits report
 * through Changed, which gathers flags in pending_ and forwards them through ProcessChanges only
 * while neither the sheet's update lock nor the workbook holds them back; the outermost EndUpdate
 * flushes them. The used area is recomputed only while its flag is pending, and a per-cell display
 * cache sits beside the cells, marked by a cell flag.
 */
#include "model/sheet.h"

#include <algorithm>
#include <random>

#include "model/cell_style.h"
#include "model/containers.h"
#include "model/formula_link.h"
#include "model/handles.h"
#include "model/history.h"
#include "model/hyperlinks.h"
#include "model/merged_cells.h"
#include "model/print_options.h"
#include "model/shared_strings.h"
#include "model/sheet_commands.h"
#include "model/workbook.h"
#include "platform/errors.h"
#include "platform/text.h"

namespace numira {
namespace {

// A new GUID in registry text form, {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}.
std::u16string NewGuidText() {
  // One generator, seeded once from random_device, serves every call, so successive sheets draw
  // different numbers.
  static std::mt19937_64 rng(std::random_device{}());
  uint64_t a = rng(), b = rng();
  // These bit masks make the text read as a random GUID: the third group always begins with 4, and
  // the fourth with 8, 9, A or B.
  b = (b & ~0xC000000000000000ull) | 0x8000000000000000ull;  // variant
  a = (a & ~0xF000ull) | 0x4000ull;                          // version 4
  char buf[64];
  // The high 32 bits of a give the first group, its next 16 the second and its low 16 the third;
  // the top 16 bits of b give the fourth group and its low 48 the fifth.
  std::snprintf(
      buf, sizeof buf, "{%08X-%04X-%04X-%04X-%012llX}",
      static_cast<unsigned>(a >> 32), static_cast<unsigned>((a >> 16) & 0xFFFF),
      static_cast<unsigned>(a & 0xFFFF), static_cast<unsigned>(b >> 48),
      static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFull));
  return AsciiToUtf16(buf);
}

}  // namespace

Sheet::Sheet(Workbook* workbook)
    : workbook_(workbook),
      sheet_id_(NewGuidText()),
      rows_(this, true),
      columns_(this, false),
      merged_cells_(std::make_unique<MergedAreas>(this)),
      hyperlinks_(std::make_unique<Hyperlinks>(this)),
      containers_(std::make_unique<DrawingObjects>(this)),
      print_options_(std::make_unique<PrintOptions>()) {}

// Setting destroying_ first makes ProcessChanges return at once, so tearing the sheet down sends
// no change to the workbook.
Sheet::~Sheet() {
  destroying_ = true;
  // Drawing objects and links hold cells and shared resources: they go first.
  containers_.reset();
  hyperlinks_.reset();
  merged_cells_.reset();
  // Cells are freed straight into the pool rather than through FreeCell, so nothing is recorded or
  // packed; each one still releases its value and the style reference that NewCell took.
  for (SheetItem* item : rows_.list().items()) {
    auto* row = static_cast<Row*>(item);
    for (Cell* cell : row->cells().items()) {
      cell->ReleaseValue();
      workbook_->cell_styles().ById(cell->style_id())->Release();
      cell_pool_.Delete(cell);
    }
    // Each list is cleared after its items are freed, so it keeps no dangling pointers.
    row->cells().Clear();
    row_pool_.Delete(row);
  }
  rows_.list().Clear();
  // Columns come from new in NewItem, not from a pool, so they are deleted one by one.
  for (SheetItem* item : columns_.list().items()) {
    delete static_cast<Column*>(item);
  }
  columns_.list().Clear();
}

// --- Names, visibility, position -------------------------------------------

void Sheet::SetCaption(std::u16string_view name) {
  // A name is cut to its first 31 UTF-16 units; a 40-unit name, for example, keeps 31. The
  // duplicate check runs on the cut name.
  std::u16string_view cut = name.substr(0, std::min<size_t>(name.size(), 31));
  // Only an exact repeat of the current name returns early. A change that SameText ignores goes
  // on, and passes the clash check because this sheet is skipped there.
  if (!caption_.empty() && SameText(cut, caption_)) {
    if (cut == caption_) return;
  }
  for (int i = 0; i < workbook_->sheet_count(); ++i) {
    Sheet* other = workbook_->sheet(i);
    // A clash with any other sheet's name aborts before anything has changed.
    if (other != this && SameText(other->Caption(), cut)) throw SilentAbort();
  }
  // A renamed sheet (not a new one taking its first name) can be renamed
  // back by undo.
  if (!caption_.empty() && workbook_->IsRecording())
    workbook_->history().AddCommand(SheetRenamedCommand(this, caption_));
  // The caption is replaced only after the history command has captured the old name.
  caption_ = std::u16string(cut);
  UpdateNeedsQuotes();
  Changed(kChangedLayout);
}

// needs_quotes_ becomes true when any character is the decimal separator or the first character of
// one of the workbook's operators, and the scan stops at the first such character. With ',' as the
// decimal separator, "Q1,2" needs quotes.
void Sheet::UpdateNeedsQuotes() {
  const FormatSettings& fs = workbook_->own_format_settings();
  needs_quotes_ = false;
  for (char16_t c : caption_) {
    if (c == fs.decimal_separator) needs_quotes_ = true;
    for (const std::u16string& op : fs.operators) {
      if (!op.empty() && op[0] == c) needs_quotes_ = true;
    }
    if (needs_quotes_) return;
  }
}

void Sheet::SetVisible(bool visible) {
  // Setting the same value again sends no notification.
  if (visible_ == visible) return;
  visible_ = visible;
  workbook_->SheetVisibilityChanged();
  Changed(kChangedLayout);
}

int Sheet::Index() const { return workbook_->IndexOfSheet(this); }

void Sheet::SetIndex(int index) { workbook_->MoveSheet(this, index); }

// kDefault defers to the workbook's view options; otherwise only kTrue gives true. The three
// methods below follow the same rule.
bool Sheet::EffectiveZeroValues() const {
  if (options_.zero_values == TriState::kDefault) {
    return workbook_->view_options().zero_values;
  }
  return options_.zero_values == TriState::kTrue;
}

bool Sheet::EffectiveShowFormulas() const {
  if (options_.show_formulas == TriState::kDefault) {
    return workbook_->view_options().show_formulas;
  }
  return options_.show_formulas == TriState::kTrue;
}

bool Sheet::EffectiveGridLines() const {
  if (options_.grid_lines == TriState::kDefault)
    return workbook_->view_options().grid_lines;
  return options_.grid_lines == TriState::kTrue;
}

bool Sheet::EffectiveHeaders() const {
  if (options_.headers == TriState::kDefault)
    return workbook_->view_options().headers;
  return options_.headers == TriState::kTrue;
}

// --- Allocation ------------------------------------------------------------

Cell* Sheet::NewCell(Row* row, int32_t column, uint32_t style_id) {
  // The new cell holds one reference on its style from here on.
  workbook_->cell_styles().ById(style_id)->AddRef();
  return cell_pool_.New(row, column, style_id);
}

void Sheet::DeleteCell(Cell* cell) {
  // The cache entry is erased only when the cell's flag says one was made, which spares a hash
  // lookup for most cells.
  if (cell->flags_ & Cell::kFlagDisplayCached) display_cache_.erase(cell);
  workbook_->cell_styles().ById(cell->style_id())->Release();
  cell_pool_.Delete(cell);
}

// Rows come from the pool and columns from new; DeleteItem frees each the matching way.
SheetItem* Sheet::NewItem(SheetItems* owner, int32_t index) {
  if (owner->is_rows()) return row_pool_.New(owner, index);
  return new Column(owner, index);
}

void Sheet::DeleteItem(SheetItem* item) {
  // CreateCell's shortcuts are cleared so that they never point at a freed item.
  if (item == last_row_) last_row_ = nullptr;
  if (item == last_column_) last_column_ = nullptr;
  if (item->owner()->is_rows()) {
    row_pool_.Delete(static_cast<Row*>(item));
  } else {
    delete static_cast<Column*>(item);
  }
}

uint32_t Sheet::InheritedStyleId(Row* row, Column* column) const {
  // Neither the row nor the column carries a style: the default.
  if ((!row || row->HasDefaultStyle()) &&
      (!column || column->HasDefaultStyle())) {
    // Neither item carries a style, so the id the default style has here is returned.
    return 0;
  }
  CellStylePool& pool = workbook_->cell_styles();
  // A missing item counts as the default handle, so only the present item's style decides.
  CellStyleHandle* row_style = row ? row->StyleHandle() : pool.default_handle();
  CellStyleHandle* column_style =
      column ? column->StyleHandle() : pool.default_handle();
  if (row_style->is_default()) return column_style->id();
  if (column_style->is_default()) return row_style->id();
  // Both carry a style: the column's, with the row's own attributes on top.
  auto merged = ApplyStyleDifferences(pool, *column_style,
                                      *pool.default_handle(), *row_style);
  // The combined style is interned, so equal combinations share one id.
  return pool.Intern(std::move(merged))->id();
}

// --- Cells -----------------------------------------------------------------

Cell* Sheet::cell(int32_t row, int32_t column) const {
  Row* r = this->row(row);
  return r ? r->cell(column) : nullptr;
}

Cell* Sheet::CreateCell(int32_t row, int32_t column) {
  // Cells are mostly created row by row: the last row and column found
  // usually answer again.
  Row* r = last_row_ && last_row_->index() == row ? last_row_ : this->row(row);
  if (r == nullptr) {
    // The recorder is told only when a row must be made, before it exists.
    if (workbook_->IsRecording()) {
      workbook_->recorder()->CellCreating(this, row, column);
    }
    r = static_cast<Row*>(rows_.GetOrCreateItem(row));
    // A file's rows mostly hold as many cells as the row before.
    if (workbook_->IsLoading() && last_row_ != nullptr)
      r->cells().Reserve(last_row_->cells().size());
  }
  last_row_ = r;
  SparseList<Cell>& cells = r->cells();
  // LowerBound gives the first cell whose column is not below `column`. With cells at columns 2, 5
  // and 9, column 5 finds the existing cell at position 1, while column 6 gives position 2, where
  // the new cell keeps the list sorted.
  size_t pos = cells.LowerBound(column);
  if (pos < cells.size() && cells.at(pos)->ColumnIndex() == column) {
    return cells.at(pos);
  }
  Column* c = last_column_ && last_column_->index() == column
                  ? last_column_
                  : static_cast<Column*>(columns_.GetOrCreateItem(column));
  last_column_ = c;
  uint32_t style_id = 0;
  // A style is looked up only when the row or the column carries one; otherwise the cell gets
  // style 0.
  if (!(r->HasDefaultStyle() && c->HasDefaultStyle())) {
    // A reader gives its cells their own styles; a cell it makes for
    // something else (a comment, say) looks as the position looked.
    style_id = workbook_->IsLoading() ? StyleWithoutCell(r, c)->id()
                                      : InheritedStyleId(r, c);
  }
  Cell* cell = NewCell(r, column, style_id);
  cells.InsertAt(pos, cell);
  // While a file loads, merge ownership is left alone; otherwise a new cell inside a merged area
  // is marked as owned unless it is the area's top-left.
  if (!workbook_->IsLoading() && merged_cells_->Count() > 0) {
    if (MergedArea* m = merged_cells_->FindCell(row, column)) {
      // For a merged area with top 1 and left 1, the cell at (1, 1) is not owned, and the cell at
      // (2, 1) is.
      cell->SetMergeOwned(m->area().top != row || m->area().left != column);
    }
  }
  Changed(kChangedUsedArea | kChangedLayout);
  return cell;
}

// The value is recorded for undo before it is released; then the recorder and any anchored drawing
// objects are told, and only after that is the cell unlinked and freed.
void Sheet::FreeCell(Cell* cell) {
  if (!cell->IsBlank()) {
    workbook_->RecordCellValue(cell);
    cell->ReleaseValue();
    cell->Changed();
  }
  if (workbook_->IsRecording()) workbook_->recorder()->CellDeleting(cell);
  if (cell->IsAnchored() && containers_) containers_->CellDeleted(cell);
  // The cell must leave its row's list before DeleteCell hands its memory back to the pool.
  cell->row()->cells().Remove(cell);
  DeleteCell(cell);
  Changed(kChangedUsedArea | kChangedLayout);
}

// An existing cell's own style wins; a position without a cell falls back to its row's or column's
// style.
CellStyleHandle* Sheet::GetCellStyle(int32_t row, int32_t column) const {
  Row* r = this->row(row);
  if (r) {
    if (Cell* cell = r->cell(column))
      return workbook_->cell_styles().ById(cell->style_id());
  }
  return StyleWithoutCell(r, this->column(column));
}

CellStyleHandle* Sheet::StyleWithoutCell(int32_t row, int32_t column) const {
  return StyleWithoutCell(this->row(row), this->column(column));
}

CellStyleHandle* Sheet::StyleWithoutCell(const Row* row,
                                         const Column* column) const {
  // A styled row beats the column, and an existing column's handle is returned even when it is the
  // default.
  if (row && !row->HasDefaultStyle()) return row->StyleHandle();
  if (column) return column->StyleHandle();
  return workbook_->cell_styles().default_handle();
}

void Sheet::ForEachCell(const CellArea& area,
                        const std::function<void(Cell*)>& f, bool forward) {
  rows_.list().ForEachInRange(area.top, area.bottom, forward,
                              [&](SheetItem* item) {
                                static_cast<Row*>(item)->cells().ForEachInRange(
                                    area.left, area.right, forward, f);
                              });
}

// Only existing cells are counted as unlocked. In an area of 2 by 3, six unlocked cells give 0, no
// unlocked cell gives 1 (even when the area has no cells at all), and three give 2.
int Sheet::GetLockedStateOfCellsInArea(const CellArea& area) const {
  int64_t unlocked = 0;
  CellStylePool& pool = workbook_->cell_styles();
  const_cast<Sheet*>(this)->ForEachCellFast(area, [&](Cell* cell) {
    if (!(pool.ById(cell->style_id())->flags & kStyleLocked)) ++unlocked;
  });
  if (unlocked == 0) return 1;
  // The product is taken in int64_t so that a whole-sheet area cannot overflow.
  if (unlocked == static_cast<int64_t>(area.Width()) * area.Height()) return 0;
  return 2;
}

void Sheet::ClearCells(const CellArea& area, uint32_t flags) {
  // Nothing happens when no flag is given or when the behaviour options turn editing off.
  if (flags == 0 || !workbook_->behavior_options().editing) return;
  // On a protected sheet, an area with no unlocked cell is left as it is, without an error.
  if (protected_ && GetLockedStateOfCellsInArea(area) == 1) return;
  // The update lock holds notifications back until the whole clear ends, and the action scope
  // makes the steps a single history action.
  UpdateLock<Sheet> lock(this);
  ActionScope action(workbook_, HistoryActionKind::kClearCells);
  // An array formula that lies partly inside the area throws before anything changes; one that
  // lies wholly inside may be cleared.
  for (Formula* f : array_formulas_) {
    CellArea a;
    if (FormulaArrayArea(f, &a) && a.Intersects(area) && !area.Contains(a)) {
      throw PartOfArrayError(GetResourceText(sCannotChangePartOfArray));
    }
  }
  if (flags & kClearHyperlinks) hyperlinks_->DeleteInArea(area);
  if (flags & kClearComments) DeleteComments(area);
  if (flags & (kClearValues | kClearFormats | kClearRemoveCells)) {
    CellStylePool& pool = workbook_->cell_styles();
    ForEachCell(area, [&](Cell* cell) {
      bool locked = pool.ById(cell->style_id())->flags & kStyleLocked;
      // On a protected sheet, locked cells are skipped one by one.
      if (protected_ && locked) return;
      if (flags & kClearFormats) {
        CellStyle style(cell);
        style.SetHandle(pool.default_handle());
        // Only unlocked cells reach this point on a protected sheet, and the default style might
        // be locked, so the cell is kept unlocked.
        if (protected_) style.SetLocked(false);
      }
      if (flags & kClearValues) cell->ClearValue();
      // Freeing the cell inside the walk is allowed, since ForEachCell's callback may free the
      // cell it gets.
      if (flags & kClearRemoveCells) FreeCell(cell);
    });
  }
  Pack(area);
}

void Sheet::Pack(const CellArea& area) {
  bool freed_cell = false;
  // A cell is freed only when it is blank, not owned by a merge, anchors nothing, and its style
  // equals the one the position shows without it, so freeing it changes nothing visible.
  ForEachCell(area, [&](Cell* cell) {
    if (!cell->IsBlank() || cell->HasMergeOwner() ||
        (cell->flags_ & Cell::kFlagAnchored)) {
      return;
    }
    CellStyleHandle* inherited =
        StyleWithoutCell(cell->row(), this->column(cell->ColumnIndex()));
    if (inherited->id() != cell->style_id()) return;
    FreeCell(cell);
    freed_cell = true;
  });
  // An item is freed only when it has the default size and style, is visible and holds no cell.
  // For a column, every row is searched, which costs one lookup per row.
  auto pack_items = [&](SheetItems& items, int32_t from, int32_t to) {
    items.list().ForEachInRange(from, to, true, [&](SheetItem* item) {
      if (!item->UsesDefaultSize() || !item->Visible() ||
          !item->HasDefaultStyle())
        return;
      if (items.is_rows()) {
        if (!static_cast<Row*>(item)->cells().empty()) return;
      } else {
        // A column is free when no row holds a cell in it.
        bool used = false;
        for (SheetItem* r : rows_.list().items()) {
          if (static_cast<Row*>(r)->cell(item->index())) {
            used = true;
            break;
          }
        }
        if (used) return;
      }
      items.FreeItem(item);
    });
  };
  pack_items(rows_, area.top, area.bottom);
  pack_items(columns_, area.left, area.right);
  // The data flag is added only when a cell was actually freed.
  Changed(freed_cell ? (kChangedLayout | kChangedData) : kChangedLayout);
}

Variant Sheet::GetCellData(int32_t row, int32_t column) const {
  if (row < 0 || row > kMaxRow || column < 0 || column > kMaxColumn) {
    return Variant(ErrorCode::kRef);
  }
  Variant element;
  // An element of an array formula takes precedence over the cell stored at the position.
  if (!array_formulas_.empty() &&
      ArrayElementAt(const_cast<Sheet*>(this), row, column, &element)) {
    return element;
  }
  Cell* cell = this->cell(row, column);
  return cell ? cell->GetVariant() : Variant();
}

// --- Used area, panes ------------------------------------------------------

CellArea Sheet::UsedArea() {
  // The area starts at {0, 0, 0, 0}, so it always includes the first cell. bottom ends as the
  // index of the last row listed, even one without cells, and right as the largest last-cell
  // column of any row; merged areas then widen it.
  if (pending_ & kChangedUsedArea) {
    CellArea a{0, 0, 0, 0};
    for (SheetItem* item : rows_.list().items()) {
      auto* row = static_cast<Row*>(item);
      if (Cell* last = row->cells().last()) {
        a.right = std::max(a.right, last->ColumnIndex());
      }
      a.bottom = row->index();
    }
    for (const auto& m : merged_cells_->items()) a = a.United(m->area());
    used_area_ = a;
    pending_ &= ~kChangedUsedArea;
  }
  return used_area_;
}

void Sheet::FreezePanes(int32_t row, int32_t column) {
  // -1 means no frozen pane, and larger values are clamped, so a row beyond kMaxRow becomes
  // kMaxRow.
  row = std::clamp(row, -1, kMaxRow);
  column = std::clamp(column, -1, kMaxColumn);
  if (row == frozen_row_ && column == frozen_column_) return;
  frozen_row_ = row;
  frozen_column_ = column;
  Changed(kChangedLayout);
}

// --- Change notification ---------------------------------------------------

void Sheet::BeginUpdate() { ++update_lock_; }

void Sheet::EndUpdate() {
  // Changes are flushed only when the outermost EndUpdate matches the first BeginUpdate.
  if (--update_lock_ == 0) ProcessChanges();
}

bool Sheet::IsLocked() const {
  return update_lock_ > 0 || workbook_->IsLocked();
}

void Sheet::Changed(uint32_t flags) {
  pending_ |= flags;
  // Flags accumulate, and the sheet's or the workbook's lock defers them to a later
  // ProcessChanges.
  if (update_lock_ == 0 && !workbook_->IsLocked()) ProcessChanges();
}

void Sheet::ProcessChanges() {
  // While any of these conditions holds, the flags stay pending for a later call.
  if (update_lock_ > 0 || destroying_ || workbook_->IsLocked() ||
      workbook_->IsLoading() || workbook_->IsDestroying() ||
      workbook_->IsCalculating()) {
    return;
  }
  // The used area is refreshed before the workbook hears of anything. Only the data, layout and
  // refresh flags are forwarded and cleared; a selection flag stays pending.
  if (pending_ & kChangedUsedArea) UsedArea();
  uint32_t flags = pending_ & (kChangedData | kChangedLayout | kChangedRefresh);
  pending_ &= ~flags;
  if (flags != 0) workbook_->Changed(flags);
}

// --- Display cache ---------------------------------------------------------

DisplayValue& Sheet::DisplayCacheOf(Cell* cell) {
  // The flag tells DeleteCell to erase the entry, and operator[] creates a default entry on first
  // use.
  cell->flags_ |= Cell::kFlagDisplayCached;
  return display_cache_[cell];
}

void Sheet::InvalidateDisplay(Cell* cell) {
  auto it = display_cache_.find(cell);
  if (it != display_cache_.end()) it->second.valid = false;
}

void Sheet::InvalidateAllDisplays() {
  for (auto& entry : display_cache_) entry.second.valid = false;
}

// Only cached zeros depend on the zero-values option, so only those entries are marked invalid.
void Sheet::InvalidateZeroDisplays() {
  for (auto& entry : display_cache_) {
    const Variant& v = entry.second.value;
    if (v.IsNumber() && v.ToDouble() == 0) entry.second.valid = false;
  }
}

// --- Style propagation -----------------------------------------------------

void Sheet::MirrorBorders(Cell* cell, CellStyleHandle* old_handle,
                          CellStyleHandle* new_handle) {
  // A file gives every cell its own borders: nothing is mirrored while one
  // is read.
  if (workbook_->IsLoading()) return;
  // Border handles are compared by pointer, so the same handle means there is nothing to mirror.
  const BordersHandle* a = old_handle->borders();
  const BordersHandle* b = new_handle->borders();
  if (a == b) return;
  // For sides 0 to 3, these offsets pick the neighbour to the left, above, to the right and below.
  static const int kDr[] = {0, -1, 0, 1};
  static const int kDc[] = {-1, 0, 1, 0};
  int32_t row = cell->RowIndex(), column = cell->ColumnIndex();
  for (int side = 0; side < 4; ++side) {
    if (a->sides[side] == b->sides[side]) continue;
    Cell* neighbour = this->cell(row + kDr[side], column + kDc[side]);
    if (neighbour == nullptr) continue;
    // The neighbour takes the new border on the side that faces this cell; a neighbour that does
    // not exist is not created.
    CellStyle(neighbour)
        .Borders(OppositeSide(static_cast<BorderSide>(side)))
        .Assign(b->sides[side]);
  }
}

void Sheet::ApplyItemStyleChange(SheetItem* item, CellStyleHandle* old_handle,
                                 CellStyleHandle* new_handle) {
  // Reading a file or passing the same handle changes nothing. Cells are gathered first and
  // restyled afterwards, under one update lock.
  if (workbook_->IsLoading() || old_handle == new_handle) return;
  CellStylePool& pool = workbook_->cell_styles();
  UpdateLock<Sheet> lock(this);
  bool is_row = item->owner()->is_rows();
  SheetItems& crossing = is_row ? columns_ : rows_;
  std::vector<Cell*> cells;
  crossing.list().ForEach([&](SheetItem* other) {
    int32_t row = is_row ? item->index() : other->index();
    int32_t column = is_row ? other->index() : item->index();
    Cell* cell = this->cell(row, column);
    // A missing cell where the crossing item has a style is created, so the change reaches it.
    // When the old style was the default, the new cell first takes the crossing item's style.
    if (cell == nullptr && !other->HasDefaultStyle()) {
      cell = CreateCell(row, column);
      if (old_handle->is_default())
        CellStyle(cell).SetHandle(other->StyleHandle());
    }
    if (cell) cells.push_back(cell);
  });
  for (Cell* cell : cells) {
    CellStyle style(cell);
    // Only the differences between the old and new handles are applied to each cell, so the cell's
    // own attributes survive.
    auto changed =
        ApplyStyleDifferences(pool, *style.Handle(), *old_handle, *new_handle);
    style.SetHandle(pool.Intern(std::move(changed)));
  }
  if (is_row) {
    auto* row = static_cast<Row*>(item);
    // A change of format, font, flags or borders marks the row for best fit, unless the row's size
    // was set by hand.
    bool layout = old_handle->format() != new_handle->format() ||
                  old_handle->font() != new_handle->font() ||
                  old_handle->flags != new_handle->flags ||
                  old_handle->borders() != new_handle->borders();
    if (layout && !row->IsCustomSize()) row->set_needs_best_fit(true);
  }
}

void Sheet::ApplyRowsBestFit(bool all) {
  // Nothing is fitted while automatic row height is off or while undo or redo runs.
  if (!workbook_->view_options().cell_auto_height ||
      workbook_->IsUndoRedoRunning())
    return;
  for (SheetItem* item : rows_.list().items()) {
    auto* row = static_cast<Row*>(item);
    if (all && !row->IsCustomSize()) row->set_needs_best_fit(true);
    if (row->needs_best_fit()) row->ApplyBestFit();
  }
}

void Sheet::DeleteComments(const CellArea& area, const CellArea& keep) {
  // Comments are collected first and deleted afterwards, so the container list does not change
  // while it is indexed.
  std::vector<DrawingObject*> doomed;
  for (int i = 0; i < containers_->Count(); ++i) {
    DrawingObject* c = containers_->item(i);
    Cell* cell = c->cell();
    if (c->kind() != ContainerKind::kComment || !cell) continue;
    if (!area.Contains(cell->RowIndex(), cell->ColumnIndex())) continue;
    if (keep.IsValid() && keep.Contains(cell->RowIndex(), cell->ColumnIndex()))
      continue;
    doomed.push_back(c);
  }
  // When nothing matches, no history action is opened.
  if (doomed.empty()) return;
  ActionScope action(workbook_, HistoryActionKind::kDeleteComments);
  for (DrawingObject* c : doomed) containers_->Delete(c);
}

void Sheet::MoveCellContent(Cell* from, Cell* to) {
  if (from == to) return;
  UpdateLock<Sheet> lock(this);
  // A string cell shares the same shared string, a formula is cloned for the target cell, and
  // every other kind is copied as a variant.
  switch (from->ValueKind()) {
    case CellValueKind::kString:
      to->SetSharedString(from->GetSharedString());
      break;
    case CellValueKind::kFormula:
      to->SetFormula(CloneFormulaFor(from->GetFormula(), to, true));
      break;
    default:
      to->SetVariant(from->GetVariant());
  }
  // The comment moves only when the target has none of its own; otherwise it stays with the source
  // cell.
  if (DrawingObject* comment =
          containers_->CommentOf(from->RowIndex(), from->ColumnIndex())) {
    if (!containers_->CommentOf(to->RowIndex(), to->ColumnIndex()))
      comment->SetCell(to);
  }
  // The source's value is cleared last, once the target holds its copy.
  from->ClearValue();
}

}  // namespace numira
