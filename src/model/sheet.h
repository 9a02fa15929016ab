// A worksheet: sparse rows and columns holding cells, its options, frozen
// panes, selection and the cached used area.
#ifndef NUMIRA_MODEL_SHEET_H_
#define NUMIRA_MODEL_SHEET_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/cell.h"
#include "model/display_value.h"
#include "model/table_items.h"

namespace numira {

class Workbook;
class DrawingObjects;
class Formula;
class Hyperlinks;
class MergedAreas;
struct PrintOptions;

// Three-state options: false, true, or the workbook's setting.

struct SheetOptions {
  int32_t default_column_width = 85;  // pixels
  int32_t default_row_height = 20;
  TriState grid_lines = TriState::kDefault;
  TriState headers = TriState::kDefault;
  TriState horizontal_scroll_bar = TriState::kDefault;
  TriState show_formulas = TriState::kDefault;
  TriState vertical_scroll_bar = TriState::kDefault;
  TriState zero_values = TriState::kDefault;
  int32_t zoom_factor = 100;
};

// The selected areas and the focused cell.
struct Selection {
  std::vector<CellArea> areas{CellArea::Cell(0, 0)};
  int32_t focused_row = 0;
  int32_t focused_column = 0;
};

// How the cells beside an area move when it is deleted or inserted.
enum class ShiftMode : uint8_t {
  kHorizontally,   // delete: cells to the right move left; insert: right
  kVertically,     // delete: cells below move up; insert: down
  kEntireColumns,  // the area's columns go, or columns come before it
  kEntireRows,     // the area's rows go, or rows come before it
};

// What a shift does with a merged area it would tear apart.
enum class MergedCellsPolicy : uint8_t { kAsk, kUnmerge, kFail };

// Sorting: each key names a column (a row when columns are sorted) and
// its order.
enum class SortOrder : uint8_t { kNone, kAscending, kDescending };
struct SortKey {
  int32_t index = 0;
  SortOrder order = SortOrder::kAscending;
};
struct SortOptions {
  bool case_sensitive = false;
  bool header = false;   // the first row (column) stays in place
  bool columns = false;  // sort the columns of the area by rows
};

// Bits of ClearCells' flags.
enum ClearCellsFlag : uint32_t {
  kClearValues = 1,
  kClearHyperlinks = 2,
  kClearComments = 4,
  kClearFormats = 8,
  kClearRemoveCells = 16,
};

class Sheet {
 public:
  explicit Sheet(Workbook* workbook);
  ~Sheet();
  Sheet(const Sheet&) = delete;
  Sheet& operator=(const Sheet&) = delete;

  Workbook* workbook() const { return workbook_; }

  // Name: cut to 31 characters; a name another sheet has is refused (the
  // old name stays and SilentAbort is thrown).
  const std::u16string& Caption() const { return caption_; }
  void SetCaption(std::u16string_view name);
  // The name must be quoted in formulas (blank, separator or operator in it).
  bool NeedsQuotes() const { return needs_quotes_; }
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  int Index() const;
  void SetIndex(int index);
  const std::u16string& sheet_id() const { return sheet_id_; }

  SheetOptions& options() { return options_; }
  const SheetOptions& options() const { return options_; }
  // The effective three-state options.
  bool EffectiveZeroValues() const;
  bool EffectiveShowFormulas() const;
  bool EffectiveGridLines() const;
  bool EffectiveHeaders() const;

  SheetItems& rows() { return rows_; }
  const SheetItems& rows() const { return rows_; }
  SheetItems& columns() { return columns_; }
  const SheetItems& columns() const { return columns_; }
  Row* row(int32_t index) const { return static_cast<Row*>(rows_.item(index)); }
  Column* column(int32_t index) const {
    return static_cast<Column*>(columns_.item(index));
  }

  // The cell at (row, column) or nullptr; creates nothing.
  Cell* cell(int32_t row, int32_t column) const;
  // The existing cell, or a new blank one.
  Cell* CreateCell(int32_t row, int32_t column);
  // The style a cell at (row, column) shows.
  CellStyleHandle* GetCellStyle(int32_t row, int32_t column) const;
  // The style the position shows while it holds no cell: its row's when the
  // row has one, else its column's, else the default.
  CellStyleHandle* StyleWithoutCell(int32_t row, int32_t column) const;
  // Every existing cell of the area, row by row; f may free the cell.
  void ForEachCell(const CellArea& area, const std::function<void(Cell*)>& f,
                   bool forward = true);
  template <class F>
  void ForEachCellFast(const CellArea& area, F&& f);
  void ClearCells(const CellArea& area, uint32_t flags);
  // 1: every existing cell locked (or none unlocked), 0: every cell of the
  // area exists and is unlocked, 2: mixed.
  int GetLockedStateOfCellsInArea(const CellArea& area) const;
  // Frees a cell (releasing its value first).
  void FreeCell(Cell* cell);

  // The value shown at a position, inside an array formula's area too; an
  // error as Variant(ErrorCode), #REF! outside the grid.
  [[nodiscard]] Variant GetCellData(int32_t row, int32_t column) const;

  CellArea UsedArea();
  int32_t FrozenColumn() const { return frozen_column_; }
  int32_t FrozenRow() const { return frozen_row_; }
  void FreezePanes(int32_t row, int32_t column);
  void UnfreezePanes() { FreezePanes(-1, -1); }

  Selection& selection() { return selection_; }
  bool Protected() const { return protected_; }
  void SetProtected(bool value) { protected_ = value; }

  // What floats over the grid and what covers cells.
  MergedAreas& merged_areas() { return *merged_cells_; }
  Hyperlinks& hyperlinks() { return *hyperlinks_; }
  DrawingObjects& drawing_objects() { return *containers_; }
  PrintOptions& print_options() { return *print_options_; }
  // Frees the comments of the cells of an area (but not of `keep`).
  void DeleteComments(const CellArea& area,
                      const CellArea& keep = CellArea{-1, -1, -1, -1});
  // Moves a cell's value (and its comment, when the target has none) to
  // another cell; a formula keeps pointing at the same cells.
  void MoveCellContent(Cell* from, Cell* to);

  // Structural edits (structural_edits.cc). Each is one undo step; formula
  // references of every sheet, defined names, merged areas, hyperlinks,
  // comments and drawing objects, frozen panes, the print area and page
  // breaks follow the cells. A refused edit (options, protection) does
  // nothing; one that would cut an array formula, tear a merged area under
  // kFail or push content off the sheet throws and changes nothing.
  bool CanDelete() const;
  bool CanInsert() const;
  void DeleteCells(const CellArea& area, ShiftMode mode,
                   MergedCellsPolicy policy = MergedCellsPolicy::kFail);
  void InsertCells(const CellArea& area, ShiftMode mode,
                   MergedCellsPolicy policy = MergedCellsPolicy::kFail);
  void DeleteRows(int32_t first, int32_t count);
  void InsertRows(int32_t first, int32_t count);
  void DeleteColumns(int32_t first, int32_t count);
  void InsertColumns(int32_t first, int32_t count);
  // Moves the cells of an area so that its top-left lands at (row, column);
  // what the cells there held is cleared. References to the moved cells
  // follow them; references to the cells they cover become #RIF!.
  void MoveCells(const CellArea& source, int32_t row, int32_t column);
  // Sorts the rows (or columns) of an area by the keys, stably: numbers,
  // then texts in Italian order, then booleans, then errors; an empty key
  // comes before every value; lines empty in the area go last. Formulas
  // move with their lines. Without keys every column is a key, ascending.
  bool CanSort() const;
  void Sort(const CellArea& area, const std::vector<SortKey>& keys,
            const SortOptions& options = {});
  // Internal: puts the lines of an area in a new order: line
  // start + i receives the cells of line order[i].
  void PermuteLines(const CellArea& area, bool columns,
                    const std::vector<int32_t>& order);
  // Internal: the move itself, as undo and redo replay it.
  void MoveBlock(const CellArea& source, int32_t row_offset,
                 int32_t column_offset, bool replaying);
  // Internal: the shift itself, as undo and redo replay it. `formats`: new
  // lines take the formats of their neighbours.
  void ShiftCells(const CellArea& area, ShiftMode mode, bool deleting,
                  bool replaying, bool formats);

  // Formulas that span an area (array formulas).
  std::vector<Formula*>& array_formulas() { return array_formulas_; }

  // Change notification.
  void BeginUpdate();
  void EndUpdate();
  bool IsLocked() const;
  void Changed(uint32_t flags);
  void ProcessChanges();
  bool destroying() const { return destroying_; }

  // Display cache of a cell (made dirty by every change of the cell).
  DisplayValue& DisplayCacheOf(Cell* cell);
  void InvalidateDisplay(Cell* cell);
  void InvalidateAllDisplays();
  // Zero values show or hide with the ZeroValues option.
  void InvalidateZeroDisplays();

  // Style propagation: borders shared with neighbours, and a row's or
  // column's change reaching its cells.
  void MirrorBorders(Cell* cell, CellStyleHandle* old_handle,
                     CellStyleHandle* new_handle);
  void ApplyItemStyleChange(SheetItem* item, CellStyleHandle* old_handle,
                            CellStyleHandle* new_handle);
  // Best fit of every row marked for it (all rows with `all`).
  void ApplyRowsBestFit(bool all);

  // Packs blank cells that only repeat their row's or column's style, then
  // rows and columns that carry nothing of their own.
  void Pack(const CellArea& area);

  // Internal: allocation of cells and rows.
  Cell* NewCell(Row* row, int32_t column, uint32_t style_id);
  void DeleteCell(Cell* cell);
  SheetItem* NewItem(SheetItems* owner, int32_t index);
  void DeleteItem(SheetItem* item);
  // The style a new cell at the crossing of these items takes.
  uint32_t InheritedStyleId(Row* row, Column* column) const;
  CellStyleHandle* StyleWithoutCell(const Row* row, const Column* column) const;

  // Pending-change flags.
  enum ChangeFlags : uint32_t {
    kChangedData = 1,
    kChangedLayout = 2,
    kChangedSelection = 4,
    kChangedRefresh = 8,
    kChangedUsedArea = 16,
  };

 private:
  friend class Workbook;
  void UpdateNeedsQuotes();
  void EditCells(CellArea area, ShiftMode mode, MergedCellsPolicy policy,
                 bool deleting);
  void CheckShift(const CellArea& area, ShiftMode mode, bool deleting) const;
  void MoveShiftedCells(const CellArea& area, ShiftMode mode, bool deleting);
  void FormatInsertedCells(const CellArea& area, ShiftMode mode);
  // Gives a cell another style without touching its neighbours.
  void PutStyle(Cell* cell, CellStyleHandle* handle);

  Workbook* workbook_;
  std::u16string caption_;
  std::u16string sheet_id_;
  bool visible_ = true;
  bool needs_quotes_ = false;
  bool destroying_ = false;
  bool protected_ = false;
  int update_lock_ = 0;
  uint32_t pending_ = 0;
  SheetOptions options_;
  ObjectPool<Cell> cell_pool_;
  ObjectPool<Row, 256> row_pool_;
  SheetItems rows_;
  SheetItems columns_;
  int32_t frozen_column_ = -1;
  int32_t frozen_row_ = -1;
  CellArea used_area_{0, 0, 0, 0};
  Row* last_row_ = nullptr;        // CreateCell's last row
  Column* last_column_ = nullptr;  // and column
  Selection selection_;
  std::vector<Formula*> array_formulas_;
  std::unordered_map<const Cell*, DisplayValue> display_cache_;
  std::unique_ptr<MergedAreas> merged_cells_;
  std::unique_ptr<Hyperlinks> hyperlinks_;
  std::unique_ptr<DrawingObjects> containers_;
  std::unique_ptr<PrintOptions> print_options_;
};

template <class F>
void Sheet::ForEachCellFast(const CellArea& area, F&& f) {
  rows_.list().ForEachInRange(area.top, area.bottom, true,
                              [&](SheetItem* item) {
                                static_cast<Row*>(item)->cells().ForEachInRange(
                                    area.left, area.right, true, f);
                              });
}

}  // namespace numira

#endif  // NUMIRA_MODEL_SHEET_H_
