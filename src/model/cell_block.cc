/*
 * Copies a rectangle of cells into a CellBlock and pastes it elsewhere. TakeCellBlock stores each
 * cell's style snapshot plus either its formula text, its value, or nothing, at coordinates
 * relative to the area's top-left. It also stores the merged areas lying wholly inside, likewise
 * relative. PasteCellBlock maps each snapshot to a target, optionally transposed. It then writes
 * values, formulas or arithmetic results under the PasteSpecial options, applies styles and
 * re-adds merged areas. Formula texts are written and read with the same BlockSettings, so copy
 * and cut must each use the matching flag on both sides.
 */
#include "model/cell_block.h"

#include <utility>

#include "formula/formula.h"
#include "formula/parser.h"
#include "model/cell.h"
#include "model/formula_link.h"
#include "model/merged_cells.h"
#include "model/sheet.h"
#include "model/workbook.h"
#include "platform/convert.h"

namespace numira {

// Font and brush are cloned, so the snapshot does not share them with the handle it came from.
StyleSnapshot StyleSnapshot::Of(const CellStyleHandle& h) {
  StyleSnapshot s;
  s.align_horz = h.align_horz;
  s.indent = h.indent;
  s.align_vert = h.align_vert;
  s.rotation = h.rotation;
  s.flags = h.flags;
  s.font = h.font()->Clone();
  s.brush = h.brush()->Clone();
  s.borders = h.borders()->sides;
  s.format_code = h.format()->code;
  return s;
}

void StyleSnapshot::ApplyTo(CellStyle& style) const {
  // All setters run between BeginUpdate and EndUpdate, as a single style update. The number format
  // is applied by its code text, not by an id.
  style.BeginUpdate();
  style.SetAlignHorz(align_horz);
  style.SetAlignHorzIndent(indent);
  style.SetAlignVert(align_vert);
  style.SetRotation(rotation);
  style.SetLocked(flags & kStyleLocked);
  style.SetHidden(flags & kStyleHidden);
  style.SetShrinkToFit(flags & kStyleShrinkToFit);
  style.SetWordWrap(flags & kStyleWordWrap);
  style.Font().Assign(*font);
  style.Brush().Assign(*brush);
  for (int side = 0; side < 4; ++side) {
    style.Borders(static_cast<BorderSide>(side)).Assign(borders[side]);
  }
  style.DataFormat().SetFormatCode(format_code);
  style.EndUpdate();
}

namespace {

// The settings formulas travel in: R1C1 for a copy, so that relative
// references move with the target; A1 for a cut, so that a moved formula
// keeps pointing at the same cells.
WorkbookFormatSettings BlockSettings(Workbook& book, bool cut) {
  // Only the reference style differs from the workbook's own settings.
  WorkbookFormatSettings settings = book.own_format_settings();
  settings.r1c1_reference = !cut;
  return settings;
}

// References a paste pushed off the grid become #RIF!.
void InvalidateOffGrid(Formula* formula) {
  int32_t ar = formula->AnchorRow(), ac = formula->AnchorColumn();
  auto check = [](ReferenceComponent& c, int32_t anchor, int32_t max) {
    // Absolute, whole and already invalid components are left as they are. A relative one is
    // marked invalid, replacing all its flags, when the index it resolves to from the formula's
    // anchor falls below 0 or past the grid's last row or column.
    if (c.flags & (ReferenceComponent::kAbsolute | ReferenceComponent::kWhole |
                   ReferenceComponent::kInvalid)) {
      return;
    }
    int32_t index = c.Effective(anchor);
    if (index < 0 || index > max) c.flags = ReferenceComponent::kInvalid;
  };
  for (FormulaReference& r : formula->mutable_refs()) {
    check(r.row1, ar, kMaxRow);
    check(r.column1, ac, kMaxColumn);
    if (r.is_area) {
      check(r.row2, ar, kMaxRow);
      check(r.column2, ac, kMaxColumn);
    }
  }
}

// No flags at all means relative, not whole and not invalid.
bool Plain(const ReferenceComponent& c) { return c.flags == 0; }

// A transposed formula: a reference whose every part is relative points
// across where it pointed down, and down where it pointed across.
void TransposeReferences(Formula* formula) {
  for (FormulaReference& r : formula->mutable_refs()) {
    if (!Plain(r.row1) || !Plain(r.column1) ||
        (r.is_area && (!Plain(r.row2) || !Plain(r.column2)))) {
      continue;
    }
    std::swap(r.row1, r.column1);
    std::swap(r.row2, r.column2);
  }
}

// The number a cell's value counts as in an operation; false for a text,
// a boolean or an error.
bool OperandNumber(const Variant& value, double* number) {
  // An empty value counts as 0, so a blank cell takes part in arithmetic.
  if (value.IsEmpty()) {
    *number = 0;
    return true;
  }
  if (!value.IsNumber()) return false;
  *number = value.ToDouble();
  return true;
}

Variant Combine(double target, double source, PasteOperation operation) {
  switch (operation) {
    case PasteOperation::kAdd:
      return Variant(target + source);
    case PasteOperation::kSubtract:
      return Variant(target - source);
    case PasteOperation::kMultiply:
      return Variant(target * source);
    case PasteOperation::kDivide:
      // Dividing by a zero source gives the #DIV/0! error value instead of a number; with kNone
      // the source value replaces the target.
      if (source == 0) return Variant(ErrorCode::kDiv0);
      return Variant(target / source);
    case PasteOperation::kNone:
      break;
  }
  return Variant(source);
}

const char16_t* OperatorText(PasteOperation operation) {
  switch (operation) {
    case PasteOperation::kAdd:
      return u"+";
    case PasteOperation::kSubtract:
      return u"-";
    case PasteOperation::kMultiply:
      return u"*";
    case PasteOperation::kDivide:
      return u"/";
    case PasteOperation::kNone:
      break;
  }
  // kNone has no operator text.
  return u"";
}

// Writes a snapshot's formula into the cell; false when it does not parse.
bool PutFormula(Cell* cell, const CellSnapshot& snapshot,
                const FormatSettings& settings, bool transpose) {
  Workbook& book = *cell->workbook();
  // The formula is held in a unique_ptr until it parses, so a failed parse frees it. Transposing
  // happens before the off-grid check, so the check sees the final references.
  auto formula = std::make_unique<Formula>(&book, cell);
  if (!ParseFormulaText(snapshot.formula, formula.get(), settings))
    return false;
  if (transpose) TransposeReferences(formula.get());
  InvalidateOffGrid(formula.get());
  Formula* f = formula.release();
  cell->SetFormula(f);
  // The cell owns the formula once SetFormula runs. A transposed paste keeps an array formula as a
  // plain formula.
  if (snapshot.array_columns > 0 && !transpose)
    f->SetArrayArea(snapshot.array_columns, snapshot.array_rows);
  return true;
}

// Combines the target cell with the block's value under an operation.
void Operate(Cell* cell, const Variant& source, PasteOperation operation) {
  double s = 0;
  // A source that is not a number, such as text or a boolean, replaces the target outright.
  if (!OperandNumber(source, &s)) {
    cell->SetVariant(source);
    return;
  }
  if (Formula* formula = cell->GetFormula()) {
    const FormatSettings& settings = cell->workbook()->format_settings();
    // A formula target is rewritten around the number and re-entered. For example, a target
    // "=A1*2" and a source 5 under kAdd become "=(A1*2)+5".
    std::u16string text = settings.operators[FormulaOperator::kEqual] + u"(" +
                          FormulaText(formula) + u")" +
                          OperatorText(operation) +
                          FloatToText(s, UserSettings());
    cell->EnterText(text);
    return;
  }
  double t = 0;
  // A target value that is not a number, such as text, is left unchanged.
  if (!OperandNumber(cell->GetVariant(), &t)) return;
  cell->SetVariant(Combine(t, s, operation));
}

}  // namespace

CellBlock TakeCellBlock(Sheet& sheet, const CellArea& area, bool cut) {
  CellBlock block;
  block.area = area;
  block.cut = cut;
  WorkbookFormatSettings settings = BlockSettings(*sheet.workbook(), cut);
  sheet.ForEachCell(area, [&](Cell* cell) {
    int32_t row = cell->RowIndex(), column = cell->ColumnIndex();
    CellSnapshot snapshot;
    // Snapshot coordinates are relative to the area's top-left cell.
    snapshot.row = row - area.top;
    snapshot.column = column - area.left;
    snapshot.style = StyleSnapshot::Of(*cell->StyleHandle());
    Formula* formula = cell->GetFormula();
    CellArea array;
    bool whole_array =
        formula && FormulaArrayArea(formula, &array) && area.Contains(array);
    // A formula kept as its file wrote it (one the parser cannot read)
    // travels as its value: its text would not read back either.
    if (formula && !formula->as_written() &&
        (!formula->is_array() || whole_array)) {
      snapshot.kind = CellSnapshot::Kind::kFormula;
      snapshot.formula = formula->AsText(settings);
      snapshot.value = cell->GetVariant();
      if (whole_array) {
        snapshot.array_columns = formula->array_columns();
        snapshot.array_rows = formula->array_rows();
      }
    } else {
      Variant element;
      bool in_array = ArrayElementAt(&sheet, row, column, &element);
      CellArea owner_area;
      bool owner_inside = false;
      if (in_array) {
        for (Formula* f : sheet.array_formulas()) {
          if (FormulaArrayArea(f, &owner_area) &&
              owner_area.Contains(row, column)) {
            owner_inside = area.Contains(owner_area);
            break;
          }
        }
      }
      // Inside an array formula that comes along whole, the formula's paste
      // fills the cell; otherwise the cell's value is taken.
      if (!owner_inside) {
        // Blank cells and array elements whose formula comes along whole get no kind set, only
        // their style.
        Variant value = cell->GetVariant();
        if (!value.IsEmpty()) {
          snapshot.kind = CellSnapshot::Kind::kValue;
          snapshot.value = std::move(value);
        }
      }
    }
    block.cells.push_back(std::move(snapshot));
  });
  // Only merged areas lying wholly inside the copied area are kept.
  for (const auto& merged : sheet.merged_areas().items()) {
    const CellArea& m = merged->area();
    if (!area.Contains(m)) continue;
    block.merged.push_back(CellArea::Of(m.left - area.left, m.top - area.top,
                                        m.right - area.left,
                                        m.bottom - area.top));
  }
  return block;
}

CellArea PastedArea(const CellBlock& block, int32_t top, int32_t left,
                    bool transpose) {
  // Transposing swaps the block's shape. A block 3 rows high and 2 columns wide, pasted at top 10,
  // left 4 with transpose, covers left 4, top 10, right 6, bottom 11.
  int32_t rows = transpose ? block.area.Width() : block.area.Height();
  int32_t columns = transpose ? block.area.Height() : block.area.Width();
  return CellArea::Of(left, top, left + columns - 1, top + rows - 1);
}

void PasteCellBlock(Sheet& sheet, const CellBlock& block, int32_t top,
                    int32_t left, const PasteSpecial& how) {
  Workbook& book = *sheet.workbook();
  WorkbookFormatSettings settings = BlockSettings(book, block.cut);
  const CellArea area = PastedArea(block, top, left, how.transpose);
  // Every choice except kFormats pastes values; only kAll and kFormats paste formats. An operation
  // applies only when values are pasted.
  const bool values = how.what != PasteWhat::kFormats;
  const bool formats =
      how.what == PasteWhat::kAll || how.what == PasteWhat::kFormats;
  const bool operating = how.operation != PasteOperation::kNone && values;
  UpdateLock<Workbook> lock(&book);
  // Plainly pasted, the block replaces everything under it.
  if (!how.skip_blanks && !operating) {
    // Merged areas under the target are removed only when formats are pasted.
    if (formats) sheet.merged_areas().DeleteItemsInArea(area);
    uint32_t flags = 0;
    if (values) flags |= kClearValues;
    if (formats) flags |= kClearFormats;
    sheet.ClearCells(area, flags);
  }
  auto target_of = [&](int32_t row, int32_t column) {
    // Transposed, a snapshot at block row r and column c lands at target row top + c and column
    // left + r.
    return how.transpose ? std::pair{top + column, left + row}
                         : std::pair{top + row, left + column};
  };
  // Blank cells of the block still count as 0 in an operation.
  if (operating && !how.skip_blanks) {
    // The grid is row-major, Width() cells per row, and marks each block position that carries a
    // value or formula. Each unmarked position whose target cell exists is combined with an empty
    // value, that is 0. Under kMultiply that gives 0, and under kDivide it gives #DIV/0!.
    std::vector<bool> taken(static_cast<size_t>(block.area.Width()) *
                            block.area.Height());
    for (const CellSnapshot& s : block.cells) {
      if (s.kind != CellSnapshot::Kind::kNone)
        taken[static_cast<size_t>(s.row) * block.area.Width() + s.column] =
            true;
    }
    for (int32_t r = 0; r < block.area.Height(); ++r) {
      for (int32_t c = 0; c < block.area.Width(); ++c) {
        if (taken[static_cast<size_t>(r) * block.area.Width() + c]) continue;
        auto [row, column] = target_of(r, c);
        if (Cell* cell = sheet.cell(row, column))
          Operate(cell, Variant(), how.operation);
      }
    }
  }
  for (const CellSnapshot& snapshot : block.cells) {
    bool blank = snapshot.kind == CellSnapshot::Kind::kNone;
    // With skip_blanks, a blank snapshot leaves its target untouched, formats included.
    if (blank && how.skip_blanks) continue;
    auto [row, column] = target_of(snapshot.row, snapshot.column);
    Cell* cell = sheet.CreateCell(row, column);
    if (values && !blank) {
      if (operating) {
        Operate(cell, snapshot.value, how.operation);
      } else if (snapshot.kind == CellSnapshot::Kind::kFormula &&
                 how.what != PasteWhat::kValues) {
        // A formula that does not parse at the target is stored as its text.
        if (!PutFormula(cell, snapshot, settings, how.transpose))
          cell->SetString(snapshot.formula);
      } else {
        cell->SetVariant(snapshot.value);
      }
    } else if (values && blank && how.skip_blanks) {
      continue;
    }
    if (formats) {
      // Styles are applied after the value, because SetCurrency and SetDateTime can set the number
      // format. Applying the style afterwards lets the block's own format win.
      CellStyle style = cell->Style();
      snapshot.style.ApplyTo(style);
    }
  }
  if (formats && !how.transpose) {
    // Merged areas are re-added offset to the paste position, and only when the paste is not
    // transposed.
    for (const CellArea& m : block.merged) {
      sheet.merged_areas().Add(CellArea::Of(left + m.left, top + m.top,
                                            left + m.right, top + m.bottom));
    }
  }
}

}  // namespace numira
