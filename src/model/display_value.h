// The formatted form of a cell's value: what the grid shows.
#ifndef NUMIRA_MODEL_DISPLAY_VALUE_H_
#define NUMIRA_MODEL_DISPLAY_VALUE_H_

#include <cstdint>
#include <string>

#include "model/types.h"
#include "platform/variant.h"

namespace numira {

struct DisplayValue {
  std::u16string text;
  uint32_t color = kDefaultColor;  // kDefaultColor: the cell's font colour
  bool is_numeric = false;         // right-aligned under the general alignment
  bool is_error = false;           // the format cannot show the value (####)
  // Cache key: the format code and the value it was computed for.
  bool valid = false;
  std::u16string format_code;
  Variant value;
};

}  // namespace numira

#endif  // NUMIRA_MODEL_DISPLAY_VALUE_H_
