// Compares two workbooks as a user sees them: sheets, cell values and
// formulas, styles, row and column sizes, names, merged areas, hyperlinks,
// comments, print set-up. Used by undo round trips and file round trips.
#ifndef NUMIRA_TESTS_WORKBOOK_COMPARE_H_
#define NUMIRA_TESTS_WORKBOOK_COMPARE_H_

#include <string>

namespace numira {

class Workbook;

struct CompareOptions {
  bool styles = true;
  bool sizes = true;     // row heights and column widths
  bool formulas = true;  // formula texts (else only values)
  bool values = true;    // computed values of formulas
  bool sheet_order = true;
  bool print = true;  // page set-up, print area, page breaks
  bool view = true;   // zoom, shown parts, default sizes, date system
};

// Empty when equal, else a description of the first differences (up to a
// few dozen lines).
std::string CompareWorkbooks(Workbook& a, Workbook& b,
                             const CompareOptions& options = {});

}  // namespace numira

#endif  // NUMIRA_TESTS_WORKBOOK_COMPARE_H_
