// How formulas read one kind of value as another: texts as numbers, dates
// or typed input, any value as text, and the order of mixed values.
#ifndef NUMIRA_FORMULA_COERCION_H_
#define NUMIRA_FORMULA_COERCION_H_

#include <string>

#include "platform/variant.h"

namespace numira {

// A value as a number by the operator rules (texts converted); false: #VALUE!.
[[nodiscard]] bool ValueToNumber(const Variant& v, double* out);
// A value as text by the variant rules (an error gives its name).
[[nodiscard]] std::u16string ValueToText(const Variant& v);
// Typed-input conversion used for texts in cells, criteria and constants.
[[nodiscard]] bool ConvertTypedText(const std::u16string& text, Variant* out);
// The date serial of a text the platform reads as a date (serials 1 to 60
// decreased by one); false when it is none or not positive.
[[nodiscard]] bool TextToDateSerial(const std::u16string& text, double* serial);
// -1, 0 or 1 by the comparison rules of formulas (texts ignore case).
[[nodiscard]] int CompareValues(const Variant& a, const Variant& b);

}  // namespace numira

#endif  // NUMIRA_FORMULA_COERCION_H_
