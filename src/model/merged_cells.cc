/*
 * Keeps a sheet's merged rectangles: items_ owns them, rows_ maps each row to the areas spanning
 * it, and tall_ holds the areas too tall for that. Add frees overlapping merges and merges the
 * cells' values and styles unless the change is a replay. It then records the area, indexes it and
 * marks every cell but the top-left as owned, while Delete and Clear undo the index and the marks.
 * Each change clears the lookup and ExpandArea caches.
 */
#include "model/merged_cells.h"

#include <algorithm>

#include "model/cell.h"
#include "model/cell_style.h"
#include "model/handles.h"
#include "model/shared_strings.h"
#include "model/sheet.h"
#include "model/workbook.h"

namespace numira {

MergedAreas::MergedAreas(Sheet* sheet) : sheet_(sheet) {}

MergedAreas::~MergedAreas() = default;

void MergedAreas::ClearCache() {
  cached_row_ = cached_column_ = -1;
  cached_ = nullptr;
  // The sentinel never matches a query, since ExpandArea returns invalid input before it reads
  // this cache.
  expand_query_ = CellArea{-1, -1, -1, -1};
}

void MergedAreas::Index(MergedArea* item, bool add) {
  const CellArea& a = item->area_;
  // Areas taller than kTallRows go only to tall_; a shorter area gets one entry per row it spans,
  // so rows 10 to 12 give three.
  if (a.Height() > kTallRows) {
    if (add) {
      tall_.push_back(item);
    } else {
      tall_.erase(std::remove(tall_.begin(), tall_.end(), item), tall_.end());
    }
    return;
  }
  for (int32_t row = a.top; row <= a.bottom; ++row) {
    if (add) {
      rows_[row].push_back(item);
    } else {
      auto it = rows_.find(row);
      if (it == rows_.end()) continue;
      auto& v = it->second;
      v.erase(std::remove(v.begin(), v.end(), item), v.end());
      // Empty row lists are erased, so an empty rows_ means only tall areas remain, which
      // ForEachInArea relies on.
      if (v.empty()) rows_.erase(it);
    }
  }
}

const std::vector<MergedArea*>* MergedAreas::RowEntries(int32_t row) const {
  auto it = rows_.find(row);
  return it == rows_.end() ? nullptr : &it->second;
}

void MergedAreas::MarkOwned(const CellArea& area, bool owned) {
  sheet_->ForEachCellFast(area, [&](Cell* cell) {
    bool top_left =
        cell->RowIndex() == area.top && cell->ColumnIndex() == area.left;
    cell->SetMergeOwned(owned && !top_left);
  });
}

MergedArea* MergedAreas::Add(const CellArea& input) {
  return Add(input, false);
}

MergedArea* MergedAreas::AddAsIs(const CellArea& area) {
  return Add(area, true);
}

MergedArea* MergedAreas::Add(const CellArea& input, bool as_is) {
  // The stored area is normalized and clamped, but the next checks read the raw input: both
  // columns negative is refused, as is an input invalid after normalizing.
  CellArea area = input.Normalized().Clamped();
  if (input.left < 0 && input.right < 0) return nullptr;
  if (!input.Normalized().IsValid() || area.IsSingleCell()) return nullptr;
  Workbook* book = sheet_->workbook();
  // Both scopes last until return, so the deletions of overlapping areas and the cell changes
  // below run inside them.
  UpdateLock<Sheet> lock(sheet_);
  ActionScope action(book, HistoryActionKind::kMergeCells);
  // On a replay the overlapping areas stay and cell values and styles are untouched; only record,
  // index and owned marks change.
  bool replaying = as_is || book->IsLoading() || book->IsUndoRedoRunning();
  if (!replaying) DeleteItemsInArea(area, false);
  book->RecordMerge(sheet_, area, true);
  auto item = std::make_unique<MergedArea>();
  item->owner_ = this;
  item->area_ = area;
  MergedArea* raw = item.get();
  items_.push_back(std::move(item));
  Index(raw, true);
  ClearCache();
  if (!replaying) MergeCellValuesAndStyles(area);
  MarkOwned(area, true);
  sheet_->Changed(Sheet::kChangedData | Sheet::kChangedLayout |
                  Sheet::kChangedUsedArea);
  return raw;
}

void MergedAreas::Delete(MergedArea* item) {
  auto it = std::find_if(items_.begin(), items_.end(),
                         [&](const auto& p) { return p.get() == item; });
  // A pointer not in items_ is ignored.
  if (it == items_.end()) return;
  // Copied first: erasing the unique_ptr frees the item.
  CellArea area = item->area_;
  sheet_->workbook()->RecordMerge(sheet_, area, false);
  Index(item, false);
  items_.erase(it);
  // Cleared so cached_ never points at the freed item.
  ClearCache();
  MarkOwned(area, false);
  sheet_->Changed(Sheet::kChangedData | Sheet::kChangedLayout |
                  Sheet::kChangedUsedArea);
}

void MergedAreas::Clear() {
  for (const auto& item : items_) MarkOwned(item->area_, false);
  items_.clear();
  rows_.clear();
  tall_.clear();
  ClearCache();
  sheet_->Changed(Sheet::kChangedData | Sheet::kChangedLayout |
                  Sheet::kChangedUsedArea);
}

void MergedAreas::DeleteItemsInArea(const CellArea& area, bool only_contained) {
  // Collected first, since Delete erases from items_ and would break this loop.
  std::vector<MergedArea*> doomed;
  for (const auto& item : items_) {
    if (only_contained ? area.Contains(item->area_)
                       : area.Intersects(item->area_)) {
      doomed.push_back(item.get());
    }
  }
  for (MergedArea* m : doomed) Delete(m);
}

MergedArea* MergedAreas::FindCell(int32_t row, int32_t column) {
  if (row < 0 || column < 0 || items_.empty()) return nullptr;
  // A hit needs a cached area; a cached miss is looked up again.
  if (cached_ && ((row == cached_row_ && column == cached_column_) ||
                  cached_->area_.Contains(row, column))) {
    return cached_;
  }
  MergedArea* found = nullptr;
  // The row's list comes first, then every tall area; the first match wins and is cached, even
  // when none is found.
  if (const auto* list = RowEntries(row)) {
    for (MergedArea* m : *list) {
      if (m->area_.Contains(row, column)) {
        found = m;
        break;
      }
    }
  }
  if (!found) {
    for (MergedArea* m : tall_) {
      if (m->area_.Contains(row, column)) {
        found = m;
        break;
      }
    }
  }
  cached_row_ = row;
  cached_column_ = column;
  cached_ = found;
  return found;
}

// Takes the column before the row, the reverse of FindCell.
CellArea MergedAreas::GetMergedArea(int32_t column, int32_t row) {
  if (MergedArea* m = FindCell(row, column)) return m->area_;
  return CellArea::Cell(row, column);
}

CellArea MergedAreas::ExpandArea(const CellArea& input) {
  if (!input.IsValid() || items_.empty()) return input;
  if (input == expand_query_) return expand_result_;
  CellArea a = input;
  bool changed = true;
  // Repeats until a pass changes nothing, since taking in one area can make the result cross
  // another: from cell (0,0), a merge of rows 0–1, columns 0–1 grows it to that square, which then
  // meets a merge of rows 1–2, columns 1–3, giving rows 0–2, columns 0–3.
  while (changed) {
    changed = false;
    CellArea before = a;
    for (const auto& item : items_) {
      const CellArea& m = item->area_;
      if (m.Intersects(a) && !a.Contains(m)) a = a.United(m);
    }
    changed = !(a == before);
  }
  expand_query_ = input;
  expand_result_ = a;
  return a;
}

void MergedAreas::MergeCellValuesAndStyles(const CellArea& area) {
  Workbook* book = sheet_->workbook();
  CellStylePool& pool = book->cell_styles();
  // 1. The first non-empty cell keeps its value; later ones are cleared.
  Cell* value_cell = nullptr;
  sheet_->ForEachCell(area, [&](Cell* cell) {
    if (cell->IsBlank()) return;
    if (!value_cell) {
      value_cell = cell;
    } else {
      cell->ClearValue();
    }
  });
  // 2. The border along each edge stands when every cell there agrees.
  BorderSides edges;
  // Each side compares the cells along that edge, for the top of rows 1–2, columns 1–3 the cells
  // (1,1), (1,2) and (1,3); a missing cell or a differing line leaves that edge without a border.
  for (int s = 0; s < 4; ++s) {
    const BorderSide side = static_cast<BorderSide>(s);
    bool horizontal = side == BorderSide::kTop || side == BorderSide::kBottom;
    int32_t fixed = side == BorderSide::kTop      ? area.top
                    : side == BorderSide::kBottom ? area.bottom
                    : side == BorderSide::kLeft   ? area.left
                                                  : area.right;
    int32_t from = horizontal ? area.left : area.top;
    int32_t to = horizontal ? area.right : area.bottom;
    BorderLine first;
    bool ok = true;
    for (int32_t i = from; i <= to && ok; ++i) {
      Cell* cell = horizontal ? sheet_->cell(fixed, i) : sheet_->cell(i, fixed);
      if (!cell) {
        ok = false;
        break;
      }
      const BorderLine& line = cell->StyleHandle()->borders()->sides[side];
      if (i == from) {
        first = line;
      } else if (!(line == first)) {
        ok = false;
      }
    }
    edges[side] = ok ? first : BorderLine{kDefaultColor, BorderStyle::kNone};
  }
  // 3. The area's style.
  Cell* top_left = sheet_->cell(area.top, area.left);
  // The style comes from the value cell, else the top-left cell, else the pool's default.
  CellStyleHandle* style = value_cell ? value_cell->StyleHandle()
                           : top_left ? top_left->StyleHandle()
                                      : pool.default_handle();
  // Held until Release below, so replacing the cells' handles cannot drop the last reference
  // before Clone reads it.
  style->AddRef();
  sheet_->ForEachCell(area,
                      [&](Cell* cell) { cell->Style().SetHandle(style); });
  bool any_edge = false;
  for (const BorderLine& e : edges) {
    if (e.style != BorderStyle::kDefault && e.style != BorderStyle::kNone)
      any_edge = true;
  }
  // 4. Styled areas get every cell, with the edges outside and none inside.
  if (!style->is_default() || any_edge) {
    // An area spanning all rows is styled through its columns, one spanning all columns through
    // its rows; otherwise every cell is created and styled.
    bool whole_rows = area.top == 0 && area.bottom == kMaxRow;
    bool whole_columns = area.left == 0 && area.right == kMaxColumn;
    // Each call clones the style and its borders, sets each side to the merged edge when asked and
    // to an empty line otherwise, then interns both.
    auto styled = [&](bool left, bool top, bool right, bool bottom) {
      auto h = style->Clone();
      auto b = h->borders()->Clone();
      b->sides[BorderSide::kLeft] =
          left ? edges[BorderSide::kLeft] : BorderLine{};
      b->sides[BorderSide::kTop] = top ? edges[BorderSide::kTop] : BorderLine{};
      b->sides[BorderSide::kRight] =
          right ? edges[BorderSide::kRight] : BorderLine{};
      b->sides[BorderSide::kBottom] =
          bottom ? edges[BorderSide::kBottom] : BorderLine{};
      h->SetBorders(pool.borders().Intern(std::move(b)));
      return pool.Intern(std::move(h));
    };
    if (whole_rows) {
      for (int32_t c = area.left; c <= area.right; ++c) {
        sheet_->columns().GetOrCreateItem(c)->Style().SetHandle(
            styled(c == area.left, true, c == area.right, true));
      }
    } else if (whole_columns) {
      for (int32_t r = area.top; r <= area.bottom; ++r) {
        sheet_->rows().GetOrCreateItem(r)->Style().SetHandle(
            styled(true, r == area.top, true, r == area.bottom));
      }
    } else {
      for (int32_t r = area.top; r <= area.bottom; ++r) {
        for (int32_t c = area.left; c <= area.right; ++c) {
          sheet_->CreateCell(r, c)->Style().SetHandle(
              styled(c == area.left, r == area.top, c == area.right,
                     r == area.bottom));
        }
      }
    }
  }
  style->Release();
  // 5. The value moves to the top-left cell.
  if (value_cell && (value_cell->RowIndex() != area.top ||
                     value_cell->ColumnIndex() != area.left)) {
    Cell* owner = sheet_->CreateCell(area.top, area.left);
    sheet_->MoveCellContent(value_cell, owner);
  }
  // 6. Only the top-left cell keeps a comment.
  sheet_->DeleteComments(area, CellArea::Cell(area.top, area.left));
}

}  // namespace numira
