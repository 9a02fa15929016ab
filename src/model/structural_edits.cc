// Deleting and inserting cells, rows and columns: the cells shift, and
// whatever points at cells follows them through one GridShift.
#include <algorithm>
#include <memory>
#include <vector>

#include "formula/reference_shift.h"
#include "model/cell_style.h"
#include "model/containers.h"
#include "model/formula_link.h"
#include "model/grid_shift.h"
#include "model/handles.h"
#include "model/history.h"
#include "model/hyperlinks.h"
#include "model/merged_cells.h"
#include "model/print_options.h"
#include "model/sheet.h"
#include "model/workbook.h"
#include "model/workbook_observer.h"
#include "platform/errors.h"
#include "platform/resources.h"

namespace numira {
namespace {

bool IsVertical(ShiftMode mode) {
  return mode == ShiftMode::kVertically || mode == ShiftMode::kEntireRows;
}

// start and count run along the shifting axis, and the last two arguments give the range of lines
// across it. For example, vertically deleting rows 3..5 in columns 2..4 gives start 3, count 3 and
// the across range 2..4. Whole-line modes span every line across.
GridShift ShiftOf(const CellArea& area, ShiftMode mode, bool deleting) {
  bool vertical = IsVertical(mode);
  int32_t start = vertical ? area.top : area.left;
  int32_t count = vertical ? area.Height() : area.Width();
  switch (mode) {
    case ShiftMode::kHorizontally:
      return GridShift::Lines(false, deleting, start, count, area.top,
                              area.bottom);
    case ShiftMode::kVertically:
      return GridShift::Lines(true, deleting, start, count, area.left,
                              area.right);
    case ShiftMode::kEntireColumns:
      return GridShift::Lines(false, deleting, start, count, 0, kMaxRow);
    case ShiftMode::kEntireRows:
      return GridShift::Lines(true, deleting, start, count, 0, kMaxColumn);
  }
  return {};
}

// A line index (page break, frozen pane) after the shift of whole lines;
// -1 when the line goes away.
int32_t ShiftLine(int32_t index, const GridShift& shift) {
  // Example with start 4 and count 2: when deleting, 3 stays 3, 4 and 5 give -1 and 6 becomes 4;
  // when inserting, 4 becomes 6, unless that passes AxisMax, which gives -1.
  if (index < shift.start) return index;
  if (shift.deleting) {
    if (index < shift.start + shift.count) return -1;
    return index - shift.count;
  }
  return index + shift.count <= shift.AxisMax() ? index + shift.count : -1;
}

// The sheet's frozen panes and page set-up that follow cells, kept for undo.
class SheetLayoutCommand : public HistoryCommand {
 public:
  // The state is taken at construction, so ShiftCells creates this command before it applies the
  // new layout. Undo swaps the kept state with the sheet's current one, so running it again brings
  // back the other state.
  explicit SheetLayoutCommand(Sheet* sheet) : sheet_(sheet) { Take(&kept_); }
  void Undo(Workbook&) override {
    State now;
    Take(&now);
    sheet_->FreezePanes(kept_.frozen_row, kept_.frozen_column);
    sheet_->print_options().source.area = kept_.print_area;
    sheet_->print_options().pagination = kept_.pagination;
    kept_ = std::move(now);
  }

 private:
  struct State {
    int32_t frozen_row = -1, frozen_column = -1;
    PrintArea print_area;
    PrintPagination pagination;
  };
  void Take(State* s) const {
    s->frozen_row = sheet_->FrozenRow();
    s->frozen_column = sheet_->FrozenColumn();
    s->print_area = sheet_->print_options().source.area;
    s->pagination = sheet_->print_options().pagination;
  }
  Sheet* sheet_;
  State kept_;
};

// One delete or insert: undo runs the opposite shift, redo the same one;
// what the shift itself cannot bring back (freed cells, formula texts,
// merged areas) comes back by the commands recorded around it.
class ShiftCommand : public HistoryCommand {
 public:
  ShiftCommand(Sheet* sheet, const CellArea& area, ShiftMode mode,
               bool deleting)
      : sheet_(sheet), area_(area), mode_(mode), deleting_(deleting) {}
  HistoryActionKind ActionKind() const override {
    return deleting_ ? HistoryActionKind::kDeleteCells
                     : HistoryActionKind::kInsertCells;
  }
  // Replays pass replaying = true, so ShiftCells leaves merged areas, hyperlinks, comments and
  // drawing objects to their own recorded commands. Only a redone insert formats the new cells
  // again.
  void Undo(Workbook&) override {
    sheet_->ShiftCells(area_, mode_, !deleting_, true, false);
  }
  void Redo(Workbook&) override {
    sheet_->ShiftCells(area_, mode_, deleting_, true, !deleting_);
  }

 private:
  Sheet* sheet_;
  CellArea area_;
  ShiftMode mode_;
  bool deleting_;
};

}  // namespace

bool Sheet::CanDelete() const {
  const BehaviorOptions& o = workbook_->behavior_options();
  return o.editing && o.deleting && !protected_;
}

bool Sheet::CanInsert() const {
  const BehaviorOptions& o = workbook_->behavior_options();
  return o.editing && o.inserting && !protected_;
}

void Sheet::DeleteCells(const CellArea& area, ShiftMode mode,
                        MergedCellsPolicy policy) {
  EditCells(area, mode, policy, true);
}

void Sheet::InsertCells(const CellArea& area, ShiftMode mode,
                        MergedCellsPolicy policy) {
  EditCells(area, mode, policy, false);
}

// Rows first .. first + count - 1 across all columns; for example, first 4 and count 3 deletes
// rows 4..6. A count of zero or less does nothing.
void Sheet::DeleteRows(int32_t first, int32_t count) {
  if (count <= 0) return;
  DeleteCells({0, first, kMaxColumn, first + count - 1},
              ShiftMode::kEntireRows);
}

void Sheet::InsertRows(int32_t first, int32_t count) {
  if (count <= 0) return;
  InsertCells({0, first, kMaxColumn, first + count - 1},
              ShiftMode::kEntireRows);
}

void Sheet::DeleteColumns(int32_t first, int32_t count) {
  if (count <= 0) return;
  DeleteCells({first, 0, first + count - 1, kMaxRow},
              ShiftMode::kEntireColumns);
}

void Sheet::InsertColumns(int32_t first, int32_t count) {
  if (count <= 0) return;
  InsertCells({first, 0, first + count - 1, kMaxRow},
              ShiftMode::kEntireColumns);
}

void Sheet::EditCells(CellArea area, ShiftMode mode, MergedCellsPolicy policy,
                      bool deleting) {
  if (deleting ? !CanDelete() : !CanInsert()) return;
  area = area.Normalized();
  // An area that lies wholly before the first row or column does nothing.
  if (area.right < 0 || area.bottom < 0) return;
  // A partial shift whose area covers every row (or every column) becomes a whole-line shift, so
  // the line items and their formats move too. The test runs on the unclamped area, so an area
  // reaching past the edges counts as well.
  if (mode == ShiftMode::kHorizontally && area.top <= 0 &&
      area.bottom >= kMaxRow) {
    mode = ShiftMode::kEntireColumns;
  }
  if (mode == ShiftMode::kVertically && area.left <= 0 &&
      area.right >= kMaxColumn) {
    mode = ShiftMode::kEntireRows;
  }
  area = area.Clamped();
  // Whole-line modes always span the full across range, whatever the caller passed.
  if (mode == ShiftMode::kEntireColumns) {
    area.top = 0;
    area.bottom = kMaxRow;
  } else if (mode == ShiftMode::kEntireRows) {
    area.left = 0;
    area.right = kMaxColumn;
  }
  // CheckShift throws on a split array formula or on data loss, before anything has changed.
  CheckShift(area, mode, deleting);
  GridShift shift = ShiftOf(area, mode, deleting);
  std::vector<MergedArea*> torn;
  for (const auto& m : merged_cells_->items()) {
    if (shift.Tears(m->area())) torn.push_back(m.get());
  }
  // Merged areas the shift would tear: kFail throws, and kAsk throws SilentAbort when the observer
  // declines. With kAsk and no observer, and with any other policy, they are unmerged.
  if (!torn.empty()) {
    if (policy == MergedCellsPolicy::kFail)
      throw Error(GetResourceText(sMergedCellsUnmerge));
    if (policy == MergedCellsPolicy::kAsk && workbook_->observer() &&
        !workbook_->observer()->Confirm(
            GetResourceText(sMergedCellsUnmergeQuestion))) {
      throw SilentAbort();
    }
  }
  UpdateLock<Workbook> book_lock(workbook_);
  UpdateLock<Sheet> lock(this);
  ActionScope action(workbook_, deleting ? HistoryActionKind::kDeleteCells
                                         : HistoryActionKind::kInsertCells);
  // The torn areas are deleted inside the action scope, so undoing the action restores them with
  // the shift.
  for (auto it = torn.rbegin(); it != torn.rend(); ++it)
    merged_cells_->Delete(*it);
  // replaying is false, so the side effects run; formats is set only for inserts, so new lines
  // take the look of the ones before them.
  ShiftCells(area, mode, deleting, false, !deleting);
}

void Sheet::CheckShift(const CellArea& area, ShiftMode mode,
                       bool deleting) const {
  GridShift shift = ShiftOf(area, mode, deleting);
  bool vertical = IsVertical(mode);
  // The part that moves.
  CellArea region = area;
  if (mode == ShiftMode::kHorizontally) region.right = kMaxColumn;
  if (mode == ShiftMode::kVertically) region.bottom = kMaxRow;
  for (Formula* f : array_formulas_) {
    CellArea a;
    if (!FormulaArrayArea(f, &a)) continue;
    bool cut;
    // A delete splits an array when the array straddles the border of the moving region or of the
    // deleted area.
    if (deleting) {
      cut = (a.Intersects(region) && !region.Contains(a)) ||
            (a.Intersects(area) && !area.Contains(a));
    } else if (mode == ShiftMode::kEntireRows) {
      cut = a.top < area.top && a.bottom >= area.top;
    } else if (mode == ShiftMode::kEntireColumns) {
      cut = a.left < area.left && a.right >= area.left;
    } else {
      // A partial insert splits an array that straddles the moving region, or one that starts
      // before the insert line and reaches it.
      cut = (a.Intersects(region) && !region.Contains(a)) ||
            (vertical ? a.top < area.top && a.bottom >= area.top
                      : a.left < area.left && a.right >= area.left);
    }
    if (cut) throw PartOfArrayError(GetResourceText(sCannotChangePartOfArray));
  }
  if (deleting) return;
  // Nothing may be pushed off the sheet.
  int32_t n = shift.count;
  CellArea end;
  switch (mode) {
    case ShiftMode::kHorizontally:
      end = {kMaxColumn - n + 1, area.top, kMaxColumn, area.bottom};
      break;
    case ShiftMode::kVertically:
      end = {area.left, kMaxRow - n + 1, area.right, kMaxRow};
      break;
    case ShiftMode::kEntireColumns:
      end = {kMaxColumn - n + 1, 0, kMaxColumn, kMaxRow};
      break;
    case ShiftMode::kEntireRows:
      end = {0, kMaxRow - n + 1, kMaxColumn, kMaxRow};
      break;
  }
  bool lost = false;
  const_cast<Sheet*>(this)->ForEachCellFast(end, [&](Cell*) { lost = true; });
  const SheetItems& lines = vertical ? rows_ : columns_;
  // For whole lines, a line item with a non-default style among the last n lines would also be
  // pushed off, and that counts as loss.
  if (mode == ShiftMode::kEntireRows || mode == ShiftMode::kEntireColumns) {
    for (size_t i = lines.list().LowerBound(lines.MaxIndex() - n + 1);
         i < lines.list().size(); ++i) {
      if (!lines.list().at(i)->HasDefaultStyle()) lost = true;
    }
  }
  if (lost) throw Error(GetResourceText(sShiftDataLoss));
}

void Sheet::ShiftCells(const CellArea& area, ShiftMode mode, bool deleting,
                       bool replaying, bool formats) {
  GridShift shift = ShiftOf(area, mode, deleting);
  bool entire =
      mode == ShiftMode::kEntireRows || mode == ShiftMode::kEntireColumns;
  UpdateLock<Sheet> lock(this);
  // Merged areas and hyperlinks follow by their own recorded commands,
  // which undo and redo replay.
  std::vector<CellArea> merged_after;
  // Only a first run handles comments, merged areas, hyperlinks and drawing objects; replays get
  // these back from their recorded commands.
  if (!replaying) {
    if (deleting) DeleteComments(area);
    std::vector<MergedArea*> moving;
    for (const auto& m : merged_cells_->items()) {
      CellArea a = m->area();
      // A merged area the shift leaves unchanged stays as it is. Every other one is deleted, and
      // it is added again after the cells move only if it survives and still spans more than one
      // cell.
      bool alive = shift.MapArea(&a);
      if (alive && a == m->area()) continue;
      moving.push_back(m.get());
      if (alive && !a.IsSingleCell()) merged_after.push_back(a);
    }
    for (MergedArea* m : moving) merged_cells_->Delete(m);
    // The walk goes from the last hyperlink down, so deleting one does not change the index of
    // those still to be visited. A moved link is recorded before its area is changed.
    for (int i = hyperlinks_->Count() - 1; i >= 0; --i) {
      Hyperlink* link = hyperlinks_->item(i);
      CellArea a = link->Area();
      if (!a.IsValid()) continue;
      if (!shift.MapArea(&a)) {
        hyperlinks_->Delete(link);
      } else if (!(a == link->Area())) {
        workbook_->RecordHyperlink(hyperlinks_.get(), i, false);
        HyperlinkData data = link->data();
        link->Exchange(&data, &a);
      }
    }
    // Drawing objects with a non-absolute anchor or a cell are recorded before the shift, since
    // the row and column change may move them.
    for (int i = 0; i < containers_->Count(); ++i) {
      DrawingObject* c = containers_->item(i);
      if (c->anchor_type() != AnchorType::kAbsolute || c->cell())
        workbook_->RecordContainer(c, ContainerChange::kEdit);
    }
  }
  // Frozen panes, the print area and page breaks.
  PrintOptions& print = *print_options_;
  int32_t frozen_row = frozen_row_, frozen_column = frozen_column_;
  PrintArea print_area = print.source.area;
  PrintPagination breaks = print.pagination;
  if (entire) {
    int32_t& frozen = shift.vertical ? frozen_row : frozen_column;
    if (frozen >= 0) {
      int32_t moved = ShiftLine(frozen, shift);
      frozen = moved >= 0 ? moved : shift.start - 1;
    }
    std::vector<uint32_t>& list =
        shift.vertical ? breaks.row_breaks : breaks.column_breaks;
    std::vector<uint32_t> kept;
    for (uint32_t b : list) {
      int32_t moved = ShiftLine(static_cast<int32_t>(b), shift);
      if (moved > 0) kept.push_back(static_cast<uint32_t>(moved));
    }
    list = std::move(kept);
  }
  // The print area moves with the cells and is reset when the shift removes it.
  if (print_area.assigned()) {
    CellArea a = print_area.area();
    if (!shift.MapArea(&a)) {
      print_area.Reset();
    } else {
      print_area.Set(a);
    }
  }
  // The layout command is made before anything is applied, so it keeps the state from before the
  // shift. It is added only when something actually changes.
  if (frozen_row != frozen_row_ || frozen_column != frozen_column_ ||
      !(print_area.assigned() == print.source.area.assigned() &&
        print_area.area() == print.source.area.area()) ||
      breaks.row_breaks != print.pagination.row_breaks ||
      breaks.column_breaks != print.pagination.column_breaks) {
    if (workbook_->IsRecording())
      workbook_->history().AddCommand(
          std::make_unique<SheetLayoutCommand>(this));
    FreezePanes(frozen_row, frozen_column);
    print.source.area = print_area;
    print.pagination = breaks;
  }

  containers_->BeginRowColumnChange();
  // Deleted cells are freed before the references shift, and the shift then treats those cells as
  // gone.
  if (deleting) ForEachCell(area, [this](Cell* cell) { FreeCell(cell); });
  ShiftReferences(workbook_, this, shift);
  MoveShiftedCells(area, mode, deleting);
  containers_->EndRowColumnChange();
  // The shift command is recorded after the layout command and the freed cells; the merged areas
  // are added again after it.
  if (workbook_->IsRecording()) {
    workbook_->history().AddCommand(
        std::make_unique<ShiftCommand>(this, area, mode, deleting));
  }
  for (const CellArea& a : merged_after) merged_cells_->AddAsIs(a);
  if (formats && !deleting) FormatInsertedCells(area, mode);
  InvalidateAllDisplays();
  Changed(kChangedData | kChangedLayout | kChangedUsedArea);
}

void Sheet::MoveShiftedCells(const CellArea& area, ShiftMode mode,
                             bool deleting) {
  GridShift shift = ShiftOf(area, mode, deleting);
  int32_t n = shift.count;
  // d is the signed move of every line after the shift: -n for a delete and +n for an insert.
  int32_t d = deleting ? -n : n;
  bool vertical = shift.vertical;
  SheetItems& lines = vertical ? rows_ : columns_;
  // What an insert would push off the sheet is empty (checked before); a
  // replay frees whatever is left there.
  if (!deleting) {
    CellArea end = area;
    if (vertical) {
      end.top = kMaxRow - n + 1;
      end.bottom = kMaxRow;
    } else {
      end.left = kMaxColumn - n + 1;
      end.right = kMaxColumn;
    }
    ForEachCell(end, [this](Cell* cell) { FreeCell(cell); });
  }
  switch (mode) {
    case ShiftMode::kEntireRows:
    case ShiftMode::kEntireColumns: {
      if (!vertical) {
        // Cells are kept by column in their rows.
        rows_.list().ForEach([&](SheetItem* item) {
          static_cast<Row*>(item)->cells().ShiftIndexes(
              shift.start + (deleting ? n : 0), d);
        });
      }
      // The line items to free are the deleted lines, or for an insert the last n lines, which
      // would be pushed off. Each is recorded before it is freed so that undo can restore it.
      int32_t first = deleting ? area.left : kMaxColumn - n + 1;
      int32_t last = deleting ? area.right : kMaxColumn;
      if (vertical) {
        first = deleting ? area.top : kMaxRow - n + 1;
        last = deleting ? area.bottom : kMaxRow;
      }
      std::vector<SheetItem*> doomed;
      lines.list().ForEachInRange(first, last, true,
                                  [&](SheetItem* i) { doomed.push_back(i); });
      for (SheetItem* item : doomed) {
        workbook_->RecordItem(item);
        lines.FreeItem(item);
      }
      // For example, deleting columns 2..4 (n = 3) frees items 2..4 and then moves items from 5 on
      // by -3, so 5 becomes 2.
      int32_t from = shift.start + (deleting ? n : 0);
      lines.list().ShiftIndexes(from, d);
      break;
    }
    case ShiftMode::kHorizontally: {
      // Only the area's rows move. From column `from` on, cells renumber by d, and each cell from
      // area.left on gets a column item at its new index.
      int32_t from = deleting ? area.right + 1 : area.left;
      rows_.list().ForEachInRange(
          area.top, area.bottom, true, [&](SheetItem* item) {
            auto* row = static_cast<Row*>(item);
            row->cells().ShiftIndexes(from, d);
            row->cells().ForEachInRange(
                area.left, kMaxColumn, true, [&](Cell* cell) {
                  columns_.GetOrCreateItem(cell->ColumnIndex());
                });
          });
      break;
    }
    case ShiftMode::kVertically: {
      std::vector<Cell*> moving;
      int32_t from = deleting ? area.bottom + 1 : area.top;
      rows_.list().ForEachInRange(from, kMaxRow, true, [&](SheetItem* item) {
        static_cast<Row*>(item)->cells().ForEachInRange(
            area.left, area.right, true,
            [&](Cell* cell) { moving.push_back(cell); });
      });
      // Cells are collected from top to bottom. An insert moves them down, so it starts at the
      // bottom; a delete moves them up, top first. Either way a cell never lands on one that has
      // not moved yet.
      if (!deleting) std::reverse(moving.begin(), moving.end());
      for (Cell* cell : moving)
        cell->SetPosition(cell->RowIndex() + d, cell->ColumnIndex());
      break;
    }
  }
}

void Sheet::PutStyle(Cell* cell, CellStyleHandle* handle) {
  CellStylePool& pool = workbook_->cell_styles();
  CellStyleHandle* old = pool.ById(cell->style_id());
  // The new handle gains its reference before the old one loses its own, and a cell that already
  // has the handle is left untouched.
  if (old == handle) return;
  handle->AddRef();
  cell->SetStyleId(handle->id());
  old->Release();
  cell->Changed();
}

void Sheet::FormatInsertedCells(const CellArea& area, ShiftMode mode) {
  bool vertical = IsVertical(mode);
  int32_t first = vertical ? area.top : area.left;
  int32_t last = vertical ? area.bottom : area.right;
  // New lines at index 0 have no line before them, so they get no formats.
  if (first == 0) return;  // nothing before the new lines
  SheetItems& lines = vertical ? rows_ : columns_;
  bool entire =
      mode == ShiftMode::kEntireRows || mode == ShiftMode::kEntireColumns;
  // For whole lines, each new line copies the size, visibility and style of line first - 1, but
  // only the parts that differ from the defaults, and only when that line has an item.
  if (entire) {
    // New lines look like the line before them.
    if (SheetItem* before = lines.item(first - 1)) {
      for (int32_t i = first; i <= last; ++i) {
        if (!before->HasDefaultStyle() || !before->UsesDefaultSize()) {
          SheetItem* item = lines.GetOrCreateItem(i);
          if (!before->UsesDefaultSize())
            item->Restore(before->stored_size(), false, before->IsCustomSize(),
                          before->Visible());
          if (!before->HasDefaultStyle())
            CellStyle(item).SetHandle(before->StyleHandle());
        }
      }
    }
  }
  // Cells of the new lines take the style of the cell before them.
  CellStyleHandle* default_handle = workbook_->cell_styles().default_handle();
  std::vector<std::pair<int32_t, CellStyleHandle*>> before_cells;
  // Vertically, every styled cell of row first - 1 within the area's columns puts its style into
  // the new cells below it. For example, inserting rows 5..6 under a styled cell in row 4, column
  // 2 creates styled cells at (5, 2) and (6, 2).
  if (vertical) {
    if (Row* row = this->row(first - 1)) {
      row->cells().ForEachInRange(area.left, area.right, true, [&](Cell* c) {
        CellStyleHandle* h = workbook_->cell_styles().ById(c->style_id());
        if (h != default_handle) before_cells.push_back({c->ColumnIndex(), h});
      });
    }
    for (auto [column, handle] : before_cells) {
      for (int32_t r = first; r <= last; ++r)
        PutStyle(CreateCell(r, column), handle);
    }
  } else {
    // Horizontally, for each existing row of the area, a styled cell in column first - 1 gives its
    // style to the row's new cells first..last.
    rows_.list().ForEachInRange(area.top, area.bottom, true, [&](SheetItem* i) {
      if (Cell* c = static_cast<Row*>(i)->cell(first - 1)) {
        CellStyleHandle* h = workbook_->cell_styles().ById(c->style_id());
        if (h != default_handle) before_cells.push_back({i->index(), h});
      }
    });
    for (auto [row, handle] : before_cells) {
      for (int32_t c = first; c <= last; ++c)
        PutStyle(CreateCell(row, c), handle);
    }
  }
}

}  // namespace numira

namespace numira {
namespace {

// A moved block: undo moves it back, the commands recorded around it bring
// back what the target held.
class MoveCommand : public HistoryCommand {
 public:
  MoveCommand(Sheet* sheet, const CellArea& source, int32_t row_offset,
              int32_t column_offset)
      : sheet_(sheet),
        source_(source),
        row_offset_(row_offset),
        column_offset_(column_offset) {}
  HistoryActionKind ActionKind() const override {
    return HistoryActionKind::kMoveCells;
  }
  // Undo moves the block back from its target by the negated offsets, as a replay, so comments,
  // merged areas and hyperlinks come back through their own commands.
  void Undo(Workbook&) override {
    CellArea target =
        GridShift::Move(source_, row_offset_, column_offset_).Target();
    sheet_->MoveBlock(target, -row_offset_, -column_offset_, true);
  }
  void Redo(Workbook&) override {
    sheet_->MoveBlock(source_, row_offset_, column_offset_, true);
  }

 private:
  Sheet* sheet_;
  CellArea source_;
  int32_t row_offset_, column_offset_;
};

}  // namespace

void Sheet::MoveCells(const CellArea& area, int32_t row, int32_t column) {
  // Unlike Sort, which just returns, this throws when editing is not allowed.
  if (!workbook_->behavior_options().editing)
    throw Error(GetResourceText(sCellProtected));
  CellArea source = area.Normalized().Clamped();
  // The block stays on the sheet.
  row = std::clamp(row, 0, kMaxRow - (source.bottom - source.top));
  column = std::clamp(column, 0, kMaxColumn - (source.right - source.left));
  int32_t row_offset = row - source.top, column_offset = column - source.left;
  if (row_offset == 0 && column_offset == 0) return;
  CellArea target = GridShift::Move(source, row_offset, column_offset).Target();
  // On a protected sheet, locked cells in either the source or the target stop the move.
  if (protected_ && (GetLockedStateOfCellsInArea(source) != 0 ||
                     GetLockedStateOfCellsInArea(target) != 0)) {
    throw Error(GetResourceText(sCellProtected));
  }
  for (Formula* f : array_formulas_) {
    CellArea a;
    if (!FormulaArrayArea(f, &a)) continue;
    // An array must lie wholly inside the source or not touch it. An array the target cuts is
    // allowed only when it lies inside the source, because then it moves along with the block.
    if ((a.Intersects(source) && !source.Contains(a)) ||
        (a.Intersects(target) && !target.Contains(a) && !source.Contains(a))) {
      throw PartOfArrayError(GetResourceText(sCannotChangePartOfArray));
    }
  }
  UpdateLock<Workbook> book_lock(workbook_);
  UpdateLock<Sheet> lock(this);
  ActionScope action(workbook_, HistoryActionKind::kMoveCells);
  MoveBlock(source, row_offset, column_offset, false);
}

void Sheet::MoveBlock(const CellArea& source, int32_t row_offset,
                      int32_t column_offset, bool replaying) {
  GridShift shift = GridShift::Move(source, row_offset, column_offset);
  CellArea target = shift.Target();
  UpdateLock<Sheet> lock(this);
  std::vector<CellArea> merged_after;
  // Every merged area touching the source or the target is deleted. Only those wholly inside the
  // source come back, at their moved place, after the cells have moved.
  if (!replaying) {
    std::vector<MergedArea*> doomed;
    for (const auto& m : merged_cells_->items()) {
      const CellArea& a = m->area();
      if (!a.Intersects(source) && !a.Intersects(target)) continue;
      if (source.Contains(a)) {
        CellArea moved = a;
        shift.MapArea(&moved);
        merged_after.push_back(moved);
      }
      doomed.push_back(m.get());
    }
    for (MergedArea* m : doomed) merged_cells_->Delete(m);
    // The walk goes from the last hyperlink down, so a deletion keeps the remaining indexes valid.
    // Links are mapped by the move, and a moved link is recorded before its area changes.
    for (int i = hyperlinks_->Count() - 1; i >= 0; --i) {
      Hyperlink* link = hyperlinks_->item(i);
      CellArea a = link->Area();
      if (!a.IsValid()) continue;
      if (!shift.MapArea(&a)) {
        hyperlinks_->Delete(link);
      } else if (!(a == link->Area())) {
        workbook_->RecordHyperlink(hyperlinks_.get(), i, false);
        HyperlinkData data = link->data();
        link->Exchange(&data, &a);
      }
    }
    DeleteComments(target, source);
    for (int i = 0; i < containers_->Count(); ++i) {
      DrawingObject* c = containers_->item(i);
      if (c->anchor_type() != AnchorType::kAbsolute || c->cell())
        workbook_->RecordContainer(c, ContainerChange::kEdit);
    }
  }
  containers_->BeginRowColumnChange();
  // The cells the block covers go (recorded, for undo).
  ForEachCell(target, [&](Cell* cell) {
    if (!source.Contains(cell->RowIndex(), cell->ColumnIndex())) FreeCell(cell);
  });
  ShiftReferences(workbook_, this, shift);
  std::vector<Cell*> moving;
  ForEachCell(source, [&](Cell* cell) { moving.push_back(cell); });
  // Walk so that every cell lands where its predecessor has left.
  auto before = [&](const Cell* a, const Cell* b) {
    if (a->RowIndex() != b->RowIndex())
      return row_offset > 0 ? a->RowIndex() > b->RowIndex()
                            : a->RowIndex() < b->RowIndex();
    return column_offset > 0 ? a->ColumnIndex() > b->ColumnIndex()
                             : a->ColumnIndex() < b->ColumnIndex();
  };
  std::sort(moving.begin(), moving.end(), before);
  for (Cell* cell : moving) {
    cell->SetPosition(cell->RowIndex() + row_offset,
                      cell->ColumnIndex() + column_offset);
  }
  containers_->EndRowColumnChange();
  // The move command is recorded only while recording; the moved merged areas are then added after
  // it.
  if (workbook_->IsRecording()) {
    workbook_->history().AddCommand(
        std::make_unique<MoveCommand>(this, source, row_offset, column_offset));
  }
  for (const CellArea& a : merged_after) merged_cells_->AddAsIs(a);
  InvalidateAllDisplays();
  Changed(kChangedData | kChangedLayout | kChangedUsedArea);
}

}  // namespace numira
