/*
 * Rewrites formula references so they keep naming the same cells after a structural edit of one
 * sheet. ShiftReferences walks every cell formula and every defined name's formula and asks
 * ShiftedReferences for a changed copy of its reference list. Only when a copy comes back does it
 * record the prior state, swap the list in and invalidate the formula. ShiftedReferences first
 * moves the formula's own anchor through the shift, then hands references to ShiftReference.
 * ShiftReference resolves relative components against the old anchor, maps the cells when they lie
 * on the edited sheet, and stores them back against the new anchor.
 */
#include "formula/reference_shift.h"

#include "formula/controller.h"
#include "model/cell.h"
#include "model/defined_names.h"
#include "model/workbook.h"

namespace numira {
namespace {

// Explicit sheets resolve to themselves and a link without a sheet to the formula's own sheet; any
// other kind gives nullptr, so such references never target the edited sheet.
const Sheet* TargetSheet(const SheetLink& link, const Formula& formula) {
  switch (link.kind) {
    case SheetLink::kSheet:
      return link.sheet;
    case SheetLink::kNone:
      return formula.sheet();
    default:
      return nullptr;
  }
}

// Stores an index into a component: as it is when absolute, else as the
// offset from the formula's (new) cell.
void Store(ReferenceComponent* c, int32_t index, int32_t anchor) {
  // Whole-row or whole-column components carry no index and are left as they are.
  if (c->whole()) return;
  // Example: absolute index 7 stays 7; relative, for a formula now at row 5, it is stored as 2.
  c->value = c->absolute() ? index : index - anchor;
}

void MarkInvalid(FormulaReference* r) {
  // A reference that lost all its cells shows one #REF!.
  r->is_area = false;
  // A single-cell reference is skipped by ShiftReference once these flags are set, so later edits
  // leave the #REF! alone.
  r->row1.flags |= ReferenceComponent::kInvalid;
  r->column1.flags |= ReferenceComponent::kInvalid;
}

bool SameComponent(const ReferenceComponent& a, const ReferenceComponent& b) {
  // Used to tell whether a shift changed anything at all.
  return a.flags == b.flags && a.value == b.value;
}

bool SameReference(const FormulaReference& a, const FormulaReference& b) {
  return a.is_area == b.is_area && SameComponent(a.row1, b.row1) &&
         SameComponent(a.column1, b.column1) && SameComponent(a.row2, b.row2) &&
         SameComponent(a.column2, b.column2);
}

// Adjusts one reference; the anchors are the formula's cell before and
// after the edit.
void ShiftReference(FormulaReference* r, bool targets, const GridShift& shift,
                    int32_t old_row, int32_t old_column, int32_t new_row,
                    int32_t new_column) {
  if (!r->is_area) {
    if (r->row1.invalid() || r->column1.invalid() || r->row1.whole() ||
        r->column1.whole()) {
      return;
    }
    // Relative offsets are read against the old anchor, where the formula was when they were
    // written.
    int32_t row = r->row1.Effective(old_row);
    int32_t column = r->column1.Effective(old_column);
    if (row < 0 || column < 0) return;  // already off the sheet
    // Only references on the edited sheet are mapped; others keep their cells and are just
    // re-stored against the new anchor.
    if (targets && !shift.MapCell(&row, &column)) {
      MarkInvalid(r);
      return;
    }
    Store(&r->row1, row, new_row);
    Store(&r->column1, column, new_column);
    return;
  }
  for (const ReferenceComponent* c :
       {&r->row1, &r->column1, &r->row2, &r->column2}) {
    // An area with any invalid corner is left untouched.
    if (c->invalid()) return;
  }
  // A whole corner makes the area span 0 to kMaxRow (or kMaxColumn), so the shift sees the full
  // extent.
  bool whole_rows = r->row1.whole() || r->row2.whole();
  bool whole_columns = r->column1.whole() || r->column2.whole();
  CellArea area;
  area.top = whole_rows ? 0 : r->row1.Effective(old_row);
  area.bottom = whole_rows ? kMaxRow : r->row2.Effective(old_row);
  area.left = whole_columns ? 0 : r->column1.Effective(old_column);
  area.right = whole_columns ? kMaxColumn : r->column2.Effective(old_column);
  // An area that IsValid rejects is left unchanged.
  if (!area.IsValid()) return;
  if (targets && !shift.MapArea(&area)) {
    MarkInvalid(r);
    return;
  }
  // Store skips whole components, so the 0 and kMax bounds above are never written back.
  Store(&r->row1, area.top, new_row);
  Store(&r->row2, area.bottom, new_row);
  Store(&r->column1, area.left, new_column);
  Store(&r->column2, area.right, new_column);
}

}  // namespace

bool ShiftedReferences(const Formula& formula, const Sheet* sheet,
                       const GridShift& shift,
                       std::vector<FormulaReference>* refs) {
  const std::vector<FormulaReference>& now = formula.refs();
  // With no references nothing can change, and refs is left untouched.
  if (now.empty()) return false;
  int32_t old_row = formula.AnchorRow(), old_column = formula.AnchorColumn();
  int32_t new_row = old_row, new_column = old_column;
  // Only a formula with a cell on the edited sheet moves; defined names and formulas on other
  // sheets keep their anchor.
  if (formula.cell() != nullptr && formula.sheet() == sheet) {
    // A formula in a deleted cell goes away with it; its anchor stays.
    if (!shift.MapCell(&new_row, &new_column)) {
      new_row = old_row;
      new_column = old_column;
    }
  }
  // A moved anchor forces every reference to be re-stored, even those to other sheets, since
  // relative offsets are measured from it.
  bool moves = new_row != old_row || new_column != old_column;
  bool changed = false;
  for (size_t i = 0; i < now.size(); ++i) {
    const FormulaReference& r = now[i];
    const Sheet* target = TargetSheet(r.link1, formula);
    // A two-sheet reference targets the edited sheet only when both ends resolve to it.
    bool targets = target == sheet && (r.link2.kind == SheetLink::kNone ||
                                       TargetSheet(r.link2, formula) == sheet);
    if (!targets && !moves) continue;
    FormulaReference shifted = r;
    ShiftReference(&shifted, targets, shift, old_row, old_column, new_row,
                   new_column);
    // Unchanged references leave refs alone; at the first change refs receives the whole list, so
    // later entries overwrite a full copy.
    if (SameReference(shifted, r)) continue;
    if (!changed) {
      *refs = now;
      changed = true;
    }
    (*refs)[i] = shifted;
  }
  return changed;
}

void ShiftReferences(Workbook* workbook, Sheet* sheet, const GridShift& shift) {
  std::vector<FormulaReference> refs;
  workbook->recalculator()->ForEachFormula([&](Formula* f) {
    // Formulas without a cell or with a syntax error are passed over.
    if (f->cell() == nullptr || f->HasSyntaxError()) return;
    if (!ShiftedReferences(*f, sheet, shift, &refs)) return;
    // The old value is recorded before the references change; the one refs buffer is reused for
    // every formula.
    workbook->RecordCellValue(f->cell());
    f->mutable_refs() = refs;
    f->Invalidate();
  });
  DefinedNames* names = workbook->defined_names();
  for (int i = 0; i < names->Count(); ++i) {
    DefinedName* name = names->item(i);
    Formula* f = name->formula();
    if (f == nullptr || f->HasSyntaxError()) continue;
    if (!ShiftedReferences(*f, sheet, shift, &refs)) continue;
    // Names are recorded by caption and scope before their formula changes.
    workbook->RecordName(name->Caption(), name->Scope());
    f->mutable_refs() = refs;
    f->Invalidate();
  }
}

}  // namespace numira
