// Calls of worksheet functions: the argument slots of a call, the run of the
// function's implementation, and the per-pass cache of a call's result.
#include <cassert>
#include <exception>

#include "formula/controller.h"
#include "formula/evaluator.h"
#include "formula/function_repository.h"
#include "model/workbook.h"

namespace numira {

void FormulaResult::CalculateFunction(uint32_t index) {
  const FormulaToken& t = formula_->tokens()[index];
  const FunctionInfo* info = t.function;
  if (info == nullptr || info->proc == nullptr) {
    PushError(ErrorCode::kName);
    return;
  }
  // Argument slots: the containers among the children.
  std::vector<ArgSlot> saved_args = std::move(args_);
  uint32_t saved_token = function_token_;
  args_.clear();
  const std::vector<FormulaToken>& tokens = formula_->tokens();
  for (uint32_t i = index + 1; i < index + t.span; i += tokens[i].span) {
    if (tokens[i].kind == TokenKind::kContainer) {
      args_.push_back(ArgSlot{i, false, Variant()});
    }
  }
  function_token_ = index;
  CallImplementation(t, index);
  args_ = std::move(saved_args);
  function_token_ = saved_token;
}

void FormulaResult::RunImplementation(const FunctionInfo& info) {
  size_t depth = stack_.size();
  try {
    info.proc(*this);
  } catch (const std::exception&) {
    // Running out of memory (std::bad_alloc, std::length_error), a text
    // position out of range or a model's numira::Error: the call gives
    // #VALUE!. DeferEvaluation goes on to the recalculation that retries.
    stack_.Truncate(depth);
    PushError(ErrorCode::kValue);
    return;
  }
  if (stack_.size() <= depth) PushError(ErrorCode::kValue);
  assert(stack_.size() == depth + 1);  // a call leaves exactly its value
}

void FormulaResult::CallImplementation(const FormulaToken& t, uint32_t index) {
  const FunctionInfo& info = *t.function;
  if ((info.flags == 0 || info.criteria_arrays) && CallElementWise(info)) {
    return;
  }
  // Once, with the per-pass cache.
  Formula::CallCache* cache = workbook()->recalculator()->calculating()
                                  ? formula_->CallCacheOf(index)
                                  : nullptr;
  if (cache && cache->valid) {
    if (cache->value.array) {
      PushArray(cache->value.array);
    } else {
      PushValue(cache->value.value);
    }
    return;
  }
  RunImplementation(info);
  if (cache) {
    const StackEntry& top = stack_.Top();
    if (top.kind == StackEntry::Kind::kValue) {
      cache->valid = true;
      cache->value.value = top.value;
    } else if (top.kind == StackEntry::Kind::kArray) {
      cache->valid = true;
      cache->value.array = top.array;
    }
  }
}

}  // namespace numira
