/*
 * Keeps the registry of a workbook's formulas and drives recalculation. Each formula remembers its
 * slot in list_index. Unregistering leaves a nullptr hole in that slot, and Compact squeezes the
 * holes out, but only when no pass is running. RecalculateAll invalidates every formula and then
 * obtains each result through ObtainResult. ObtainResult evaluates on demand, counts re-entries in
 * each formula's depth to catch circular references, and throws DeferEvaluation past kMaxNesting
 * nested evaluations; the pass then computes the deeper formula first and retries. Circular flags
 * raised during a pass feed CheckCircularReferences.
 */
#include "formula/controller.h"

#include <algorithm>
#include <exception>

#include "formula/evaluator.h"
#include "model/cell.h"
#include "model/defined_names.h"
#include "model/sheet.h"
#include "model/workbook.h"

namespace numira {

Recalculator::Recalculator(Workbook* workbook) : workbook_(workbook) {}

// Detaches the surviving formulas, so a later Unregister on them returns early.
Recalculator::~Recalculator() {
  for (Formula* f : formulas_) {
    if (f) f->list_index = -1;
  }
}

void Recalculator::Register(Formula* formula) {
  // Registering twice does nothing; a non-negative slot index doubles as the registered flag.
  if (formula->list_index >= 0) return;
  formula->list_index = static_cast<int32_t>(formulas_.size());
  formulas_.push_back(formula);
  ++live_;
}

void Recalculator::Unregister(Formula* formula) {
  if (formula->list_index < 0) return;
  // The slot becomes nullptr rather than being erased, so the list_index of every other formula
  // stays valid.
  formulas_[formula->list_index] = nullptr;
  formula->list_index = -1;
  --live_;
  // Compacts only outside a pass, above 64 slots, and when fewer than half are live; e.g. 100
  // slots with 49 live compact, while 100 slots with 50 live do not.
  if (!calculating_ && formulas_.size() > 64 && live_ < formulas_.size() / 2)
    Compact();
}

void Recalculator::Compact() {
  size_t out = 0;
  for (Formula* f : formulas_) {
    if (f == nullptr) continue;
    // Each survivor's list_index is rewritten to its new slot, and registration order is kept.
    f->list_index = static_cast<int32_t>(out);
    formulas_[out++] = f;
  }
  formulas_.resize(out);
}

void Recalculator::InvalidateAll() {
  for (Formula* f : formulas_) {
    if (f == nullptr) continue;
    // Depth goes back to 0, so every formula starts the pass as not being evaluated.
    f->depth = 0;
    f->Invalidate();
  }
}

void Recalculator::RecalculateIfAutomatic() {
  if (!workbook_->behavior_options().automatic_calculation) return;
  UpdateLock<Workbook> lock(workbook_);
  RecalculateAll();
}

void Recalculator::RecalculateAll() {
  // Scope guard. It marks the recalculator and the workbook as calculating. On any exit,
  // exceptions included, it clears both flags, resets nesting and resets every formula's call
  // caches.
  struct Calculating {
    Recalculator* c;
    explicit Calculating(Recalculator* self) : c(self) {
      c->calculating_ = true;
      c->workbook_->SetCalculating(true);
    }
    ~Calculating() {
      c->calculating_ = false;
      c->workbook_->SetCalculating(false);
      c->nesting_ = 0;
      for (Formula* f : c->formulas_) {
        if (f) f->ResetCallCaches();
      }
    }
  } calculating(this);
  // The pass-wide flag restarts here; circular_found_ below is reset for each top-level formula.
  circular_in_pass_ = false;
  InvalidateAll();
  std::vector<Formula*> work;
  // Slots may turn into nullptr during the loop (ClearValue below), and the null check skips them.
  // The vector is not compacted while calculating_ is set, so indices stay valid.
  for (size_t i = 0; i < formulas_.size(); ++i) {
    Formula* f = formulas_[i];
    if (f == nullptr) continue;
    // A formula inside another array formula's area was superseded by it.
    if (!f->is_array() && f->cell() &&
        !f->cell()->sheet()->array_formulas().empty()) {
      Formula* array =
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
    // The formula being worked on sits on top; a deferred formula is pushed above it, computed
    // first, and then the one below is retried.
    while (!work.empty()) {
      Formula* g = work.back();
      // A formula already computed while another one was being evaluated is simply dropped.
      if (g->HasCachedResult()) {
        work.pop_back();
        continue;
      }
      try {
        ObtainResult(g);
        work.pop_back();
      } catch (const DeferEvaluation& d) {
        // The deferred formula already waits lower on the stack, so retrying it would defer again
        // without end; it is given 0, marked circular.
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

bool Recalculator::CheckCircularReferences() {
  // Returns true only for the first pass of a run that keeps finding circular references; a pass
  // without any rearms the warning.
  if (!circular_in_pass_) {
    warned_ = false;
    return false;
  }
  if (warned_) return false;
  warned_ = true;
  return true;
}

FormulaValue Recalculator::Evaluate(Formula* formula) {
  FormulaResult result(formula);
  // The formula's current evaluating pointer is saved and restored on every exit, so nested
  // evaluations of the same formula unwind in order.
  FormulaResult* saved = formula->evaluating;
  formula->evaluating = &result;
  struct Restore {
    Formula* f;
    FormulaResult* saved;
    ~Restore() { f->evaluating = saved; }
  } restore{formula, saved};
  uint32_t n = static_cast<uint32_t>(formula->tokens().size());
  result.EvaluateChain(0, n);
  // A formula with no tokens but a stored error code yields that error.
  if (n == 0 && formula->error_code() != ErrorCode::kNone)
    result.PushError(formula->error_code());
  if (!result.Failed() && !result.empty() &&
      result.Top().kind != StackEntry::Kind::kList &&
      result.Top().kind != StackEntry::Kind::kArray) {
    // Reading the value once settles implicit intersection errors.
    Variant v = result.EntryValue(result.Top());
    // An array formula ending on a reference keeps it, so TakeValue can spread the area. Otherwise
    // an error read through implicit intersection replaces the whole stack.
    if (v.IsError() && !(formula->is_array() &&
                         result.Top().kind == StackEntry::Kind::kReference)) {
      result.Clear();
      result.PushError(v.AsError());
    }
  }
  return result.TakeValue();
}

const FormulaValue& Recalculator::ObtainResult(Formula* formula) {
  if (formula->has_cached_) return formula->cached_;
  // The value cached in the file is used only while no result has been cached yet.
  if (const FormulaAsWritten* kept = formula->as_written()) {
    // Never computed: the value the file cached stands.
    FormulaValue cached;
    cached.value = kept->value;
    formula->SetCached(std::move(cached));
    return formula->cached_;
  }
  // Outside a pass, a formula without a result reads as 0 instead of being evaluated.
  if (!calculating_) {
    FormulaValue zero;
    zero.value = Variant(int32_t{0});
    formula->SetCached(std::move(zero));
    return formula->cached_;
  }
  // Throws before depth or nesting change, so nothing needs undoing before the retry.
  if (nesting_ >= kMaxNesting) throw DeferEvaluation{formula};
  int32_t d = formula->depth;
  if (d > 0) formula->KeepCallCaches();
  ++formula->depth;
  FormulaValue result;
  bool evaluate = true;
  if (formula->depth >= 2) {
    const BehaviorOptions& o = workbook_->behavior_options();
    // The first entry always evaluates. Without iteration the limit is 1, so the first re-entry
    // gives 0 and flags circular. With iteration and a maximum count of 100 the limit is 101, so
    // re-entries up to depth 100 evaluate. A negative count acts as 0, giving limit 1.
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
    // Whatever leaves the evaluation (DeferEvaluation above all) leaves the
    // formula to be retried.
    struct Retry {
      Recalculator* controller;
      Formula* formula;
      int32_t depth;
      // Counts the exceptions in flight at construction, so the destructor can tell a new
      // exception from a normal return.
      int exceptions = std::uncaught_exceptions();
      ~Retry() {
        --controller->nesting_;
        // On a normal return only nesting is undone. When an exception leaves (above all
        // DeferEvaluation), depth returns to its value before entry, so the retry starts clean.
        if (std::uncaught_exceptions() == exceptions) return;
        formula->depth = depth;
        formula->KeepCallCaches();
      }
    };
    {
      Retry retry{this, formula, d};
      result = Evaluate(formula);
    }
  }
  // Circularity found anywhere during this top-level formula's evaluation turns this result into
  // 0, marked circular, as well.
  if (circular_found_) {
    result = FormulaValue();
    result.value = Variant(int32_t{0});
    result.circular = true;
  }
  formula->SetCached(std::move(result));
  // Only the outermost entry (d == 0) resets depth; nested re-entries leave it raised until then.
  if (d == 0) formula->depth = 0;
  if (Cell* cell = formula->cell()) cell->FormulaResultChanged();
  return formula->cached_;
}

Variant Recalculator::ReadFormulaCell(Formula* formula) {
  const FormulaValue& r =
      formula->has_cached_ ? formula->cached_ : ObtainResult(formula);
  // Reading a circular result marks the current top-level formula circular too.
  if (r.circular) circular_found_ = true;
  // A single-cell reader of an array result gets its top-left element.
  if (r.array) return r.array->At(0, 0);
  return r.value;
}

Formula* Recalculator::ArrayFormulaAt(Sheet* sheet, int32_t row,
                                      int32_t column) {
  // Linear scan: the first array formula whose area holds the position wins.
  for (Formula* f : sheet->array_formulas()) {
    if (f->ArrayArea().Contains(row, column)) return f;
  }
  return nullptr;
}

Variant Recalculator::ReadArrayElement(Formula* formula, int32_t row,
                                       int32_t column) {
  const FormulaValue& r = ObtainResult(formula);
  if (r.circular) circular_found_ = true;
  // A single value (an error too) fills the whole area; an array's
  // elements, errors among them, each go to their own cell.
  if (!r.array) return r.value;
  CellArea area = formula->ArrayArea();
  // The position becomes an offset from the area's top-left corner, e.g. row 7 in an area starting
  // at row 5 reads array row 2.
  return r.array->Broadcast(row - area.top, column - area.left);
}

void Recalculator::SheetDeleted(Sheet* sheet) {
  // The sheet's own formulas keep naming it: it may come back (undo).
  for (Formula* f : formulas_) {
    if (f && f->sheet() != sheet) f->SheetDeleted(sheet);
  }
  // Defined names' formulas are told about the deleted sheet as well.
  if (DefinedNames* names = workbook_->defined_names()) {
    for (int i = 0; i < names->Count(); ++i) {
      if (Formula* f = names->item(i)->formula()) f->SheetDeleted(sheet);
    }
  }
}

}  // namespace numira
