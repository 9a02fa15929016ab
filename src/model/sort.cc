// Sorting the rows or columns of an area: a stable order of the lines is
// found first, then the cells of the area take their new lines in one pass.
#include <algorithm>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "model/containers.h"
#include "model/history.h"
#include "model/merged_cells.h"
#include "model/sheet.h"
#include "model/workbook.h"
#include "platform/errors.h"
#include "platform/resources.h"
#include "platform/text.h"

namespace numira {
namespace {

// One key cell's value, ranked by kind.
struct SortValue {
  // Compare orders values by this rank before anything else, so with an ascending key every number
  // comes before any text, text before booleans and booleans before errors, whatever the values
  // themselves are.
  enum Rank : uint8_t { kEmpty, kNumber, kText, kBoolean, kError };
  Rank rank = kEmpty;
  double number = 0;
  std::u16string text;
};

// No cell and a cell holding an empty string both stay kEmpty, so they tie. An error keeps its
// code in `number` and a boolean becomes 0 or 1, so values of those ranks are ordered by number
// like numbers are.
SortValue ValueOf(Cell* cell) {
  SortValue v;
  if (cell == nullptr) return v;
  Variant value = cell->GetVariant();
  if (value.IsError()) {
    v.rank = SortValue::kError;
    v.number = static_cast<double>(value.AsError());
  } else if (value.IsBoolean()) {
    v.rank = SortValue::kBoolean;
    v.number = value.AsBoolean() ? 1 : 0;
  } else if (value.IsNumber()) {
    v.rank = SortValue::kNumber;
    v.number = value.ToDouble();
  } else if (value.IsString()) {
    v.rank = value.AsString().empty() ? SortValue::kEmpty : SortValue::kText;
    v.text = value.AsString();
  }
  return v;
}

// Returns -1, 0 or 1. For text, CompareText decides first; CompareStr is consulted only to break a
// tie it reports, and only when case_sensitive is set.
int Compare(const SortValue& a, const SortValue& b, bool case_sensitive) {
  if (a.rank != b.rank) return a.rank < b.rank ? -1 : 1;
  if (a.rank == SortValue::kText) {
    int c = CompareText(a.text, b.text);
    if (c == 0 && case_sensitive) c = CompareStr(a.text, b.text);
    return c;
  }
  // Numbers, booleans and error codes compare by `number`; two kEmpty values fall through to 0 as
  // well.
  if (a.number != b.number) return a.number < b.number ? -1 : 1;
  return 0;
}

// Undo puts the lines back in their old order, redo in the sorted one.
class SortCommand : public HistoryCommand {
 public:
  SortCommand(Sheet* sheet, const CellArea& area, bool columns,
              std::vector<int32_t> order)
      : sheet_(sheet), area_(area), columns_(columns), order_(order) {
    inverse_.resize(order.size());
    int32_t start = columns ? area.left : area.top;
    for (size_t i = 0; i < order.size(); ++i)
      inverse_[order[i] - start] = start + static_cast<int32_t>(i);
  }
  HistoryActionKind ActionKind() const override {
    return HistoryActionKind::kSorting;
  }
  void Undo(Workbook&) override {
    sheet_->PermuteLines(area_, columns_, inverse_);
  }
  void Redo(Workbook&) override {
    sheet_->PermuteLines(area_, columns_, order_);
  }

 private:
  Sheet* sheet_;
  CellArea area_;
  bool columns_;
  std::vector<int32_t> order_, inverse_;
};

}  // namespace

bool Sheet::CanSort() const {
  return workbook_->behavior_options().editing && !protected_;
}

void Sheet::Sort(const CellArea& input, const std::vector<SortKey>& keys,
                 const SortOptions& options) {
  if (!CanSort()) return;
  // Only the used part is sorted, so empty trailing lines never move. A header line is skipped,
  // which can leave an area that fails the IsValid check below; then nothing happens.
  CellArea used = UsedArea();
  CellArea area = input.Normalized().Clamped();
  area.right = std::min(area.right, used.right);
  area.bottom = std::min(area.bottom, used.bottom);
  if (options.header) {
    if (options.columns) {
      ++area.left;
    } else {
      ++area.top;
    }
  }
  if (!area.IsValid()) return;
  // Any merged area that touches the sorted area stops the sort with an error before anything has
  // changed.
  for (const auto& m : merged_cells_->items()) {
    if (m->area().Intersects(area))
      throw Error(GetResourceText(sSortMergedCells));
  }
  bool by_columns = options.columns;
  int32_t first = by_columns ? area.left : area.top;
  int32_t last = by_columns ? area.right : area.bottom;
  int32_t across_first = by_columns ? area.top : area.left;
  int32_t across_last = by_columns ? area.bottom : area.right;
  std::vector<SortKey> used_keys;
  // Keys with kNone or with an index outside the across range are dropped. If keys were given but
  // all of them are dropped, used_keys stays empty and the sort only moves empty lines to the end.
  for (const SortKey& k : keys) {
    if (k.order != SortOrder::kNone && k.index >= across_first &&
        k.index <= across_last) {
      used_keys.push_back(k);
    }
  }
  // With no keys at all, every line across the area becomes an ascending key, from the first to
  // the last.
  if (keys.empty()) {
    for (int32_t i = across_first; i <= across_last; ++i)
      used_keys.push_back({i, SortOrder::kAscending});
  }
  // `line` is a row when sorting rows and a column when sorting columns; `across` is the other
  // axis.
  auto cell_at = [&](int32_t line, int32_t across) {
    return by_columns ? cell(across, line) : cell(line, across);
  };
  // Each line's key values; lines empty in the area go last.
  struct Line {
    int32_t index;
    bool empty;
    std::vector<SortValue> values;
  };
  std::vector<Line> lines;
  for (int32_t i = first; i <= last; ++i) {
    Line line{i, true, {}};
    for (int32_t a = across_first; a <= across_last && line.empty; ++a) {
      Cell* c = cell_at(i, a);
      if (c && !c->IsBlank()) line.empty = false;
    }
    for (const SortKey& k : used_keys)
      line.values.push_back(ValueOf(cell_at(i, k.index)));
    lines.push_back(std::move(line));
  }
  std::stable_sort(
      lines.begin(), lines.end(), [&](const Line& a, const Line& b) {
        // Non-empty lines come before empty ones even for descending keys, because this test runs
        // before the keys are negated. stable_sort keeps lines that compare equal in their old
        // order.
        if (a.empty != b.empty) return b.empty;
        for (size_t k = 0; k < used_keys.size(); ++k) {
          int c = Compare(a.values[k], b.values[k], options.case_sensitive);
          if (used_keys[k].order == SortOrder::kDescending) c = -c;
          if (c != 0) return c < 0;
        }
        return false;
      });
  std::vector<int32_t> order;
  bool moves = false;
  // order[i] is the old index of the line that ends at first + i. When every line stays in place,
  // nothing changes and nothing is recorded.
  for (size_t i = 0; i < lines.size(); ++i) {
    order.push_back(lines[i].index);
    if (lines[i].index != first + static_cast<int32_t>(i)) moves = true;
  }
  if (!moves) return;
  // The locks and the action scope make the permutation and its command a single undoable sorting
  // step; the command is added only while the workbook is recording.
  UpdateLock<Workbook> book_lock(workbook_);
  UpdateLock<Sheet> lock(this);
  ActionScope action(workbook_, HistoryActionKind::kSorting);
  PermuteLines(area, by_columns, order);
  if (workbook_->IsRecording()) {
    workbook_->history().AddCommand(
        std::make_unique<SortCommand>(this, area, by_columns, order));
  }
}

void Sheet::PermuteLines(const CellArea& area, bool columns,
                         const std::vector<int32_t>& order) {
  int32_t first = columns ? area.left : area.top;
  std::vector<int32_t> target(order.size());
  for (size_t i = 0; i < order.size(); ++i)
    target[order[i] - first] = first + static_cast<int32_t>(i);
  UpdateLock<Sheet> lock(this);
  containers_->BeginRowColumnChange();
  // Every cell leaves its row first, so that none lands on one not yet
  // moved.
  std::vector<Cell*> moving;
  ForEachCellFast(area, [&](Cell* c) { moving.push_back(c); });
  // All cells are taken out of their lines before any is put back. Inserting a cell while another
  // cell still sits at the same index would break SparseList::Insert, which expects the index to
  // be free.
  for (Cell* c : moving) {
    if (c->flags_ & Cell::kFlagDisplayCached) InvalidateDisplay(c);
    c->row_->cells().Remove(c);
  }
  for (Cell* c : moving) {
    int32_t row = c->RowIndex(), column = c->ColumnIndex();
    // In a column sort the cell stays in its row, and only its index in the row's list, its
    // column, changes; the column item is created so that it exists. In a row sort the cell keeps
    // its column and is moved to the target row's item, which is created if needed.
    if (columns) {
      column = target[column - first];
      columns_.GetOrCreateItem(column);
      c->set_index(column);
    } else {
      row = target[row - first];
      c->row_ = static_cast<Row*>(rows_.GetOrCreateItem(row));
    }
    c->row_->cells().Insert(c);
  }
  containers_->EndRowColumnChange();
  InvalidateAllDisplays();
  Changed(kChangedData | kChangedLayout | kChangedUsedArea);
}

}  // namespace numira
