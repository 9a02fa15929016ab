// Aggregate reading of arguments: every value of a reference, an array, a
// list or a single value, as the aggregating functions (SOMMA, MEDIA,
// CONTA...) visit them, and an argument's values as one matrix.
#include <algorithm>

#include "formula/coercion.h"
#include "formula/evaluator.h"
#include "formula/function_repository.h"
#include "model/cell.h"
#include "model/sheet.h"

namespace numira {
namespace {

// Whether the cell holds a formula that calls SUBTOTALE or AGGREGA.
bool HoldsSubtotal(const Sheet* sheet, int32_t row, int32_t column) {
  // A missing cell or one without a formula counts as no subtotal. Every token of the formula is
  // checked, since nested calls sit in the same token list, so a call anywhere inside the formula
  // counts.
  const Cell* cell = sheet->cell(row, column);
  const Formula* formula = cell ? cell->GetFormula() : nullptr;
  if (formula == nullptr) return false;
  for (const FormulaToken& t : formula->tokens()) {
    // A function token may carry no function info; such tokens are passed over rather than
    // dereferenced.
    if (t.kind == TokenKind::kFunction && t.function != nullptr &&
        (t.function->english == u"SUBTOTAL" ||
         t.function->english == u"AGGREGATE")) {
      return true;
    }
  }
  return false;
}

}  // namespace

// The argument is evaluated on a separate sub-result. An evaluation error is returned as the error
// itself, not as a matrix element.
OrError<std::shared_ptr<const ValueArray>> FormulaResult::GetMatrix(int i) {
  FormulaResult sub(formula_, array_mode_);
  if (ErrorCode e = EvaluateArgument(i, &sub); e != ErrorCode::kNone) {
    return e;
  }
  // An argument that leaves nothing on the stack becomes a 1x1 matrix holding Null.
  if (sub.empty()) {
    auto a = std::make_shared<ValueArray>(1, 1);
    a->At(0, 0) = Variant::Null();
    return std::shared_ptr<const ValueArray>(std::move(a));
  }
  StackEntry& top = sub.Top();
  switch (top.kind) {
    case StackEntry::Kind::kArray:
      return top.array;
    case StackEntry::Kind::kReference: {
      const CellArea& a = top.ref.area;
      // A null sheet or a negative left edge is how an unresolvable reference arrives, so it gives
      // #REF.
      if (top.ref.sheet == nullptr || a.left < 0) return ErrorCode::kRef;
      CellArea used = top.ref.sheet->UsedArea();
      int32_t rows = a.Height(), columns = a.Width();
      // Only an area with more cells than kMaxArrayElements is cut to the used area. For A:A with
      // the used area ending at row 99, rows = min(height, 99 - 0 + 1) = 100. The max(1, ...)
      // keeps one row or column when the used area ends above the area. The int64 product cannot
      // overflow.
      if (static_cast<int64_t>(rows) * columns > kMaxArrayElements) {
        // Whole columns: only the used part holds values.
        rows = std::max(1, std::min(rows, used.bottom - a.top + 1));
        columns = std::max(1, std::min(columns, used.right - a.left + 1));
      }
      // Positions of blank cells are never visited (ForEachCellValue with all = false), so they
      // keep the element the new array starts with.
      auto m = std::make_shared<ValueArray>(columns, rows);
      ForEachCellValue(
          RefValue{top.ref.sheet,
                   {a.left, a.top, a.left + columns - 1, a.top + rows - 1}},
          false, [&](int32_t r, int32_t c, const Variant& v) {
            m->At(r - a.top, c - a.left) = v;
            return true;
          });
      return std::shared_ptr<const ValueArray>(std::move(m));
    }
    // Any other entry goes through EntryValue: a single value stays itself, and a list becomes
    // #VALUE.
    default: {
      auto a = std::make_shared<ValueArray>(1, 1);
      a->At(0, 0) = sub.EntryValue(top);
      return std::shared_ptr<const ValueArray>(std::move(a));
    }
  }
}

// Visits the values of argument i in order until f returns false. The result is the error that
// stopped the visit, or kNone.
ErrorCode FormulaResult::ForEachValue(
    int i, FunctionRef<bool(const Variant&, ValueSource)> f,
    bool offer_empty_cells, bool errors_to_callback) {
  ErrorCode failed = ErrorCode::kNone;
  // An error value either stops the visit or goes to the callback.
  auto on_error = [&](ErrorCode e, ValueSource source) -> bool {
    // With errors_to_callback, f receives the error as a value and decides whether to go on.
    // Otherwise the error is kept as the result and the visit stops.
    if (errors_to_callback) return f(Variant(e), source);
    failed = e;
    return false;
  };
  auto visit_entry = [&](const StackEntry& entry) -> bool {
    switch (entry.kind) {
      case StackEntry::Kind::kReference: {
        bool go_on = true;
        const CellArea& a = entry.ref.area;
        // An unresolvable reference gives #REF even when errors go to the callback.
        if (entry.ref.sheet == nullptr || !a.IsInGrid()) {
          failed = ErrorCode::kRef;
          return false;
        }
        Sheet* sheet = entry.ref.sheet;
        bool skip_hidden = skip_hidden_rows;
        bool skip_subtotals = skip_subtotal_cells;
        if (offer_empty_cells) {
          CellArea used = sheet->UsedArea();
          // Empty cells are offered only up to the used area, and at least the area's first row
          // and column are kept. For A1:A1000 with the used area ending at row 9, bottom =
          // min(999, max(9, 0)) = 9.
          int32_t bottom = std::min(a.bottom, std::max(used.bottom, a.top));
          int32_t right = std::min(a.right, std::max(used.right, a.left));
          for (int32_t r = a.top; r <= bottom && go_on; ++r) {
            if (skip_hidden) {
              SheetItem* row = sheet->rows().item(r);
              // A row item of size 0 is skipped as hidden. Rows that have no item are still
              // visited.
              if (row && row->Size() == 0) continue;
            }
            for (int32_t c = a.left; c <= right && go_on; ++c) {
              if (skip_subtotals && HoldsSubtotal(sheet, r, c)) continue;
              Variant v = ReadCell(sheet, r, c);
              if (v.IsError()) {
                go_on = on_error(v.AsError(), ValueSource::kReference);
                continue;
              }
              go_on = f(v, ValueSource::kReference);
            }
          }
          // A false result stops the loop over the remaining stack entries.
          return go_on && failed == ErrorCode::kNone;
        }
        ForEachCellValue(
            entry.ref, false, [&](int32_t r, int32_t c, const Variant& value) {
              if (skip_hidden) {
                SheetItem* row = sheet->rows().item(r);
                if (row && row->Size() == 0) return true;
              }
              if (skip_subtotals && HoldsSubtotal(sheet, r, c)) return true;
              if (value.IsError()) {
                // go_on is set so that the result after ForEachCellValue also reflects a stop made
                // by the callback.
                return go_on =
                           on_error(value.AsError(), ValueSource::kReference);
              }
              return go_on = f(value, ValueSource::kReference);
            });
        return go_on && failed == ErrorCode::kNone;
      }
      case StackEntry::Kind::kArray: {
        const ValueArray& a = *entry.array;
        for (int32_t r = 0; r < a.rows(); ++r) {
          for (int32_t c = 0; c < a.columns(); ++c) {
            const Variant& v = a.At(r, c);
            if (v.IsError()) {
              if (!on_error(v.AsError(), ValueSource::kArray)) return false;
              continue;
            }
            if (!f(v, ValueSource::kArray)) return false;
          }
        }
        return true;
      }
      default: {
        Variant v = EntryValue(entry);
        if (v.IsError()) return on_error(v.AsError(), ValueSource::kConstant);
        return f(v, ValueSource::kConstant);
      }
    }
  };
  // k steps by each token's span, so the tokens inside an item are never taken for items. Each
  // container item is evaluated on its own sub-result.
  auto visit_list = [&](uint32_t list_index, const Formula* owner) {
    const std::vector<FormulaToken>& tokens = owner->tokens();
    const FormulaToken& list = tokens[list_index];
    for (uint32_t k = list_index + 1; k < list_index + list.span;
         k += tokens[k].span) {
      if (tokens[k].kind != TokenKind::kContainer) continue;
      FormulaResult sub(const_cast<Formula*>(owner), array_mode_);
      sub.EvaluateChain(k + 1, k + tokens[k].span);
      // A failing item ends the whole visit with its error, even when errors go to the callback.
      if (sub.Failed()) {
        failed = sub.FailedWith();
        return;
      }
      for (const StackEntry& e : sub.stack_) {
        if (!visit_entry(e)) return;
      }
    }
  };
  if (!ArgumentExists(i)) return ErrorCode::kNA;
  const FormulaToken* first = ArgumentToken(i);
  // A list typed directly as the argument is walked item by item instead of being evaluated as one
  // value. A slot replaced by CallElementWise is never walked this way.
  if (!args_[i].replaced && first->kind == TokenKind::kList) {
    visit_list(args_[i].container + 1, formula_);
    return failed;
  }
  FormulaResult sub(formula_, array_mode_);
  if (ErrorCode e = EvaluateArgument(i, &sub); e != ErrorCode::kNone) {
    // With errors_to_callback, a failed argument reaches f once and the visit reports kNone,
    // whatever f returns.
    if (!errors_to_callback) return e;
    // A failed argument counts as one error value.
    f(Variant(e), ValueSource::kConstant);
    return ErrorCode::kNone;
  }
  // An argument that evaluates to a single list entry is walked through its list token in this
  // formula.
  if (sub.size() == 1 && sub.Top().kind == StackEntry::Kind::kList) {
    visit_list(sub.Top().list_token, formula_);
    return failed;
  }
  for (const StackEntry& e : sub.stack_) {
    if (!visit_entry(e)) break;
  }
  return failed;
}

}  // namespace numira
