/*
 * Lays out a sheet's rows and columns as sparse lists of items, where any index without an item
 * counts at the sheet's default size, visible and unstyled. Each SheetItem keeps its own size,
 * visibility and a counted reference to a style handle. Its owning SheetItems answers size and
 * position queries by combining the default size with the items that exist. Changes to an item go
 * through the owner's BeginUpdate/EndUpdate pair and report a layout change to the sheet. The file
 * also holds the row points/pixels conversions and column lettering.
 */
#include "model/table_items.h"

#include <algorithm>
#include <cmath>

#include "model/cell_style.h"
#include "model/handles.h"
#include "model/sheet.h"
#include "model/workbook.h"
#include "platform/text.h"

namespace numira {

std::u16string ColumnName(int32_t column) {
  std::u16string name;
  int32_t n = column;
  while (true) {
    // Each turn prepends one letter, then moves to the next place using bijective base 26, where
    // the -1 leaves no zero digit. For 26: 'A' is added, n becomes 26/26-1=0, then 'A' again,
    // giving "AA".
    name.insert(name.begin(), static_cast<char16_t>(u'A' + n % 26));
    if (n < 26) break;
    n = n / 26 - 1;
  }
  return name;
}

int32_t RowPointsToPixels(double points) {
  points = std::clamp(points, 0.0, 409.5);
  // For example, 15 points gives 20 pixels, plus one for the grid line, so 21.
  return static_cast<int32_t>(std::lround(points * 4 / 3)) + 1;
}

double RowPixelsToPoints(int32_t pixels) {
  // Reverses RowPointsToPixels: 21 pixels gives 15 points. Any count of 1 or less gives 0.75.
  return std::max(1, pixels - 1) * 0.75;
}

SheetItem::SheetItem(SheetItems* owner, int32_t index)
    : owner_(owner),
      style_(owner->sheet()->workbook()->cell_styles().default_handle()),
      index_(index) {
  // The reference taken here is the one the destructor releases.
  style_->AddRef();
}

SheetItem::~SheetItem() { style_->Release(); }

Sheet* SheetItem::sheet() const { return owner_->sheet(); }

CellStyle SheetItem::Style() { return CellStyle(this); }

int32_t SheetItem::Size() const {
  if (!visible_) return 0;
  return uses_default_size_ ? owner_->DefaultSize() : size_;
}

void SheetItem::SetSize(int32_t pixels) {
  pixels = std::max(pixels, 0);
  // An item on the default size still goes on even when the pixels match the default, so it
  // becomes an explicit size.
  if (!uses_default_size_ && pixels == Size()) return;
  owner_->BeginUpdate();
  // Records the item before any field changes, so the recorded state is the old one.
  sheet()->workbook()->RecordItem(this);
  size_ = pixels;
  uses_default_size_ = false;
  custom_size_ = true;
  // Setting a size also shows a hidden item.
  visible_ = true;
  sheet()->Changed(Sheet::kChangedLayout);
  owner_->EndUpdate();
}

void SheetItem::SetVisible(bool visible) {
  // Showing an item whose explicit size is 0 is not a no-op, even if it is already visible: it
  // switches to the default size so that it takes space again.
  if (visible == visible_ && !(visible && !uses_default_size_ && size_ == 0))
    return;
  owner_->BeginUpdate();
  sheet()->workbook()->RecordItem(this);
  if (visible && !uses_default_size_ && size_ == 0) uses_default_size_ = true;
  visible_ = visible;
  sheet()->Changed(Sheet::kChangedLayout);
  owner_->EndUpdate();
}

void SheetItem::Restore(int32_t size, bool uses_default_size, bool custom_size,
                        bool visible) {
  // Writes the fields with no RecordItem or update bracket, unlike SetSize and SetVisible.
  size_ = size;
  uses_default_size_ = uses_default_size;
  custom_size_ = custom_size;
  visible_ = visible;
  sheet()->Changed(Sheet::kChangedLayout);
}

float SheetItem::FilePoints() const {
  // The file value counts only while it still converts to the stored pixels. 15 points gives 21,
  // so a size of 21 returns 15 and a size of 22 returns 0.
  if (file_points_ <= 0 || uses_default_size_ ||
      size_ != RowPointsToPixels(file_points_)) {
    return 0;
  }
  return file_points_;
}

void SheetItem::ApplyBestFit() {
  if (!visible_) return;
  Sheet* s = sheet();
  CellMeasurer* measurer = s->workbook()->measurer();
  // A row's pending best-fit flag is cleared even when no measurer is present.
  if (owner_->is_rows()) needs_best_fit_ = false;
  if (measurer == nullptr) return;
  int32_t needed = 0;
  if (owner_->is_rows()) {
    auto* row = static_cast<Row*>(this);
    row->cells().ForEach([&](Cell* cell) {
      if (cell->IsBlank()) return;
      needed = std::max(
          needed, measurer->MeasureHeight(
                      cell, s->columns().GetItemSize(cell->ColumnIndex())));
    });
  } else {
    // A column has no cells of its own, so every existing row is scanned for the cell at this
    // index.
    s->rows().list().ForEach([&](SheetItem* item) {
      Cell* cell = static_cast<Row*>(item)->cell(index_);
      if (cell && !cell->IsBlank())
        needed = std::max(needed, measurer->MeasureWidth(cell));
    });
  }
  if (needed == 0) needed = owner_->DefaultSize();
  // Rows never shrink below the default height. Columns may.
  if (owner_->is_rows()) needed = std::max(needed, owner_->DefaultSize());
  if (needed != Size()) {
    SetSize(needed);
  }
  // SetSize marks the size custom, and a fitted size is not.
  custom_size_ = false;
}

Cell* Column::cell(int32_t row) const {
  Row* r = sheet()->row(row);
  return r ? r->cell(index_) : nullptr;
}

SheetItems::SheetItems(Sheet* sheet, bool is_rows)
    : sheet_(sheet), is_rows_(is_rows) {}

SheetItems::~SheetItems() = default;

int32_t SheetItems::DefaultSize() const {
  return is_rows_ ? sheet_->options().default_row_height
                  : sheet_->options().default_column_width;
}

SheetItem* SheetItems::GetOrCreateItem(int32_t index) {
  if (SheetItem* item = list_.Find(index)) return item;
  SheetItem* item = sheet_->NewItem(this, index);
  list_.Insert(item);
  if (!is_rows_) return item;
  // Creating a column item sends no change notice. Creating a row item does.
  sheet_->Changed(Sheet::kChangedLayout | Sheet::kChangedUsedArea);
  return item;
}

void SheetItems::FreeItem(SheetItem* item) {
  // The item is taken out of the list before the sheet deletes it.
  list_.Remove(item);
  sheet_->DeleteItem(item);
  sheet_->Changed(Sheet::kChangedLayout | Sheet::kChangedUsedArea);
}

int32_t SheetItems::GetItemSize(int32_t index) const {
  SheetItem* item = list_.Find(index);
  return item ? item->Size() : DefaultSize();
}

int64_t SheetItems::GetDistance(int32_t first, int32_t last) const {
  first = std::max(first, 0);
  last = std::min(last, MaxIndex() + 1);
  if (last < first) return 0;
  // Every index is first counted at the default size. Existing items then add their difference.
  // With default 20 over indices 0..4, item 2 at 30 and item 3 hidden: 100 + 10 - 20 = 90.
  int64_t total = static_cast<int64_t>(last - first + 1) * DefaultSize();
  const auto& items = list_.items();
  // Starts at the first existing item at or after `first`, relying on the list's index order.
  for (size_t pos = list_.LowerBound(first);
       pos < items.size() && items[pos]->index() <= last; ++pos) {
    total += items[pos]->Size() - DefaultSize();
  }
  return total;
}

int64_t SheetItems::GetPosition(int32_t index) const {
  int64_t position = index > 0 ? GetDistance(0, index - 1) : 0;
  int32_t frozen = is_rows_ ? sheet_->FrozenRow() : sheet_->FrozenColumn();
  // Items past a frozen row or column are shifted by the separator width, less one pixel.
  if (frozen >= 0 && index > frozen) {
    position +=
        sheet_->workbook()->view_options().frozen_pane_separator_width - 1;
  }
  return position;
}

std::u16string SheetItems::GetItemName(int32_t index) const {
  if (is_rows_ || sheet_->workbook()->view_options().r1c1_reference) {
    // Rows, and columns in R1C1 mode, are named by their 1-based number.
    return AsciiToUtf16(std::to_string(index + 1));
  }
  return ColumnName(index);
}

void SheetItems::BeginUpdate() { sheet_->BeginUpdate(); }
void SheetItems::EndUpdate() { sheet_->EndUpdate(); }

}  // namespace numira
