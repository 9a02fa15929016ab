/*
 * Backs Variant equality: two values match only with one type, then compare through the union
 * member that type fills. Also keeps the static empty text that AsString returns for non-strings.
 */
#include "platform/variant.h"

namespace numira {

const std::u16string& Variant::EmptyText() {
  static const std::u16string empty;
  return empty;
}

bool Variant::SameAs(const Variant& other) const {
  if (type_ != other.type_) return false;
  switch (type_) {
    case Type::kEmpty:
    case Type::kNull:
      return true;
    case Type::kBoolean:
      return b_ == other.b_;
    case Type::kInteger:
      return i_ == other.i_;
    case Type::kFloat:
    case Type::kDateTime:
      return d_ == other.d_;
    case Type::kCurrency:
      return i64_ == other.i64_;
    case Type::kString:
      // Copies share one StringRep, so equal pointers settle it before the texts are compared by
      // content.
      return s_ == other.s_ || s_->text == other.s_->text;
    case Type::kError:
      return e_ == other.e_;
  }
  return false;
}

}  // namespace numira
