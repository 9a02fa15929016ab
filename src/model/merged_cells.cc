#include "model/merged_cells.h"

#include <algorithm>

#include "model/cell.h"
#include "model/cell_style.h"
#include "model/handles.h"
#include "model/shared_strings.h"
#include "model/sheet.h"
#include "model/workbook.h"

namespace numira {

SpreadSheetMergedCellList::SpreadSheetMergedCellList(
    SpreadSheetTableView* sheet)
    : sheet_(sheet) {}

SpreadSheetMergedCellList::~SpreadSheetMergedCellList() = default;

void SpreadSheetMergedCellList::ClearCache() {
  cached_row_ = cached_column_ = -1;
  cached_ = nullptr;
  expand_query_ = CellArea{-1, -1, -1, -1};
}

void SpreadSheetMergedCellList::Index(SpreadSheetMergedCell* item, bool add) {
  const CellArea& a = item->area_;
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
      if (v.empty()) rows_.erase(it);
    }
  }
}

const std::vector<SpreadSheetMergedCell*>*
SpreadSheetMergedCellList::RowEntries(int32_t row) const {
  auto it = rows_.find(row);
  return it == rows_.end() ? nullptr : &it->second;
}

void SpreadSheetMergedCellList::MarkOwned(const CellArea& area, bool owned) {
  sheet_->ForEachCellFast(area, [&](SpreadSheetCell* cell) {
    bool top_left =
        cell->RowIndex() == area.top && cell->ColumnIndex() == area.left;
    cell->SetMergeOwned(owned && !top_left);
  });
}

SpreadSheetMergedCell* SpreadSheetMergedCellList::Add(const CellArea& input) {
  CellArea area = input.Normalized().Clamped();
  if (input.left < 0 && input.right < 0) return nullptr;
  if (!input.Normalized().IsValid() || area.IsSingleCell()) return nullptr;
  SpreadSheet* book = sheet_->workbook();
  UpdateLock<SpreadSheetTableView> lock(sheet_);
  ActionScope action(book, HistoryActionKind::kMergeCells);
  bool replaying = book->IsLoading() || book->IsUndoRedoRunning();
  if (!replaying) DeleteItemsInArea(area, false);
  book->RecordMerge(sheet_, area, true);
  auto item = std::make_unique<SpreadSheetMergedCell>();
  item->owner_ = this;
  item->area_ = area;
  SpreadSheetMergedCell* raw = item.get();
  items_.push_back(std::move(item));
  Index(raw, true);
  ClearCache();
  if (!replaying) MergeCellValuesAndStyles(area);
  MarkOwned(area, true);
  sheet_->Changed(SpreadSheetTableView::kChangedData |
                  SpreadSheetTableView::kChangedLayout |
                  SpreadSheetTableView::kChangedUsedArea);
  return raw;
}

void SpreadSheetMergedCellList::Delete(SpreadSheetMergedCell* item) {
  auto it = std::find_if(items_.begin(), items_.end(),
                         [&](const auto& p) { return p.get() == item; });
  if (it == items_.end()) return;
  CellArea area = item->area_;
  sheet_->workbook()->RecordMerge(sheet_, area, false);
  Index(item, false);
  items_.erase(it);
  ClearCache();
  MarkOwned(area, false);
  sheet_->Changed(SpreadSheetTableView::kChangedData |
                  SpreadSheetTableView::kChangedLayout |
                  SpreadSheetTableView::kChangedUsedArea);
}

void SpreadSheetMergedCellList::Clear() {
  for (const auto& item : items_) MarkOwned(item->area_, false);
  items_.clear();
  rows_.clear();
  tall_.clear();
  ClearCache();
  sheet_->Changed(SpreadSheetTableView::kChangedData |
                  SpreadSheetTableView::kChangedLayout |
                  SpreadSheetTableView::kChangedUsedArea);
}

void SpreadSheetMergedCellList::DeleteItemsInArea(const CellArea& area,
                                                  bool only_contained) {
  std::vector<SpreadSheetMergedCell*> doomed;
  for (const auto& item : items_) {
    if (only_contained ? area.Contains(item->area_)
                       : area.Intersects(item->area_)) {
      doomed.push_back(item.get());
    }
  }
  for (SpreadSheetMergedCell* m : doomed) Delete(m);
}

SpreadSheetMergedCell* SpreadSheetMergedCellList::FindCell(int32_t row,
                                                           int32_t column) {
  if (row < 0 || column < 0 || items_.empty()) return nullptr;
  if (cached_ && ((row == cached_row_ && column == cached_column_) ||
                  cached_->area_.Contains(row, column))) {
    return cached_;
  }
  SpreadSheetMergedCell* found = nullptr;
  if (const auto* list = RowEntries(row)) {
    for (SpreadSheetMergedCell* m : *list) {
      if (m->area_.Contains(row, column)) {
        found = m;
        break;
      }
    }
  }
  if (!found) {
    for (SpreadSheetMergedCell* m : tall_) {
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

CellArea SpreadSheetMergedCellList::GetMergedArea(int32_t column, int32_t row) {
  if (SpreadSheetMergedCell* m = FindCell(row, column)) return m->area_;
  return CellArea::Cell(row, column);
}

CellArea SpreadSheetMergedCellList::ExpandArea(const CellArea& input) {
  if (!input.IsValid() || items_.empty()) return input;
  if (input == expand_query_) return expand_result_;
  CellArea a = input;
  bool changed = true;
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

void SpreadSheetMergedCellList::MergeCellValuesAndStyles(const CellArea& area) {
  SpreadSheet* book = sheet_->workbook();
  CellStylePool& pool = book->CellStyles();
  // 1. The first non-empty cell keeps its value; later ones are cleared.
  SpreadSheetCell* value_cell = nullptr;
  sheet_->ForEachCell(area, [&](SpreadSheetCell* cell) {
    if (cell->IsBlank()) return;
    if (!value_cell) {
      value_cell = cell;
    } else {
      cell->ClearValue();
    }
  });
  // 2. The border along each edge stands when every cell there agrees.
  std::array<BorderLine, 4> edges;
  for (int side = 0; side < 4; ++side) {
    bool horizontal = side == bsTop || side == bsBottom;
    int32_t fixed = side == bsTop      ? area.top
                    : side == bsBottom ? area.bottom
                    : side == bsLeft   ? area.left
                                       : area.right;
    int32_t from = horizontal ? area.left : area.top;
    int32_t to = horizontal ? area.right : area.bottom;
    BorderLine first;
    bool ok = true;
    for (int32_t i = from; i <= to && ok; ++i) {
      SpreadSheetCell* cell =
          horizontal ? sheet_->Cells(fixed, i) : sheet_->Cells(i, fixed);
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
    edges[side] = ok ? first : BorderLine{kDefaultColor, sscbsNone};
  }
  // 3. The area's style.
  SpreadSheetCell* top_left = sheet_->Cells(area.top, area.left);
  CellStyleHandle* style = value_cell ? value_cell->StyleHandle()
                           : top_left ? top_left->StyleHandle()
                                      : pool.default_handle();
  style->AddRef();
  sheet_->ForEachCell(
      area, [&](SpreadSheetCell* cell) { cell->Style().SetHandle(style); });
  bool any_edge = false;
  for (const BorderLine& e : edges) {
    if (e.style != sscbsDefault && e.style != sscbsNone) any_edge = true;
  }
  // 4. Styled areas get every cell, with the edges outside and none inside.
  if (!style->is_default() || any_edge) {
    bool whole_rows = area.top == 0 && area.bottom == kMaxRow;
    bool whole_columns = area.left == 0 && area.right == kMaxColumn;
    auto styled = [&](bool left, bool top, bool right, bool bottom) {
      auto h = style->Clone();
      auto b = h->borders()->Clone();
      b->sides[bsLeft] = left ? edges[bsLeft] : BorderLine{};
      b->sides[bsTop] = top ? edges[bsTop] : BorderLine{};
      b->sides[bsRight] = right ? edges[bsRight] : BorderLine{};
      b->sides[bsBottom] = bottom ? edges[bsBottom] : BorderLine{};
      h->SetBorders(pool.borders().Intern(std::move(b)));
      return pool.Intern(std::move(h));
    };
    if (whole_rows) {
      for (int32_t c = area.left; c <= area.right; ++c) {
        sheet_->Columns().GetOrCreateItem(c)->Style().SetHandle(
            styled(c == area.left, true, c == area.right, true));
      }
    } else if (whole_columns) {
      for (int32_t r = area.top; r <= area.bottom; ++r) {
        sheet_->Rows().GetOrCreateItem(r)->Style().SetHandle(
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
    SpreadSheetCell* owner = sheet_->CreateCell(area.top, area.left);
    sheet_->MoveCellContent(value_cell, owner);
  }
  // 6. Only the top-left cell keeps a comment.
  sheet_->DeleteComments(area, CellArea::Cell(area.top, area.left));
}

}  // namespace numira
