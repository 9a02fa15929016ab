// Rows and columns of a sheet: sparse lists of items that carry a size,
// visibility and a style for new cells. A row also holds its cells.
#ifndef NUMIRA_MODEL_TABLE_ITEMS_H_
#define NUMIRA_MODEL_TABLE_ITEMS_H_

#include <cstdint>
#include <memory>
#include <string>

#include "model/cell.h"
#include "model/handles.h"
#include "model/sparse_list.h"

namespace numira {

class CellStyleHandle;
class SheetItems;
class Sheet;

class SheetItem {
 public:
  SheetItem(SheetItems* owner, int32_t index);
  ~SheetItem();
  SheetItem(const SheetItem&) = delete;
  SheetItem& operator=(const SheetItem&) = delete;

  int32_t index() const { return index_; }
  void set_index(int32_t i) { index_ = i; }
  SheetItems* owner() const { return owner_; }
  Sheet* sheet() const;

  // Effective size in pixels: 0 when hidden, the own size, or the default.
  int32_t Size() const;
  void SetSize(int32_t pixels);
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  bool UsesDefaultSize() const { return uses_default_size_; }
  bool IsCustomSize() const { return custom_size_; }
  // The stored size (meaningful when not using the default size).
  int32_t stored_size() const { return size_; }
  // Sets the stored state directly (readers, undo).
  void Restore(int32_t size, bool uses_default_size, bool custom_size,
               bool visible);
  // A row's height in points as a file gave it, so that a save writes back
  // what it read rather than the pixels' rounding; 0 when there is none or
  // the row's size changed since.
  float FilePoints() const;
  void SetFilePoints(float points) { file_points_ = points; }
  // Fits the size to the cells' contents (through the view's measurer).
  void ApplyBestFit();

  // The style given to new cells of this row or column.
  CellStyle Style();
  CellStyleHandle* StyleHandle() const { return style_; }
  bool HasDefaultStyle() const { return style_->is_default(); }

 protected:
  friend class CellStyle;
  friend class SheetItems;
  SheetItems* owner_;
  CellStyleHandle* style_;  // one reference
  int32_t index_;
  int32_t size_ = 0;
  bool uses_default_size_ = true;
  bool custom_size_ = false;
  bool visible_ = true;
  bool needs_best_fit_ = false;
  // Valid while size_ is its conversion (no size change forgets it).
  float file_points_ = 0;
};

class Row : public SheetItem {
 public:
  using SheetItem::SheetItem;

  // The cell in column `column`, or nullptr.
  Cell* cell(int32_t column) const { return cells_.Find(column); }
  SparseList<Cell>& cells() { return cells_; }
  const SparseList<Cell>& cells() const { return cells_; }
  bool needs_best_fit() const { return needs_best_fit_; }
  void set_needs_best_fit(bool v) { needs_best_fit_ = v; }

 private:
  SparseList<Cell> cells_;
};

class Column : public SheetItem {
 public:
  using SheetItem::SheetItem;
  // The cell of this column in row `row`, or nullptr.
  Cell* cell(int32_t row) const;
};

// Common base of the rows and the columns of a sheet.
class SheetItems {
 public:
  SheetItems(Sheet* sheet, bool is_rows);
  ~SheetItems();
  SheetItems(const SheetItems&) = delete;
  SheetItems& operator=(const SheetItems&) = delete;

  Sheet* sheet() const { return sheet_; }
  bool is_rows() const { return is_rows_; }
  int32_t MaxIndex() const { return is_rows_ ? kMaxRow : kMaxColumn; }
  int32_t DefaultSize() const;

  SheetItem* item(int32_t index) const { return list_.Find(index); }
  SheetItem* GetOrCreateItem(int32_t index);
  // Last existing index + 1.
  int32_t Count() const { return list_.Count(); }
  size_t ItemCount() const { return list_.size(); }
  int32_t GetItemSize(int32_t index) const;
  // Pixels before the item (missing items count the default size).
  int64_t GetPosition(int32_t index) const;
  // Sum of effective sizes from first to last inclusive.
  int64_t GetDistance(int32_t first, int32_t last) const;
  std::u16string GetItemName(int32_t index) const;
  // Frees an item (it must hold no cells).
  void FreeItem(SheetItem* item);

  SparseList<SheetItem>& list() { return list_; }
  const SparseList<SheetItem>& list() const { return list_; }

  void BeginUpdate();
  void EndUpdate();

 private:
  Sheet* sheet_;
  bool is_rows_;
  SparseList<SheetItem> list_;
};

// Row heights in points (files) and pixels (the grid, at 96 dpi, with the
// grid line): 4/3 pixel a point, plus one.
int32_t RowPointsToPixels(double points);
double RowPixelsToPoints(int32_t pixels);

// Column letters of a 0-based index: 0 A, 25 Z, 26 AA, 16383 XFD.
std::u16string ColumnName(int32_t column);

}  // namespace numira

#endif  // NUMIRA_MODEL_TABLE_ITEMS_H_
