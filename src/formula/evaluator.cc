/*
 * Walks a formula's postfix tokens on the value stack that FormulaResult holds. EvaluateChain
 * steps through the tokens by each token's span and dispatches each one through Calculate.
 * Parentheses, containers and array elements run their inner span in a separate sub-result, whose
 * entries are then moved over or read back. Value operators pop their operands and push one value,
 * reference operators combine rectangles, and a defined name evaluates its own formula under a
 * depth guard. After each token StopAtError cuts the stack down to a top error; TakeValue turns
 * the final stack into the value and, for array results, the array.
 */
#include "formula/evaluator.h"

#include <cmath>
#include <exception>

#include "formula/controller.h"
#include "formula/function_repository.h"
#include "formula/operators.h"
#include "model/cell.h"
#include "model/defined_names.h"
#include "model/workbook.h"
#include "platform/resources.h"

namespace numira {

bool FormulaResult::Failed() const {
  if (stack_.empty()) return false;
  // Only a value entry counts as failure; references, lists and arrays on top never do.
  const StackEntry& top = stack_.Top();
  return top.kind == StackEntry::Kind::kValue && top.value.IsError();
}

ErrorCode FormulaResult::FailedWith() const {
  return Failed() ? stack_.Top().value.AsError() : ErrorCode::kNone;
}

void FormulaResult::PushNumber(double value) {
  // Infinities and NaN become #NUM!.
  if (!std::isfinite(value)) {
    PushError(ErrorCode::kNum);
    return;
  }
  PushValue(Variant(value));
}

void FormulaResult::PushNumber(const OrError<double>& number) {
  if (!number) {
    PushError(number.error());
    return;
  }
  PushNumber(*number);
}

void FormulaResult::PushResult(FormulaResult& other) {
  // Appends the other stack's entries in order; parentheses and containers use it for their
  // sub-results.
  stack_.Append(other.stack_);
}

Variant FormulaResult::Value() {
  // An empty stack reads as #VALUE!.
  if (stack_.empty()) return Variant(ErrorCode::kValue);
  return EntryValue(stack_.Top());
}

FormulaValue FormulaResult::TakeValue() {
  FormulaValue v;
  // A failed result carries no array, only its error value.
  if (!stack_.empty() && !Failed()) {
    const StackEntry& top = stack_.Top();
    if (top.kind == StackEntry::Kind::kArray) {
      v.array = top.array;
    } else if (top.kind == StackEntry::Kind::kReference &&
               formula_->is_array() && !top.ref.IsCell() &&
               top.ref.sheet != nullptr && top.ref.area.left >= 0) {
      // An array formula over an area shows the area's values.
      const CellArea& a = top.ref.area;
      // Capped at 65536 rows and 16384 columns, e.g. an area 100000 rows tall yields 65536 rows.
      int32_t rows = std::min(a.Height(), 65536),
              columns = std::min(a.Width(), 16384);
      auto array = std::make_shared<ValueArray>(columns, rows);
      for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < columns; ++c) {
          Variant v = ReadCell(top.ref.sheet, a.top + r, a.left + c);
          // An empty source cell shows 0 in the area.
          array->At(r, c) = v.IsEmpty() ? Variant(0.0) : std::move(v);
        }
      }
      v.array = array;
    }
  }
  // The single value is always filled from the top entry, alongside any array.
  v.value = Value();
  return v;
}

// --- The token loop ----------------------------------------------------------

void FormulaResult::EvaluateChain(uint32_t begin, uint32_t end) {
  const std::vector<FormulaToken>& tokens = formula_->tokens();
  // Steps by each token's span, so a container's inner tokens are skipped here; its own sub-result
  // runs them.
  for (uint32_t i = begin; i < end; i += tokens[i].span) {
    try {
      Calculate(i);
    } catch (const std::exception&) {
      // Running out of memory (std::bad_alloc, std::length_error) or a
      // model's numira::Error ends the walk; the stack keeps what it holds.
      // DeferEvaluation goes on to the recalculation that retries.
      return;
    }
    // The first error value left on top ends the walk and becomes the chain's value.
    if (StopAtError()) return;
  }
}

bool FormulaResult::StopAtError() {
  if (!Failed()) return false;
  // E.g. a stack [5, #DIV/0!] becomes [#DIV/0!]; a lone error stays as it is.
  if (stack_.size() > 1) {
    StackEntry error = Pop();
    stack_.clear();
    Push(std::move(error));
  }
  return true;
}

void FormulaResult::Calculate(uint32_t index) {
  const FormulaToken& t = formula_->tokens()[index];
  switch (t.kind) {
    case TokenKind::kOperation:
      CalculateOperator(t.op());
      return;
    case TokenKind::kParentheses:
    case TokenKind::kContainer: {
      FormulaResult sub(formula_, array_mode_);
      // The inner tokens start right after the container token and end where its span ends.
      sub.EvaluateChain(index + 1, index + t.span);
      // Every entry the sub-result left is moved onto this stack.
      PushResult(sub);
      return;
    }
    case TokenKind::kString:
      PushValue(Variant(formula_->strings()[t.index]));
      return;
    case TokenKind::kBoolean:
      PushValue(Variant(t.small != 0));
      return;
    case TokenKind::kInteger:
      PushValue(Variant(t.integer));
      return;
    case TokenKind::kFloat:
    case TokenKind::kDateTime:
      PushValue(Variant(t.number));
      return;
    case TokenKind::kCurrency:
      // Currency tokens hold ten-thousandths, e.g. 12345 becomes 1.2345.
      PushValue(Variant(static_cast<double>(t.currency) / 10000.0));
      return;
    case TokenKind::kError:
      PushError(static_cast<ErrorCode>(t.small));
      return;
    case TokenKind::kNull:
      PushValue(Variant::Null());
      return;
    case TokenKind::kRowSeparator:
      // Row separators only matter inside array constants, which CalculateArray handles.
      return;
    case TokenKind::kList: {
      StackEntry e;
      e.kind = StackEntry::Kind::kList;
      e.list_token = index;
      Push(std::move(e));
      return;
    }
    case TokenKind::kArray:
      CalculateArray(index);
      return;
    case TokenKind::kFunction:
      CalculateFunction(index);
      return;
    case TokenKind::kUnknownName:
    case TokenKind::kUnknownFunction:
      PushError(ErrorCode::kName);
      return;
    case TokenKind::kDefinedName:
      CalculateDefinedName(index);
      return;
    case TokenKind::kReference:
      PushReference(ResolveReference(formula_->refs()[t.index]));
      return;
  }
}

// Rows of elements separated by row separators; all rows equally long.
void FormulaResult::CalculateArray(uint32_t index) {
  const std::vector<FormulaToken>& tokens = formula_->tokens();
  const FormulaToken& t = tokens[index];
  // Starts with one row; each separator opens a new one.
  std::vector<std::vector<Variant>> rows(1);
  for (uint32_t i = index + 1; i < index + t.span; i += tokens[i].span) {
    if (tokens[i].kind == TokenKind::kRowSeparator) {
      rows.emplace_back();
      continue;
    }
    FormulaResult sub(formula_, array_mode_);
    // Each element's tokens run in their own sub-result, and only its final value is kept.
    sub.EvaluateChain(i + 1, i + tokens[i].span);
    rows.back().push_back(sub.Value());
  }
  size_t columns = rows[0].size();
  for (const auto& r : rows) {
    // Rows of unequal length, or an empty first row, give #VALUE!; e.g. {1,2;3} has rows of 2 and
    // 1 elements.
    if (r.size() != columns || columns == 0) {
      PushError(ErrorCode::kValue);
      return;
    }
  }
  auto array = std::make_shared<ValueArray>(static_cast<int32_t>(columns),
                                            static_cast<int32_t>(rows.size()));
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t c = 0; c < columns; ++c) {
      array->At(static_cast<int32_t>(r), static_cast<int32_t>(c)) =
          std::move(rows[r][c]);
    }
  }
  PushArray(std::move(array));
}

void FormulaResult::CalculateDefinedName(uint32_t index) {
  const FormulaToken& t = formula_->tokens()[index];
  DefinedNames* names = workbook()->defined_names();
  const std::u16string& caption = formula_->strings()[t.index];
  DefinedName* name = nullptr;
  // A sheet-qualified name is looked up only on the linked sheet, whose link sits at
  // refs()[t.count]. An unqualified name tries the formula's sheet first, then the lookup with no
  // sheet.
  if (t.small) {
    const SheetLink& link = formula_->refs()[t.count].link1;
    if (link.kind == SheetLink::kSheet) name = names->Find(caption, link.sheet);
  } else {
    if (formula_->sheet()) name = names->Find(caption, formula_->sheet());
    if (!name) name = names->Find(caption, nullptr);
  }
  Formula* f = name ? name->formula() : nullptr;
  // A depth above 0 means the name is already being evaluated further up, so a name that refers to
  // itself gives #NAME! instead of recursing.
  if (f == nullptr || f->HasSyntaxError() || f->depth > 0) {
    PushError(ErrorCode::kName);
    return;
  }
  // Evaluated in the context of this formula's cell (implicit intersection),
  // with the name's own references.
  ++f->depth;
  struct Restore {
    Formula* f;
    ~Restore() { --f->depth; }
  } restore{f};
  FormulaResult sub(f, array_mode_);
  sub.EvaluateChain(0, static_cast<uint32_t>(f->tokens().size()));
  // An empty definition gives #VALUE!, checked after its (empty) run.
  if (f->tokens().empty()) {
    PushError(ErrorCode::kValue);
    return;
  }
  if (sub.Failed()) {
    PushError(sub.FailedWith());
    return;
  }
  // Entries are moved over from the sub-result. A list becomes a plain value here, since its token
  // index refers to the name's formula, not this one.
  for (StackEntry& e : sub.stack_) {
    if (e.kind == StackEntry::Kind::kList) {
      // A list of the name's formula: keep only its value here.
      Variant v = sub.EntryValue(e);
      e = StackEntry();
      e.value = std::move(v);
    }
    Push(std::move(e));
  }
}

void FormulaResult::CalculateReferenceOperator(FormulaOperator op) {
  StackEntry right = Pop();
  StackEntry left = Pop();
  // Both operands must be references; anything else gives #REF!.
  if (left.kind != StackEntry::Kind::kReference ||
      right.kind != StackEntry::Kind::kReference) {
    PushError(ErrorCode::kRef);
    return;
  }
  RefValue r;
  // The left operand's sheet wins; the right one's is used only when the left has none.
  r.sheet = left.ref.sheet ? left.ref.sheet : right.ref.sheet;
  CellArea a = left.ref.area.Normalized(), b = right.ref.area.Normalized();
  // A rectangle with a negative left edge gives #REF!.
  if (a.left < 0 || b.left < 0) {
    PushError(ErrorCode::kRef);
    return;
  }
  if (op == FormulaOperator::kIntersect) {
    if (!a.Intersects(b)) {
      PushError(ErrorCode::kNull);
      return;
    }
    // E.g. A1:C3 and B2:D4 intersect in B2:C3.
    r.area = {std::max(a.left, b.left), std::max(a.top, b.top),
              std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  } else if (op == FormulaOperator::kUnion) {
    r.area = a.United(b);
  } else {
    // Spans from the left operand's top-left corner to the right operand's bottom-right, then
    // normalizes; e.g. B2 then A1 gives A1:B2.
    r.area = CellArea{a.left, a.top, b.right, b.bottom}.Normalized();
  }
  PushReference(r);
}

void FormulaResult::CalculateOperator(FormulaOperator op) {
  if (op == FormulaOperator::kIntersect || op == FormulaOperator::kUnion ||
      op == FormulaOperator::kRange) {
    CalculateReferenceOperator(op);
    return;
  }
  bool unary = IsUnaryOperator(op);
  StackEntry right = Pop();
  StackEntry left;
  // Binary operators pop the right operand first, because it was pushed last.
  if (!unary) left = Pop();
  // Array mode or an array operand sends the operation element by element.
  if (array_mode_ || right.kind == StackEntry::Kind::kArray ||
      left.kind == StackEntry::Kind::kArray) {
    BroadcastOperator(op, left, right);
    return;
  }
  Variant a;
  if (!unary) {
    // The left operand's error wins over the right one's, e.g. #N/A + #DIV/0! gives #N/A.
    a = EntryValue(left);
    if (a.IsError()) {
      PushValue(std::move(a));
      return;
    }
  }
  Variant b = EntryValue(right);
  if (b.IsError()) {
    PushValue(std::move(b));
    return;
  }
  PushValue(unary ? ApplyUnaryOperator(op, b) : ApplyBinaryOperator(op, a, b));
}

}  // namespace numira
