// Evaluation of a formula's postfix chain on a value stack, and the argument
// helpers every worksheet function reads its arguments with.
//
// An error is a value: Variant(ErrorCode). A function that fails pushes
// its error (PushError) as its value. No operator or call recovers from an
// error operand, so an error value on top of the stack ends the chain being
// evaluated and is its value; the functions that look at errors
// (SE.ERRORE, VAL.ERRORE...) evaluate their arguments apart.
#ifndef NUMIRA_FORMULA_EVALUATOR_H_
#define NUMIRA_FORMULA_EVALUATOR_H_

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "formula/formula.h"
#include "formula/function_ref.h"
#include "formula/or_error.h"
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
  explicit FormulaResult(Formula* formula)
      : formula_(formula), array_mode_(formula->is_array()) {}
  // A result that evaluates as in an array formula or not.
  FormulaResult(Formula* formula, bool array_mode)
      : formula_(formula), array_mode_(array_mode) {}
  FormulaResult(const FormulaResult&) = delete;
  FormulaResult& operator=(const FormulaResult&) = delete;

  Formula* formula() const { return formula_; }
  // Whether operators and calls of single values work element by element on
  // arrays and areas, as in an array formula: in one, and in the
  // expressions given to the array parameters of some functions (CERCA's
  // vectors, for one).
  bool array_mode() const { return array_mode_; }
  Workbook* workbook() const { return formula_->workbook(); }

  // --- The stack ----------------------------------------------------------
  void Clear() { stack_.clear(); }
  bool empty() const { return stack_.empty(); }
  size_t size() const { return stack_.size(); }
  // Whether the chain failed: its top is an error value.
  bool Failed() const;
  // The error the chain failed with; kNone when it did not.
  ErrorCode FailedWith() const;
  void Push(StackEntry entry) { stack_.Push(std::move(entry)); }
  void PushValue(Variant value) { stack_.PushValue(std::move(value)); }
  // The value of a call that failed.
  void PushError(ErrorCode code) { stack_.PushValue(Variant(code)); }
  // Pushes a number, or #NUM! when it is not finite.
  void PushNumber(double value);
  // Pushes a number read or computed, or its error.
  void PushNumber(const OrError<double>& number);
  // The value `read` holds, into `out`; when it holds an error instead,
  // pushes that error as the call's value and returns false.
  template <typename T>
  [[nodiscard]] bool Take(OrError<T> read, T* out) {
    if (!read) {
      PushError(read.error());
      return false;
    }
    *out = std::move(*read);
    return true;
  }
  void PushReference(const RefValue& ref) { stack_.PushReference(ref); }
  void PushArray(std::shared_ptr<const ValueArray> array) {
    stack_.PushArray(std::move(array));
  }
  StackEntry Pop() { return stack_.Pop(); }
  StackEntry& Top() { return stack_.Top(); }
  // Moves the entries of another result onto this one.
  void PushResult(FormulaResult& other);

  // The final value relative to the formula's cell; an error as
  // Variant(ErrorCode).
  [[nodiscard]] Variant Value();
  // The whole result: the value and, for array results, the array.
  [[nodiscard]] FormulaValue TakeValue();

  // Runs the chain of tokens [begin, end) of the formula.
  void EvaluateChain(uint32_t begin, uint32_t end);

  // --- Arguments of the function being called ------------------------------
  int ArgumentCount() const { return static_cast<int>(args_.size()); }
  bool ArgumentExists(int i) const { return i >= 0 && i < ArgumentCount(); }
  // The value of argument i; an argument that fails, or that the call does
  // not have (#N/A), gives its error value.
  [[nodiscard]] Variant GetArgument(int i, bool* is_constant = nullptr);
  [[nodiscard]] bool ArgumentIsOmitted(int i);
  // Lenient number: booleans count, texts from cells give #VALUE!.
  [[nodiscard]] OrError<double> GetNumber(int i);
  // As GetNumber, but a boolean gives #VALUE!.
  [[nodiscard]] OrError<double> GetStrictNumber(int i);
  // As GetNumber, a negative number giving #NUM!.
  [[nodiscard]] OrError<double> GetNonNegativeNumber(int i);
  [[nodiscard]] OrError<double> GetNonNegativeStrictNumber(int i);
  // `if_absent` when the call has no argument i, `if_omitted` when it is
  // left empty.
  [[nodiscard]] OrError<double> GetOptionalNumber(int i, double if_absent,
                                                  double if_omitted);
  [[nodiscard]] OrError<double> GetOptionalStrictNumber(int i, double if_absent,
                                                        double if_omitted);
  [[nodiscard]] Variant GetOptionalValue(int i, const Variant& if_absent,
                                         const Variant& if_omitted);
  [[nodiscard]] OrError<std::u16string> GetString(int i);
  [[nodiscard]] OrError<Criterion> GetCriteria(int i);
  // Evaluates argument i into `sub` (a result of the same formula); the
  // error it failed with, kNone when it did not.
  [[nodiscard]] ErrorCode EvaluateArgument(int i, FormulaResult* sub);
  // The reference argument i evaluates to: its error when it fails,
  // `if_not_reference` when it gives something else.
  [[nodiscard]] OrError<RefValue> GetReference(int i,
                                               ErrorCode if_not_reference);
  // The values of argument i as a matrix (a reference's cells, an array, or
  // a single value as 1 x 1).
  [[nodiscard]] OrError<std::shared_ptr<const ValueArray>> GetMatrix(int i);
  // Calls `f` for each value of argument i; `f` returns false to stop. An
  // error value stops the visit and is returned (kNone otherwise).
  // With `errors_to_callback`, error values reach `f` as Variant(ErrorCode)
  // instead of stopping the visit (the counting functions ignore them).
  [[nodiscard]] ErrorCode ForEachValue(
      int i, FunctionRef<bool(const Variant&, ValueSource)> f,
      bool offer_empty_cells = false, bool errors_to_callback = false);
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
  // SUBTOTALE: cells whose formulas call SUBTOTALE or AGGREGA themselves
  // are skipped, so that nested subtotals do not count twice.
  bool skip_subtotal_cells = false;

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
  // Runs the function's implementation, which leaves its value (an error
  // value when it fails) on the stack.
  void RunImplementation(const FunctionInfo& info);
  // Evaluates the element arguments (FunctionInfo::IsElementParam) that are
  // arrays; true when the call was made once per element (its array pushed)
  // or failed.
  bool CallElementWise(const FunctionInfo& info);
  OrError<double> OptionalNumber(int i, double if_absent, double if_omitted,
                                 bool strict);
  // Whether argument i of the call being made goes to an array parameter
  // that evaluates an expression as an array.
  bool TakesArrayExpression(int i) const;
  // After a token: when it left an error value on top, that error is all
  // the stack holds.
  bool StopAtError();
  Formula* formula_;
  bool array_mode_;
  ValueStack stack_;
  std::vector<ArgSlot> args_;
  uint32_t function_token_ = 0;
};

}  // namespace numira

#endif  // NUMIRA_FORMULA_EVALUATOR_H_
