// What references give an evaluation: the rectangle a reference token
// names, and the values of its cells, formula cells computed on demand.
#include <algorithm>

#include "formula/controller.h"
#include "formula/evaluator.h"
#include "model/cell.h"
#include "model/sheet.h"
#include "model/workbook.h"

namespace numira {

RefValue FormulaResult::ResolveReference(const FormulaReference& ref) const {
  RefValue r;
  // The sheet comes from the first link that names one. No link means the formula's own sheet, and
  // any other link kind leaves the sheet null, which readers treat as #REF.
  const SheetLink& link =
      ref.link1.kind != SheetLink::kNone ? ref.link1 : ref.link2;
  switch (link.kind) {
    case SheetLink::kNone:
      r.sheet = formula_->sheet();
      break;
    case SheetLink::kSheet:
      r.sheet = link.sheet;
      break;
    default:
      r.sheet = nullptr;
  }
  int32_t ar = formula_->AnchorRow(), ac = formula_->AnchorColumn();
  auto resolve = [](const ReferenceComponent& c, int32_t anchor,
                    int32_t whole_from, int32_t whole_to, bool second) {
    // A whole row or column component spans 0 to kMax: for A:A the first row gives 0 and the
    // second gives kMaxRow. Other components are resolved against the anchor.
    if (c.whole()) return second ? whole_to : whole_from;
    return c.Effective(anchor);
  };
  int32_t top = resolve(ref.row1, ar, 0, kMaxRow, false);
  int32_t left = resolve(ref.column1, ac, 0, kMaxColumn, false);
  int32_t bottom = top, right = left;
  if (ref.is_area) {
    bottom = resolve(ref.row2, ar, 0, kMaxRow, true);
    right = resolve(ref.column2, ac, 0, kMaxColumn, true);
  }
  bool invalid = ref.row1.invalid() || ref.column1.invalid() ||
                 (ref.is_area && (ref.row2.invalid() || ref.column2.invalid()));
  r.area = CellArea{left, top, right, bottom}.Normalized();
  // Normalized orders the corners. Any invalid component turns the whole area into -1, which
  // readers test for to give #REF.
  if (invalid) r.area = CellArea{-1, -1, -1, -1};
  return r;
}

Variant FormulaResult::ReadCell(Sheet* sheet, int32_t row, int32_t column) {
  if (sheet == nullptr || row < 0 || row > kMaxRow || column < 0 ||
      column > kMaxColumn) {
    return Variant(ErrorCode::kRef);
  }
  Recalculator& controller = *workbook()->recalculator();
  if (!sheet->array_formulas().empty()) {
    if (Formula* array = controller.ArrayFormulaAt(sheet, row, column)) {
      // The array formula being evaluated reads 0 from its own area instead of its own result.
      if (array == formula_ && formula_->evaluating) return Variant(int32_t{0});
      return controller.ReadArrayElement(array, row, column);
    }
  }
  Cell* cell = sheet->cell(row, column);
  // Without a cell the value is an empty Variant.
  if (cell == nullptr) return Variant();
  return ReadExistingCell(cell);
}

Variant FormulaResult::ReadExistingCell(Cell* cell) {
  switch (cell->ValueKind()) {
    case CellValueKind::kFormula:
      // Formula cells are computed on demand through the recalculator.
      return workbook()->recalculator()->ReadFormulaCell(cell->GetFormula());
    case CellValueKind::kError:
      return Variant(cell->GetErrorCode());
    case CellValueKind::kFloat:
      return Variant(cell->GetFloat());
    default:
      return cell->GetVariant();
  }
}

void FormulaResult::ForEachCellValue(
    const RefValue& ref, bool all,
    FunctionRef<bool(int32_t, int32_t, const Variant&)> f) {
  Sheet* sheet = ref.sheet;
  const CellArea& a = ref.area;
  // An unresolvable reference gives f a single #REF at the area's top-left corner, and f's answer
  // is ignored.
  if (sheet == nullptr || !a.IsInGrid()) {
    f(a.top, a.left, Variant(ErrorCode::kRef));
    return;
  }
  bool has_arrays = !sheet->array_formulas().empty();
  // With array formulas on the sheet, the walk goes position by position, because cells of array
  // formulas are read through ReadCell. Without all, empty values are still skipped.
  if (all || has_arrays) {
    // Every position; limited to the used area when the area is whole rows
    // or columns.
    CellArea used = sheet->UsedArea();
    int32_t bottom = std::min(a.bottom, std::max(used.bottom, a.top));
    int32_t right = std::min(a.right, std::max(used.right, a.left));
    for (int32_t r = a.top; r <= bottom; ++r) {
      for (int32_t c = a.left; c <= right; ++c) {
        Variant v = ReadCell(sheet, r, c);
        if (!all && v.IsEmpty()) continue;
        if (!f(r, c, v)) return;
      }
    }
    return;
  }
  bool stop = false;
  // The sparse walk visits only existing rows and, from LowerBound(a.left), existing non-blank
  // cells up to a.right. The flag is needed because the row callback cannot end ForEachInRange.
  sheet->rows().list().ForEachInRange(
      a.top, a.bottom, true, [&](SheetItem* item) {
        if (stop) return;
        auto* row = static_cast<Row*>(item);
        auto& cells = row->cells();
        for (size_t pos = cells.LowerBound(a.left); pos < cells.size() && !stop;
             ++pos) {
          Cell* cell = cells.at(pos);
          if (cell->ColumnIndex() > a.right) break;
          if (cell->IsBlank()) continue;
          if (!f(row->index(), cell->ColumnIndex(), ReadExistingCell(cell)))
            stop = true;
        }
      });
}

// Arrays give their first element, lists give #VALUE, and an area gives its intersection with the
// formula's cell.
Variant FormulaResult::EntryValue(const StackEntry& entry) {
  switch (entry.kind) {
    case StackEntry::Kind::kValue:
      return entry.value;
    case StackEntry::Kind::kArray:
      if (entry.array->rows() == 0 || entry.array->columns() == 0)
        return Variant(ErrorCode::kValue);
      return entry.array->At(0, 0);
    case StackEntry::Kind::kList:
      return Variant(ErrorCode::kValue);
    case StackEntry::Kind::kReference:
      break;
  }
  const RefValue& ref = entry.ref;
  const CellArea& a = ref.area;
  if (ref.sheet == nullptr || a.left < 0 || a.top < 0)
    return Variant(ErrorCode::kRef);
  if (ref.IsCell()) return ReadCell(ref.sheet, a.top, a.left);
  int32_t row = formula_->AnchorRow(), column = formula_->AnchorColumn();
  if (formula_->is_array()) {
    CellArea area = formula_->ArrayArea();
    // In an array formula, the area is read at the formula cell's offset in its array area, with
    // broadcasting. An array area with top row 2 and anchor row 4 reads row 2 of the entry.
    return EntryElement(entry, row - area.top, column - area.left);
  }
  // A column area gives the cell in the formula's own row. Row 4 against B1:B10 gives B5.
  if (a.Width() == 1 && row >= a.top && row <= a.bottom && a.Height() > 1)
    return ReadCell(ref.sheet, row, a.left);
  if (a.Height() == 1 && column >= a.left && column <= a.right &&
      a.Width() > 1) {
    return ReadCell(ref.sheet, a.top, column);
  }
  // An area that does not meet the formula's row or column gives #VALUE.
  return Variant(ErrorCode::kValue);
}

}  // namespace numira
