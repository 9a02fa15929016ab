// A value read for a worksheet function, or the error value that stands in
// its place: an argument that does not convert, or whose evaluation failed,
// comes back as its error code.
#ifndef NUMIRA_FORMULA_OR_ERROR_H_
#define NUMIRA_FORMULA_OR_ERROR_H_

#include <utility>

#include "platform/variant.h"

namespace numira {

template <typename T>
class [[nodiscard]] OrError {
 public:
  OrError(T value) : value_(std::move(value)) {}  // NOLINT: implicit
  OrError(ErrorCode error) : error_(error) {}     // NOLINT: implicit

  bool ok() const { return error_ == ErrorCode::kNone; }
  explicit operator bool() const { return ok(); }
  ErrorCode error() const { return error_; }

  const T& operator*() const { return value_; }
  T& operator*() { return value_; }
  const T* operator->() const { return &value_; }
  T* operator->() { return &value_; }

 private:
  T value_{};
  ErrorCode error_ = ErrorCode::kNone;
};

}  // namespace numira

#endif  // NUMIRA_FORMULA_OR_ERROR_H_
