// What the BIFF8 expression bytes need to know of the built-in functions
// beyond the function repository: the operand class each argument expects,
// and the argument count of the functions the format calls with a fixed
// count (ptgFunc carries none).
#ifndef NUMIRA_FORMATS_XLS_BIFF_FUNCTIONS_H_
#define NUMIRA_FORMATS_XLS_BIFF_FUNCTIONS_H_

#include <cstdint>

namespace numira {

struct FunctionInfo;

// The class code of the argument at 0-based `position` of the function of
// that number: 4 value class, a code with bit 3 set array class, any other
// reference class. 4 for a number not in the table.
int BiffArgumentClass(uint16_t number, int position);

// The argument count of a fixed-count call of the function of that number,
// or -1 when the function takes a variable count or is unknown.
int BiffFixedArgumentCount(uint16_t number, const FunctionInfo* info);

}  // namespace numira

#endif  // NUMIRA_FORMATS_XLS_BIFF_FUNCTIONS_H_
