// Lookup and reference functions. Several work on the argument as a
// reference or an array rather than as a value, and some push a reference
// so that their result can stand wherever a range is expected. Searches read
// the cells they compare directly from the sheet: sorted searches probe
// O(log n) cells, exact searches walk only the cells that exist.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "formula/coercion.h"
#include "formula/evaluator.h"
#include "formula/parser.h"
#include "formula/wildcard.h"
#include "functions/registration.h"
#include "model/cell.h"
#include "model/shared_strings.h"
#include "model/sheet.h"
#include "model/table_items.h"
#include "model/workbook.h"
#include "platform/resources.h"
#include "platform/text.h"

namespace numira {
namespace {

constexpr int kIncomparable = 2;

// A table argument: a reference or an array, with its dimension.
struct Table {
  RefValue ref;
  std::shared_ptr<const ValueArray> array;  // null for a reference
  int32_t columns = 0;
  int32_t rows = 0;
  bool is_reference() const { return array == nullptr; }
};

bool ValidArea(const RefValue& ref) {
  const CellArea& a = ref.area;
  return ref.sheet != nullptr && a.left >= 0 && a.top >= 0 &&
         a.right <= kMaxColumn && a.bottom <= kMaxRow && a.IsValid();
}

// A stack entry (reference, array or value) as a table; false with the
// error pushed.
bool EntryToTable(FormulaResult& r, const StackEntry& entry, Table* t) {
  switch (entry.kind) {
    case StackEntry::Kind::kReference:
      if (!ValidArea(entry.ref)) {
        r.PushError(ErrorCode::kRef);
        return false;
      }
      t->ref = entry.ref;
      t->array = nullptr;
      t->columns = entry.ref.area.Width();
      t->rows = entry.ref.area.Height();
      return true;
    case StackEntry::Kind::kArray:
      if (entry.array->rows() == 0 || entry.array->columns() == 0) {
        r.PushError(ErrorCode::kValue);
        return false;
      }
      t->array = entry.array;
      t->columns = entry.array->columns();
      t->rows = entry.array->rows();
      return true;
    case StackEntry::Kind::kList:
      r.PushError(ErrorCode::kValue);
      return false;
    case StackEntry::Kind::kValue: {
      auto single = std::make_shared<ValueArray>(1, 1);
      single->At(0, 0) = entry.value;
      t->array = std::move(single);
      t->columns = t->rows = 1;
      return true;
    }
  }
  return false;
}

// Argument i as a reference or an array: the argument is evaluated and the
// last entry it leaves is taken (a reference of the formula, or one an
// operator, INDICE or SCARTO produced, or an array).
bool GetTable(FormulaResult& r, int i, Table* t) {
  if (!r.ArgumentExists(i)) {
    r.PushError(ErrorCode::kNA);
    return false;
  }
  FormulaResult sub(r.formula(), r.array_mode());
  if (ErrorCode e = r.EvaluateArgument(i, &sub); e != ErrorCode::kNone) {
    r.PushError(e);
    return false;
  }
  if (sub.empty()) {
    StackEntry null_entry;
    null_entry.value = Variant::Null();
    return EntryToTable(r, null_entry, t);
  }
  return EntryToTable(r, sub.Top(), t);
}

// The elements of a list token (references separated by the list
// separator), each evaluated; false with the error pushed.
bool EvaluateList(FormulaResult& r, uint32_t list_index,
                  std::vector<StackEntry>* out) {
  const std::vector<FormulaToken>& tokens = r.formula()->tokens();
  const FormulaToken& list = tokens[list_index];
  for (uint32_t k = list_index + 1; k < list_index + list.span;
       k += tokens[k].span) {
    if (tokens[k].kind != TokenKind::kContainer) continue;
    FormulaResult element(r.formula(), r.array_mode());
    element.EvaluateChain(k + 1, k + tokens[k].span);
    if (element.Failed()) {
      r.PushError(element.FailedWith());
      return false;
    }
    if (element.empty() || element.Top().kind != StackEntry::Kind::kReference) {
      r.PushError(ErrorCode::kNA);
      return false;
    }
    out->push_back(element.Pop());
  }
  return true;
}

// The areas of argument i, as AREE counts them: a list of references gives
// each of them; one reference, or an array constant standing alone, gives
// one. With `computed_arrays`, an array an expression computed counts as
// one area too (INDICE reads into such arrays).
bool GetAreas(FormulaResult& r, int i, bool computed_arrays,
              std::vector<StackEntry>* areas) {
  if (!r.ArgumentExists(i)) {
    r.PushError(ErrorCode::kNA);
    return false;
  }
  const FormulaToken* first = r.ArgumentToken(i);
  bool alone = r.ArgumentStandsAlone(i);
  bool array_constant = first->kind == TokenKind::kArray;
  if (array_constant && !alone) {
    r.PushError(ErrorCode::kNA);
    return false;
  }
  FormulaResult sub(r.formula(), r.array_mode());
  if (ErrorCode e = r.EvaluateArgument(i, &sub); e != ErrorCode::kNone) {
    r.PushError(e);
    return false;
  }
  if (sub.empty()) {
    r.PushError(ErrorCode::kNA);
    return false;
  }
  StackEntry& top = sub.Top();
  switch (top.kind) {
    case StackEntry::Kind::kList:
      return EvaluateList(r, top.list_token, areas);
    case StackEntry::Kind::kReference:
      areas->push_back(std::move(top));
      return true;
    case StackEntry::Kind::kArray:
      if (array_constant || computed_arrays) {
        areas->push_back(std::move(top));
        return true;
      }
      break;
    default:
      break;
  }
  r.PushError(ErrorCode::kNA);
  return false;
}

// --- Elements and lookup values ---------------------------------------------

// An element of a searched row or column, as the searches classify it.
struct Element {
  enum Kind : uint8_t { kEmpty, kBoolean, kNumber, kText, kOther };
  Kind kind = kEmpty;
  double number = 0;
  std::u16string_view text;  // into the cell, the array or `held`
  Variant held;              // a computed value (formula cells)

  // An error value is kOther.
  void Set(const Variant& v) {
    text = {};
    switch (v.type()) {
      case Variant::Type::kEmpty:
      case Variant::Type::kNull:
        kind = kEmpty;
        return;
      case Variant::Type::kBoolean:
        kind = kBoolean;
        number = v.AsBoolean() ? 1 : 0;
        return;
      case Variant::Type::kString:
        kind = kText;
        text = v.AsString();
        return;
      case Variant::Type::kError:
        kind = kOther;
        return;
      default:
        kind = kNumber;
        number = v.ToDouble();
    }
  }
  void Hold(Variant v) {
    held = std::move(v);
    Set(held);
  }
};

bool PrintableAscii(std::u16string_view t) {
  for (char16_t c : t) {
    if (c < 0x20 || c > 0x7e) return false;
  }
  return true;
}

int Sign(double d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }

// The value searched for: it decides which elements compare with it.
class LookupValue {
 public:
  LookupValue(const Variant& v, bool exact) {
    Element e;
    e.Set(v);
    kind_ = e.kind;
    number_ = e.number;
    if (kind_ == Element::kText) {
      upper_ = UpperCase(e.text);
      ascii_ = PrintableAscii(upper_);
      if (exact && HasWildcards(e.text)) {
        wildcard_ = true;
        pattern_ = WildcardPattern(e.text);
      }
    }
  }

  bool empty() const { return kind_ == Element::kEmpty; }

  // The sign of (lookup value - element), or kIncomparable for an element
  // of another kind. Texts compare upper-cased.
  int Compare(const Element& e) const {
    if (e.kind != kind_) return kIncomparable;
    switch (kind_) {
      case Element::kBoolean:
      case Element::kNumber:
        return Sign(number_ - e.number);
      case Element::kText:
        return Sign(CompareStr(upper_, UpperCase(e.text)));
      default:
        return kIncomparable;
    }
  }

  // The exact search's test: wildcard patterns match texts from their first
  // character; other texts are equal ignoring case.
  bool Matches(const Element& e) const {
    if (kind_ == Element::kText) {
      if (e.kind != Element::kText) return false;
      if (wildcard_) return pattern_.Matches(UpperCaseKeepingPositions(e.text));
      if (ascii_ && PrintableAscii(e.text)) {
        if (e.text.size() != upper_.size()) return false;
        for (size_t k = 0; k < upper_.size(); ++k) {
          if (AsciiUpper(e.text[k]) != upper_[k]) return false;
        }
        return true;
      }
    }
    return Compare(e) == 0;
  }

 private:
  Element::Kind kind_;
  double number_ = 0;
  std::u16string upper_;
  bool ascii_ = false;
  bool wildcard_ = false;
  WildcardPattern pattern_;
};

// One row or column of a table, or the cells from a corner onwards (CERCA's
// result vector). Reference lines read their cells directly and skip the
// cells that do not exist; only the positions inside array formulas go
// through the evaluator.
class Line {
 public:
  Line(FormulaResult& r, const Table& t, bool along_row, int32_t index)
      : r_(&r), along_row_(along_row) {
    size_ = along_row ? t.columns : t.rows;
    if (t.is_reference()) {
      InitReference(t.ref.sheet, t.ref.area.top + (along_row ? index : 0),
                    t.ref.area.left + (along_row ? 0 : index));
    } else {
      array_ = t.array.get();
      row_ = along_row ? index : 0;
      column_ = along_row ? 0 : index;
    }
  }
  Line(FormulaResult& r, Sheet* sheet, int32_t row, int32_t column,
       bool along_row, int32_t size)
      : r_(&r), along_row_(along_row), size_(size) {
    InitReference(sheet, row, column);
  }

  int32_t size() const { return size_; }

  void At(int32_t i, Element* e) {
    if (array_) {
      e->Set(along_row_ ? array_->At(row_, i) : array_->At(i, column_));
      return;
    }
    int32_t row = RowOf(i), column = ColumnOf(i);
    if (row > kMaxRow || column > kMaxColumn || InArrayFormula(i)) {
      e->Hold(r_->ReadCell(sheet_, row, column));
      return;
    }
    ReadDirect(sheet_->cell(row, column), row, column, e);
  }

  // The element as a function result gives it.
  Variant Value(int32_t i) {
    if (array_)
      return along_row_ ? array_->At(row_, i) : array_->At(i, column_);
    return r_->ReadCell(sheet_, RowOf(i), ColumnOf(i));
  }

  // Calls f(i, element) for the positions from..to, ascending, that hold a
  // value (empty elements are left out) until f returns true; returns that
  // position, or -1.
  template <class F>
  int32_t Scan(int32_t from, int32_t to, F&& f) {
    to = std::min(to, size_ - 1);
    if (from > to) return -1;
    Element e;
    if (array_) {
      for (int32_t i = from; i <= to; ++i) {
        At(i, &e);
        if (e.kind != Element::kEmpty && f(i, e)) return i;
      }
      return -1;
    }
    for (const Range& range : array_ranges_) {
      if (range.last < from) continue;
      if (range.first > to) break;
      int32_t found = ScanCells(from, std::min(range.first - 1, to), f);
      if (found >= 0) return found;
      for (int32_t i = std::max(from, range.first);
           i <= std::min(range.last, to); ++i) {
        At(i, &e);
        if (e.kind != Element::kEmpty && f(i, e)) return i;
      }
      from = range.last + 1;
    }
    return ScanCells(from, to, f);
  }

  // As Scan, descending from `from` down to `to`.
  template <class F>
  int32_t ScanBackward(int32_t from, int32_t to, F&& f) {
    from = std::min(from, size_ - 1);
    to = std::max(to, 0);
    if (from < to) return -1;
    Element e;
    if (array_) {
      for (int32_t i = from; i >= to; --i) {
        At(i, &e);
        if (e.kind != Element::kEmpty && f(i, e)) return i;
      }
      return -1;
    }
    for (auto range = array_ranges_.rbegin(); range != array_ranges_.rend();
         ++range) {
      if (range->first > from) continue;
      if (range->last < to) break;
      int32_t found = ScanCellsBackward(from, std::max(range->last + 1, to), f);
      if (found >= 0) return found;
      for (int32_t i = std::min(from, range->last);
           i >= std::max(range->first, to); --i) {
        At(i, &e);
        if (e.kind != Element::kEmpty && f(i, e)) return i;
      }
      from = range->first - 1;
    }
    return ScanCellsBackward(from, to, f);
  }

 private:
  // Positions of the line inside one array formula's area.
  struct Range {
    int32_t first, last;
  };

  void InitReference(Sheet* sheet, int32_t row, int32_t column) {
    sheet_ = sheet;
    row_ = row;
    column_ = column;
    for (Formula* f : sheet->array_formulas()) {
      CellArea a = f->ArrayArea();
      bool crosses = along_row_ ? a.top <= row && row <= a.bottom
                                : a.left <= column && column <= a.right;
      if (!crosses) continue;
      Range range = along_row_ ? Range{a.left - column, a.right - column}
                               : Range{a.top - row, a.bottom - row};
      if (range.last >= 0 && range.first < size_) {
        array_ranges_.push_back(range);
      }
    }
    std::sort(array_ranges_.begin(), array_ranges_.end(),
              [](const Range& a, const Range& b) { return a.first < b.first; });
  }

  bool InArrayFormula(int32_t i) const {
    for (const Range& range : array_ranges_) {
      if (range.first <= i && i <= range.last) return true;
    }
    return false;
  }

  int32_t RowOf(int32_t i) const { return along_row_ ? row_ : row_ + i; }
  int32_t ColumnOf(int32_t i) const {
    return along_row_ ? column_ + i : column_;
  }

  // The existing cells of positions from..to (none inside array formulas).
  template <class F>
  int32_t ScanCells(int32_t from, int32_t to, F&& f) {
    if (from > to) return -1;
    Element e;
    if (along_row_) {
      Row* row = sheet_->row(row_);
      if (row == nullptr) return -1;
      const auto& cells = row->cells();
      for (size_t pos = cells.LowerBound(column_ + from); pos < cells.size();
           ++pos) {
        Cell* cell = cells.at(pos);
        int32_t i = cell->ColumnIndex() - column_;
        if (i > to) break;
        if (cell->IsBlank()) continue;
        ReadDirect(cell, row_, cell->ColumnIndex(), &e);
        if (f(i, e)) return i;
      }
      return -1;
    }
    const auto& rows = sheet_->rows().list();
    for (size_t pos = rows.LowerBound(row_ + from); pos < rows.size(); ++pos) {
      auto* row = static_cast<Row*>(rows.at(pos));
      int32_t i = row->index() - row_;
      if (i > to) break;
      Cell* cell = row->cell(column_);
      if (cell == nullptr || cell->IsBlank()) continue;
      ReadDirect(cell, row->index(), column_, &e);
      if (f(i, e)) return i;
    }
    return -1;
  }

  template <class F>
  int32_t ScanCellsBackward(int32_t from, int32_t to, F&& f) {
    if (from < to) return -1;
    Element e;
    if (along_row_) {
      Row* row = sheet_->row(row_);
      if (row == nullptr) return -1;
      const auto& cells = row->cells();
      for (size_t end = cells.LowerBound(column_ + from + 1); end > 0; --end) {
        Cell* cell = cells.at(end - 1);
        int32_t i = cell->ColumnIndex() - column_;
        if (i < to) break;
        if (cell->IsBlank()) continue;
        ReadDirect(cell, row_, cell->ColumnIndex(), &e);
        if (f(i, e)) return i;
      }
      return -1;
    }
    const auto& rows = sheet_->rows().list();
    for (size_t end = rows.LowerBound(row_ + from + 1); end > 0; --end) {
      auto* row = static_cast<Row*>(rows.at(end - 1));
      int32_t i = row->index() - row_;
      if (i < to) break;
      Cell* cell = row->cell(column_);
      if (cell == nullptr || cell->IsBlank()) continue;
      ReadDirect(cell, row->index(), column_, &e);
      if (f(i, e)) return i;
    }
    return -1;
  }

  // A cell's value without copying its text; formulas are evaluated.
  void ReadDirect(Cell* cell, int32_t row, int32_t column, Element* e) {
    e->text = {};
    if (cell == nullptr) {
      e->kind = Element::kEmpty;
      return;
    }
    switch (cell->ValueKind()) {
      case CellValueKind::kBlank:
        e->kind = Element::kEmpty;
        return;
      case CellValueKind::kBoolean:
        e->kind = Element::kBoolean;
        e->number = cell->GetBoolean() ? 1 : 0;
        return;
      case CellValueKind::kError:
        e->kind = Element::kOther;
        return;
      case CellValueKind::kString:
        e->kind = Element::kText;
        e->text = cell->GetSharedString()->text();
        return;
      case CellValueKind::kFormula: {
        e->Hold(r_->ReadCell(sheet_, row, column));
        return;
      }
      default:
        e->kind = Element::kNumber;
        e->number = cell->GetFloat();
    }
  }

  FormulaResult* r_;
  Sheet* sheet_ = nullptr;
  const ValueArray* array_ = nullptr;
  int32_t row_ = 0;     // the first cell, or the array's row (along a row)
  int32_t column_ = 0;  // the first cell, or the array's column
  bool along_row_;
  int32_t size_ = 0;
  std::vector<Range> array_ranges_;  // ascending, usually none
};

// --- Searches
// -----------------------------------------------------------------

// The largest element not greater than the lookup value in an ascending
// line; among equal elements the last of the run. -1 when none.
int32_t FindAscending(Line& v, const LookupValue& key) {
  if (key.empty()) return -1;
  int32_t lo = 0, hi = v.size() - 1, best = -1;
  Element e;
  while (lo <= hi) {
    int32_t mid = lo + (hi - lo) / 2;
    v.At(mid, &e);
    int32_t pivot = mid;
    int c = key.Compare(e);
    if (c == kIncomparable) {
      // The first comparable element after it decides.
      pivot = v.Scan(mid + 1, hi, [&](int32_t, const Element& x) {
        c = key.Compare(x);
        return c != kIncomparable;
      });
      if (pivot < 0 || c < 0) {
        hi = mid - 1;
        continue;
      }
    }
    if (c == 0) {
      best = pivot;
      break;
    }
    if (c > 0) {
      best = pivot;
      lo = pivot + 1;
    } else {
      hi = mid - 1;
    }
  }
  if (best < 0) return -1;
  Element next;
  while (best < v.size() - 1) {
    v.At(best + 1, &next);
    if (key.Compare(next) != 0) break;
    v.At(best, &e);
    if (key.Compare(e) > 0) break;  // it is smaller than the next one
    ++best;
  }
  return best;
}

// The smallest element not smaller than the lookup value in a descending
// line; among equal elements the first of the run. -1 when none.
int32_t FindDescending(Line& v, const LookupValue& key) {
  if (key.empty()) return -1;
  int32_t lo = 0, hi = v.size() - 1, best = -1;
  Element e;
  while (lo <= hi) {
    v.At(lo, &e);
    if (key.Compare(e) == 0) {
      best = lo;
      break;
    }
    int32_t mid = lo + (hi - lo) / 2;
    v.At(mid, &e);
    int c = key.Compare(e);
    if (c == kIncomparable) {
      // The nearest comparable element before it, within the range.
      int32_t k = v.ScanBackward(mid - 1, lo, [&](int32_t, const Element& x) {
        c = key.Compare(x);
        return c != kIncomparable;
      });
      if (k < 0) {
        lo = mid + 1;
      } else if (c == 0) {
        best = k;
        break;
      } else if (c > 0) {
        hi = k - 1;
      } else {
        best = k;  // a candidate; later ones lie after `mid`
        lo = mid + 1;
      }
      continue;
    }
    if (c == 0) {
      best = mid;
      break;
    }
    if (c > 0) {
      hi = mid - 1;
    } else {
      best = mid;
      lo = mid + 1;
    }
  }
  if (best < 0) return -1;
  Element previous;
  while (best > 0) {
    v.At(best - 1, &previous);
    if (key.Compare(previous) != 0) break;
    v.At(best, &e);
    if (key.Compare(e) < 0) break;  // it is greater than the previous one
    --best;
  }
  return best;
}

// The first element equal to the lookup value (or matching it as a
// pattern); an empty lookup value finds nothing, empty cells included.
int32_t FindExact(Line& v, const LookupValue& key) {
  if (key.empty()) return -1;
  return v.Scan(0, v.size() - 1,
                [&](int32_t, const Element& e) { return key.Matches(e); });
}

// Pushes a found element: its error, 0 for nothing, else its value.
void PushElement(FormulaResult& r, Line& line, int32_t i) {
  Variant v = line.Value(i);
  if (v.IsError()) {
    r.PushError(v.AsError());
    return;
  }
  if (v.IsEmptyOrNull()) {
    r.PushValue(Variant(int32_t{0}));
    return;
  }
  r.PushValue(std::move(v));
}

// A count or position as an integer.
void PushInteger(FormulaResult& r, int64_t value) {
  if (value >= std::numeric_limits<int32_t>::min() &&
      value <= std::numeric_limits<int32_t>::max()) {
    r.PushValue(Variant(static_cast<int32_t>(value)));
  } else {
    r.PushNumber(static_cast<double>(value));
  }
}

// --- Searches in tables
// -------------------------------------------------------

// CERCA.VERT and CERCA.ORIZZ.
void TableLookup(FormulaResult& r, bool vertical) {
  Variant value =
      r.GetOptionalValue(0, Variant(int32_t{0}), Variant(int32_t{0}));
  if (value.IsError()) return r.PushValue(std::move(value));
  double index;
  if (!r.Take(r.GetOptionalNumber(2, 0, 0), &index)) return;
  double approximate;
  if (!r.Take(r.GetOptionalNumber(3, 1, 0), &approximate)) return;
  Table t;
  if (!GetTable(r, 1, &t)) return;
  Line keys(r, t, !vertical, 0);
  LookupValue key(value, approximate == 0);
  int32_t found =
      approximate != 0 ? FindAscending(keys, key) : FindExact(keys, key);
  if (found < 0) {
    r.PushError(ErrorCode::kNA);
    return;
  }
  index = std::trunc(index) - 1;
  if (index < 0) {
    r.PushError(ErrorCode::kValue);
    return;
  }
  if (index >= (vertical ? t.columns : t.rows)) {
    r.PushError(ErrorCode::kRef);
    return;
  }
  Line result(r, t, !vertical, static_cast<int32_t>(index));
  PushElement(r, result, found);
}
void VLookup(FormulaResult& r) { TableLookup(r, true); }
void HLookup(FormulaResult& r) { TableLookup(r, false); }

// CERCA: the lookup vector is the first row of a wide table, else its
// first column; the result comes from the last one or from a vector given.
void Lookup(FormulaResult& r) {
  Variant value =
      r.GetOptionalValue(0, Variant(int32_t{0}), Variant(int32_t{0}));
  if (value.IsError()) return r.PushValue(std::move(value));
  Table t;
  if (!GetTable(r, 1, &t)) return;
  bool by_row = t.rows < t.columns;
  Line keys(r, t, by_row, 0);
  std::unique_ptr<Line> results;
  Table u;
  if (!r.ArgumentExists(2)) {
    results = std::make_unique<Line>(r, t, by_row,
                                     std::min(t.columns - 1, t.rows - 1));
  } else {
    if (!GetTable(r, 2, &u)) return;
    if (u.rows > 1 && u.columns > 1) {
      r.PushError(ErrorCode::kNA);
      return;
    }
    if (u.is_reference()) {
      // As many cells as the lookup vector has, beyond the reference too.
      results =
          std::make_unique<Line>(r, u.ref.sheet, u.ref.area.top,
                                 u.ref.area.left, u.rows == 1, keys.size());
    } else {
      results = std::make_unique<Line>(r, u, u.rows < u.columns, 0);
    }
  }
  int32_t found = FindAscending(keys, LookupValue(value, false));
  if (found < 0 || found >= results->size()) {
    r.PushError(ErrorCode::kNA);
    return;
  }
  PushElement(r, *results, found);
}

// CONFRONTA: the position in a single row or column.
void Match(FormulaResult& r) {
  Variant value =
      r.GetOptionalValue(0, Variant(int32_t{0}), Variant(int32_t{0}));
  if (value.IsError()) return r.PushValue(std::move(value));
  double type;
  if (!r.Take(r.GetOptionalNumber(2, 1, 0), &type)) return;
  Table t;
  if (!GetTable(r, 1, &t)) return;
  if (t.rows > 1 && t.columns > 1) {
    r.PushError(ErrorCode::kNA);
    return;
  }
  Line v(r, t, t.rows < t.columns, 0);
  LookupValue key(value, type == 0);
  int32_t found = type > 0   ? FindAscending(v, key)
                  : type < 0 ? FindDescending(v, key)
                             : FindExact(v, key);
  if (found < 0) {
    r.PushError(ErrorCode::kNA);
    return;
  }
  PushInteger(r, int64_t{found} + 1);
}

// --- Parts of ranges -------------------------------------------------------

void PushArea(FormulaResult& r, Sheet* sheet, int64_t left, int64_t top,
              int64_t right, int64_t bottom) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  // A rectangle that leaves the sheet designates nothing.
  if (left < 0 || top < 0 || right > kMaxColumn || bottom > kMaxRow) {
    r.PushError(ErrorCode::kRef);
    return;
  }
  RefValue ref;
  ref.sheet = sheet;
  ref.area =
      CellArea{static_cast<int32_t>(left), static_cast<int32_t>(top),
               static_cast<int32_t>(right), static_cast<int32_t>(bottom)};
  r.PushReference(ref);
}

// INDICE (range; row; [column]; [area]).
void Index(FormulaResult& r) {
  std::vector<StackEntry> areas;
  if (!GetAreas(r, 0, true, &areas)) return;
  double row;
  if (!r.Take(r.GetNumber(1), &row)) return;
  row = std::trunc(row);
  double column;
  if (!r.Take(r.GetOptionalNumber(2, 0, 0), &column)) return;
  column = std::trunc(column);
  double area;
  if (!r.Take(r.GetOptionalNumber(3, 1, 1), &area)) return;
  area = std::trunc(area);
  if (row < 0 || column < 0 || area > static_cast<double>(areas.size())) {
    r.PushError(ErrorCode::kRef);
    return;
  }
  if (area < 1) {
    r.PushError(ErrorCode::kValue);
    return;
  }
  StackEntry& chosen = areas[static_cast<size_t>(area) - 1];
  if (row == 0 && column == 0) {
    r.Push(std::move(chosen));
    return;
  }
  Table t;
  if (!EntryToTable(r, chosen, &t)) return;
  if (row > t.rows || column > t.columns) {
    r.PushError(ErrorCode::kRef);
    return;
  }
  int32_t rw = static_cast<int32_t>(row), cl = static_cast<int32_t>(column);
  if (!t.is_reference()) {
    const ValueArray& a = *t.array;
    if (rw > 0 && cl > 0) {
      const Variant& v = a.At(rw - 1, cl - 1);
      if (v.IsError()) {
        r.PushError(v.AsError());
      } else {
        r.PushValue(v);
      }
      return;
    }
    bool whole_column = rw == 0;
    auto part = std::make_shared<ValueArray>(whole_column ? 1 : a.columns(),
                                             whole_column ? a.rows() : 1);
    for (int32_t k = 0; k < (whole_column ? a.rows() : a.columns()); ++k) {
      if (whole_column) {
        part->At(k, 0) = a.At(k, cl - 1);
      } else {
        part->At(0, k) = a.At(rw - 1, k);
      }
    }
    r.PushArray(std::move(part));
    return;
  }
  const CellArea& s = t.ref.area;
  int64_t left = rw > 0 && cl == 0 ? s.left : s.left + cl - 1;
  int64_t right = rw > 0 && cl == 0 ? s.right : s.left + cl - 1;
  int64_t top = rw == 0 ? s.top : s.top + rw - 1;
  int64_t bottom = rw == 0 ? s.bottom : s.top + rw - 1;
  PushArea(r, t.ref.sheet, left, top, right, bottom);
}

// SCARTO (reference; rows; columns; [height]; [width]).
void Offset(FormulaResult& r) {
  if (!r.ArgumentExists(0)) {
    r.PushError(ErrorCode::kNA);
    return;
  }
  FormulaResult sub(r.formula(), r.array_mode());
  if (ErrorCode e = r.EvaluateArgument(0, &sub); e != ErrorCode::kNone) {
    return r.PushError(e);
  }
  StackEntry source;
  if (!sub.empty()) source = std::move(sub.Top());
  if (source.kind == StackEntry::Kind::kList) {
    std::vector<StackEntry> areas;
    if (!EvaluateList(r, source.list_token, &areas)) return;
    source = std::move(areas.front());
  }
  if (source.kind != StackEntry::Kind::kReference) {
    r.PushError(ErrorCode::kValue);
    return;
  }
  if (!ValidArea(source.ref)) {
    r.PushError(ErrorCode::kRef);
    return;
  }
  const CellArea& a = source.ref.area;
  double rows;
  if (!r.Take(r.GetNumber(1), &rows)) return;
  rows = std::trunc(rows);
  double columns;
  if (!r.Take(r.GetNumber(2), &columns)) return;
  columns = std::trunc(columns);
  double height;
  if (!r.Take(r.GetOptionalNumber(3, a.Height(), a.Height()), &height)) return;
  height = std::trunc(height);
  double width;
  if (!r.Take(r.GetOptionalNumber(4, a.Width(), a.Width()), &width)) return;
  width = std::trunc(width);
  if (height == 0 || width == 0) {
    r.PushError(ErrorCode::kRef);
    return;
  }
  // Far beyond the sheet either way: no need for exact arithmetic.
  constexpr double kFar = 1e8;
  for (double d : {rows, columns, height, width}) {
    if (std::fabs(d) > kFar) {
      r.PushError(ErrorCode::kRef);
      return;
    }
  }
  int64_t left = a.left + static_cast<int64_t>(columns);
  int64_t top = a.top + static_cast<int64_t>(rows);
  int64_t w = static_cast<int64_t>(width), h = static_cast<int64_t>(height);
  int64_t right = w > 0 ? left + w - 1 : left + w + 1;
  int64_t bottom = h > 0 ? top + h - 1 : top + h + 1;
  PushArea(r, source.ref.sheet, left, top, right, bottom);
}

// SCEGLI (index; value 1; ...): only the chosen argument is evaluated, and
// its entries are the result (a reference stays a reference).
void Choose(FormulaResult& r) {
  double index;
  if (!r.Take(r.GetNumber(0), &index)) return;
  index = std::trunc(index);
  if (index < 1 || index > r.ArgumentCount() - 1) {
    r.PushError(ErrorCode::kValue);
    return;
  }
  FormulaResult sub(r.formula(), r.array_mode());
  if (ErrorCode e = r.EvaluateArgument(static_cast<int>(index), &sub);
      e != ErrorCode::kNone) {
    return r.PushError(e);
  }
  if (sub.empty()) sub.PushValue(Variant::Null());
  r.PushResult(sub);
}

// --- Facts about references -----------------------------------------------

void Areas(FormulaResult& r) {
  std::vector<StackEntry> areas;
  if (GetAreas(r, 0, false, &areas)) {
    PushInteger(r, static_cast<int64_t>(areas.size()));
  }
}

// The reference argument i evaluates to (the first of a list); false with
// `missing` set as the error when it gives none.
bool GetReferenceArgument(FormulaResult& r, int i, ErrorCode missing,
                          RefValue* ref) {
  FormulaResult sub(r.formula(), r.array_mode());
  if (ErrorCode e = r.EvaluateArgument(i, &sub); e != ErrorCode::kNone) {
    r.PushError(e);
    return false;
  }
  if (!sub.empty() && sub.Top().kind == StackEntry::Kind::kList) {
    std::vector<StackEntry> areas;
    if (!EvaluateList(r, sub.Top().list_token, &areas)) return false;
    *ref = areas.front().ref;
    return true;
  }
  if (sub.empty() || sub.Top().kind != StackEntry::Kind::kReference) {
    r.PushError(missing);
    return false;
  }
  *ref = sub.Top().ref;
  return true;
}

// RIF.RIGA and RIF.COLONNA: the number of the first row (column); in an
// array formula, the numbers of every row (column) of the area, as a column
// (row) of numbers.
void RowOrColumn(FormulaResult& r, bool row) {
  if (!r.ArgumentExists(0)) {
    // The formula's own cell (a name's formula sits at A1).
    const Formula* f = r.formula();
    PushInteger(r, int64_t{row ? f->AnchorRow() : f->AnchorColumn()} + 1);
    return;
  }
  RefValue ref;
  if (!GetReferenceArgument(r, 0, ErrorCode::kValue, &ref)) return;
  if (!ref.area.IsInGrid()) {
    r.PushError(ErrorCode::kRef);
    return;
  }
  int32_t first = row ? ref.area.top : ref.area.left;
  int32_t count = row ? ref.area.Height() : ref.area.Width();
  if (!r.array_mode() || count == 1) {
    PushInteger(r, int64_t{first} + 1);
    return;
  }
  auto numbers = std::make_shared<ValueArray>(row ? 1 : count, row ? count : 1);
  for (int32_t i = 0; i < count; ++i) {
    numbers->At(row ? i : 0, row ? 0 : i) = Variant(first + i + 1);
  }
  r.PushArray(std::move(numbers));
}
void RowFunction(FormulaResult& r) { RowOrColumn(r, true); }
void ColumnFunction(FormulaResult& r) { RowOrColumn(r, false); }

// RIGHE and COLONNE.
void RowsOrColumns(FormulaResult& r, bool rows) {
  if (!r.ArgumentExists(0)) {
    r.PushError(ErrorCode::kValue);
    return;
  }
  const FormulaToken* first = r.ArgumentToken(0);
  bool alone = r.ArgumentStandsAlone(0);
  if (alone && (first->kind == TokenKind::kInteger ||
                first->kind == TokenKind::kFloat)) {
    PushInteger(r, 1);
    return;
  }
  FormulaResult sub(r.formula(), r.array_mode());
  if (ErrorCode e = r.EvaluateArgument(0, &sub); e != ErrorCode::kNone) {
    return r.PushError(e);
  }
  if (sub.empty() || (sub.Top().kind != StackEntry::Kind::kReference &&
                      sub.Top().kind != StackEntry::Kind::kArray)) {
    r.PushError(ErrorCode::kValue);
    return;
  }
  Table t;
  if (!EntryToTable(r, sub.Top(), &t)) return;
  PushInteger(r, rows ? t.rows : t.columns);
}
void RowsFunction(FormulaResult& r) { RowsOrColumns(r, true); }
void ColumnsFunction(FormulaResult& r) { RowsOrColumns(r, false); }

// FORMULATEXT: the formula of the referenced cell as the user sees it.
void FormulaTextFunction(FormulaResult& r) {
  if (!r.ArgumentExists(0)) {
    r.PushError(ErrorCode::kNA);
    return;
  }
  RefValue ref;
  if (!GetReferenceArgument(r, 0, ErrorCode::kNA, &ref)) return;
  if (!ValidArea(ref)) {
    r.PushError(ErrorCode::kRef);
    return;
  }
  Cell* cell = ref.sheet->cell(ref.area.top, ref.area.left);
  Formula* formula = cell ? cell->GetFormula() : nullptr;
  if (formula == nullptr) {
    r.PushError(ErrorCode::kNA);
    return;
  }
  r.PushValue(Variant(formula->AsText(r.workbook()->own_format_settings())));
}

// --- Reference texts --------------------------------------------------------

std::u16string Digits(double n) {
  return AsciiToUtf16(std::to_string(static_cast<int64_t>(n)));
}

// INDIRIZZO (row; column; [absolute]; [a1]; [sheet]).
void Address(FormulaResult& r) {
  double row;
  if (!r.Take(r.GetNumber(0), &row)) return;
  row = std::trunc(row);
  double column;
  if (!r.Take(r.GetNumber(1), &column)) return;
  column = std::trunc(column);
  double absolute;
  if (!r.Take(r.GetOptionalNumber(2, 1, 1), &absolute)) return;
  absolute = std::trunc(absolute);
  double a1;
  if (!r.Take(r.GetOptionalNumber(3, 1, 1), &a1)) return;
  if (row < 1 || row > 65536 || column < 1 || column > 256 || absolute < 1 ||
      absolute > 4) {
    r.PushError(ErrorCode::kValue);
    return;
  }
  std::u16string text;
  if (r.ArgumentExists(4) && !r.ArgumentIsOmitted(4)) {
    std::u16string sheet;
    if (!r.Take(r.GetString(4), &sheet)) return;
    if (!sheet.empty()) {
      bool quote = sheet.find(u' ') != std::u16string::npos;
      if (quote) text += u'\'';
      text += sheet;
      if (quote) text += u'\'';
      text += u'!';
    }
  }
  bool absolute_row = absolute == 1 || absolute == 2;
  bool absolute_column = absolute == 1 || absolute == 3;
  if (a1 != 0) {
    if (absolute_column) text += u'$';
    text += ColumnName(static_cast<int32_t>(column) - 1);
    if (absolute_row) text += u'$';
    text += Digits(row);
  } else {
    // A relative part is written as an offset equal to the argument.
    auto part = [&](char16_t letter, double n, bool is_absolute) {
      text += letter;
      text += is_absolute ? Digits(n) : u"[" + Digits(n) + u"]";
    };
    part(u'R', row, absolute_row);
    part(u'C', column, absolute_column);
  }
  r.PushValue(Variant(std::move(text)));
}

// INDIRETTO (text; [a1]): the reference (or the defined name) the text
// designates, read for the formula's own cell. Only a text that is exactly
// one reference or one name is accepted.
void Indirect(FormulaResult& r) {
  std::u16string text;
  if (!r.Take(r.GetString(0), &text)) return;
  if (text.empty()) {
    r.PushError(ErrorCode::kRef);
    return;
  }
  for (int code = 1; code < kErrorCodeCount; ++code) {
    if (SameText(text, ErrorText(static_cast<ErrorCode>(code)))) {
      r.PushError(static_cast<ErrorCode>(code));
      return;
    }
  }
  double a1;
  if (!r.Take(r.GetOptionalNumber(1, 1, 0), &a1)) return;
  bool r1c1 = a1 == 0;
  const FormatSettings* settings = &r.workbook()->format_settings();
  std::unique_ptr<FormatSettings> notation;
  if (settings->r1c1_reference != r1c1) {
    if (settings->IsControl()) {
      notation = std::make_unique<WorkbookFormatSettings>(
          static_cast<const WorkbookFormatSettings&>(*settings));
    } else {
      notation = std::make_unique<FormatSettings>(*settings);
    }
    notation->r1c1_reference = r1c1;
    settings = notation.get();
  }
  Formula* owner = r.formula();
  Formula scratch(owner->workbook(), owner->cell());
  scratch.defined_name = owner->defined_name;
  if (!ParseFormulaText(u"=" + text, &scratch, *settings) ||
      scratch.HasSyntaxError() || scratch.tokens().size() != 1 ||
      (scratch.tokens()[0].kind != TokenKind::kReference &&
       scratch.tokens()[0].kind != TokenKind::kDefinedName)) {
    r.PushError(ErrorCode::kRef);
    return;
  }
  FormulaResult sub(&scratch);
  sub.EvaluateChain(0, 1);
  if (sub.empty()) sub.PushError(ErrorCode::kRef);
  r.PushResult(sub);
}

// MATR.TRASPOSTA: in an array formula, the argument with rows and columns
// exchanged; empty elements become 0.
void Transpose(FormulaResult& r) {
  if (!r.formula()->is_array()) {
    r.PushError(ErrorCode::kValue);
    return;
  }
  Table t;
  if (!GetTable(r, 0, &t)) return;
  if (int64_t{t.rows} * t.columns > kMaxArrayElements) {
    r.PushError(ErrorCode::kNum);
    return;
  }
  auto out = std::make_shared<ValueArray>(t.rows, t.columns);
  for (int32_t i = 0; i < out->rows(); ++i) {
    for (int32_t j = 0; j < out->columns(); ++j) {
      out->At(i, j) = Variant(int32_t{0});
    }
  }
  if (t.is_reference()) {
    const CellArea& a = t.ref.area;
    r.ForEachCellValue(t.ref, false,
                       [&](int32_t row, int32_t column, const Variant& v) {
                         if (!v.IsEmptyOrNull()) {
                           out->At(column - a.left, row - a.top) = v;
                         }
                         return true;
                       });
  } else {
    for (int32_t i = 0; i < t.rows; ++i) {
      for (int32_t j = 0; j < t.columns; ++j) {
        const Variant& v = t.array->At(i, j);
        if (!v.IsEmptyOrNull()) out->At(j, i) = v;
      }
    }
  }
  r.PushArray(std::move(out));
}

}  // namespace

void RegisterLookupFunctions(FunctionsRepository& repository) {
  repository.SetImplementation(u"ADDRESS", Address, "VVvvv");
  repository.SetImplementation(u"AREAS", Areas, "A");
  repository.SetImplementation(u"CHOOSE", Choose, "VU");
  repository.SetImplementation(u"COLUMN", ColumnFunction, "a");
  repository.SetImplementation(u"COLUMNS", ColumnsFunction, "A");
  repository.SetImplementation(u"FORMULATEXT", FormulaTextFunction, "V");
  repository.SetImplementation(u"HLOOKUP", HLookup, "VAVv");
  repository.SetImplementation(u"LOOKUP", Lookup, "VAa");
  repository.SetImplementation(u"INDEX", Index, "AVvv");
  repository.SetImplementation(u"INDIRECT", Indirect, "Vv");
  repository.SetImplementation(u"MATCH", Match, "VAv");
  repository.SetImplementation(u"OFFSET", Offset, "AVVvv");
  repository.SetImplementation(u"ROW", RowFunction, "a");
  repository.SetImplementation(u"ROWS", RowsFunction, "A");
  repository.SetImplementation(u"TRANSPOSE", Transpose, "A");
  repository.SetImplementation(u"VLOOKUP", VLookup, "VAVv");
  // As their peers do, these evaluate an expression given for a table or a
  // vector as an array, even in an ordinary formula.
  for (const char16_t* name : {u"HLOOKUP", u"LOOKUP", u"MATCH", u"VLOOKUP"}) {
    repository.SetArrayExpressions(name);
  }
}

}  // namespace numira
