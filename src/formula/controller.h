// Recalculation: every formula of a workbook evaluated again after each
// change, formula cells read by other formulas evaluated on demand, circular
// references detected by re-entry depth and optionally iterated.
#ifndef NUMIRA_FORMULA_CONTROLLER_H_
#define NUMIRA_FORMULA_CONTROLLER_H_

#include <cstdint>
#include <vector>

#include "formula/formula.h"

namespace numira {

class Workbook;
class Sheet;

// Thrown when formula cells nest deeper than the evaluator lets the stack
// grow: the named formula is computed first, then the evaluation retried.
struct DeferEvaluation {
  Formula* formula;
};

class Recalculator {
 public:
  explicit Recalculator(Workbook* workbook);
  ~Recalculator();

  Workbook* workbook() const { return workbook_; }
  void set_workbook(Workbook* workbook) { workbook_ = workbook; }

  void Register(Formula* formula);
  void Unregister(Formula* formula);
  size_t FormulaCount() const { return live_; }
  template <class F>
  void ForEachFormula(F&& f) {
    for (Formula* formula : formulas_) {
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
  const FormulaValue& ObtainResult(Formula* formula);
  // What a formula cell gives to a formula that reads it.
  // An error as Variant(ErrorCode).
  [[nodiscard]] Variant ReadFormulaCell(Formula* formula);
  // The array formula whose area holds the position, or nullptr.
  Formula* ArrayFormulaAt(Sheet* sheet, int32_t row, int32_t column);
  // The value shown in one cell of an array formula's area; an error as
  // Variant(ErrorCode).
  [[nodiscard]] Variant ReadArrayElement(Formula* formula, int32_t row,
                                         int32_t column);

  // A sheet goes away: references to it become #REF!.
  void SheetDeleted(Sheet* sheet);

  // Formula cells may nest this deep before evaluation is deferred.
  static constexpr int kMaxNesting = 256;

 private:
  FormulaValue Evaluate(Formula* formula);
  void Compact();

  Workbook* workbook_;
  std::vector<Formula*> formulas_;  // registration order, nullptr holes
  size_t live_ = 0;
  bool calculating_ = false;
  bool circular_found_ = false;
  bool circular_in_pass_ = false;
  bool warned_ = false;
  int nesting_ = 0;
};

}  // namespace numira

#endif  // NUMIRA_FORMULA_CONTROLLER_H_
