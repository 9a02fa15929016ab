/*
 * Implements array broadcasting and the evaluation value stack, whose entry vectors are recycled
 * through a per-thread pool: construction takes a pooled vector when there is one, destruction
 * clears its vector and returns it.
 */
#include "formula/value_stack.h"

namespace numira {

Variant ValueArray::Broadcast(int32_t row, int32_t column) const {
  // Example: a 1x3 array read at row 4, column 2 gives At(0, 2); column 5 gives #N/A.
  int32_t r = rows_ == 1 ? 0 : row;
  int32_t c = columns_ == 1 ? 0 : column;
  if (r >= rows_ || c >= columns_) return Variant(ErrorCode::kNA);
  return At(r, c);
}

namespace {

// Storage of finished stacks, reused.
thread_local std::vector<std::vector<StackEntry>> spare_stacks;

}  // namespace

ValueStack::ValueStack() {
  if (!spare_stacks.empty()) {
    entries_ = std::move(spare_stacks.back());
    spare_stacks.pop_back();
  } else {
    entries_.reserve(8);
  }
}

ValueStack::~ValueStack() {
  // The pool keeps at most 64 vectors, each of capacity 64 or less, so a stack that grew large
  // frees its storage.
  if (spare_stacks.size() < 64 && entries_.capacity() <= 64) {
    entries_.clear();
    spare_stacks.push_back(std::move(entries_));
  }
}

void ValueStack::PushValue(Variant value) {
  StackEntry e;
  e.value = std::move(value);
  entries_.push_back(std::move(e));
}

void ValueStack::PushReference(const RefValue& ref) {
  StackEntry e;
  e.kind = StackEntry::Kind::kReference;
  e.ref = ref;
  entries_.push_back(std::move(e));
}

void ValueStack::PushArray(std::shared_ptr<const ValueArray> array) {
  StackEntry e;
  e.kind = StackEntry::Kind::kArray;
  e.array = std::move(array);
  entries_.push_back(std::move(e));
}

StackEntry ValueStack::Pop() {
  // Popping an empty stack gives a kValue entry holding a null Variant.
  if (entries_.empty()) {
    StackEntry e;
    e.value = Variant::Null();
    return e;
  }
  StackEntry e = std::move(entries_.back());
  entries_.pop_back();
  return e;
}

void ValueStack::Append(ValueStack& other) {
  for (StackEntry& e : other.entries_) entries_.push_back(std::move(e));
  // `other` ends empty but keeps its capacity.
  other.entries_.clear();
}

}  // namespace numira
