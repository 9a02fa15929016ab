// The values a formula's evaluation works on: single values, references to
// areas, arrays, and the stack that holds them.
#ifndef NUMIRA_FORMULA_VALUE_STACK_H_
#define NUMIRA_FORMULA_VALUE_STACK_H_

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "model/types.h"
#include "platform/variant.h"

namespace numira {

class Sheet;

// A rectangle of a sheet used as a value.
struct RefValue {
  Sheet* sheet = nullptr;  // nullptr: a deleted sheet (#REF!)
  CellArea area;
  bool IsCell() const {
    return area.left == area.right && area.top == area.bottom;
  }
};

// The most elements an array built by an evaluation may have; a larger one
// is #NUM!.
constexpr int64_t kMaxArrayElements = 16 * 1048576;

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

// The value stack of an evaluation. Its storage is reused from finished
// stacks: a recalculation makes one per formula and more per argument.
class ValueStack {
 public:
  ValueStack();
  ~ValueStack();
  ValueStack(const ValueStack&) = delete;
  ValueStack& operator=(const ValueStack&) = delete;

  bool empty() const { return entries_.empty(); }
  size_t size() const { return entries_.size(); }
  void clear() { entries_.clear(); }
  void Push(StackEntry entry) { entries_.push_back(std::move(entry)); }
  void PushValue(Variant value);
  void PushReference(const RefValue& ref);
  void PushArray(std::shared_ptr<const ValueArray> array);
  // The top entry, removed; a null value when the stack is empty.
  StackEntry Pop();
  StackEntry& Top() { return entries_.back(); }
  const StackEntry& Top() const { return entries_.back(); }
  // Drops the entries above `depth`.
  void Truncate(size_t depth) {
    entries_.resize(std::min(entries_.size(), depth));
  }
  // Moves every entry of `other` onto this stack.
  void Append(ValueStack& other);

  std::vector<StackEntry>::iterator begin() { return entries_.begin(); }
  std::vector<StackEntry>::iterator end() { return entries_.end(); }
  std::vector<StackEntry>::const_iterator begin() const {
    return entries_.begin();
  }
  std::vector<StackEntry>::const_iterator end() const { return entries_.end(); }

 private:
  std::vector<StackEntry> entries_;
};

}  // namespace numira

#endif  // NUMIRA_FORMULA_VALUE_STACK_H_
