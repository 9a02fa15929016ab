// The workbook the format comparisons load and save, the same data in every
// program of a comparison (the peers' scripts draw it from the same 32-bit
// LCG): nine columns of numbers where one cell in five is instead one of
// 5,000 distinct texts, and a tenth column summing each row.
#ifndef NUMIRA_BENCH_COMPARISON_WORKBOOK_H_
#define NUMIRA_BENCH_COMPARISON_WORKBOOK_H_

#include <memory>

#include "model/workbook.h"

namespace numira {

std::unique_ptr<Workbook> GenerateComparisonWorkbook(int rows);

}  // namespace numira

#endif  // NUMIRA_BENCH_COMPARISON_WORKBOOK_H_
