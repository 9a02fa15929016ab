// Statistical and compatibility functions: aggregates over every value of
// their arguments (counts, averages, extremes, dispersion, order
// statistics), paired-array statistics, conditional counts and averages, and
// the probability distributions of the numerical core (stat_math.h).
#include "functions/statistical.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "formula/coercion.h"
#include "formula/criterion.h"
#include "formula/evaluator.h"
#include "functions/common.h"
#include "functions/registration.h"
#include "functions/stat_math.h"
#include "model/sheet.h"

namespace numira {
namespace {

using Real = long double;

// Room to make for the values of long lists at once rather than step by
// step: at most this many.
constexpr int64_t kMaxListReserve = int64_t{1} << 22;

// The cells of an area that lie in its sheet's used part: at most that many
// values can come from it.
int64_t UsedCells(const RefValue& ref) {
  if (ref.sheet == nullptr || !ref.area.IsValid()) return 0;
  CellArea used = ref.sheet->UsedArea();
  int64_t rows = std::min(ref.area.bottom, used.bottom) - ref.area.top + 1;
  int64_t columns = std::min(ref.area.right, used.right) - ref.area.left + 1;
  return rows > 0 && columns > 0 ? rows * columns : 0;
}

// At most how many values arguments `first` to `last` offer, judged from
// their form alone: the used cells of each area an argument that is a bare
// reference names; nothing for any other argument.
size_t ListCapacityHint(FormulaResult& r, int first, int last) {
  int64_t hint = 0;
  for (int i = first; i <= last; ++i) {
    const FormulaToken* t = r.ArgumentToken(i);
    if (t == nullptr || t->kind != TokenKind::kReference ||
        !r.ArgumentStandsAlone(i)) {
      continue;  // not one reference alone in its argument
    }
    hint += UsedCells(r.ResolveReference(r.formula()->refs()[t->index]));
  }
  return static_cast<size_t>(std::min(hint, kMaxListReserve));
}

// The accepted numbers of the arguments `first` to `last` (-1: to the end),
// in arrival order. False, with the error pushed as the call's value, when
// an error stopped the collection.
bool GatherList(FormulaResult& r, CollectMode mode, int first, int last,
                std::vector<double>* values) {
  if (last < 0) last = r.ArgumentCount() - 1;
  values->reserve(ListCapacityHint(r, first, last));
  ValueTally tally;
  ErrorCode e = CollectValues(r, mode, first, last, &tally,
                              [values](double d) { values->push_back(d); });
  if (e == ErrorCode::kNone) return true;
  r.PushError(e);
  return false;
}

// The cells of the areas argument i refers to (0 for values and arrays).
int64_t ReferencedCells(FormulaResult& r, int i) {
  const std::vector<FormulaToken>& tokens = r.formula()->tokens();
  int64_t cells = 0;
  auto add = [&cells](FormulaResult& sub) {
    while (!sub.empty()) {
      StackEntry e = sub.Pop();
      if (e.kind == StackEntry::Kind::kReference && e.ref.area.IsValid()) {
        cells += static_cast<int64_t>(e.ref.area.Width()) * e.ref.area.Height();
      }
    }
  };
  FormulaResult sub(r.formula(), r.array_mode());
  if (r.EvaluateArgument(i, &sub) != ErrorCode::kNone) return 0;
  if (sub.size() == 1 && sub.Top().kind == StackEntry::Kind::kList) {
    // A list of areas: each element by itself.
    uint32_t list = sub.Top().list_token;
    for (uint32_t k = list + 1; k < list + tokens[list].span;
         k += tokens[k].span) {
      if (tokens[k].kind != TokenKind::kContainer) continue;
      FormulaResult element(r.formula(), r.array_mode());
      element.EvaluateChain(k + 1, k + tokens[k].span);
      if (!element.Failed()) add(element);
    }
    return cells;
  }
  add(sub);
  return cells;
}

// Pushes a core result: its number, or its error.
void PushStat(FormulaResult& r, const StatResult& s) {
  if (!s.ok()) {
    r.PushError(s.error);
    return;
  }
  r.PushNumber(s.value);
}

// --- Averages, extremes and counts -------------------------------------------

void AverageOf(FormulaResult& r, int first, CollectMode mode) {
  ValueTally tally;
  Real sum = 0;
  if (ErrorCode e = CollectValues(r, mode, first, -1, &tally,
                                  [&sum](double d) { sum += d; });
      e != ErrorCode::kNone) {
    return r.PushError(e);
  }
  if (tally.numbers == 0) {
    r.PushError(ErrorCode::kDiv0);
    return;
  }
  r.PushNumber(static_cast<double>(sum / tally.numbers));
}

void ExtremeOf(FormulaResult& r, int first, CollectMode mode, bool largest) {
  ValueTally tally;
  double best = 0;
  bool any = false;
  if (ErrorCode e = CollectValues(r, mode, first, -1, &tally,
                                  [&](double d) {
                                    if (!any || (largest ? d > best : d < best))
                                      best = d;
                                    any = true;
                                  });
      e != ErrorCode::kNone) {
    return r.PushError(e);
  }
  r.PushNumber(best);  // 0 when nothing was accepted
}

enum class CountKind : uint8_t { kNumbers, kValues, kBlanks };

void CountOf(FormulaResult& r, int first, CountKind kind) {
  ValueTally tally;
  // Counting passes over every error.
  static_cast<void>(
      CollectValues(r, CollectMode::kCount, first, -1, &tally, [](double) {}));
  int64_t count = 0;
  switch (kind) {
    case CountKind::kNumbers:
      count = tally.numbers;
      break;
    case CountKind::kValues:
      count = tally.visited - tally.empty - tally.rejected;
      break;
    case CountKind::kBlanks: {
      // Cells of the areas that were not offered are empty too.
      int64_t cells = 0;
      for (int i = first; i < r.ArgumentCount(); ++i) {
        cells += ReferencedCells(r, i);
      }
      count = cells - tally.from_cells + tally.empty + tally.rejected;
      break;
    }
  }
  r.PushValue(Variant(static_cast<double>(count)));
}

// --- Dispersion --------------------------------------------------------------

// A running mean: equal values give exactly their value, so that their
// deviations are exactly 0.
Real Mean(std::span<const double> values) {
  Real mean = 0;
  int64_t n = 0;
  for (double x : values) mean += (x - mean) / ++n;
  return mean;
}

// Sum of the squared deviations from the mean.
Real SquaredDeviations(std::span<const double> values, Real mean) {
  Real sum = 0;
  for (double x : values) {
    Real d = x - mean;
    sum += d * d;
  }
  return sum;
}

// The count, mean and sum of squared deviations from the mean of the
// accepted numbers, gathered in one pass (Welford's updates) without
// keeping the numbers.
struct Spread {
  int64_t n = 0;
  Real mean = 0;
  Real squares = 0;  // sum of (x - mean)^2
};

// False, with the error pushed as the call's value, when an error stopped
// the collection.
bool GatherSpread(FormulaResult& r, CollectMode mode, int first, Spread* s) {
  ValueTally tally;
  ErrorCode e = CollectValues(r, mode, first, -1, &tally, [s](double x) {
    ++s->n;
    Real d = x - s->mean;
    s->mean += d / s->n;
    s->squares += d * (x - s->mean);
  });
  if (e == ErrorCode::kNone) return true;
  r.PushError(e);
  return false;
}

// VAR.C / VAR.P and their square roots (population: divided by n, else by
// n - 1).
void VarianceOf(FormulaResult& r, int first, CollectMode mode, bool population,
                bool root) {
  Spread s;
  if (!GatherSpread(r, mode, first, &s)) return;
  Real denominator = population ? s.n : s.n - 1;
  if (denominator < 1) {
    r.PushError(ErrorCode::kDiv0);
    return;
  }
  Real variance = s.squares / denominator;
  r.PushNumber(static_cast<double>(root ? std::sqrt(variance) : variance));
}

void SkewnessOf(FormulaResult& r, bool population) {
  std::vector<double> values;
  if (!GatherList(r, CollectMode::kPlain, 0, -1, &values)) return;
  if (values.size() < 3) {
    r.PushError(ErrorCode::kDiv0);
    return;
  }
  Real n = static_cast<Real>(values.size());
  Real mean = Mean(values);
  Real squares = SquaredDeviations(values, mean);
  Real cubes = 0;
  for (double x : values) {
    Real d = x - mean;
    cubes += d * d * d;
  }
  Real s = std::sqrt(squares / (population ? n : n - 1));
  if (s == 0) {  // all values equal: no spread to measure the skew against
    r.PushError(ErrorCode::kDiv0);
    return;
  }
  Real skew = population ? cubes / n / (s * s * s)
                         : n * cubes / (n - 1) / (n - 2) / (s * s * s);
  r.PushNumber(static_cast<double>(skew));
}

// --- Paired arrays -----------------------------------------------------------

// One argument of a paired function: what it yields and its dimension.
struct PairedArgument {
  StackEntry entry;
  int32_t columns = 1;
  int32_t rows = 1;
};

// Evaluates argument i of a paired function. False (#N/A set) when its
// dimension cannot be taken.
bool TakePairedArgument(FormulaResult& r, int i, PairedArgument* argument) {
  FormulaResult sub(r.formula(), r.array_mode());
  if (r.EvaluateArgument(i, &sub) != ErrorCode::kNone || sub.empty()) {
    r.PushError(ErrorCode::kNA);
    return false;
  }
  argument->entry = sub.Pop();
  switch (argument->entry.kind) {
    case StackEntry::Kind::kReference: {
      const RefValue& ref = argument->entry.ref;
      const CellArea& a = ref.area;
      if (ref.sheet == nullptr || !a.IsInGrid()) {
        break;
      }
      argument->columns = a.Width();
      argument->rows = a.Height();
      return true;
    }
    case StackEntry::Kind::kArray:
      argument->columns = argument->entry.array->columns();
      argument->rows = argument->entry.array->rows();
      return true;
    case StackEntry::Kind::kValue:
      return true;  // 1 x 1
    case StackEntry::Kind::kList:
      break;
  }
  r.PushError(ErrorCode::kNA);
  return false;
}

// Calls f(position, number) for the numbers a paired argument keeps, in
// position order (row * columns + column): the numbers and date-times of a
// reference, the numbers of an array, a single value that is a number (so
// that two numbers make one pair, whose covariance is 0).
void VisitPairedNumbers(FormulaResult& r, const PairedArgument& argument,
                        FunctionRef<void(int64_t, double)> f) {
  const StackEntry& e = argument.entry;
  if (e.kind == StackEntry::Kind::kValue) {
    if (e.value.IsNumber()) f(0, SerialValue(e.value));
  } else if (e.kind == StackEntry::Kind::kReference) {
    const CellArea& a = e.ref.area;
    r.ForEachCellValue(
        e.ref, false, [&](int32_t row, int32_t column, const Variant& v) {
          if (v.IsNumber()) {
            f(static_cast<int64_t>(row - a.top) * argument.columns +
                  (column - a.left),
              SerialValue(v));
          }
          return true;
        });
  } else if (e.kind == StackEntry::Kind::kArray) {
    const ValueArray& array = *e.array;
    for (int32_t row = 0; row < array.rows(); ++row) {
      for (int32_t column = 0; column < array.columns(); ++column) {
        const Variant& v = array.At(row, column);
        if (v.IsNumber()) {
          f(static_cast<int64_t>(row) * array.columns() + column,
            SerialValue(v));
        }
      }
    }
  }
}

// The sums of the pairs (a, b) that take part: a from argument `first`,
// b from argument `first` + 1.
struct PairSums {
  int64_t count = 0;
  Real mean_a = 0;
  Real mean_b = 0;
  Real saa = 0;  // sum (a - mean a)^2
  Real sbb = 0;  // sum (b - mean b)^2
  Real sab = 0;  // sum (a - mean a)(b - mean b)
};

// False with the error pushed: #N/A for dimensions that differ or cannot be
// taken, #DIV/0! for fewer than `minimum` pairs (and for none).
bool ReadPairs(FormulaResult& r, int first, int64_t minimum, PairSums* s) {
  PairedArgument a, b;
  if (!TakePairedArgument(r, first, &a) ||
      !TakePairedArgument(r, first + 1, &b)) {
    return false;
  }
  if (a.columns != b.columns || a.rows != b.rows) {
    r.PushError(ErrorCode::kNA);
    return false;
  }
  std::vector<std::pair<int64_t, double>> kept;
  if (a.entry.kind == StackEntry::Kind::kReference) {
    kept.reserve(std::min(UsedCells(a.entry.ref), kMaxListReserve));
  }
  VisitPairedNumbers(
      r, a, [&kept](int64_t at, double x) { kept.emplace_back(at, x); });
  // The second argument's numbers meet the first's in position order; each
  // pair updates the means and the sums of deviations from them (Welford),
  // so that the pairs need not be kept.
  size_t j = 0;
  VisitPairedNumbers(r, b, [&](int64_t at, double y) {
    while (j < kept.size() && kept[j].first < at) ++j;
    if (j == kept.size() || kept[j].first != at) return;
    Real x = kept[j].second;
    ++s->count;
    Real da = x - s->mean_a, db = y - s->mean_b;
    s->mean_a += da / s->count;
    s->mean_b += db / s->count;
    s->saa += da * (x - s->mean_a);
    s->sbb += db * (y - s->mean_b);
    s->sab += da * (y - s->mean_b);
  });
  if (s->count < minimum || s->count == 0) {
    r.PushError(ErrorCode::kDiv0);
    return false;
  }
  return true;
}

void PushRatio(FormulaResult& r, Real numerator, Real denominator) {
  if (denominator == 0) {
    r.PushError(ErrorCode::kDiv0);
    return;
  }
  r.PushNumber(static_cast<double>(numerator / denominator));
}

void Correlation(FormulaResult& r, bool squared) {
  PairSums s;
  if (!ReadPairs(r, 0, 2, &s)) return;
  Real denominator = std::sqrt(s.saa * s.sbb);
  if (denominator == 0) {
    r.PushError(ErrorCode::kDiv0);
    return;
  }
  Real c = s.sab / denominator;
  r.PushNumber(static_cast<double>(squared ? c * c : c));
}

void Covariance(FormulaResult& r, bool sample) {
  PairSums s;
  if (!ReadPairs(r, 0, 1, &s)) return;
  PushRatio(r, s.sab, sample ? s.count - 1 : s.count);
}

// --- Conditional counts and averages -----------------------------------------

// A range of a conditional function read position by position: the cells
// of a reference or the elements of an array.
struct Range {
  RefValue ref;
  std::shared_ptr<const ValueArray> array;  // nullptr for a reference
  int32_t columns = 0;
  int32_t rows = 0;
};

// Reads argument i as a range. With `references_only` it must yield a
// reference; otherwise an array, or a single value as 1 x 1, serves too.
// False with the error pushed (#N/A for what is no range).
bool GetRange(FormulaResult& r, int i, bool references_only, Range* range) {
  FormulaResult sub(r.formula(), r.array_mode());
  if (ErrorCode e = r.EvaluateArgument(i, &sub); e != ErrorCode::kNone) {
    r.PushError(e);
    return false;
  }
  if (sub.empty()) {
    r.PushError(ErrorCode::kNA);
    return false;
  }
  StackEntry top = sub.Pop();
  if (top.kind == StackEntry::Kind::kReference) {
    const CellArea& a = top.ref.area;
    if (top.ref.sheet == nullptr || !a.IsInGrid()) {
      r.PushError(ErrorCode::kRef);
      return false;
    }
    range->ref = top.ref;
    range->columns = a.Width();
    range->rows = a.Height();
    return true;
  }
  if (references_only) {
    r.PushError(ErrorCode::kNA);
    return false;
  }
  if (top.kind == StackEntry::Kind::kArray) {
    range->array = top.array;
  } else if (top.kind == StackEntry::Kind::kValue) {
    auto single = std::make_shared<ValueArray>(1, 1);
    single->At(0, 0) = top.value;
    range->array = std::move(single);
  } else {
    r.PushError(ErrorCode::kNA);
    return false;
  }
  range->columns = range->array->columns();
  range->rows = range->array->rows();
  return true;
}

// The value at offset (row, column) of a range; beyond the sheet, empty.
Variant ValueAt(FormulaResult& r, const Range& range, int32_t row,
                int32_t column) {
  if (range.array) return range.array->At(row, column);
  int32_t sheet_row = range.ref.area.top + row;
  int32_t sheet_column = range.ref.area.left + column;
  if (sheet_row > kMaxRow || sheet_column > kMaxColumn) return Variant();
  return r.ReadCell(range.ref.sheet, sheet_row, sheet_column);
}

// How many rows and columns from a range's top-left corner may hold values
// (rows x columns at most): the whole of an array, the used part of a
// sheet's area.
void ValuedExtent(const Range& range, int32_t rows, int32_t columns,
                  int32_t* valued_rows, int32_t* valued_columns) {
  if (range.array) {
    *valued_rows = std::min(rows, range.rows);
    *valued_columns = std::min(columns, range.columns);
    return;
  }
  CellArea used = range.ref.sheet->UsedArea();
  const CellArea& a = range.ref.area;
  *valued_rows = std::clamp(used.bottom - a.top + 1, 0, rows);
  *valued_columns = std::clamp(used.right - a.left + 1, 0, columns);
}

struct Condition {
  Range range;
  Criterion criterion;
};

// What the positions where every condition holds give.
struct Selection {
  int64_t count = 0;    // positions selected
  Real sum = 0;         // numbers of the average range there
  int64_t numbers = 0;  // how many
};

// Tests every position of the conditions' common dimension (rows x columns
// of the first range); with `average`, also takes the numbers at the same
// offsets of that range. False with the error pushed when a selected value of
// the average range is an error.
bool Select(FormulaResult& r, const std::vector<Condition>& conditions,
            const Range* average, Selection* selection) {
  int32_t rows = conditions[0].range.rows;
  int32_t columns = conditions[0].range.columns;
  // Positions beyond every range's valued part are empty everywhere: test
  // them once.
  int32_t box_rows = 0, box_columns = 0;
  auto widen = [&](const Range& range) {
    int32_t vr, vc;
    ValuedExtent(range, rows, columns, &vr, &vc);
    if (vr > 0 && vc > 0) {
      box_rows = std::max(box_rows, vr);
      box_columns = std::max(box_columns, vc);
    }
  };
  for (const Condition& c : conditions) widen(c.range);
  if (average) widen(*average);
  for (int32_t row = 0; row < box_rows; ++row) {
    for (int32_t column = 0; column < box_columns; ++column) {
      bool selected = true;
      for (const Condition& c : conditions) {
        if (!c.criterion.Matches(ValueAt(r, c.range, row, column))) {
          selected = false;
          break;
        }
      }
      if (!selected) continue;
      ++selection->count;
      if (!average) continue;
      Variant v = ValueAt(r, *average, row, column);
      if (v.IsError()) {
        r.PushError(v.AsError());
        return false;
      }
      if (v.IsNumber()) {
        selection->sum += SerialValue(v);
        ++selection->numbers;
      }
    }
  }
  int64_t outside = static_cast<int64_t>(rows) * columns -
                    static_cast<int64_t>(box_rows) * box_columns;
  if (outside > 0) {
    bool all = true;
    for (const Condition& c : conditions) all = all && c.criterion.Matches({});
    if (all) selection->count += outside;
  }
  return true;
}

// Reads the (range; criterion) pairs from argument `first` on; every range
// must have rows x columns (#VALUE! otherwise; 0 x 0: the first sets it).
bool ReadConditions(FormulaResult& r, int first, int32_t rows, int32_t columns,
                    std::vector<Condition>* conditions) {
  for (int i = first; i + 1 < r.ArgumentCount(); i += 2) {
    Condition c;
    if (!GetRange(r, i, false, &c.range)) return false;
    if (rows == 0) {
      rows = c.range.rows;
      columns = c.range.columns;
    }
    if (c.range.rows != rows || c.range.columns != columns) {
      r.PushError(ErrorCode::kValue);
      return false;
    }
    if (!r.Take(r.GetCriteria(i + 1), &c.criterion)) return false;
    conditions->push_back(std::move(c));
  }
  return true;
}

void PushAverage(FormulaResult& r, const Selection& s) {
  if (s.numbers == 0) {
    r.PushError(ErrorCode::kDiv0);
    return;
  }
  r.PushNumber(static_cast<double>(s.sum / s.numbers));
}

// --- Worksheet functions: aggregates -----------------------------------------

void FnAverage(FormulaResult& r) {
  if (!RejectBadAggregateCall(r)) AverageOf(r, 0, CollectMode::kPlain);
}
void FnAverageA(FormulaResult& r) {
  if (!RejectBadAggregateCall(r)) AverageOf(r, 0, CollectMode::kA);
}
void FnMax(FormulaResult& r) {
  if (!RejectBadAggregateCall(r)) ExtremeOf(r, 0, CollectMode::kPlain, true);
}
void FnMaxA(FormulaResult& r) {
  if (!RejectBadAggregateCall(r)) ExtremeOf(r, 0, CollectMode::kA, true);
}
void FnMin(FormulaResult& r) {
  if (!RejectBadAggregateCall(r)) ExtremeOf(r, 0, CollectMode::kPlain, false);
}
void FnMinA(FormulaResult& r) {
  if (!RejectBadAggregateCall(r)) ExtremeOf(r, 0, CollectMode::kA, false);
}
void FnCount(FormulaResult& r) {
  if (!RejectBadAggregateCall(r)) CountOf(r, 0, CountKind::kNumbers);
}
void FnCountA(FormulaResult& r) {
  if (!RejectBadAggregateCall(r)) CountOf(r, 0, CountKind::kValues);
}
void FnCountBlank(FormulaResult& r) {
  if (!RejectBadAggregateCall(r)) CountOf(r, 0, CountKind::kBlanks);
}

void FnVarS(FormulaResult& r) {
  if (!RejectBadAggregateCall(r))
    VarianceOf(r, 0, CollectMode::kPlain, false, false);
}
void FnVarP(FormulaResult& r) {
  if (!RejectBadAggregateCall(r))
    VarianceOf(r, 0, CollectMode::kPlain, true, false);
}
void FnVarA(FormulaResult& r) {
  if (!RejectBadAggregateCall(r))
    VarianceOf(r, 0, CollectMode::kA, false, false);
}
void FnVarPA(FormulaResult& r) {
  if (!RejectBadAggregateCall(r))
    VarianceOf(r, 0, CollectMode::kA, true, false);
}
void FnStdevS(FormulaResult& r) {
  if (!RejectBadAggregateCall(r))
    VarianceOf(r, 0, CollectMode::kPlain, false, true);
}
void FnStdevP(FormulaResult& r) {
  if (!RejectBadAggregateCall(r))
    VarianceOf(r, 0, CollectMode::kPlain, true, true);
}
void FnStdevA(FormulaResult& r) {
  if (!RejectBadAggregateCall(r))
    VarianceOf(r, 0, CollectMode::kA, false, true);
}
void FnStdevPA(FormulaResult& r) {
  if (!RejectBadAggregateCall(r)) VarianceOf(r, 0, CollectMode::kA, true, true);
}

void FnDevSq(FormulaResult& r) {
  if (RejectBadAggregateCall(r)) return;
  Spread s;
  if (!GatherSpread(r, CollectMode::kPlain, 0, &s)) return;
  if (s.n == 0) {  // no mean to deviate from
    r.PushError(ErrorCode::kDiv0);
    return;
  }
  r.PushNumber(static_cast<double>(s.squares));
}

void FnAveDev(FormulaResult& r) {
  if (RejectBadAggregateCall(r)) return;
  std::vector<double> values;
  if (!GatherList(r, CollectMode::kPlain, 0, -1, &values)) return;
  if (values.empty()) {
    r.PushError(ErrorCode::kNum);
    return;
  }
  Real mean = Mean(values), sum = 0;
  for (double x : values) sum += std::fabs(x - mean);
  r.PushNumber(static_cast<double>(sum / values.size()));
}

void FnSkew(FormulaResult& r) {
  if (!RejectBadAggregateCall(r)) SkewnessOf(r, false);
}
void FnSkewP(FormulaResult& r) {
  if (!RejectBadAggregateCall(r)) SkewnessOf(r, true);
}

void FnGeoMean(FormulaResult& r) {
  if (RejectBadAggregateCall(r)) return;
  std::vector<double> values;
  if (!GatherList(r, CollectMode::kPlain, 0, -1, &values)) return;
  // The mean of no values is none (the empty product would give 1).
  if (values.empty()) {
    r.PushError(ErrorCode::kNum);
    return;
  }
  Real product = 1;
  for (double x : values) {
    if (x <= 0) {
      r.PushError(ErrorCode::kNum);
      return;
    }
    product *= x;
  }
  Real exponent = 1.0L / values.size();
  Real mean;
  if (product == 0 || std::isinf(product)) {
    mean = 1;
    for (double x : values) mean *= std::pow(static_cast<Real>(x), exponent);
  } else {
    mean = std::pow(product, exponent);
  }
  if (!(mean > 0)) {
    r.PushError(ErrorCode::kNum);
    return;
  }
  r.PushNumber(static_cast<double>(mean));
}

void FnMedian(FormulaResult& r) {
  if (RejectBadAggregateCall(r)) return;
  std::vector<double> values;
  if (!GatherList(r, CollectMode::kPlain, 0, -1, &values)) return;
  // Only the middle value, or the two middle values, matter: select them
  // in linear time instead of sorting the list.
  double middle[2];
  size_t count = 0;
  if (!values.empty()) {
    auto center = values.begin() + values.size() / 2;
    std::nth_element(values.begin(), center, values.end());
    if (values.size() % 2 == 0) {
      middle[count++] = *std::max_element(values.begin(), center);
    }
    middle[count++] = *center;
  }
  PushStat(r, Median(std::span<const double>(middle, count)));
}

// Order functions (array; number): the sorted list of argument 0 and the
// number of argument 1.
template <StatResult (*F)(std::span<const double>, double)>
void FnOrder(FormulaResult& r) {
  if (RejectBadAggregateCall(r)) return;
  std::vector<double> values;
  if (!GatherList(r, CollectMode::kPlain, 0, 0, &values)) return;
  double k;
  if (!r.Take(r.GetNumber(1), &k)) return;
  std::sort(values.begin(), values.end());
  PushStat(r, F(values, k));
}

// Ranks (value; list; order, default 0 = descending).
template <StatResult (*F)(double, std::span<const double>, double)>
void FnRank(FormulaResult& r) {
  if (RejectBadAggregateCall(r)) return;
  double value;
  if (!r.Take(r.GetNumber(0), &value)) return;
  std::vector<double> values;
  if (!GatherList(r, CollectMode::kPlain, 1, 1, &values)) return;
  double order;
  if (!r.Take(r.GetOptionalNumber(2, 0, 0), &order)) return;
  PushStat(r, F(value, values, order));
}

// --- Worksheet functions: paired arrays --------------------------------------

void FnCorrel(FormulaResult& r) { Correlation(r, false); }
void FnRsq(FormulaResult& r) { Correlation(r, true); }
void FnCovarianceP(FormulaResult& r) { Covariance(r, false); }
void FnCovarianceS(FormulaResult& r) { Covariance(r, true); }

// PENDENZA, INTERCETTA, ERR.STD.YX and PREVISIONE take the known y values
// first: in their pair sums a is y and b is x.
void FnSlope(FormulaResult& r) {
  PairSums s;
  if (ReadPairs(r, 0, 2, &s)) PushRatio(r, s.sab, s.sbb);
}

void FnIntercept(FormulaResult& r) {
  PairSums s;
  if (!ReadPairs(r, 0, 2, &s)) return;
  if (s.sbb == 0) {
    r.PushError(ErrorCode::kDiv0);
    return;
  }
  r.PushNumber(static_cast<double>(s.mean_a - s.sab / s.sbb * s.mean_b));
}

void FnSteyx(FormulaResult& r) {
  PairSums s;
  if (!ReadPairs(r, 0, 3, &s)) return;
  if (s.sbb == 0) {
    r.PushError(ErrorCode::kDiv0);
    return;
  }
  // Rounding can take the (never negative) numerator a hair below zero.
  Real numerator = std::max<Real>(0, s.saa * s.sbb - s.sab * s.sab);
  r.PushNumber(
      static_cast<double>(std::sqrt(numerator / ((s.count - 2) * s.sbb))));
}

// PREVISIONE (x; known y; known x).
void FnForecast(FormulaResult& r) {
  double x;
  if (!r.Take(r.GetNumber(0), &x)) return;
  PairSums s;
  if (!ReadPairs(r, 1, 2, &s)) return;
  if (s.sbb == 0) {
    r.PushError(ErrorCode::kDiv0);
    return;
  }
  Real slope = s.sab / s.sbb;
  r.PushNumber(static_cast<double>(s.mean_a - slope * s.mean_b + slope * x));
}

// --- Worksheet functions: conditional counts and averages --------------------

// CONTA.SE (range; criterion).
void FnCountIf(FormulaResult& r) {
  Range range;
  if (!GetRange(r, 0, false, &range)) return;
  Criterion criterion;
  if (!r.Take(r.GetCriteria(1), &criterion)) return;
  int64_t count = 0;
  if (range.array) {
    for (int32_t row = 0; row < range.rows; ++row) {
      for (int32_t column = 0; column < range.columns; ++column) {
        if (criterion.Matches(range.array->At(row, column))) ++count;
      }
    }
  } else {
    // The cells that exist, then every other cell of the area at once.
    int64_t offered = 0;
    r.ForEachCellValue(range.ref, false,
                       [&](int32_t, int32_t, const Variant& v) {
                         ++offered;
                         if (criterion.Matches(v)) ++count;
                         return true;
                       });
    int64_t cells = static_cast<int64_t>(range.rows) * range.columns;
    if (criterion.Matches({})) count += cells - offered;
  }
  r.PushValue(Variant(static_cast<double>(count)));
}

// CONTA.PIÙ.SE (range 1; criterion 1; [range; criterion]...).
void FnCountIfs(FormulaResult& r) {
  if (r.ArgumentCount() < 2 || r.ArgumentCount() % 2 != 0) {
    r.PushError(ErrorCode::kNA);
    return;
  }
  std::vector<Condition> conditions;
  if (!ReadConditions(r, 0, 0, 0, &conditions)) return;
  Selection s;
  if (Select(r, conditions, nullptr, &s)) {
    r.PushValue(Variant(static_cast<double>(s.count)));
  }
}

// MEDIA.SE (range; criterion; average range, default the range).
void FnAverageIf(FormulaResult& r) {
  if (r.ArgumentCount() > 3) {
    r.PushError(ErrorCode::kValue);
    return;
  }
  std::vector<Condition> conditions(1);
  if (!GetRange(r, 0, true, &conditions[0].range)) return;
  if (!r.Take(r.GetCriteria(1), &conditions[0].criterion)) return;
  Range average = conditions[0].range;
  if (r.ArgumentExists(2) && !r.ArgumentIsOmitted(2)) {
    if (!GetRange(r, 2, true, &average)) return;
  }
  // The average range is read from its top-left cell over the range's size.
  average.rows = conditions[0].range.rows;
  average.columns = conditions[0].range.columns;
  Selection s;
  if (Select(r, conditions, &average, &s)) PushAverage(r, s);
}

// MEDIA.PIÙ.SE (average range; range 1; criterion 1; [range; criterion]...).
void FnAverageIfs(FormulaResult& r) {
  if (r.ArgumentCount() < 3 || r.ArgumentCount() % 2 == 0) {
    r.PushError(ErrorCode::kNA);
    return;
  }
  Range average;
  if (!GetRange(r, 0, false, &average)) return;
  std::vector<Condition> conditions;
  if (!ReadConditions(r, 1, average.rows, average.columns, &conditions)) {
    return;
  }
  Selection s;
  if (Select(r, conditions, &average, &s)) PushAverage(r, s);
}

// --- Worksheet functions: distributions --------------------------------------

// Reads arguments 0 to N - 1 as numbers; false, with the error pushed,
// when one failed.
template <int N>
bool Numbers(FormulaResult& r, double (&x)[N]) {
  for (int i = 0; i < N; ++i) {
    if (!r.Take(r.GetNumber(i), &x[i])) return false;
  }
  return true;
}

// As Numbers, for the chi-square and t families: their degrees of freedom,
// the second argument, are truncated to a whole number, as the peers do.
template <int N>
bool NumbersWithFreedom(FormulaResult& r, double (&x)[N]) {
  if (!Numbers(r, x)) return false;
  x[1] = std::trunc(x[1]);
  return true;
}

}  // namespace

bool StatisticalSubtotal(FormulaResult& r, int code, int first_argument) {
  switch (code > 100 ? code - 100 : code) {
    case 1:
      AverageOf(r, first_argument, CollectMode::kPlain);
      return true;
    case 2:
      CountOf(r, first_argument, CountKind::kNumbers);
      return true;
    case 3:
      CountOf(r, first_argument, CountKind::kValues);
      return true;
    case 4:
      ExtremeOf(r, first_argument, CollectMode::kPlain, true);
      return true;
    case 5:
      ExtremeOf(r, first_argument, CollectMode::kPlain, false);
      return true;
    case 7:
      VarianceOf(r, first_argument, CollectMode::kPlain, false, true);
      return true;
    case 8:
      VarianceOf(r, first_argument, CollectMode::kPlain, true, true);
      return true;
    case 10:
      VarianceOf(r, first_argument, CollectMode::kPlain, false, false);
      return true;
    case 11:
      VarianceOf(r, first_argument, CollectMode::kPlain, true, false);
      return true;
    default:
      return false;
  }
}

void RegisterStatisticalFunctions(FunctionsRepository& repository) {
  // Aggregates.
  repository.SetImplementation(u"AVERAGE", FnAverage, "U");
  repository.SetImplementation(u"AVERAGEA", FnAverageA, "U");
  repository.SetImplementation(u"MAX", FnMax, "U");
  repository.SetImplementation(u"MAXA", FnMaxA, "U");
  repository.SetImplementation(u"MIN", FnMin, "U");
  repository.SetImplementation(u"MINA", FnMinA, "U");
  repository.SetImplementation(u"COUNT", FnCount, "U");
  repository.SetImplementation(u"COUNTA", FnCountA, "U");
  repository.SetImplementation(u"COUNTBLANK", FnCountBlank, "U");
  repository.SetImplementation(u"VAR.S", FnVarS, "U");
  repository.SetImplementation(u"VAR", FnVarS, "U");
  repository.SetImplementation(u"VAR.P", FnVarP, "U");
  repository.SetImplementation(u"VARP", FnVarP, "U");
  repository.SetImplementation(u"VARA", FnVarA, "U");
  repository.SetImplementation(u"VARPA", FnVarPA, "U");
  repository.SetImplementation(u"STDEV.S", FnStdevS, "U");
  repository.SetImplementation(u"STDEV", FnStdevS, "U");
  repository.SetImplementation(u"STDEV.P", FnStdevP, "U");
  repository.SetImplementation(u"STDEVP", FnStdevP, "U");
  repository.SetImplementation(u"STDEVA", FnStdevA, "U");
  repository.SetImplementation(u"STDEVPA", FnStdevPA, "U");
  repository.SetImplementation(u"DEVSQ", FnDevSq, "U");
  repository.SetImplementation(u"AVEDEV", FnAveDev, "U");
  repository.SetImplementation(u"SKEW", FnSkew, "U");
  repository.SetImplementation(u"SKEW.P", FnSkewP, "U");
  repository.SetImplementation(u"GEOMEAN", FnGeoMean, "U");
  repository.SetImplementation(u"MEDIAN", FnMedian, "U");
  // Order statistics.
  repository.SetImplementation(u"LARGE", FnOrder<KthLargest>, "AV");
  repository.SetImplementation(u"SMALL", FnOrder<KthSmallest>, "AV");
  repository.SetImplementation(u"PERCENTILE.INC", FnOrder<PercentileInc>, "AV");
  repository.SetImplementation(u"PERCENTILE", FnOrder<PercentileInc>, "AV");
  repository.SetImplementation(u"PERCENTILE.EXC", FnOrder<PercentileExc>, "AV");
  repository.SetImplementation(u"QUARTILE.INC", FnOrder<QuartileInc>, "AV");
  repository.SetImplementation(u"QUARTILE", FnOrder<QuartileInc>, "AV");
  repository.SetImplementation(u"QUARTILE.EXC", FnOrder<QuartileExc>, "AV");
  repository.SetImplementation(u"RANK.EQ", FnRank<RankEq>, "VAv");
  // The list of RANGO is an array parameter too: as a value parameter an
  // array constant would be taken element by element, each ranked alone.
  repository.SetImplementation(u"RANK", FnRank<RankEq>, "VAv");
  repository.SetImplementation(u"RANK.AVG", FnRank<RankAvg>, "VAv");
  // Paired arrays.
  repository.SetImplementation(u"CORREL", FnCorrel, "AA");
  repository.SetImplementation(u"PEARSON", FnCorrel, "AA");
  repository.SetImplementation(u"RSQ", FnRsq, "AA");
  repository.SetImplementation(u"COVARIANCE.P", FnCovarianceP, "AA");
  repository.SetImplementation(u"COVAR", FnCovarianceP, "AA");
  repository.SetImplementation(u"COVARIANCE.S", FnCovarianceS, "AA");
  repository.SetImplementation(u"SLOPE", FnSlope, "AA");
  repository.SetImplementation(u"INTERCEPT", FnIntercept, "AA");
  repository.SetImplementation(u"STEYX", FnSteyx, "AA");
  repository.SetImplementation(u"FORECAST", FnForecast, "VAA");
  // The paired statistics evaluate an expression given for a list as an
  // array, even in an ordinary formula.
  for (const char16_t* name :
       {u"CORREL", u"PEARSON", u"RSQ", u"COVARIANCE.P", u"COVAR",
        u"COVARIANCE.S", u"SLOPE", u"INTERCEPT", u"STEYX", u"FORECAST"}) {
    repository.SetArrayExpressions(name);
  }
  // Conditional counts and averages.
  repository.SetImplementation(u"COUNTIF", FnCountIf, "AV");
  repository.SetImplementation(u"COUNTIFS", FnCountIfs, "AVu");
  repository.SetImplementation(u"AVERAGEIF", FnAverageIf, "AVa");
  repository.SetImplementation(u"AVERAGEIFS", FnAverageIfs, "AAVu");
  for (const char16_t* name :
       {u"COUNTIF", u"COUNTIFS", u"AVERAGEIF", u"AVERAGEIFS"}) {
    repository.SetCriteriaArrays(name);
  }

  // Distributions: every argument a number (a cumulative flag is true when
  // not 0), the domain rules those of the numerical core.
  using R = FormulaResult;
  auto norm_dist = [](R& r) {
    double a[4];
    if (Numbers(r, a)) PushStat(r, NormDist(a[0], a[1], a[2], a[3] != 0));
  };
  repository.SetImplementation(u"NORM.DIST", norm_dist, "VVVV");
  repository.SetImplementation(u"NORMDIST", norm_dist, "VVVV");
  repository.SetImplementation(
      u"NORM.S.DIST",
      [](R& r) {
        double a[2];
        if (Numbers(r, a)) PushStat(r, NormSDist(a[0], a[1] != 0));
      },
      "VV");
  repository.SetImplementation(
      u"NORMSDIST",
      [](R& r) {
        double a[1];
        if (Numbers(r, a)) PushStat(r, NormSDist(a[0], true));
      },
      "V");
  auto norm_inv = [](R& r) {
    double a[3];
    if (Numbers(r, a)) PushStat(r, NormInv(a[0], a[1], a[2]));
  };
  repository.SetImplementation(u"NORM.INV", norm_inv, "VVV");
  repository.SetImplementation(u"NORMINV", norm_inv, "VVV");
  auto norm_s_inv = [](R& r) {
    double a[1];
    if (Numbers(r, a)) PushStat(r, NormSInv(a[0]));
  };
  repository.SetImplementation(u"NORM.S.INV", norm_s_inv, "V");
  repository.SetImplementation(u"NORMSINV", norm_s_inv, "V");
  repository.SetImplementation(
      u"GAUSS",
      [](R& r) {
        double a[1];
        if (Numbers(r, a)) PushStat(r, Gauss(a[0]));
      },
      "V");
  repository.SetImplementation(
      u"STANDARDIZE",
      [](R& r) {
        double a[3];
        if (Numbers(r, a)) PushStat(r, Standardize(a[0], a[1], a[2]));
      },
      "VVV");
  auto expon_dist = [](R& r) {
    double a[3];
    if (Numbers(r, a)) PushStat(r, ExponDist(a[0], a[1], a[2] != 0));
  };
  repository.SetImplementation(u"EXPON.DIST", expon_dist, "VVV");
  repository.SetImplementation(u"EXPONDIST", expon_dist, "VVV");
  auto poisson = [](R& r) {
    double a[3];
    if (Numbers(r, a)) PushStat(r, PoissonDist(a[0], a[1], a[2] != 0));
  };
  repository.SetImplementation(u"POISSON.DIST", poisson, "VVV");
  repository.SetImplementation(u"POISSON", poisson, "VVV");
  auto binom_dist = [](R& r) {
    double a[4];
    if (Numbers(r, a)) PushStat(r, BinomDist(a[0], a[1], a[2], a[3] != 0));
  };
  repository.SetImplementation(u"BINOM.DIST", binom_dist, "VVVV");
  repository.SetImplementation(u"BINOMDIST", binom_dist, "VVVV");
  repository.SetImplementation(
      u"BINOM.DIST.RANGE",
      [](R& r) {
        double a[3];
        if (!Numbers(r, a)) return;
        double s2;
        if (!r.Take(r.GetOptionalNumber(3, a[2], a[2]), &s2)) return;
        PushStat(r, BinomDistRange(a[0], a[1], a[2], s2));
      },
      "VVVv");
  repository.SetImplementation(
      u"HYPGEOM.DIST",
      [](R& r) {
        double a[5];
        if (Numbers(r, a)) {
          PushStat(r, HypgeomDist(a[0], a[1], a[2], a[3], a[4] != 0));
        }
      },
      "VVVVV");
  repository.SetImplementation(
      u"HYPGEOMDIST",
      [](R& r) {
        double a[4];
        if (Numbers(r, a)) {
          PushStat(r, HypgeomDist(a[0], a[1], a[2], a[3], false));
        }
      },
      "VVVV");
  repository.SetImplementation(
      u"BETA.DIST",
      [](R& r) {
        double a[4];
        if (!Numbers(r, a)) return;
        double lower;
        if (!r.Take(r.GetOptionalNumber(4, 0, 0), &lower)) return;
        double upper;
        if (!r.Take(r.GetOptionalNumber(5, 1, 1), &upper)) return;
        PushStat(r, BetaDist(a[0], a[1], a[2], a[3] != 0, lower, upper));
      },
      "VVVVvv");
  repository.SetImplementation(
      u"BETADIST",
      [](R& r) {
        double a[3];
        if (!Numbers(r, a)) return;
        double lower;
        if (!r.Take(r.GetOptionalNumber(3, 0, 0), &lower)) return;
        double upper;
        if (!r.Take(r.GetOptionalNumber(4, 1, 1), &upper)) return;
        PushStat(r, BetaDist(a[0], a[1], a[2], true, lower, upper));
      },
      "VVVvv");
  auto beta_inv = [](R& r) {
    double a[3];
    if (!Numbers(r, a)) return;
    double lower;
    if (!r.Take(r.GetOptionalNumber(3, 0, 0), &lower)) return;
    double upper;
    if (!r.Take(r.GetOptionalNumber(4, 1, 1), &upper)) return;
    PushStat(r, BetaInv(a[0], a[1], a[2], lower, upper));
  };
  repository.SetImplementation(u"BETA.INV", beta_inv, "VVVvv");
  repository.SetImplementation(u"BETAINV", beta_inv, "VVVvv");
  auto gamma_dist = [](R& r) {
    double a[4];
    if (Numbers(r, a)) PushStat(r, GammaDist(a[0], a[1], a[2], a[3] != 0));
  };
  repository.SetImplementation(u"GAMMA.DIST", gamma_dist, "VVVV");
  repository.SetImplementation(u"GAMMADIST", gamma_dist, "VVVV");
  auto gamma_inv = [](R& r) {
    double a[3];
    if (Numbers(r, a)) PushStat(r, GammaInv(a[0], a[1], a[2]));
  };
  repository.SetImplementation(u"GAMMA.INV", gamma_inv, "VVV");
  repository.SetImplementation(u"GAMMAINV", gamma_inv, "VVV");
  repository.SetImplementation(
      u"GAMMA",
      [](R& r) {
        double a[1];
        if (Numbers(r, a)) PushStat(r, GammaFunction(a[0]));
      },
      "V");
  auto gamma_ln = [](R& r) {
    double a[1];
    if (Numbers(r, a)) PushStat(r, GammaLn(a[0]));
  };
  repository.SetImplementation(u"GAMMALN", gamma_ln, "V");
  repository.SetImplementation(u"GAMMALN.PRECISE", gamma_ln, "V");
  repository.SetImplementation(
      u"CHISQ.DIST",
      [](R& r) {
        double a[3];
        if (NumbersWithFreedom(r, a))
          PushStat(r, ChisqDist(a[0], a[1], a[2] != 0));
      },
      "VVV");
  auto chisq_dist_rt = [](R& r) {
    double a[2];
    if (NumbersWithFreedom(r, a)) PushStat(r, ChisqDistRt(a[0], a[1]));
  };
  repository.SetImplementation(u"CHISQ.DIST.RT", chisq_dist_rt, "VV");
  repository.SetImplementation(u"CHIDIST", chisq_dist_rt, "VV");
  repository.SetImplementation(
      u"CHISQ.INV",
      [](R& r) {
        double a[2];
        if (NumbersWithFreedom(r, a)) PushStat(r, ChisqInv(a[0], a[1]));
      },
      "VV");
  auto chisq_inv_rt = [](R& r) {
    double a[2];
    if (NumbersWithFreedom(r, a)) PushStat(r, ChisqInvRt(a[0], a[1]));
  };
  repository.SetImplementation(u"CHISQ.INV.RT", chisq_inv_rt, "VV");
  repository.SetImplementation(u"CHIINV", chisq_inv_rt, "VV");
  repository.SetImplementation(
      u"T.DIST",
      [](R& r) {
        double a[3];
        if (NumbersWithFreedom(r, a)) PushStat(r, TDist(a[0], a[1], a[2] != 0));
      },
      "VVV");
  repository.SetImplementation(
      u"T.DIST.2T",
      [](R& r) {
        double a[2];
        if (NumbersWithFreedom(r, a)) PushStat(r, TDist2T(a[0], a[1]));
      },
      "VV");
  repository.SetImplementation(
      u"T.DIST.RT",
      [](R& r) {
        double a[2];
        if (NumbersWithFreedom(r, a)) PushStat(r, TDistRt(a[0], a[1]));
      },
      "VV");
  repository.SetImplementation(
      u"TDIST",
      [](R& r) {
        double a[3];
        if (NumbersWithFreedom(r, a)) PushStat(r, TDistTails(a[0], a[1], a[2]));
      },
      "VVV");
  repository.SetImplementation(
      u"T.INV",
      [](R& r) {
        double a[2];
        if (NumbersWithFreedom(r, a)) PushStat(r, TInv(a[0], a[1]));
      },
      "VV");
  auto t_inv_2t = [](R& r) {
    double a[2];
    if (NumbersWithFreedom(r, a)) PushStat(r, TInv2T(a[0], a[1]));
  };
  repository.SetImplementation(u"T.INV.2T", t_inv_2t, "VV");
  repository.SetImplementation(u"TINV", t_inv_2t, "VV");
  auto weibull = [](R& r) {
    double a[4];
    if (Numbers(r, a)) PushStat(r, WeibullDist(a[0], a[1], a[2], a[3] != 0));
  };
  repository.SetImplementation(u"WEIBULL.DIST", weibull, "VVVV");
  repository.SetImplementation(u"WEIBULL", weibull, "VVVV");
  repository.SetImplementation(
      u"PERMUT",
      [](R& r) {
        double a[2];
        if (Numbers(r, a)) PushStat(r, Permut(a[0], a[1]));
      },
      "VV");
}

}  // namespace numira
