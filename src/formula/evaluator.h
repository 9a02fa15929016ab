// Evaluation of a formula's postfix chain on a value stack, and the argument
// helpers every worksheet function reads its arguments with.
//
// An error is a value: Variant(ErrorCode). A function that fails sets the
// error of its call (SetError), which ends the chain being evaluated and
// becomes the chain's value.
#ifndef NUMIRA_FORMULA_EVALUATOR_H_
#define NUMIRA_FORMULA_EVALUATOR_H_

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "formula/formula.h"
#include "formula/function_ref.h"
#include "formula/value_stack.h"
#include "model/types.h"
#include "platform/variant.h"

namespace numira {

class Cell;
class Sheet;
struct Criterion;

// How a value reached a callback of ForEachValue.
enum class ValueSource : uint8_t {
  kConstant,   // a literal argument or the value of an expression
  kReference,  // a cell of a referenced area (empty cells come as empty)
  kArray,      // an element of an array
};

class FormulaResult {
 public:
  explicit FormulaResult(Formula* formula) : formula_(formula) {}
  FormulaResult(const FormulaResult&) = delete;
  FormulaResult& operator=(const FormulaResult&) = delete;

  Formula* formula() const { return formula_; }
  Workbook* workbook() const { return formula_->workbook(); }

  // --- The stack ----------------------------------------------------------
  ErrorCode error() const { return error_; }
  bool NoError() const { return error_ == ErrorCode::kNone; }
  void SetError(ErrorCode code) { error_ = code; }
  void ClearError() { error_ = ErrorCode::kNone; }
  void Clear();
  bool empty() const { return stack_.empty(); }
  size_t size() const { return stack_.size(); }
  void Push(StackEntry entry) { stack_.Push(std::move(entry)); }
  void PushValue(Variant value) { stack_.PushValue(std::move(value)); }
  // Pushes a number, or #NUM! when it is not finite.
  void PushNumber(double value);
  void PushReference(const RefValue& ref) { stack_.PushReference(ref); }
  void PushArray(std::shared_ptr<const ValueArray> array) {
    stack_.PushArray(std::move(array));
  }
  StackEntry Pop() { return stack_.Pop(); }
  StackEntry& Top() { return stack_.Top(); }
  // Moves the entries (or the error) of another result onto this one.
  void PushResult(FormulaResult& other);

  // The final value relative to the formula's cell; an error as
  // Variant(ErrorCode).
  [[nodiscard]] Variant Value();
  // The whole result: value, error and (for array results) the array.
  [[nodiscard]] FormulaValue TakeValue();

  // Runs the chain of tokens [begin, end) of the formula.
  void EvaluateChain(uint32_t begin, uint32_t end);

  // --- Arguments of the function being called ------------------------------
  int ArgumentCount() const { return static_cast<int>(args_.size()); }
  bool ArgumentExists(int i) const { return i >= 0 && i < ArgumentCount(); }
  // Evaluates argument i; false (and the error set) when it fails.
  [[nodiscard]] bool GetArgument(int i, Variant* value,
                                 bool* is_constant = nullptr);
  [[nodiscard]] bool ArgumentIsOmitted(int i);
  // Lenient number: booleans count, texts from cells give #VALUE!.
  [[nodiscard]] double GetNumber(int i);
  // As GetNumber, but a boolean gives #VALUE!.
  [[nodiscard]] double GetStrictNumber(int i);
  [[nodiscard]] double GetNonNegativeNumber(int i);
  [[nodiscard]] double GetNonNegativeStrictNumber(int i);
  [[nodiscard]] double GetOptionalNumber(int i, double if_absent,
                                         double if_omitted);
  [[nodiscard]] double GetOptionalStrictNumber(int i, double if_absent,
                                               double if_omitted);
  [[nodiscard]] Variant GetOptionalValue(int i, const Variant& if_absent,
                                         const Variant& if_omitted);
  [[nodiscard]] std::u16string GetString(int i);
  [[nodiscard]] bool GetCriteria(int i, Criterion* criterion);
  // Evaluates argument i into `sub` (a result of the same formula).
  [[nodiscard]] bool EvaluateArgument(int i, FormulaResult* sub);
  // The reference argument i evaluates to; false when it is not one.
  [[nodiscard]] bool GetReference(int i, RefValue* ref);
  // The values of argument i as a matrix (a reference's cells, an array, or
  // a single value as 1 x 1).
  [[nodiscard]] bool GetMatrix(int i,
                               std::shared_ptr<const ValueArray>* matrix);
  // Calls `f` for each value of argument i; `f` returns false to stop. An
  // error value stops the visit and becomes the result's error.
  // With `errors_to_callback`, error values reach `f` as Variant(ErrorCode)
  // instead of stopping the visit (the counting functions ignore them).
  void ForEachValue(int i, FunctionRef<bool(const Variant&, ValueSource)> f,
                    bool offer_empty_cells = false,
                    bool errors_to_callback = false);
  // The argument's first token, for functions that look at the form;
  // nullptr when the call has no argument i.
  const FormulaToken* ArgumentToken(int i) const;
  // How many tokens argument i has (an omitted one has its null token); 0
  // when the call has no argument i.
  uint32_t ArgumentSpan(int i) const;
  // Whether argument i is its first token alone (a bare reference, a
  // constant, one call), not an expression; false when it does not exist.
  bool ArgumentStandsAlone(int i) const;

  // --- Cell values (with formula cells evaluated on demand) ----------------
  // Errors come as Variant(ErrorCode).
  // The value of a cell that exists (outside any array formula's area).
  [[nodiscard]] Variant ReadExistingCell(Cell* cell);
  [[nodiscard]] Variant ReadCell(Sheet* sheet, int32_t row, int32_t column);
  // Calls f(row, column, value) for every cell of the area that exists (or
  // for every cell with `all`), row by row.
  void ForEachCellValue(const RefValue& ref, bool all,
                        FunctionRef<bool(int32_t, int32_t, const Variant&)> f);
  // The value of a stack entry relative to the formula's cell (implicit
  // intersection for areas).
  [[nodiscard]] Variant EntryValue(const StackEntry& entry);
  // Dimensions of an entry (columns, rows).
  void EntryDimension(const StackEntry& entry, int32_t* columns, int32_t* rows);
  // The element (row, column) of an entry with the repetition rule.
  [[nodiscard]] Variant EntryElement(const StackEntry& entry, int32_t row,
                                     int32_t column);
  // A reference token's rectangle.
  [[nodiscard]] RefValue ResolveReference(const FormulaReference& ref) const;

  // SUBTOTALE with codes above 100: values in hidden rows are skipped.
  bool skip_hidden_rows = false;

 private:
  // An argument of the call being made; `replaced` when its value was
  // computed already (an element of an array argument, say).
  struct ArgSlot {
    uint32_t container;  // token index of the argument's container
    bool replaced = false;
    Variant replacement;
  };

  void Calculate(uint32_t index);
  void CalculateArray(uint32_t index);
  void CalculateOperator(FormulaOperator op);
  void CalculateReferenceOperator(FormulaOperator op);
  void BroadcastOperator(FormulaOperator op, const StackEntry& left,
                         const StackEntry& right);
  void CalculateFunction(uint32_t index);
  void CalculateDefinedName(uint32_t index);
  void CallImplementation(const FormulaToken& token, uint32_t index);
  // Runs the function's implementation; false (with the error set) when it
  // fails or leaves no value.
  bool RunImplementation(const FunctionInfo& info);
  // Evaluates the value arguments that are arrays; true when the call was
  // made once per element (its array pushed) or failed.
  bool CallElementWise(const FunctionInfo& info);
  double OptionalNumber(int i, double if_absent, double if_omitted,
                        bool strict);
  bool ConvertNumber(const Variant& v, bool is_constant, bool strict,
                     double* out);
  Formula* formula_;
  ErrorCode error_ = ErrorCode::kNone;
  ValueStack stack_;
  std::vector<ArgSlot> args_;
  uint32_t function_token_ = 0;
};

}  // namespace numira

#endif  // NUMIRA_FORMULA_EVALUATOR_H_
