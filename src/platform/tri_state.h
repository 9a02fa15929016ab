// A setting that is on, off, or left to what stands above it (a sheet's
// option to the workbook's, a format's flag to the value's kind).
#ifndef NUMIRA_PLATFORM_TRI_STATE_H_
#define NUMIRA_PLATFORM_TRI_STATE_H_

#include <cstdint>

namespace numira {

enum class TriState : uint8_t { kFalse = 0, kTrue = 1, kDefault = 2 };

}  // namespace numira

#endif  // NUMIRA_PLATFORM_TRI_STATE_H_
