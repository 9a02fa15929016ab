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
  kPlain,  // numbers and dates from cells and arrays; numbers, booleans and
           // convertible texts from constant arguments; errors stop
  kA,      // as plain, and booleans from cells as 1/0, texts from cells as 0
  kCount,  // as plain, but errors are ignored (not counted)
};

struct ValueCollector {
  int64_t visited = 0;         // every value offered
  int64_t empty = 0;           // empty cells offered
  int64_t rejected = 0;        // values refused (null from cells and arrays...)
  int64_t texts = 0;           // texts met that were not taken
  int64_t non_zero = 0;        // accepted values that are not zero
  std::vector<double> values;  // the accepted numbers, in arrival order
  // When false, accepted numbers are only counted and summed (sums over
  // large ranges need no list).
  bool keep_values = true;
  int64_t count = 0;    // accepted numbers
  long double sum = 0;  // their sum
  int64_t numbers() const { return count; }
  void Accept(double d) {
    ++count;
    sum += d;
    if (d != 0) ++non_zero;
    if (keep_values) values.push_back(d);
  }
};

// Collects the values of arguments first..last (last -1: to the end).
// Returns false with the result's error set when an error stopped it (or a
// constant text did not convert, #VALUE!).
bool CollectValues(FormulaResult& r, CollectMode mode,
                   ValueCollector* collector, int first = 0, int last = -1);

// Aggregates called without arguments, or whose first argument has more
// than 255 tokens, give #N/A; true when that was set.
bool RejectBadAggregateCall(FormulaResult& r);

}  // namespace numira

#endif  // NUMIRA_FUNCTIONS_COMMON_H_
