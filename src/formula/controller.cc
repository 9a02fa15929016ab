#include "formula/controller.h"

#include <algorithm>

#include "formula/evaluator.h"
#include "model/cell.h"
#include "model/defined_names.h"
#include "model/sheet.h"
#include "model/workbook.h"

namespace numira {

SpreadSheetFormulaController::SpreadSheetFormulaController(
    SpreadSheet* workbook)
    : workbook_(workbook) {}

SpreadSheetFormulaController::~SpreadSheetFormulaController() {
  for (SpreadSheetFormula* f : formulas_) {
    if (f) f->list_index = -1;
  }
}

void SpreadSheetFormulaController::Register(SpreadSheetFormula* formula) {
  if (formula->list_index >= 0) return;
  formula->list_index = static_cast<int32_t>(formulas_.size());
  formulas_.push_back(formula);
  ++live_;
}

void SpreadSheetFormulaController::Unregister(SpreadSheetFormula* formula) {
  if (formula->list_index < 0) return;
  formulas_[formula->list_index] = nullptr;
  formula->list_index = -1;
  --live_;
  if (!calculating_ && formulas_.size() > 64 && live_ < formulas_.size() / 2)
    Compact();
}

void SpreadSheetFormulaController::Compact() {
  size_t out = 0;
  for (SpreadSheetFormula* f : formulas_) {
    if (f == nullptr) continue;
    f->list_index = static_cast<int32_t>(out);
    formulas_[out++] = f;
  }
  formulas_.resize(out);
}

void SpreadSheetFormulaController::InvalidateAll() {
  for (SpreadSheetFormula* f : formulas_) {
    if (f == nullptr) continue;
    f->depth = 0;
    f->Invalidate();
  }
}

void SpreadSheetFormulaController::RecalculateIfAutomatic() {
  if (!workbook_->OptionsBehavior().automatic_calculation) return;
  UpdateLock<SpreadSheet> lock(workbook_);
  RecalculateAll();
}

void SpreadSheetFormulaController::RecalculateAll() {
  struct Calculating {
    SpreadSheetFormulaController* c;
    explicit Calculating(SpreadSheetFormulaController* self) : c(self) {
      c->calculating_ = true;
      c->workbook_->SetCalculating(true);
    }
    ~Calculating() {
      c->calculating_ = false;
      c->workbook_->SetCalculating(false);
      c->nesting_ = 0;
      for (SpreadSheetFormula* f : c->formulas_) {
        if (f) f->ResetCallCaches();
      }
    }
  } calculating(this);
  circular_in_pass_ = false;
  InvalidateAll();
  std::vector<SpreadSheetFormula*> work;
  for (size_t i = 0; i < formulas_.size(); ++i) {
    SpreadSheetFormula* f = formulas_[i];
    if (f == nullptr) continue;
    // A formula inside another array formula's area was superseded by it.
    if (!f->is_array() && f->cell() &&
        !f->cell()->sheet()->ArrayFormulas().empty()) {
      SpreadSheetFormula* array =
          ArrayFormulaAt(f->cell()->sheet(), f->AnchorRow(), f->AnchorColumn());
      if (array && array != f) {
        f->cell()->ClearValue();  // frees the formula, leaving a hole here
        continue;
      }
    }
    circular_found_ = false;
    // Formula cells nested deeper than the stack allows are computed first,
    // deepest last in, then the waiting ones are retried.
    work.assign(1, f);
    while (!work.empty()) {
      SpreadSheetFormula* g = work.back();
      if (g->HasCachedResult()) {
        work.pop_back();
        continue;
      }
      try {
        ObtainResult(g);
        work.pop_back();
      } catch (const DeferEvaluation& d) {
        if (std::find(work.begin(), work.end(), d.formula) != work.end()) {
          // A cycle longer than the nesting limit.
          circular_found_ = true;
          FormulaValue zero;
          zero.value = Variant(int32_t{0});
          zero.circular = true;
          d.formula->SetCached(std::move(zero));
        } else {
          work.push_back(d.formula);
        }
      }
    }
    if (circular_found_) circular_in_pass_ = true;
  }
}

bool SpreadSheetFormulaController::CheckCircularReferences() {
  if (!circular_in_pass_) {
    warned_ = false;
    return false;
  }
  if (warned_) return false;
  warned_ = true;
  return true;
}

FormulaValue SpreadSheetFormulaController::Evaluate(
    SpreadSheetFormula* formula) {
  FormulaResult result(formula);
  FormulaResult* saved = formula->evaluating;
  formula->evaluating = &result;
  struct Restore {
    SpreadSheetFormula* f;
    FormulaResult* saved;
    ~Restore() { f->evaluating = saved; }
  } restore{formula, saved};
  uint32_t n = static_cast<uint32_t>(formula->tokens().size());
  result.EvaluateChain(0, n);
  if (n == 0 && formula->error_code() != ErrorCode::kNone)
    result.SetError(formula->error_code());
  if (result.NoError() && !result.empty() &&
      result.Top().kind != StackEntry::Kind::kList &&
      result.Top().kind != StackEntry::Kind::kArray) {
    // Reading the value once settles implicit intersection errors.
    Variant v;
    ErrorCode e;
    result.EntryValue(result.Top(), &v, &e);
    if (e != ErrorCode::kNone &&
        !(formula->is_array() &&
          result.Top().kind == StackEntry::Kind::kReference)) {
      result.SetError(e);
    }
  }
  return result.TakeValue();
}

const FormulaValue& SpreadSheetFormulaController::ObtainResult(
    SpreadSheetFormula* formula) {
  if (formula->has_cached_) return formula->cached_;
  if (const FormulaAsWritten* kept = formula->as_written()) {
    // Never computed: the value the file cached stands.
    FormulaValue cached;
    cached.value = kept->value;
    cached.error = kept->error;
    formula->SetCached(std::move(cached));
    return formula->cached_;
  }
  if (!calculating_) {
    FormulaValue zero;
    zero.value = Variant(int32_t{0});
    formula->SetCached(std::move(zero));
    return formula->cached_;
  }
  if (nesting_ >= kMaxNesting) throw DeferEvaluation{formula};
  int32_t d = formula->depth;
  if (d > 0) formula->KeepCallCaches();
  ++formula->depth;
  FormulaValue result;
  bool evaluate = true;
  if (formula->depth >= 2) {
    const SpreadSheetOptionsBehavior& o = workbook_->OptionsBehavior();
    int32_t limit =
        o.iterative_calculation
            ? std::max<int32_t>(o.iterative_calculation_max_count, 0) + 1
            : 1;
    if (formula->depth >= limit) {
      result.value = Variant(int32_t{0});
      if (limit == 1) circular_found_ = true;
      evaluate = false;
    }
  }
  if (evaluate) {
    ++nesting_;
    try {
      result = Evaluate(formula);
    } catch (...) {
      --nesting_;
      formula->depth = d;
      formula->KeepCallCaches();  // it is retried
      throw;
    }
    --nesting_;
  }
  if (circular_found_) {
    result = FormulaValue();
    result.value = Variant(int32_t{0});
    result.circular = true;
  }
  formula->SetCached(std::move(result));
  if (d == 0) formula->depth = 0;
  if (SpreadSheetCell* cell = formula->cell()) cell->FormulaResultChanged();
  return formula->cached_;
}

void SpreadSheetFormulaController::ReadFormulaCell(SpreadSheetFormula* formula,
                                                   Variant* value,
                                                   ErrorCode* error) {
  const FormulaValue& r =
      formula->has_cached_ ? formula->cached_ : ObtainResult(formula);
  if (r.circular) circular_found_ = true;
  *error = r.error;
  if (r.array && r.error == ErrorCode::kNone) {
    *value = r.array->At(0, 0);
    if (value->IsError()) *error = value->AsError();
    return;
  }
  *value = r.value;
}

SpreadSheetFormula* SpreadSheetFormulaController::ArrayFormulaAt(
    SpreadSheetTableView* sheet, int32_t row, int32_t column) {
  for (SpreadSheetFormula* f : sheet->ArrayFormulas()) {
    if (f->ArrayArea().Contains(row, column)) return f;
  }
  return nullptr;
}

void SpreadSheetFormulaController::ReadArrayElement(SpreadSheetFormula* formula,
                                                    int32_t row, int32_t column,
                                                    Variant* value,
                                                    ErrorCode* error) {
  const FormulaValue& r = ObtainResult(formula);
  if (r.circular) circular_found_ = true;
  *error = r.error;
  *value = r.value;
  if (r.error != ErrorCode::kNone) return;
  CellArea area = formula->ArrayArea();
  if (!r.array) {
    if (row != area.top || column != area.left) {
      // A single value fills the whole area.
      *value = r.value;
    }
    return;
  }
  *value = r.array->Broadcast(row - area.top, column - area.left);
  if (value->IsError()) *error = value->AsError();
}

void SpreadSheetFormulaController::SheetDeleted(SpreadSheetTableView* sheet) {
  for (SpreadSheetFormula* f : formulas_) {
    if (f) f->SheetDeleted(sheet);
  }
  if (SpreadSheetDefinedNames* names = workbook_->DefinedNames()) {
    for (int i = 0; i < names->Count(); ++i) {
      if (SpreadSheetFormula* f = names->Items(i)->formula())
        f->SheetDeleted(sheet);
    }
  }
}

}  // namespace numira
