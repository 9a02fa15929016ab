// Evaluation of a formula's postfix chain on a value stack, and the argument
// helpers every worksheet function reads its arguments with.
#ifndef NUMIRA_FORMULA_EVALUATOR_H_
#define NUMIRA_FORMULA_EVALUATOR_H_

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "formula/formula.h"
#include "model/types.h"
#include "platform/variant.h"

namespace numira {

class Cell;
class Sheet;

// A non-owning reference to a callable (cheap to pass, no allocation).
template <class Signature>
class FunctionRef;
template <class R, class... Args>
class FunctionRef<R(Args...)> {
 public:
  template <class F, class = std::enable_if_t<
                         !std::is_same_v<std::decay_t<F>, FunctionRef>>>
  FunctionRef(F&& f)  // NOLINT
      : object_(const_cast<void*>(static_cast<const void*>(&f))),
        call_([](void* o, Args... args) -> R {
          return (*static_cast<std::remove_reference_t<F>*>(o))(
              std::forward<Args>(args)...);
        }) {}
  R operator()(Args... args) const {
    return call_(object_, std::forward<Args>(args)...);
  }

 private:
  void* object_;
  R (*call_)(void*, Args...);
};

// A rectangle of a sheet used as a value.
struct RefValue {
  Sheet* sheet = nullptr;  // nullptr: a deleted sheet (#REF!)
  CellArea area;
  bool IsCell() const {
    return area.left == area.right && area.top == area.bottom;
  }
};

// A two-dimensional array of values; errors are Variant(ErrorCode).
class ValueArray {
 public:
  ValueArray(int32_t columns, int32_t rows)
      : columns_(columns),
        rows_(rows),
        values_(static_cast<size_t>(columns) * rows) {}
  int32_t columns() const { return columns_; }
  int32_t rows() const { return rows_; }
  Variant& At(int32_t row, int32_t column) {
    return values_[Index(row, column)];
  }
  const Variant& At(int32_t row, int32_t column) const {
    return values_[Index(row, column)];
  }
  // With the repetition rule: a single row or column repeats; beyond the
  // size, #N/A.
  Variant Broadcast(int32_t row, int32_t column) const;

 private:
  size_t Index(int32_t row, int32_t column) const {
    return static_cast<size_t>(row) * columns_ + column;
  }
  int32_t columns_;
  int32_t rows_;
  std::vector<Variant> values_;
};

struct StackEntry {
  enum class Kind : uint8_t { kValue, kReference, kArray, kList };
  Kind kind = Kind::kValue;
  Variant value;
  RefValue ref;
  std::shared_ptr<const ValueArray> array;
  uint32_t list_token = 0;  // kList: the list token in the formula
};

// How a value reached a callback of ForEachValue.
enum class ValueSource : uint8_t {
  kConstant,   // a literal argument or the value of an expression
  kReference,  // a cell of a referenced area (empty cells come as empty)
  kArray,      // an element of an array
};

// The tests of the criteria functions (CONTA.SE, SOMMA.SE...).
struct Criterion {
  FormulaOperator op = FormulaOperator::kEqual;
  Variant operand;  // a converted value, or an upper-cased text
  // Whether a cell value satisfies the criterion.
  bool Matches(const Variant& value) const;
  // Readies a text operand for matching many cells (GetCriteria does it).
  void Prepare();

 private:
  // Literal segments of a wildcard pattern, and what stands before each.
  struct Segment {
    std::u16string text;
    char16_t before = 0;  // 0 (start), '*' or '?'
  };
  bool MatchesText(std::u16string_view upper_text) const;
  bool MatchFrom(std::u16string_view upper_text, size_t segment,
                 size_t position) const;
  bool prepared_ = false;
  bool wildcards_ = false;
  std::vector<Segment> segments_;
};

class FormulaResult {
 public:
  explicit FormulaResult(Formula* formula);
  ~FormulaResult();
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
  void Push(StackEntry entry) { stack_.push_back(std::move(entry)); }
  void PushValue(Variant value);
  // Pushes a number, or #NUM! when it is not finite.
  void PushNumber(double value);
  void PushReference(const RefValue& ref);
  void PushArray(std::shared_ptr<const ValueArray> array);
  StackEntry Pop();
  StackEntry& Top() { return stack_.back(); }
  // Moves the entries (or the error) of another result onto this one.
  void PushResult(FormulaResult& other);

  // The final value relative to the formula's cell.
  void GetValue(Variant* value, ErrorCode* error);
  // The whole result: value, error and (for array results) the array.
  FormulaValue TakeValue();

  // Runs the chain of tokens [begin, end) of the formula.
  void EvaluateChain(uint32_t begin, uint32_t end);

  // --- Arguments of the function being called ------------------------------
  int ArgumentCount() const { return static_cast<int>(args_.size()); }
  bool ArgumentExists(int i) const { return i >= 0 && i < ArgumentCount(); }
  // Evaluates argument i; false (and the error set) when it fails.
  bool GetArgument(int i, Variant* value, bool* is_constant = nullptr);
  bool ArgumentIsOmitted(int i);
  // Lenient number: booleans count, texts from cells give #VALUE!.
  double GetNumber(int i);
  // As GetNumber, but a boolean gives #VALUE!.
  double GetStrictNumber(int i);
  double GetNonNegativeNumber(int i);
  double GetNonNegativeStrictNumber(int i);
  double GetOptionalNumber(int i, double if_absent, double if_omitted);
  double GetOptionalStrictNumber(int i, double if_absent, double if_omitted);
  Variant GetOptionalValue(int i, const Variant& if_absent,
                           const Variant& if_omitted);
  std::u16string GetString(int i);
  bool GetCriteria(int i, Criterion* criterion);
  // Evaluates argument i into `sub` (a result of the same formula).
  bool EvaluateArgument(int i, FormulaResult* sub);
  // The reference argument i evaluates to; false when it is not one.
  bool GetReference(int i, RefValue* ref);
  // The values of argument i as a matrix (a reference's cells, an array, or
  // a single value as 1 x 1).
  bool GetMatrix(int i, std::shared_ptr<const ValueArray>* matrix);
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
  // The value of a cell that exists (outside any array formula's area).
  void ReadExistingCell(Cell* cell, Variant* value, ErrorCode* error);
  void ReadCell(Sheet* sheet, int32_t row, int32_t column, Variant* value,
                ErrorCode* error);
  // Calls f(row, column, value, error) for every cell of the area that
  // exists (or for every cell with `all`), row by row.
  void ForEachCellValue(
      const RefValue& ref, bool all,
      FunctionRef<bool(int32_t, int32_t, const Variant&, ErrorCode)> f);
  // The value of a stack entry relative to the formula's cell (implicit
  // intersection for areas).
  void EntryValue(const StackEntry& entry, Variant* value, ErrorCode* error);
  // Dimensions of an entry (columns, rows).
  void EntryDimension(const StackEntry& entry, int32_t* columns, int32_t* rows);
  // The element (row, column) of an entry with the repetition rule.
  void EntryElement(const StackEntry& entry, int32_t row, int32_t column,
                    Variant* value, ErrorCode* error);
  // A reference token's rectangle.
  RefValue ResolveReference(const FormulaReference& ref) const;

  // SUBTOTALE with codes above 100: values in hidden rows are skipped.
  bool skip_hidden_rows = false;

 private:
  friend class FunctionCall;
  struct ArgSlot {
    uint32_t container;  // token index of the argument's container
    bool replaced = false;
    Variant replacement;
    ErrorCode replacement_error = ErrorCode::kNone;
  };

  void Calculate(uint32_t index);
  void CalculateOperator(FormulaOperator op);
  void CalculateFunction(uint32_t index);
  void CalculateDefinedName(uint32_t index);
  void CallImplementation(const FormulaToken& token, uint32_t index);
  double OptionalNumber(int i, double if_absent, double if_omitted,
                        bool strict);
  bool ConvertNumber(const Variant& v, bool is_constant, bool strict,
                     double* out);

  Formula* formula_;
  ErrorCode error_ = ErrorCode::kNone;
  std::vector<StackEntry> stack_;
  std::vector<ArgSlot> args_;
  uint32_t function_token_ = 0;
};

// Operators on values, shared with the functions.
// Arithmetic and comparison of two scalars under the evaluation rules.
void ApplyBinaryOperator(FormulaOperator op, const Variant& a, const Variant& b,
                         Variant* result, ErrorCode* error);
// -1, 0 or 1 by the comparison rules of formulas (texts ignore case).
int CompareValues(const Variant& a, const Variant& b);
// A value as a number by the operator rules (texts converted); false: #VALUE!.
bool ValueToNumber(const Variant& v, double* out);
// A value as text by the variant rules.
std::u16string ValueToText(const Variant& v);
// Typed-input conversion used for texts in cells, criteria and constants.
bool ConvertTypedText(const std::u16string& text, Variant* out);
// Wildcard matching ("*", "?", "~" escapes); texts compared upper-cased.
// Returns the position of the match, or -1; `anchored` requires the match at
// `start`, `whole` the pattern (without wildcards) to equal the text.
int WildcardMatch(std::u16string_view pattern, std::u16string_view text,
                  size_t start);
bool WildcardMatches(std::u16string_view pattern, std::u16string_view text);
bool HasWildcards(std::u16string_view pattern);

// The date serial of a text the platform reads as a date (serials 1 to 60
// decreased by one); false when it is none or not positive.
bool TextToDateSerial(const std::u16string& text, double* serial);

}  // namespace numira

#endif  // NUMIRA_FORMULA_EVALUATOR_H_
