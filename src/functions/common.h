// Helpers the worksheet function families share: the aggregate collection
// of values, date serials with the 1900 quirk, and result pushing.
#ifndef NUMIRA_FUNCTIONS_COMMON_H_
#define NUMIRA_FUNCTIONS_COMMON_H_

#include <cstdint>
#include <vector>

#include "formula/evaluator.h"

namespace numira {

// A date-time counts as its serial, those from 0 to 60 one less (the 1900
// calendar counts a 29 February 1900 that never was). Other values as they
// are (booleans 1 and 0).
double SerialValue(const Variant& v);

// How an aggregate takes the values of its arguments.
enum class CollectMode : uint8_t {
  // Numbers and date-times from cells and arrays; numbers, booleans and
  // texts that convert from constant arguments. An error value, or a
  // constant text that does not convert (#VALUE!), stops the collection.
  kPlain,
  // As plain, and booleans from cells and arrays as 1 or 0, their texts as 0.
  kA,
  // As plain, but error values are passed over as if they were not there,
  // and a constant text that does not convert is only counted as a text.
  kCount,
};

// What a collection met.
struct ValueTally {
  int64_t visited = 0;   // values offered, error values aside
  int64_t empty = 0;     // empty values
  int64_t rejected = 0;  // nulls from cells and arrays
  int64_t texts = 0;     // texts that were not taken as numbers
  int64_t numbers = 0;   // accepted numbers
  // Values the cells of references offered, errors included (the cells of
  // an area that are not offered are empty).
  int64_t from_cells = 0;
};

// Visits every value of the arguments from `first` to `last` (-1: to the
// end) and hands each accepted number (date-times as serials) to `take`.
// The error that stopped the collection; kNone when none did.
[[nodiscard]] ErrorCode CollectValues(FormulaResult& r, CollectMode mode,
                                      int first, int last, ValueTally* tally,
                                      FunctionRef<void(double)> take);

// Aggregates called without arguments, or whose first argument has more
// than 255 tokens, give #N/A; true when that was pushed as the call's value.
bool RejectBadAggregateCall(FormulaResult& r);

}  // namespace numira

#endif  // NUMIRA_FUNCTIONS_COMMON_H_
