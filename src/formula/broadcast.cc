// Array broadcasting: operators and functions of single values applied
// element by element to arrays and areas, a single row or column repeating
// to the size of the largest operand.
#include <algorithm>

#include "formula/evaluator.h"
#include "formula/function_repository.h"
#include "formula/operators.h"

namespace numira {

void FormulaResult::EntryDimension(const StackEntry& entry, int32_t* columns,
                                   int32_t* rows) {
  // Entries that are neither references nor arrays count as 1x1.
  switch (entry.kind) {
    case StackEntry::Kind::kReference:
      *columns = entry.ref.area.Width();
      *rows = entry.ref.area.Height();
      return;
    case StackEntry::Kind::kArray:
      *columns = entry.array->columns();
      *rows = entry.array->rows();
      return;
    default:
      *columns = *rows = 1;
  }
}

Variant FormulaResult::EntryElement(const StackEntry& entry, int32_t row,
                                    int32_t column) {
  switch (entry.kind) {
    case StackEntry::Kind::kArray:
      return entry.array->Broadcast(row, column);
    case StackEntry::Kind::kReference: {
      const CellArea& a = entry.ref.area;
      // A single row or column repeats. Past the edge of a larger dimension the element is #N/A:
      // in a 3x1 area, row 4 gives #N/A, and (1, 5) reads the cell at top + 1, left.
      int32_t r = a.Height() == 1 ? 0 : row;
      int32_t c = a.Width() == 1 ? 0 : column;
      if (r >= a.Height() || c >= a.Width()) return Variant(ErrorCode::kNA);
      return ReadCell(entry.ref.sheet, a.top + r, a.left + c);
    }
    default:
      return entry.value;
  }
}

void FormulaResult::BroadcastOperator(FormulaOperator op,
                                      const StackEntry& left,
                                      const StackEntry& right) {
  bool unary = IsUnaryOperator(op);
  int32_t lc = 1, lr = 1, rc, rr;
  // A unary operator reads only the right entry, and its left dimensions stay 1x1.
  if (!unary) EntryDimension(left, &lc, &lr);
  EntryDimension(right, &rc, &rr);
  // The result takes the larger size in each dimension, so a 1x3 row against a 3x1 column gives
  // 3x3. Oversized products give #NUM.
  int32_t columns = std::max(lc, rc), rows = std::max(lr, rr);
  if (static_cast<int64_t>(columns) * rows > kMaxArrayElements) {
    PushError(ErrorCode::kNum);
    return;
  }
  auto array = std::make_shared<ValueArray>(columns, rows);
  for (int32_t r = 0; r < rows; ++r) {
    for (int32_t c = 0; c < columns; ++c) {
      Variant a;
      if (!unary) a = EntryElement(left, r, c);
      Variant b = EntryElement(right, r, c);
      array->At(r, c) =
          unary ? ApplyUnaryOperator(op, b) : ApplyBinaryOperator(op, a, b);
    }
  }
  PushArray(std::move(array));
}

bool FormulaResult::CallElementWise(const FunctionInfo& info) {
  // Element-wise: array arguments (and areas in array formulas) for value
  // parameters (or criteria) make the call run once per element.
  int count = ArgumentCount();
  std::vector<StackEntry> sources(static_cast<size_t>(count));
  int32_t columns = 1, rows = 1;
  bool any_array = false;
  ErrorCode arg_error = ErrorCode::kNone;
  const std::vector<FormulaToken>& tokens = formula_->tokens();
  for (int i = 0; i < count; ++i) {
    if (!info.IsElementParam(i, count)) continue;
    uint32_t c = args_[i].container;
    const FormulaToken& first = tokens[c + 1];
    bool single = tokens[c].span == first.span + 1;
    // Array literals, function calls, parentheses and compound expressions are evaluated here, and
    // lone references are too, but only in array mode. Other arguments are left for the function
    // to read.
    bool evaluate =
        first.kind == TokenKind::kArray ||
        (array_mode_ && first.kind == TokenKind::kReference && single) ||
        first.kind == TokenKind::kFunction ||
        first.kind == TokenKind::kParentheses || !single;
    if (!evaluate) continue;
    FormulaResult sub(formula_, array_mode_);
    sub.EvaluateChain(c + 1, c + tokens[c].span);
    if (sub.Failed()) {
      if (arg_error == ErrorCode::kNone) arg_error = sub.FailedWith();
      // The failure is kept as the slot's replacement so that the argument is not evaluated again.
      // The first failure is remembered for the whole call.
      args_[i].replaced = true;
      args_[i].replacement = Variant(sub.FailedWith());
      continue;
    }
    if (sub.empty()) continue;
    StackEntry& top = sub.Top();
    bool is_array = top.kind == StackEntry::Kind::kArray ||
                    (array_mode_ && top.kind == StackEntry::Kind::kReference);
    if (is_array) {
      int32_t ec, er;
      EntryDimension(top, &ec, &er);
      // An array with no rows or columns makes the whole call #VALUE.
      if (ec == 0 || er == 0) {
        PushError(ErrorCode::kValue);
        return true;
      }
      columns = std::max(columns, ec);
      rows = std::max(rows, er);
      any_array = true;
      // Only entries stored here take part element by element. The loop below skips sources of
      // kind kValue.
      sources[i] = std::move(top);
    } else if (top.kind == StackEntry::Kind::kValue) {
      // Keep the scalar so the call does not evaluate it again.
      args_[i].replaced = true;
      args_[i].replacement = top.value;
    }
  }
  // A value argument that failed makes the call fail with its error,
  // unless the function looks at errors.
  if (info.argument_errors == ArgumentErrors::kPassToFunction) {
    arg_error = ErrorCode::kNone;
  }
  // Without an array larger than 1x1, the call falls back to running once. The scalar replacements
  // made above stay in place.
  if (!any_array || (columns == 1 && rows == 1)) {
    if (arg_error == ErrorCode::kNone) return false;
    PushError(arg_error);
    return true;
  }
  if (static_cast<int64_t>(columns) * rows > kMaxArrayElements) {
    PushError(ErrorCode::kNum);
    return true;
  }
  auto array = std::make_shared<ValueArray>(columns, rows);
  for (int32_t r = 0; r < rows; ++r) {
    for (int32_t c = 0; c < columns; ++c) {
      // An argument error fills every element, just as it fails the single call.
      if (arg_error != ErrorCode::kNone) {
        array->At(r, c) = Variant(arg_error);
        continue;
      }
      for (int i = 0; i < count; ++i) {
        if (sources[i].kind == StackEntry::Kind::kValue) continue;
        // For each element, every array argument is replaced by its element. The implementation
        // pushes one result, and that result is popped into the element.
        args_[i].replaced = true;
        args_[i].replacement = EntryElement(sources[i], r, c);
      }
      RunImplementation(info);
      array->At(r, c) = EntryValue(Pop());
    }
  }
  PushArray(std::move(array));
  return true;
}

}  // namespace numira
