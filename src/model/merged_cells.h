// Merged areas of a sheet: rectangles shown as one cell, owned by their
// top-left cell. Found through a per-row index and a one-entry cache, since
// painting asks for the merged area of every visible cell.
#ifndef NUMIRA_MODEL_MERGED_CELLS_H_
#define NUMIRA_MODEL_MERGED_CELLS_H_

#include <memory>
#include <unordered_map>
#include <vector>

#include "model/types.h"

namespace numira {

class Sheet;
class MergedAreas;

class MergedArea {
 public:
  const CellArea& area() const { return area_; }
  MergedAreas* owner() const { return owner_; }

 private:
  friend class MergedAreas;
  MergedAreas* owner_ = nullptr;
  CellArea area_;
};

class MergedAreas {
 public:
  explicit MergedAreas(Sheet* sheet);
  ~MergedAreas();
  MergedAreas(const MergedAreas&) = delete;
  MergedAreas& operator=(const MergedAreas&) = delete;

  // Merges an area: the areas it overlaps go first, values and styles of its
  // cells are merged into the top-left cell (not while loading or replaying
  // history). Invalid and single-cell areas are ignored (nullptr).
  MergedArea* Add(const CellArea& area);
  // Merges an area the cells already show as merged (a merged area moved
  // or resized by a structural edit): nothing else is freed or merged.
  MergedArea* AddAsIs(const CellArea& area);
  // Frees every merged area without recording.
  void Clear();
  int Count() const { return static_cast<int>(items_.size()); }
  MergedArea* item(int index) const { return items_[index].get(); }
  // The merged area holding a position, or nullptr.
  MergedArea* FindCell(int32_t row, int32_t column);
  // The merged area holding the position, or the single cell.
  CellArea GetMergedArea(int32_t column, int32_t row);
  // The area grown until no merged area crosses its edges.
  CellArea ExpandArea(const CellArea& area);
  // Frees the merged areas intersecting the area (or only those inside it).
  void DeleteItemsInArea(const CellArea& area, bool only_contained = false);
  void Delete(MergedArea* item);
  // Every merged area spanning a row of the area and overlapping its columns
  // (once per row it spans there).
  template <class F>
  void ForEachInArea(const CellArea& area, F&& f);
  // Merged areas in creation order.
  const std::vector<std::unique_ptr<MergedArea>>& items() const {
    return items_;
  }

 private:
  MergedArea* Add(const CellArea& area, bool as_is);
  void Index(MergedArea* item, bool add);
  void ClearCache();
  void MergeCellValuesAndStyles(const CellArea& area);
  void MarkOwned(const CellArea& area, bool owned);
  const std::vector<MergedArea*>* RowEntries(int32_t row) const;

  Sheet* sheet_;
  std::vector<std::unique_ptr<MergedArea>> items_;
  // Rows to the areas spanning them; areas taller than kTallRows are kept
  // apart and checked for every row.
  std::unordered_map<int32_t, std::vector<MergedArea*>> rows_;
  std::vector<MergedArea*> tall_;
  int32_t cached_row_ = -1, cached_column_ = -1;
  MergedArea* cached_ = nullptr;
  CellArea expand_query_{-1, -1, -1, -1}, expand_result_;
  static constexpr int32_t kTallRows = 4096;
};

template <class F>
void MergedAreas::ForEachInArea(const CellArea& area, F&& f) {
  for (int32_t row = area.top; row <= area.bottom; ++row) {
    for (const std::vector<MergedArea*>* list :
         {RowEntries(row),
          static_cast<const std::vector<MergedArea*>*>(&tall_)}) {
      if (!list) continue;
      for (MergedArea* m : *list) {
        const CellArea& a = m->area();
        if (a.top <= row && a.bottom >= row && a.left <= area.right &&
            a.right >= area.left) {
          f(m);
        }
      }
    }
    if (rows_.empty() && !tall_.empty() && row - area.top > 1) {
      // Only tall areas: each was already offered; skip the remaining rows.
      break;
    }
  }
}

}  // namespace numira

#endif  // NUMIRA_MODEL_MERGED_CELLS_H_
