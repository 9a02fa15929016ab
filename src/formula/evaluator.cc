#include "formula/evaluator.h"

#include <cfloat>
#include <cmath>

#include "formula/controller.h"
#include "formula/function_repository.h"
#include "model/cell.h"
#include "model/defined_names.h"
#include "model/sheet.h"
#include "model/workbook.h"
#include "platform/convert.h"
#include "platform/resources.h"
#include "platform/text.h"

namespace numira {
namespace {

bool IsLiteralKind(TokenKind k) {
  switch (k) {
    case TokenKind::kString:
    case TokenKind::kBoolean:
    case TokenKind::kInteger:
    case TokenKind::kFloat:
    case TokenKind::kCurrency:
    case TokenKind::kDateTime:
    case TokenKind::kError:
    case TokenKind::kNull:
      return true;
    default:
      return false;
  }
}

// Upper-cased copy of a string value (comparisons ignore case).
Variant UpperString(const Variant& v) {
  if (!v.IsString()) return v;
  return Variant(UpperCase(v.AsString()));
}

bool Finite(double d) { return std::isfinite(d); }

}  // namespace

// --- Values ------------------------------------------------------------------

Variant ValueArray::Broadcast(int32_t row, int32_t column) const {
  int32_t r = rows_ == 1 ? 0 : row;
  int32_t c = columns_ == 1 ? 0 : column;
  if (r >= rows_ || c >= columns_) return Variant(ErrorCode::kNA);
  return At(r, c);
}

bool TextToDateSerial(const std::u16string& text, double* serial) {
  double d = 0;
  if (!TryTextToDateTime(text, UserSettings(), &d)) return false;
  if (d >= 1 && d <= 60) d -= 1;
  if (d <= 0) return false;
  *serial = d;
  return true;
}

bool ConvertTypedText(const std::u16string& text, Variant* out) {
  const RegionalSettings& s = UserSettings();
  double d = 0;
  if (TryTextToFloat(text, TypedNumberSyntax(s), &d)) {
    *out = Variant(d);
    return true;
  }
  std::u16string_view t = Trim(text);
  if (!s.currency_string.empty() &&
      t.find(s.currency_string) != std::u16string_view::npos) {
    std::u16string digits;
    bool negative = false;
    for (char16_t c : t) {
      if (c == u'-' || c == u'(') negative = true;
      if (IsAsciiDigit(c) || c == s.decimal_separator) digits.push_back(c);
    }
    if (!digits.empty() && TryTextToFloat(digits, PlainNumberSyntax(s), &d)) {
      *out = Variant(negative ? -d : d);
      return true;
    }
  }
  if (SameText(t, GetResourceText(sTrue))) {
    *out = Variant(true);
    return true;
  }
  if (SameText(t, GetResourceText(sFalse))) {
    *out = Variant(false);
    return true;
  }
  if (TryTextToDateTime(text, s, &d)) {
    *out = Variant::DateTime(d);
    return true;
  }
  return false;
}

bool ValueToNumber(const Variant& v, double* out) {
  switch (v.type()) {
    case Variant::Type::kEmpty:
    case Variant::Type::kNull:
      *out = 0;
      return true;
    case Variant::Type::kBoolean:
    case Variant::Type::kInteger:
    case Variant::Type::kFloat:
    case Variant::Type::kCurrency:
    case Variant::Type::kDateTime:
      *out = v.ToDouble();
      return true;
    case Variant::Type::kString: {
      if (TryTextToFloat(v.AsString(), TypedNumberSyntax(UserSettings()), out))
        return true;
      double serial;
      if (TryTextToDateTime(v.AsString(), UserSettings(), &serial)) {
        *out = serial;
        return true;
      }
      return false;
    }
    default:
      return false;
  }
}

std::u16string ValueToText(const Variant& v) {
  const RegionalSettings& s = UserSettings();
  switch (v.type()) {
    case Variant::Type::kBoolean:
      return std::u16string(GetEnglishText(v.AsBoolean() ? sTrue : sFalse));
    case Variant::Type::kInteger:
      return IntegerToText(v.AsInteger());
    case Variant::Type::kFloat:
      return FloatToText(v.ToDouble(), s);
    case Variant::Type::kCurrency:
      return CurrencyToText(v.AsCurrency(), s);
    case Variant::Type::kDateTime:
      return DateTimeToText(v.ToDouble(), s);
    case Variant::Type::kString:
      return v.AsString();
    case Variant::Type::kError:
      return std::u16string(ErrorText(v.AsError()));
    default:
      return {};
  }
}

int CompareValues(const Variant& a0, const Variant& b0) {
  Variant a = UpperString(a0), b = UpperString(b0);
  bool ae = a.IsEmptyOrNull(), be = b.IsEmptyOrNull();
  if (ae && be) return 0;
  if (a.IsString() || b.IsString()) {
    if (a.IsString() && b.IsString()) {
      int c = CompareStr(a.AsString(), b.AsString());
      return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    const Variant& s = a.IsString() ? a : b;
    const Variant& o = a.IsString() ? b : a;
    int sign = a.IsString() ? 1 : -1;  // the sign of "string vs other"
    if (o.IsEmptyOrNull()) return s.AsString().empty() ? 0 : sign;
    return sign;  // numbers and booleans are smaller than any string
  }
  // Numbers below booleans; empty counts as 0.
  bool ab = a.IsBoolean(), bb = b.IsBoolean();
  if (ab != bb && !ae && !be) return ab ? 1 : -1;
  double x = a.ToDouble(), y = b.ToDouble();
  return x < y ? -1 : (x > y ? 1 : 0);
}

void ApplyBinaryOperator(FormulaOperator op, const Variant& a, const Variant& b,
                         Variant* result, ErrorCode* error) {
  *error = ErrorCode::kNone;
  if (a.IsError()) {
    *error = a.AsError();
    return;
  }
  if (b.IsError()) {
    *error = b.AsError();
    return;
  }
  switch (op) {
    case FormulaOperator::kConcat:
      *result = Variant(ValueToText(a) + ValueToText(b));
      return;
    case FormulaOperator::kLess:
    case FormulaOperator::kLessEqual:
    case FormulaOperator::kEqual:
    case FormulaOperator::kGreaterEqual:
    case FormulaOperator::kGreater:
    case FormulaOperator::kNotEqual: {
      int c = CompareValues(a, b);
      bool r = false;
      switch (op) {
        case FormulaOperator::kLess:
          r = c < 0;
          break;
        case FormulaOperator::kLessEqual:
          r = c <= 0;
          break;
        case FormulaOperator::kEqual:
          r = c == 0;
          break;
        case FormulaOperator::kGreaterEqual:
          r = c >= 0;
          break;
        case FormulaOperator::kGreater:
          r = c > 0;
          break;
        default:
          r = c != 0;
      }
      *result = Variant(r);
      return;
    }
    default:
      break;
  }
  double x, y;
  if (!ValueToNumber(a, &x) || !ValueToNumber(b, &y)) {
    *error = ErrorCode::kValue;
    return;
  }
  long double r = 0;
  switch (op) {
    case FormulaOperator::kAdd:
      r = static_cast<long double>(x) + y;
      break;
    case FormulaOperator::kSubtract:
      r = static_cast<long double>(x) - y;
      break;
    case FormulaOperator::kMultiply:
      r = static_cast<long double>(x) * y;
      break;
    case FormulaOperator::kDivide:
      if (std::fabs(y) <= DBL_MIN) {
        *error = ErrorCode::kDiv0;
        return;
      }
      r = static_cast<long double>(x) / y;
      break;
    case FormulaOperator::kPower:
      if (x == 0 && y == 0) {
        *error = ErrorCode::kNum;
        return;
      }
      if (x == 0 && y < 0) {
        *error = ErrorCode::kDiv0;
        return;
      }
      r = std::pow(static_cast<long double>(x), static_cast<long double>(y));
      break;
    default:
      *error = ErrorCode::kValue;
      return;
  }
  double d = static_cast<double>(r);
  if (!Finite(d)) {
    *error = ErrorCode::kNum;
    return;
  }
  *result = Variant(d);
}

// --- Wildcards ---------------------------------------------------------------

namespace {

struct PatternSegment {
  std::u16string text;
  char16_t before = 0;  // 0 (start), '*' or '?'
};

std::vector<PatternSegment> SplitPattern(std::u16string_view pattern) {
  std::vector<PatternSegment> segments(1);
  for (size_t i = 0; i < pattern.size(); ++i) {
    char16_t c = pattern[i];
    if (c == u'~' && i + 1 < pattern.size() &&
        (pattern[i + 1] == u'*' || pattern[i + 1] == u'?')) {
      segments.back().text.push_back(pattern[++i]);
    } else if (c == u'"' && i + 1 < pattern.size() && pattern[i + 1] == u'"') {
      segments.back().text.push_back(u'"');
      ++i;
    } else if (c == u'*' || c == u'?') {
      segments.push_back({u"", c});
    } else {
      segments.back().text.push_back(c);
    }
  }
  return segments;
}

}  // namespace

bool HasWildcards(std::u16string_view pattern) {
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == u'~') {
      ++i;
      continue;
    }
    if (pattern[i] == u'*' || pattern[i] == u'?') return true;
  }
  return false;
}

namespace {

// Upper case character by character, so that positions do not move.
void UpperInto(std::u16string_view s, std::u16string* out) {
  out->assign(s);
  for (char16_t& c : *out) {
    if (c < 0x80) {
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    } else {
      std::u16string one = UpperCase(std::u16string_view(&c, 1));
      if (one.size() == 1) c = one[0];
    }
  }
}

std::u16string UpperKeepingPositions(std::u16string_view s) {
  std::u16string out;
  UpperInto(s, &out);
  return out;
}

// Whether segments k.. match from `pos` (the first segment is placed by the
// caller); a "*" segment tries every later place, so "a*b?d" finds the b
// that fits.
bool MatchSegments(const std::vector<PatternSegment>& segments, size_t k,
                   const std::u16string& t, size_t pos) {
  if (k == segments.size()) return true;
  const PatternSegment& s = segments[k];
  if (s.before == u'?') {
    if (pos + 1 > t.size()) return false;
    ++pos;
    if (t.compare(pos, s.text.size(), s.text) != 0) return false;
    return MatchSegments(segments, k + 1, t, pos + s.text.size());
  }
  for (size_t found = t.find(s.text, pos); found != std::u16string::npos;
       found = t.find(s.text, found + 1)) {
    if (MatchSegments(segments, k + 1, t, found + s.text.size())) return true;
    if (s.text.empty()) break;  // an empty segment fits where it first does
  }
  return false;
}

}  // namespace

int WildcardMatch(std::u16string_view pattern, std::u16string_view text,
                  size_t start) {
  std::u16string p = UpperKeepingPositions(pattern),
                 t = UpperKeepingPositions(text);
  std::vector<PatternSegment> segments = SplitPattern(p);
  if (start > t.size()) return -1;
  for (size_t first = t.find(segments[0].text, start);
       first != std::u16string::npos;
       first = t.find(segments[0].text, first + 1)) {
    if (MatchSegments(segments, 1, t, first + segments[0].text.size())) {
      return static_cast<int>(first);
    }
  }
  return -1;
}

bool WildcardMatches(std::u16string_view pattern, std::u16string_view text) {
  if (!HasWildcards(pattern)) {
    std::vector<PatternSegment> s = SplitPattern(pattern);
    return UpperCase(s[0].text) == UpperCase(text);
  }
  return WildcardMatch(pattern, text, 0) == 0;
}

void Criterion::Prepare() {
  prepared_ = true;
  wildcards_ = false;
  segments_.clear();
  if (!operand.IsString()) return;
  const std::u16string& pattern = operand.AsString();
  wildcards_ = HasWildcards(pattern);
  for (PatternSegment& p : SplitPattern(UpperKeepingPositions(pattern))) {
    segments_.push_back({std::move(p.text), p.before});
  }
}

// `t` is upper-cased already.
bool Criterion::MatchesText(std::u16string_view t) const {
  if (!wildcards_) return segments_[0].text == t;
  // Anchored at the first character.
  const std::u16string& first = segments_[0].text;
  if (t.compare(0, first.size(), first) != 0) return false;
  return MatchFrom(t, 1, first.size());
}

// Segments k.. from `pos`; a "*" segment tries every later place.
bool Criterion::MatchFrom(std::u16string_view t, size_t k, size_t pos) const {
  if (k == segments_.size()) return true;
  const Segment& s = segments_[k];
  if (s.before == u'?') {
    if (pos + 1 > t.size()) return false;
    ++pos;
    if (t.compare(pos, s.text.size(), s.text) != 0) return false;
    return MatchFrom(t, k + 1, pos + s.text.size());
  }
  for (size_t found = t.find(s.text, pos); found != std::u16string_view::npos;
       found = t.find(s.text, found + 1)) {
    if (MatchFrom(t, k + 1, found + s.text.size())) return true;
    if (s.text.empty()) break;
  }
  return false;
}

bool Criterion::Matches(const Variant& value) const {
  if (value.IsError()) return false;
  bool ve =
      value.IsEmptyOrNull() || (value.IsString() && value.AsString().empty());
  bool oe = operand.IsEmptyOrNull() ||
            (operand.IsString() && operand.AsString().empty());
  if (ve || oe) {
    switch (op) {
      case FormulaOperator::kLessEqual:
      case FormulaOperator::kEqual:
      case FormulaOperator::kGreaterEqual:
        return ve && oe;
      case FormulaOperator::kNotEqual:
        return !(ve && oe);
      default:
        return false;
    }
  }
  if (op == FormulaOperator::kEqual || op == FormulaOperator::kNotEqual) {
    bool equal;
    if (value.IsString() && operand.IsString()) {
      // Texts: folded once into a reused buffer, then equal or matching the
      // pattern.
      if (!prepared_) const_cast<Criterion*>(this)->Prepare();
      thread_local std::u16string upper;
      UpperInto(value.AsString(), &upper);
      equal = MatchesText(upper);
    } else {
      equal = CompareValues(value, operand) == 0;
    }
    return op == FormulaOperator::kEqual ? equal : !equal;
  }
  // Ordering only between comparable values: numbers with numbers, texts
  // with texts.
  bool vs = value.IsString(), os = operand.IsString();
  if (vs != os) return false;
  if (!vs && (value.IsBoolean() != operand.IsBoolean())) return false;
  int c = CompareValues(value, operand);
  switch (op) {
    case FormulaOperator::kLess:
      return c < 0;
    case FormulaOperator::kLessEqual:
      return c <= 0;
    case FormulaOperator::kGreaterEqual:
      return c >= 0;
    case FormulaOperator::kGreater:
      return c > 0;
    default:
      return false;
  }
}

// --- The result --------------------------------------------------------------

namespace {

// Value stacks of finished results, reused: a recalculation makes one result
// per formula and more per argument.
thread_local std::vector<std::vector<StackEntry>> spare_stacks;

}  // namespace

FormulaResult::FormulaResult(Formula* formula) : formula_(formula) {
  if (!spare_stacks.empty()) {
    stack_ = std::move(spare_stacks.back());
    spare_stacks.pop_back();
  } else {
    stack_.reserve(8);
  }
}

FormulaResult::~FormulaResult() {
  if (spare_stacks.size() < 64 && stack_.capacity() <= 64) {
    stack_.clear();
    spare_stacks.push_back(std::move(stack_));
  }
}

void FormulaResult::Clear() {
  error_ = ErrorCode::kNone;
  stack_.clear();
}

void FormulaResult::PushValue(Variant value) {
  StackEntry e;
  e.value = std::move(value);
  stack_.push_back(std::move(e));
}

void FormulaResult::PushNumber(double value) {
  if (!Finite(value)) {
    SetError(ErrorCode::kNum);
    return;
  }
  PushValue(Variant(value));
}

void FormulaResult::PushReference(const RefValue& ref) {
  StackEntry e;
  e.kind = StackEntry::Kind::kReference;
  e.ref = ref;
  stack_.push_back(std::move(e));
}

void FormulaResult::PushArray(std::shared_ptr<const ValueArray> array) {
  StackEntry e;
  e.kind = StackEntry::Kind::kArray;
  e.array = std::move(array);
  stack_.push_back(std::move(e));
}

StackEntry FormulaResult::Pop() {
  if (stack_.empty()) {
    StackEntry e;
    e.value = Variant::Null();
    return e;
  }
  StackEntry e = std::move(stack_.back());
  stack_.pop_back();
  return e;
}

void FormulaResult::PushResult(FormulaResult& other) {
  if (!other.NoError()) {
    SetError(other.error());
    return;
  }
  for (StackEntry& e : other.stack_) stack_.push_back(std::move(e));
  other.stack_.clear();
}

RefValue FormulaResult::ResolveReference(const FormulaReference& ref) const {
  RefValue r;
  const SheetLink& link =
      ref.link1.kind != SheetLink::kNone ? ref.link1 : ref.link2;
  switch (link.kind) {
    case SheetLink::kNone:
      r.sheet = formula_->sheet();
      break;
    case SheetLink::kSheet:
      r.sheet = link.sheet;
      break;
    default:
      r.sheet = nullptr;
  }
  int32_t ar = formula_->AnchorRow(), ac = formula_->AnchorColumn();
  auto resolve = [](const ReferenceComponent& c, int32_t anchor,
                    int32_t whole_from, int32_t whole_to, bool second) {
    if (c.whole()) return second ? whole_to : whole_from;
    return c.Effective(anchor);
  };
  int32_t top = resolve(ref.row1, ar, 0, kMaxRow, false);
  int32_t left = resolve(ref.column1, ac, 0, kMaxColumn, false);
  int32_t bottom = top, right = left;
  if (ref.is_area) {
    bottom = resolve(ref.row2, ar, 0, kMaxRow, true);
    right = resolve(ref.column2, ac, 0, kMaxColumn, true);
  }
  bool invalid = ref.row1.invalid() || ref.column1.invalid() ||
                 (ref.is_area && (ref.row2.invalid() || ref.column2.invalid()));
  r.area = CellArea{left, top, right, bottom}.Normalized();
  if (invalid) r.area = CellArea{-1, -1, -1, -1};
  return r;
}

void FormulaResult::ReadCell(Sheet* sheet, int32_t row, int32_t column,
                             Variant* value, ErrorCode* error) {
  *error = ErrorCode::kNone;
  *value = Variant();
  if (sheet == nullptr || row < 0 || row > kMaxRow || column < 0 ||
      column > kMaxColumn) {
    *error = ErrorCode::kRef;
    return;
  }
  Recalculator& controller = *workbook()->recalculator();
  if (!sheet->array_formulas().empty()) {
    if (Formula* array = controller.ArrayFormulaAt(sheet, row, column)) {
      if (array == formula_ && formula_->evaluating) {
        *error = ErrorCode::kNone;
        *value = Variant(int32_t{0});
        return;
      }
      controller.ReadArrayElement(array, row, column, value, error);
      return;
    }
  }
  Cell* cell = sheet->cell(row, column);
  if (cell == nullptr) return;
  ReadExistingCell(cell, value, error);
}

void FormulaResult::ReadExistingCell(Cell* cell, Variant* value,
                                     ErrorCode* error) {
  switch (cell->ValueKind()) {
    case CellValueKind::kFormula:
      workbook()->recalculator()->ReadFormulaCell(cell->GetFormula(), value,
                                                  error);
      return;
    case CellValueKind::kError:
      *error = cell->GetErrorCode();
      *value = Variant(std::u16string(ErrorText(*error)));
      return;
    case CellValueKind::kFloat:
      *value = Variant(cell->GetFloat());
      return;
    default:
      *value = cell->GetVariant();
  }
}

void FormulaResult::ForEachCellValue(
    const RefValue& ref, bool all,
    FunctionRef<bool(int32_t, int32_t, const Variant&, ErrorCode)> f) {
  Sheet* sheet = ref.sheet;
  const CellArea& a = ref.area;
  if (sheet == nullptr || a.left < 0 || a.top < 0 || a.right > kMaxColumn ||
      a.bottom > kMaxRow) {
    f(a.top, a.left, Variant(), ErrorCode::kRef);
    return;
  }
  Variant v;
  ErrorCode e;
  bool has_arrays = !sheet->array_formulas().empty();
  if (all || has_arrays) {
    // Every position; limited to the used area when the area is whole rows
    // or columns.
    CellArea used = sheet->UsedArea();
    int32_t bottom = std::min(a.bottom, std::max(used.bottom, a.top));
    int32_t right = std::min(a.right, std::max(used.right, a.left));
    for (int32_t r = a.top; r <= bottom; ++r) {
      for (int32_t c = a.left; c <= right; ++c) {
        ReadCell(sheet, r, c, &v, &e);
        if (!all && v.IsEmpty() && e == ErrorCode::kNone) continue;
        if (!f(r, c, v, e)) return;
      }
    }
    return;
  }
  bool stop = false;
  sheet->rows().list().ForEachInRange(
      a.top, a.bottom, true, [&](SheetItem* item) {
        if (stop) return;
        auto* row = static_cast<Row*>(item);
        auto& cells = row->cells();
        for (size_t pos = cells.LowerBound(a.left); pos < cells.size() && !stop;
             ++pos) {
          Cell* cell = cells.at(pos);
          if (cell->ColumnIndex() > a.right) break;
          if (cell->IsBlank()) continue;
          e = ErrorCode::kNone;
          ReadExistingCell(cell, &v, &e);
          if (!f(row->index(), cell->ColumnIndex(), v, e)) stop = true;
        }
      });
}

void FormulaResult::EntryDimension(const StackEntry& entry, int32_t* columns,
                                   int32_t* rows) {
  switch (entry.kind) {
    case StackEntry::Kind::kReference:
      *columns = entry.ref.area.Width();
      *rows = entry.ref.area.Height();
      return;
    case StackEntry::Kind::kArray:
      *columns = entry.array->columns();
      *rows = entry.array->rows();
      return;
    default:
      *columns = *rows = 1;
  }
}

void FormulaResult::EntryElement(const StackEntry& entry, int32_t row,
                                 int32_t column, Variant* value,
                                 ErrorCode* error) {
  *error = ErrorCode::kNone;
  switch (entry.kind) {
    case StackEntry::Kind::kArray: {
      *value = entry.array->Broadcast(row, column);
      if (value->IsError()) *error = value->AsError();
      return;
    }
    case StackEntry::Kind::kReference: {
      const CellArea& a = entry.ref.area;
      int32_t r = a.Height() == 1 ? 0 : row;
      int32_t c = a.Width() == 1 ? 0 : column;
      if (r >= a.Height() || c >= a.Width()) {
        *error = ErrorCode::kNA;
        return;
      }
      ReadCell(entry.ref.sheet, a.top + r, a.left + c, value, error);
      return;
    }
    default:
      *value = entry.value;
  }
}

void FormulaResult::EntryValue(const StackEntry& entry, Variant* value,
                               ErrorCode* error) {
  *error = ErrorCode::kNone;
  switch (entry.kind) {
    case StackEntry::Kind::kValue:
      *value = entry.value;
      if (value->IsError()) *error = value->AsError();
      return;
    case StackEntry::Kind::kArray:
      if (entry.array->rows() == 0 || entry.array->columns() == 0) {
        *error = ErrorCode::kValue;
        return;
      }
      *value = entry.array->At(0, 0);
      if (value->IsError()) *error = value->AsError();
      return;
    case StackEntry::Kind::kList:
      *error = ErrorCode::kValue;
      return;
    case StackEntry::Kind::kReference: {
      const RefValue& ref = entry.ref;
      const CellArea& a = ref.area;
      if (ref.sheet == nullptr || a.left < 0 || a.top < 0) {
        *error = ErrorCode::kRef;
        return;
      }
      if (ref.IsCell()) {
        ReadCell(ref.sheet, a.top, a.left, value, error);
        return;
      }
      int32_t row = formula_->AnchorRow(), column = formula_->AnchorColumn();
      if (formula_->is_array()) {
        CellArea area = formula_->ArrayArea();
        EntryElement(entry, row - area.top, column - area.left, value, error);
        return;
      }
      if (a.Width() == 1 && row >= a.top && row <= a.bottom && a.Height() > 1) {
        ReadCell(ref.sheet, row, a.left, value, error);
        return;
      }
      if (a.Height() == 1 && column >= a.left && column <= a.right &&
          a.Width() > 1) {
        ReadCell(ref.sheet, a.top, column, value, error);
        return;
      }
      *error = ErrorCode::kValue;
      return;
    }
  }
}

void FormulaResult::GetValue(Variant* value, ErrorCode* error) {
  *value = Variant();
  if (!NoError()) {
    *error = error_;
    *value = Variant(std::u16string(ErrorText(error_)));
    return;
  }
  if (stack_.empty()) {
    *error = ErrorCode::kValue;
    *value = Variant(std::u16string(ErrorText(*error)));
    return;
  }
  EntryValue(stack_.back(), value, error);
  if (*error != ErrorCode::kNone)
    *value = Variant(std::u16string(ErrorText(*error)));
}

FormulaValue FormulaResult::TakeValue() {
  FormulaValue v;
  if (!stack_.empty() && NoError()) {
    const StackEntry& top = stack_.back();
    if (top.kind == StackEntry::Kind::kArray) {
      v.array = top.array;
    } else if (top.kind == StackEntry::Kind::kReference &&
               formula_->is_array() && !top.ref.IsCell() &&
               top.ref.sheet != nullptr && top.ref.area.left >= 0) {
      // An array formula over an area shows the area's values.
      const CellArea& a = top.ref.area;
      int32_t rows = std::min(a.Height(), 65536),
              columns = std::min(a.Width(), 16384);
      auto array = std::make_shared<ValueArray>(columns, rows);
      for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < columns; ++c) {
          Variant x;
          ErrorCode e;
          ReadCell(top.ref.sheet, a.top + r, a.left + c, &x, &e);
          array->At(r, c) = e != ErrorCode::kNone ? Variant(e) : x;
        }
      }
      v.array = array;
    }
  }
  GetValue(&v.value, &v.error);
  return v;
}

// --- Chains ------------------------------------------------------------------

void FormulaResult::EvaluateChain(uint32_t begin, uint32_t end) {
  const std::vector<FormulaToken>& tokens = formula_->tokens();
  for (uint32_t i = begin; i < end && NoError(); i += tokens[i].span) {
    try {
      Calculate(i);
    } catch (const DeferEvaluation&) {
      throw;
    } catch (...) {
      return;  // an exception ends the walk; the stack keeps what it holds
    }
  }
}

void FormulaResult::Calculate(uint32_t index) {
  const FormulaToken& t = formula_->tokens()[index];
  switch (t.kind) {
    case TokenKind::kOperation:
      CalculateOperator(t.op());
      return;
    case TokenKind::kParentheses:
    case TokenKind::kContainer: {
      FormulaResult sub(formula_);
      sub.EvaluateChain(index + 1, index + t.span);
      PushResult(sub);
      return;
    }
    case TokenKind::kString:
      PushValue(Variant(formula_->strings()[t.index]));
      return;
    case TokenKind::kBoolean:
      PushValue(Variant(t.small != 0));
      return;
    case TokenKind::kInteger:
      PushValue(Variant(t.integer));
      return;
    case TokenKind::kFloat:
    case TokenKind::kDateTime:
      PushValue(Variant(t.number));
      return;
    case TokenKind::kCurrency:
      PushValue(Variant(static_cast<double>(t.currency) / 10000.0));
      return;
    case TokenKind::kError:
      SetError(static_cast<ErrorCode>(t.small));
      return;
    case TokenKind::kNull:
      PushValue(Variant::Null());
      return;
    case TokenKind::kRowSeparator:
      return;
    case TokenKind::kList: {
      StackEntry e;
      e.kind = StackEntry::Kind::kList;
      e.list_token = index;
      stack_.push_back(std::move(e));
      return;
    }
    case TokenKind::kArray: {
      // Rows of elements separated by row separators; all rows equally long.
      std::vector<std::vector<Variant>> rows(1);
      const std::vector<FormulaToken>& tokens = formula_->tokens();
      for (uint32_t i = index + 1; i < index + t.span; i += tokens[i].span) {
        if (tokens[i].kind == TokenKind::kRowSeparator) {
          rows.emplace_back();
          continue;
        }
        FormulaResult sub(formula_);
        sub.EvaluateChain(i + 1, i + tokens[i].span);
        Variant v;
        ErrorCode e;
        sub.GetValue(&v, &e);
        rows.back().push_back(e != ErrorCode::kNone ? Variant(e) : v);
      }
      size_t columns = rows[0].size();
      for (const auto& r : rows) {
        if (r.size() != columns || columns == 0) {
          SetError(ErrorCode::kValue);
          return;
        }
      }
      auto array = std::make_shared<ValueArray>(
          static_cast<int32_t>(columns), static_cast<int32_t>(rows.size()));
      for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t c = 0; c < columns; ++c) {
          array->At(static_cast<int32_t>(r), static_cast<int32_t>(c)) =
              std::move(rows[r][c]);
        }
      }
      PushArray(std::move(array));
      return;
    }
    case TokenKind::kFunction:
      CalculateFunction(index);
      return;
    case TokenKind::kUnknownName:
    case TokenKind::kUnknownFunction:
      SetError(ErrorCode::kName);
      return;
    case TokenKind::kDefinedName:
      CalculateDefinedName(index);
      return;
    case TokenKind::kReference:
      PushReference(ResolveReference(formula_->refs()[t.index]));
      return;
  }
}

void FormulaResult::CalculateDefinedName(uint32_t index) {
  const FormulaToken& t = formula_->tokens()[index];
  DefinedNames* names = workbook()->defined_names();
  const std::u16string& caption = formula_->strings()[t.index];
  DefinedName* name = nullptr;
  if (t.small) {
    const SheetLink& link = formula_->refs()[t.count].link1;
    if (link.kind == SheetLink::kSheet) name = names->Find(caption, link.sheet);
  } else {
    if (formula_->sheet()) name = names->Find(caption, formula_->sheet());
    if (!name) name = names->Find(caption, nullptr);
  }
  Formula* f = name ? name->formula() : nullptr;
  if (f == nullptr || f->HasSyntaxError() || f->depth > 0) {
    SetError(ErrorCode::kName);
    return;
  }
  // Evaluated in the context of this formula's cell (implicit intersection),
  // with the name's own references.
  ++f->depth;
  struct Restore {
    Formula* f;
    ~Restore() { --f->depth; }
  } restore{f};
  FormulaResult sub(f);
  sub.EvaluateChain(0, static_cast<uint32_t>(f->tokens().size()));
  if (f->tokens().empty()) sub.SetError(ErrorCode::kValue);
  if (!sub.NoError()) {
    SetError(sub.error());
    return;
  }
  for (StackEntry& e : sub.stack_) {
    if (e.kind == StackEntry::Kind::kList) {
      // A list of the name's formula: keep only its value here.
      Variant v;
      ErrorCode err;
      sub.EntryValue(e, &v, &err);
      e = StackEntry();
      e.value = err != ErrorCode::kNone ? Variant(err) : v;
    }
    stack_.push_back(std::move(e));
  }
}

void FormulaResult::CalculateOperator(FormulaOperator op) {
  if (op == FormulaOperator::kIntersect || op == FormulaOperator::kUnion ||
      op == FormulaOperator::kRange) {
    StackEntry right = Pop();
    StackEntry left = Pop();
    if (left.kind != StackEntry::Kind::kReference ||
        right.kind != StackEntry::Kind::kReference) {
      SetError(ErrorCode::kRef);
      return;
    }
    RefValue r;
    r.sheet = left.ref.sheet ? left.ref.sheet : right.ref.sheet;
    CellArea a = left.ref.area.Normalized(), b = right.ref.area.Normalized();
    if (a.left < 0 || b.left < 0) {
      SetError(ErrorCode::kRef);
      return;
    }
    if (op == FormulaOperator::kIntersect) {
      if (!a.Intersects(b)) {
        SetError(ErrorCode::kNull);
        return;
      }
      r.area = {std::max(a.left, b.left), std::max(a.top, b.top),
                std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    } else if (op == FormulaOperator::kUnion) {
      r.area = a.United(b);
    } else {
      r.area = CellArea{a.left, a.top, b.right, b.bottom}.Normalized();
    }
    PushReference(r);
    return;
  }
  bool unary = op == FormulaOperator::kUnaryPlus ||
               op == FormulaOperator::kUnaryMinus ||
               op == FormulaOperator::kPercent;
  StackEntry right = Pop();
  StackEntry left;
  if (!unary) left = Pop();
  bool broadcast = formula_->is_array() ||
                   right.kind == StackEntry::Kind::kArray ||
                   left.kind == StackEntry::Kind::kArray;
  auto apply = [&](const Variant& a, const Variant& b, Variant* out,
                   ErrorCode* err) {
    if (unary) {
      if (b.IsError()) {
        *err = b.AsError();
        return;
      }
      double x;
      if (!ValueToNumber(b, &x)) {
        *err = ErrorCode::kValue;
        return;
      }
      *err = ErrorCode::kNone;
      *out = op == FormulaOperator::kUnaryPlus
                 ? (b.IsNumber() ? b : Variant(x))
                 : Variant(op == FormulaOperator::kUnaryMinus ? -x : x / 100.0);
      return;
    }
    if (a.IsEmptyOrNull() && b.IsEmptyOrNull() &&
        (op == FormulaOperator::kAdd || op == FormulaOperator::kSubtract ||
         op == FormulaOperator::kMultiply)) {
      *err = ErrorCode::kNone;
      *out = Variant(0.0);
      return;
    }
    ApplyBinaryOperator(op, a, b, out, err);
  };
  if (!broadcast) {
    Variant a, b, out;
    ErrorCode ea = ErrorCode::kNone, eb = ErrorCode::kNone, err;
    if (!unary) {
      EntryValue(left, &a, &ea);
      if (ea != ErrorCode::kNone) {
        SetError(ea);
        return;
      }
    }
    EntryValue(right, &b, &eb);
    if (eb != ErrorCode::kNone) {
      SetError(eb);
      return;
    }
    apply(a, b, &out, &err);
    if (err != ErrorCode::kNone) {
      SetError(err);
      return;
    }
    PushValue(std::move(out));
    return;
  }
  int32_t lc = 1, lr = 1, rc, rr;
  if (!unary) EntryDimension(left, &lc, &lr);
  EntryDimension(right, &rc, &rr);
  int32_t columns = std::max(lc, rc), rows = std::max(lr, rr);
  if (static_cast<int64_t>(columns) * rows > 16 * 1048576) {
    SetError(ErrorCode::kNum);
    return;
  }
  auto array = std::make_shared<ValueArray>(columns, rows);
  for (int32_t r = 0; r < rows; ++r) {
    for (int32_t c = 0; c < columns; ++c) {
      Variant a, b, out;
      ErrorCode ea = ErrorCode::kNone, eb, err = ErrorCode::kNone;
      if (!unary) EntryElement(left, r, c, &a, &ea);
      EntryElement(right, r, c, &b, &eb);
      if (ea != ErrorCode::kNone) {
        err = ea;
      } else if (eb != ErrorCode::kNone) {
        err = eb;
      } else {
        apply(a, b, &out, &err);
      }
      array->At(r, c) = err != ErrorCode::kNone ? Variant(err) : std::move(out);
    }
  }
  PushArray(std::move(array));
}

// --- Function calls
// ------------------------------------------------------------

const FormulaToken* FormulaResult::ArgumentToken(int i) const {
  if (!ArgumentExists(i)) return nullptr;
  return &formula_->tokens()[args_[i].container + 1];
}

uint32_t FormulaResult::ArgumentSpan(int i) const {
  if (!ArgumentExists(i)) return 0;
  return formula_->tokens()[args_[i].container].span - 1;
}

bool FormulaResult::ArgumentStandsAlone(int i) const {
  const FormulaToken* first = ArgumentToken(i);
  return first != nullptr && ArgumentSpan(i) == first->span;
}

void FormulaResult::CalculateFunction(uint32_t index) {
  const FormulaToken& t = formula_->tokens()[index];
  const FunctionInfo* info = t.function;
  if (info == nullptr || info->proc == nullptr) {
    SetError(ErrorCode::kName);
    return;
  }
  // Argument slots: the containers among the children.
  std::vector<ArgSlot> saved_args = std::move(args_);
  uint32_t saved_token = function_token_;
  args_.clear();
  const std::vector<FormulaToken>& tokens = formula_->tokens();
  for (uint32_t i = index + 1; i < index + t.span; i += tokens[i].span) {
    if (tokens[i].kind == TokenKind::kContainer) {
      args_.push_back(ArgSlot{i, false, Variant(), ErrorCode::kNone});
    }
  }
  function_token_ = index;
  CallImplementation(t, index);
  args_ = std::move(saved_args);
  function_token_ = saved_token;
}

void FormulaResult::CallImplementation(const FormulaToken& t, uint32_t index) {
  const FunctionInfo* info = t.function;
  Recalculator* controller = workbook()->recalculator();
  bool calculating = controller->calculating();
  auto run = [&]() -> bool {
    size_t depth = stack_.size();
    try {
      info->proc(*this);
    } catch (const DeferEvaluation&) {
      throw;
    } catch (...) {
      SetError(ErrorCode::kValue);
    }
    if (!NoError()) {
      stack_.resize(std::min(stack_.size(), depth));
      return false;
    }
    if (stack_.size() <= depth) {
      SetError(ErrorCode::kValue);
      return false;
    }
    return true;
  };
  int count = ArgumentCount();
  if (info->flags == 0) {
    // Element-wise: array arguments (and areas in array formulas) for value
    // parameters make the call run once per element.
    std::vector<StackEntry> sources(static_cast<size_t>(count));
    int32_t columns = 1, rows = 1;
    bool any_array = false;
    ErrorCode arg_error = ErrorCode::kNone;
    const std::vector<FormulaToken>& tokens = formula_->tokens();
    for (int i = 0; i < count; ++i) {
      if (!info->IsValueParam(i, count)) continue;
      uint32_t c = args_[i].container;
      const FormulaToken& first = tokens[c + 1];
      bool single = tokens[c].span == first.span + 1;
      bool evaluate = first.kind == TokenKind::kArray ||
                      (formula_->is_array() &&
                       first.kind == TokenKind::kReference && single) ||
                      first.kind == TokenKind::kFunction ||
                      first.kind == TokenKind::kParentheses || !single;
      if (!evaluate) continue;
      FormulaResult sub(formula_);
      sub.EvaluateChain(c + 1, c + tokens[c].span);
      if (!sub.NoError()) {
        if (arg_error == ErrorCode::kNone) arg_error = sub.error();
        args_[i].replaced = true;
        args_[i].replacement = Variant(sub.error());
        args_[i].replacement_error = sub.error();
        continue;
      }
      if (sub.empty()) continue;
      StackEntry& top = sub.Top();
      bool is_array =
          top.kind == StackEntry::Kind::kArray ||
          (formula_->is_array() && top.kind == StackEntry::Kind::kReference);
      if (is_array) {
        int32_t ec, er;
        EntryDimension(top, &ec, &er);
        if (ec == 0 || er == 0) {
          SetError(ErrorCode::kValue);
          return;
        }
        columns = std::max(columns, ec);
        rows = std::max(rows, er);
        any_array = true;
        sources[i] = std::move(top);
      } else if (top.kind == StackEntry::Kind::kValue) {
        // Keep the scalar so the call does not evaluate it again.
        args_[i].replaced = true;
        args_[i].replacement = top.value;
        args_[i].replacement_error =
            top.value.IsError() ? top.value.AsError() : ErrorCode::kNone;
      }
    }
    if (arg_error != ErrorCode::kNone) SetError(arg_error);
    if (any_array && (columns > 1 || rows > 1)) {
      if (static_cast<int64_t>(columns) * rows > 16 * 1048576) {
        SetError(ErrorCode::kNum);
        return;
      }
      ErrorCode outer = error_;
      auto array = std::make_shared<ValueArray>(columns, rows);
      for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < columns; ++c) {
          for (int i = 0; i < count; ++i) {
            if (sources[i].kind == StackEntry::Kind::kValue) continue;
            Variant v;
            ErrorCode e;
            EntryElement(sources[i], r, c, &v, &e);
            args_[i].replaced = true;
            args_[i].replacement = e != ErrorCode::kNone ? Variant(e) : v;
            args_[i].replacement_error = e;
          }
          error_ = outer;
          if (run()) {
            StackEntry top = Pop();
            Variant v;
            ErrorCode e;
            EntryValue(top, &v, &e);
            array->At(r, c) = e != ErrorCode::kNone ? Variant(e) : v;
          } else {
            array->At(r, c) = Variant(error_);
          }
        }
      }
      error_ = ErrorCode::kNone;
      PushArray(std::move(array));
      return;
    }
  }
  // Once, with the per-pass cache.
  Formula::CallCache* cache =
      calculating ? formula_->CallCacheOf(index) : nullptr;
  if (cache && cache->valid) {
    if (cache->value.error != ErrorCode::kNone) {
      SetError(cache->value.error);
    } else if (cache->value.array) {
      PushArray(cache->value.array);
    } else {
      PushValue(cache->value.value);
    }
    return;
  }
  if (!run()) {
    if (cache && !NoError()) {
      cache->valid = true;
      cache->value.error = error_;
    }
    return;
  }
  if (cache) {
    const StackEntry& top = stack_.back();
    if (top.kind == StackEntry::Kind::kValue) {
      cache->valid = true;
      cache->value.value = top.value;
      cache->value.error = ErrorCode::kNone;
    } else if (top.kind == StackEntry::Kind::kArray) {
      cache->valid = true;
      cache->value.array = top.array;
    }
  }
}

bool FormulaResult::EvaluateArgument(int i, FormulaResult* sub) {
  if (!ArgumentExists(i)) {
    SetError(ErrorCode::kNA);
    return false;
  }
  const ArgSlot& slot = args_[i];
  if (slot.replaced) {
    if (slot.replacement_error != ErrorCode::kNone) {
      SetError(slot.replacement_error);
      return false;
    }
    sub->PushValue(slot.replacement);
    return true;
  }
  const FormulaToken& container = formula_->tokens()[slot.container];
  sub->EvaluateChain(slot.container + 1, slot.container + container.span);
  if (!sub->NoError()) {
    SetError(sub->error());
    return false;
  }
  return true;
}

bool FormulaResult::GetArgument(int i, Variant* value, bool* is_constant) {
  if (ArgumentCount() == 0 || !ArgumentExists(i)) {
    SetError(ErrorCode::kNA);
    return false;
  }
  if (is_constant) {
    const FormulaToken& first = *ArgumentToken(i);
    *is_constant = IsLiteralKind(first.kind);
  }
  FormulaResult sub(formula_);
  if (!EvaluateArgument(i, &sub)) return false;
  if (sub.empty()) {
    *value = Variant::Null();
    return true;
  }
  ErrorCode e;
  sub.EntryValue(sub.stack_.back(), value, &e);
  if (e != ErrorCode::kNone) {
    SetError(e);
    return false;
  }
  return true;
}

bool FormulaResult::ArgumentIsOmitted(int i) {
  if (!ArgumentExists(i)) return false;
  if (!args_[i].replaced && ArgumentToken(i)->kind == TokenKind::kNull &&
      formula_->tokens()[args_[i].container].span == 2) {
    return true;
  }
  Variant v;
  ErrorCode saved = error_;
  bool ok = GetArgument(i, &v);
  error_ = saved;
  return ok && v.IsNull();
}

bool FormulaResult::ConvertNumber(const Variant& v, bool is_constant,
                                  bool strict, double* out) {
  switch (v.type()) {
    case Variant::Type::kString: {
      if (!is_constant) {
        SetError(ErrorCode::kValue);
        return false;
      }
      if (TryTextToFloat(v.AsString(), PlainNumberSyntax(UserSettings()), out))
        return true;
      double serial;
      if (TextToDateSerial(v.AsString(), &serial)) {
        *out = serial;
        return true;
      }
      SetError(ErrorCode::kValue);
      return false;
    }
    case Variant::Type::kEmpty:
    case Variant::Type::kNull:
      *out = 0;
      return true;
    case Variant::Type::kBoolean:
      if (strict) {
        SetError(ErrorCode::kValue);
        return false;
      }
      *out = v.AsBoolean() ? 1 : 0;
      return true;
    case Variant::Type::kInteger:
    case Variant::Type::kFloat:
    case Variant::Type::kCurrency:
    case Variant::Type::kDateTime:
      *out = v.ToDouble();
      return true;
    case Variant::Type::kError:
      SetError(v.AsError());
      return false;
  }
  SetError(ErrorCode::kValue);
  return false;
}

double FormulaResult::GetNumber(int i) {
  Variant v;
  bool constant = false;
  if (!GetArgument(i, &v, &constant)) return 0;
  double d = 0;
  return ConvertNumber(v, constant, false, &d) ? d : 0;
}

double FormulaResult::GetStrictNumber(int i) {
  Variant v;
  bool constant = false;
  if (!GetArgument(i, &v, &constant)) return 0;
  double d = 0;
  return ConvertNumber(v, constant, true, &d) ? d : 0;
}

namespace {
double NonNegative(FormulaResult& r, int i, bool strict) {
  Variant v;
  bool constant = false;
  if (!r.GetArgument(i, &v, &constant)) return 0;
  if (v.IsString()) {
    // Texts are read as dates: a text that is a number is no date.
    double d;
    if (TryTextToFloat(v.AsString(), TypedNumberSyntax(UserSettings()), &d)) {
      if (constant) {
        if (d < 0) r.SetError(ErrorCode::kNum);
        return d;
      }
      r.SetError(ErrorCode::kValue);
      return 0;
    }
    double serial;
    if (TextToDateSerial(v.AsString(), &serial)) return serial;
    r.SetError(ErrorCode::kValue);
    return 0;
  }
  double d = strict ? r.GetStrictNumber(i) : r.GetNumber(i);
  if (r.NoError() && d < 0) r.SetError(ErrorCode::kNum);
  return d;
}
}  // namespace

double FormulaResult::GetNonNegativeNumber(int i) {
  return NonNegative(*this, i, false);
}
double FormulaResult::GetNonNegativeStrictNumber(int i) {
  return NonNegative(*this, i, true);
}

double FormulaResult::OptionalNumber(int i, double if_absent, double if_omitted,
                                     bool strict) {
  if (!ArgumentExists(i)) return if_absent;
  Variant v;
  bool constant = false;
  if (!GetArgument(i, &v, &constant)) return 0;
  if (v.IsNull()) return if_omitted;
  double d = 0;
  return ConvertNumber(v, constant, strict, &d) ? d : 0;
}

double FormulaResult::GetOptionalNumber(int i, double if_absent,
                                        double if_omitted) {
  return OptionalNumber(i, if_absent, if_omitted, false);
}

double FormulaResult::GetOptionalStrictNumber(int i, double if_absent,
                                              double if_omitted) {
  return OptionalNumber(i, if_absent, if_omitted, true);
}

Variant FormulaResult::GetOptionalValue(int i, const Variant& if_absent,
                                        const Variant& if_omitted) {
  if (!ArgumentExists(i)) return if_absent;
  Variant v;
  if (!GetArgument(i, &v)) return Variant();
  if (v.IsNull()) return if_omitted;
  return v;
}

std::u16string FormulaResult::GetString(int i) {
  Variant v;
  if (!GetArgument(i, &v)) return {};
  return ValueToText(v);
}

bool FormulaResult::GetCriteria(int i, Criterion* criterion) {
  Variant v;
  if (!GetArgument(i, &v)) return false;
  if (v.IsEmptyOrNull()) v = Variant(0.0);
  std::u16string text = ValueToText(v);
  static const struct {
    const char16_t* prefix;
    FormulaOperator op;
  } kPrefixes[] = {{u"<=", FormulaOperator::kLessEqual},
                   {u">=", FormulaOperator::kGreaterEqual},
                   {u"<>", FormulaOperator::kNotEqual},
                   {u"<", FormulaOperator::kLess},
                   {u">", FormulaOperator::kGreater},
                   {u"=", FormulaOperator::kEqual}};
  criterion->op = FormulaOperator::kEqual;
  std::u16string rest = text;
  if (!v.IsString()) {
    criterion->operand = v;
    return true;
  }
  for (const auto& p : kPrefixes) {
    std::u16string_view prefix(p.prefix);
    if (text.size() >= prefix.size() &&
        text.compare(0, prefix.size(), prefix) == 0) {
      criterion->op = p.op;
      rest = text.substr(prefix.size());
      break;
    }
  }
  Variant converted;
  if (!rest.empty() && ConvertTypedText(rest, &converted)) {
    criterion->operand = converted;
  } else {
    criterion->operand = Variant(UpperCase(rest));
  }
  criterion->Prepare();
  return true;
}

bool FormulaResult::GetReference(int i, RefValue* ref) {
  FormulaResult sub(formula_);
  if (!EvaluateArgument(i, &sub)) return false;
  if (sub.empty() || sub.Top().kind != StackEntry::Kind::kReference)
    return false;
  *ref = sub.Top().ref;
  return true;
}

bool FormulaResult::GetMatrix(int i,
                              std::shared_ptr<const ValueArray>* matrix) {
  FormulaResult sub(formula_);
  if (!EvaluateArgument(i, &sub)) return false;
  if (sub.empty()) {
    auto a = std::make_shared<ValueArray>(1, 1);
    a->At(0, 0) = Variant::Null();
    *matrix = a;
    return true;
  }
  StackEntry& top = sub.Top();
  switch (top.kind) {
    case StackEntry::Kind::kArray:
      *matrix = top.array;
      return true;
    case StackEntry::Kind::kReference: {
      const CellArea& a = top.ref.area;
      if (top.ref.sheet == nullptr || a.left < 0) {
        SetError(ErrorCode::kRef);
        return false;
      }
      CellArea used = top.ref.sheet->UsedArea();
      int32_t rows = a.Height(), columns = a.Width();
      if (static_cast<int64_t>(rows) * columns > 16 * 1048576) {
        // Whole columns: only the used part holds values.
        rows = std::max(1, std::min(rows, used.bottom - a.top + 1));
        columns = std::max(1, std::min(columns, used.right - a.left + 1));
      }
      auto m = std::make_shared<ValueArray>(columns, rows);
      ForEachCellValue(
          RefValue{top.ref.sheet,
                   {a.left, a.top, a.left + columns - 1, a.top + rows - 1}},
          false, [&](int32_t r, int32_t c, const Variant& v, ErrorCode e) {
            m->At(r - a.top, c - a.left) =
                e != ErrorCode::kNone ? Variant(e) : v;
            return true;
          });
      *matrix = m;
      return true;
    }
    default: {
      Variant v;
      ErrorCode e;
      sub.EntryValue(top, &v, &e);
      auto a = std::make_shared<ValueArray>(1, 1);
      a->At(0, 0) = e != ErrorCode::kNone ? Variant(e) : v;
      *matrix = a;
      return true;
    }
  }
}

void FormulaResult::ForEachValue(
    int i, FunctionRef<bool(const Variant&, ValueSource)> f,
    bool offer_empty_cells, bool errors_to_callback) {
  // An error value either stops the visit or goes to the callback.
  auto on_error = [&](ErrorCode e, ValueSource source) -> bool {
    if (errors_to_callback) return f(Variant(e), source);
    SetError(e);
    return false;
  };
  auto visit_entry = [&](const StackEntry& entry) -> bool {
    switch (entry.kind) {
      case StackEntry::Kind::kReference: {
        bool go_on = true;
        const CellArea& a = entry.ref.area;
        if (entry.ref.sheet == nullptr || a.left < 0 || a.top < 0 ||
            a.right > kMaxColumn || a.bottom > kMaxRow) {
          SetError(ErrorCode::kRef);
          return false;
        }
        Sheet* sheet = entry.ref.sheet;
        bool skip_hidden = skip_hidden_rows;
        if (offer_empty_cells) {
          CellArea used = sheet->UsedArea();
          int32_t bottom = std::min(a.bottom, std::max(used.bottom, a.top));
          int32_t right = std::min(a.right, std::max(used.right, a.left));
          for (int32_t r = a.top; r <= bottom && go_on; ++r) {
            if (skip_hidden) {
              SheetItem* row = sheet->rows().item(r);
              if (row && row->Size() == 0) continue;
            }
            for (int32_t c = a.left; c <= right && go_on; ++c) {
              Variant v;
              ErrorCode e;
              ReadCell(sheet, r, c, &v, &e);
              if (e != ErrorCode::kNone) {
                go_on = on_error(e, ValueSource::kReference);
                continue;
              }
              if (v.IsString()) {
                Variant converted;
                if (ConvertTypedText(v.AsString(), &converted)) v = converted;
              }
              go_on = f(v, ValueSource::kReference);
            }
          }
          return go_on && NoError();
        }
        ForEachCellValue(
            entry.ref, false,
            [&](int32_t r, int32_t, const Variant& value, ErrorCode e) {
              if (skip_hidden) {
                SheetItem* row = sheet->rows().item(r);
                if (row && row->Size() == 0) return true;
              }
              if (e != ErrorCode::kNone) {
                return go_on = on_error(e, ValueSource::kReference);
              }
              if (value.IsString()) {
                Variant converted;
                if (ConvertTypedText(value.AsString(), &converted)) {
                  return go_on = f(converted, ValueSource::kReference);
                }
              }
              return go_on = f(value, ValueSource::kReference);
            });
        return go_on && NoError();
      }
      case StackEntry::Kind::kArray: {
        const ValueArray& a = *entry.array;
        for (int32_t r = 0; r < a.rows(); ++r) {
          for (int32_t c = 0; c < a.columns(); ++c) {
            const Variant& v = a.At(r, c);
            if (v.IsError()) {
              if (!on_error(v.AsError(), ValueSource::kArray)) return false;
              continue;
            }
            if (!f(v, ValueSource::kArray)) return false;
          }
        }
        return true;
      }
      default: {
        Variant v;
        ErrorCode e;
        EntryValue(entry, &v, &e);
        if (e != ErrorCode::kNone) return on_error(e, ValueSource::kConstant);
        return f(v, ValueSource::kConstant);
      }
    }
  };
  auto visit_list = [&](uint32_t list_index, const Formula* owner) {
    const std::vector<FormulaToken>& tokens = owner->tokens();
    const FormulaToken& list = tokens[list_index];
    for (uint32_t k = list_index + 1; k < list_index + list.span;
         k += tokens[k].span) {
      if (tokens[k].kind != TokenKind::kContainer) continue;
      FormulaResult sub(const_cast<Formula*>(owner));
      sub.EvaluateChain(k + 1, k + tokens[k].span);
      if (!sub.NoError()) {
        SetError(sub.error());
        return;
      }
      for (const StackEntry& e : sub.stack_) {
        if (!visit_entry(e)) return;
      }
    }
  };
  if (!ArgumentExists(i)) {
    SetError(ErrorCode::kNA);
    return;
  }
  const FormulaToken* first = ArgumentToken(i);
  if (!args_[i].replaced && first->kind == TokenKind::kList) {
    visit_list(args_[i].container + 1, formula_);
    return;
  }
  FormulaResult sub(formula_);
  if (!EvaluateArgument(i, &sub)) {
    if (errors_to_callback) {
      // A failed argument counts as one error value.
      ErrorCode e = error_;
      ClearError();
      f(Variant(e), ValueSource::kConstant);
    }
    return;
  }
  if (sub.size() == 1 && sub.Top().kind == StackEntry::Kind::kList) {
    visit_list(sub.Top().list_token, formula_);
    return;
  }
  for (const StackEntry& e : sub.stack_) {
    if (!visit_entry(e)) return;
  }
}

}  // namespace numira
