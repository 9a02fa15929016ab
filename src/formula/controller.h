// Recalculation: every formula of a workbook evaluated again after each
// change, formula cells read by other formulas evaluated on demand, circular
// references detected by re-entry depth and optionally iterated.
#ifndef NUMIRA_FORMULA_CONTROLLER_H_
#define NUMIRA_FORMULA_CONTROLLER_H_

#include <cstdint>
#include <vector>

#include "formula/formula.h"

namespace numira {

class SpreadSheet;
class SpreadSheetTableView;

// Thrown when formula cells nest deeper than the evaluator lets the stack
// grow: the named formula is computed first, then the evaluation retried.
struct DeferEvaluation {
  SpreadSheetFormula* formula;
};

class SpreadSheetFormulaController {
 public:
  explicit SpreadSheetFormulaController(SpreadSheet* workbook);
  ~SpreadSheetFormulaController();

  SpreadSheet* workbook() const { return workbook_; }
  void set_workbook(SpreadSheet* workbook) { workbook_ = workbook; }

  void Register(SpreadSheetFormula* formula);
  void Unregister(SpreadSheetFormula* formula);
  size_t FormulaCount() const { return live_; }
  template <class F>
  void ForEachFormula(F&& f) {
    for (SpreadSheetFormula* formula : formulas_) {
      if (formula) f(formula);
    }
  }

  bool calculating() const { return calculating_; }
  // Discards every result and evaluates every formula again.
  void RecalculateAll();
  void RecalculateIfAutomatic();
  void InvalidateAll();
  // True once per run of passes that keep finding circular references: the
  // caller shows the warning then.
  bool CheckCircularReferences();
  bool HasCircularReferences() const { return circular_in_pass_; }

  // The result of a formula, computed when needed.
  const FormulaValue& ObtainResult(SpreadSheetFormula* formula);
  // What a formula cell gives to a formula that reads it.
  void ReadFormulaCell(SpreadSheetFormula* formula, Variant* value,
                       ErrorCode* error);
  // The array formula whose area holds the position, or nullptr.
  SpreadSheetFormula* ArrayFormulaAt(SpreadSheetTableView* sheet, int32_t row,
                                     int32_t column);
  void ReadArrayElement(SpreadSheetFormula* formula, int32_t row,
                        int32_t column, Variant* value, ErrorCode* error);

  // A sheet goes away: references to it become #REF!.
  void SheetDeleted(SpreadSheetTableView* sheet);

  // Formula cells may nest this deep before evaluation is deferred.
  static constexpr int kMaxNesting = 256;

 private:
  FormulaValue Evaluate(SpreadSheetFormula* formula);
  void Compact();

  SpreadSheet* workbook_;
  std::vector<SpreadSheetFormula*>
      formulas_;  // registration order, nullptr holes
  size_t live_ = 0;
  bool calculating_ = false;
  bool circular_found_ = false;
  bool circular_in_pass_ = false;
  bool warned_ = false;
  int nesting_ = 0;
};

}  // namespace numira

#endif  // NUMIRA_FORMULA_CONTROLLER_H_
