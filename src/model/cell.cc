#include "model/cell.h"

#include <cmath>

#include "model/cell_style.h"
#include "model/formula_link.h"
#include "model/handles.h"
#include "model/merged_cells.h"
#include "model/shared_strings.h"
#include "model/sheet.h"
#include "model/workbook.h"
#include "platform/convert.h"
#include "platform/errors.h"
#include "platform/resources.h"
#include "platform/text.h"

namespace numira {

int32_t SpreadSheetCell::RowIndex() const { return row_->index(); }
SpreadSheetTableView* SpreadSheetCell::sheet() const { return row_->sheet(); }
SpreadSheet* SpreadSheetCell::workbook() const {
  return row_->sheet()->workbook();
}

CellStyleHandle* SpreadSheetCell::StyleHandle() const {
  return workbook()->CellStyles().ById(style_id_);
}

SpreadSheetCellStyle SpreadSheetCell::Style() {
  return SpreadSheetCellStyle(this);
}

bool SpreadSheetCell::GetBoolean() const {
  if (kind_ == cvkBoolean) return value_.boolean;
  return GetFloat() != 0;
}

ErrorCode SpreadSheetCell::GetErrorCode() const {
  if (kind_ == cvkError) return value_.error;
  if (kind_ == cvkFormula) {
    ErrorCode error = ErrorCode::kNone;
    FormulaResultValue(value_.formula, &error);
    return error;
  }
  int32_t i = GetInteger();
  return (i >= 0 && i < kErrorCodeCount) ? static_cast<ErrorCode>(i)
                                         : ErrorCode::kNone;
}

int64_t SpreadSheetCell::GetCurrency() const {
  if (kind_ == cvkCurrency) return value_.currency;
  return std::llround(GetFloat() * 10000.0);
}

double SpreadSheetCell::GetFloat() const {
  switch (kind_) {
    case cvkBoolean:
      return value_.boolean ? 1 : 0;
    case cvkCurrency:
      return static_cast<double>(value_.currency) / 10000.0;
    case cvkFloat:
    case cvkDateTime:
      return value_.number;
    case cvkInteger:
      return value_.integer;
    case cvkFormula: {
      ErrorCode error = ErrorCode::kNone;
      Variant v = FormulaResultValue(value_.formula, &error);
      if (v.IsString()) {
        double d = 0;
        return TryTextToFloat(v.AsString(), TypedNumberSyntax(UserSettings()),
                              &d)
                   ? d
                   : 0;
      }
      return v.ToDouble();
    }
    default:
      return 0;
  }
}

int32_t SpreadSheetCell::GetInteger() const {
  if (kind_ == cvkInteger) return value_.integer;
  double d = std::trunc(GetFloat());
  if (d > 2147483647.0 || d < -2147483648.0 || std::isnan(d)) return 0;
  return static_cast<int32_t>(d);
}

bool SpreadSheetCell::SameValue(CellValueKind kind, const Value& v) const {
  if (kind_ != kind) return false;
  switch (kind) {
    case cvkBlank:
      return true;
    case cvkBoolean:
      return value_.boolean == v.boolean;
    case cvkError:
      return value_.error == v.error;
    case cvkCurrency:
      return value_.currency == v.currency;
    case cvkFloat:
    case cvkDateTime:
      return value_.number == v.number;
    case cvkInteger:
      return value_.integer == v.integer;
    case cvkString:
      return value_.string == v.string;
    case cvkFormula:
      return value_.formula == v.formula;
  }
  return false;
}

void SpreadSheetCell::ReleaseValue() {
  if (kind_ == cvkBlank) return;
  if (kind_ == cvkString) {
    value_.string->Release();
  } else if (kind_ == cvkFormula) {
    SpreadSheetFormula* f = value_.formula;
    kind_ = cvkBlank;
    value_.i64 = 0;
    DestroyFormula(f);
  }
  kind_ = cvkBlank;
  value_.i64 = 0;
}

void SpreadSheetCell::StoreValue(CellValueKind kind, Value v) {
  workbook()->RecordCellValue(this);
  if (kind == cvkString)
    v.string->AddRef();  // before releasing: it may be the same text
  ReleaseValue();
  kind_ = kind;
  value_ = v;
  if (kind == cvkFormula) AttachFormula(v.formula, this);
}

void SpreadSheetCell::Changed() {
  SpreadSheetTableView* s = sheet();
  if (flags_ & kFlagDisplayCached) s->InvalidateDisplay(this);
  auto* r = row_;
  if (!r->IsCustomSize()) r->set_needs_best_fit(true);
  if (!(flags_ & kFlagMergeOwned))
    s->Changed(SpreadSheetTableView::kChangedData);
}

void SpreadSheetCell::FormulaResultChanged() {
  if (flags_ & kFlagDisplayCached) sheet()->InvalidateDisplay(this);
}

void SpreadSheetCell::SetBoolean(bool value) {
  Value v;
  v.i64 = 0;
  v.boolean = value;
  if (SameValue(cvkBoolean, v)) return;
  StoreValue(cvkBoolean, v);
  Changed();
}

void SpreadSheetCell::SetErrorCode(ErrorCode code) {
  Value v;
  v.i64 = 0;
  v.error = code;
  if (SameValue(cvkError, v)) return;
  StoreValue(cvkError, v);
  Changed();
}

void SpreadSheetCell::SetCurrency(int64_t times_10000) {
  Value v;
  v.currency = times_10000;
  if (SameValue(cvkCurrency, v)) return;
  UpdateLock<SpreadSheetTableView> lock(sheet());
  StoreValue(cvkCurrency, v);
  Style().DataFormat().SetFormatCodeID(7);
  Changed();
}

void SpreadSheetCell::SetFloat(double value) {
  Value v;
  v.number = value;
  if (SameValue(cvkFloat, v)) return;
  StoreValue(cvkFloat, v);
  Changed();
}

void SpreadSheetCell::SetDateTime(double serial) {
  Value v;
  v.number = serial;
  if (SameValue(cvkDateTime, v)) return;
  UpdateLock<SpreadSheetTableView> lock(sheet());
  StoreValue(cvkDateTime, v);
  if (!StyleHandle()->format()->IsDateTime()) {
    double whole = std::trunc(serial);
    int id = whole == 0 ? 20 : (serial == whole ? 14 : 22);
    Style().DataFormat().SetFormatCodeID(id);
  }
  Changed();
}

void SpreadSheetCell::SetInteger(int32_t value) {
  Value v;
  v.i64 = 0;
  v.integer = value;
  if (SameValue(cvkInteger, v)) return;
  StoreValue(cvkInteger, v);
  Changed();
}

void SpreadSheetCell::SetSharedString(SharedString* value) {
  if (value == nullptr) {
    ClearValue();
    return;
  }
  Value v;
  v.string = value;
  if (SameValue(cvkString, v)) return;
  StoreValue(cvkString, v);
  Changed();
}

void SpreadSheetCell::SetFormula(SpreadSheetFormula* formula) {
  if (formula == nullptr) {
    ClearValue();
    return;
  }
  Value v;
  v.formula = formula;
  if (SameValue(cvkFormula, v)) return;
  StoreValue(cvkFormula, v);
  Changed();
}

void SpreadSheetCell::SetString(std::u16string_view text) {
  SetSharedString(workbook()->SharedStrings().AddString(text));
}

void SpreadSheetCell::ClearValue() {
  if (kind_ == cvkBlank) return;
  workbook()->RecordCellValue(this);
  ReleaseValue();
  Changed();
}

void SpreadSheetCell::EnterText(std::u16string_view text, bool check_formula) {
  SpreadSheet* book = workbook();
  UpdateLock<SpreadSheetTableView> lock(sheet());
  if (!text.empty()) {
    for (int code = 1; code < kErrorCodeCount; ++code) {
      if (SameText(text, ErrorText(static_cast<ErrorCode>(code)))) {
        SetErrorCode(static_cast<ErrorCode>(code));
        return;
      }
    }
  }
  if (StyleHandle()->format()->IsText()) {
    SetString(text);
    return;
  }
  Variant value;
  if (TryTextToValue(text, book->FormatSettings(), &value)) {
    SetVariant(value);
    return;
  }
  if (check_formula) {
    if (kind_ == cvkFormula && !book->IsUndoRedoRunning()) {
      std::u16string current = book->FormatSettings().operators[opEQ];
      current += FormulaText(value_.formula);
      // Exactly the same text: texts in quotes differ by their case too.
      if (current == text) return;
    }
    if (SpreadSheetFormula* formula = ParseFormulaForCell(this, text)) {
      SetFormula(formula);
      return;
    }
  }
  SetString(text);
}

bool SpreadSheetCell::InArrayFormula(Variant* value) const {
  if (kind_ == cvkFormula || sheet()->ArrayFormulas().empty()) return false;
  ErrorCode error;
  if (!ArrayElementAt(sheet(), RowIndex(), column_, value, &error))
    return false;
  if (error != ErrorCode::kNone) *value = Variant(error);
  return true;
}

Variant SpreadSheetCell::GetVariant() const {
  Variant element;
  if (InArrayFormula(&element)) return element;
  switch (kind_) {
    case cvkBoolean:
      return Variant(value_.boolean);
    case cvkError:
      return Variant(value_.error);
    case cvkCurrency:
      return Variant::Currency(value_.currency);
    case cvkFloat:
      return Variant(value_.number);
    case cvkDateTime:
      return Variant::DateTime(value_.number);
    case cvkInteger:
      return Variant(value_.integer);
    case cvkString:
      return value_.string->value();
    case cvkFormula: {
      ErrorCode error = ErrorCode::kNone;
      Variant v = FormulaResultValue(value_.formula, &error);
      if (error != ErrorCode::kNone) return Variant(error);
      return v;
    }
    default:
      return Variant();
  }
}

void SpreadSheetCell::SetVariant(const Variant& value) {
  switch (value.type()) {
    case Variant::Type::kEmpty:
    case Variant::Type::kNull:
      ClearValue();
      break;
    case Variant::Type::kBoolean:
      SetBoolean(value.AsBoolean());
      break;
    case Variant::Type::kInteger:
      SetInteger(value.AsInteger());
      break;
    case Variant::Type::kFloat:
      SetFloat(value.ToDouble());
      break;
    case Variant::Type::kCurrency:
      SetCurrency(value.AsCurrency());
      break;
    case Variant::Type::kDateTime:
      SetDateTime(value.ToDouble());
      break;
    case Variant::Type::kError:
      SetErrorCode(value.AsError());
      break;
    case Variant::Type::kString:
      EnterText(value.AsString(), true);
      break;
  }
}

std::u16string SpreadSheetCell::GetText() const {
  const RegionalSettings& user = UserSettings();
  Variant element;
  if (InArrayFormula(&element))
    return element.IsError() ? std::u16string() : VariantToText(element);
  switch (kind_) {
    case cvkBoolean:
      return value_.boolean ? u"TRUE" : u"FALSE";
    case cvkCurrency:
      return CurrencyToText(value_.currency, user);
    case cvkFloat:
      if (!StyleHandle()->format()->IsDateTime())
        return FloatToText(value_.number, user);
      [[fallthrough]];  // the date's text, as for a date-time
    case cvkDateTime: {
      // Serials count from the workbook's epoch; the text names the day.
      double serial = value_.number;
      if (workbook()->date_system() == dts1904) serial += kDays1904Offset;
      return DateTimeToText(serial, user);
    }
    case cvkInteger:
      return IntegerToText(value_.integer);
    case cvkString:
      return value_.string->text();
    case cvkFormula: {
      if (sheet()->EffectiveShowFormulas()) {
        return workbook()->FormatSettings().operators[opEQ] +
               FormulaText(value_.formula);
      }
      ErrorCode error = ErrorCode::kNone;
      Variant v = FormulaResultValue(value_.formula, &error);
      if (error != ErrorCode::kNone) return std::u16string(ErrorText(error));
      return VariantToText(v);
    }
    default:
      return {};
  }
}

void SpreadSheetCell::SetPosition(int32_t row, int32_t column) {
  row = std::clamp(row, 0, kMaxRow);
  column = std::clamp(column, 0, kMaxColumn);
  if (row == RowIndex() && column == column_) return;
  SpreadSheetTableView* s = sheet();
  auto* target =
      static_cast<SpreadSheetTableRow*>(s->Rows().GetOrCreateItem(row));
  s->Columns().GetOrCreateItem(column);
  if (target->Cells(column) != nullptr) {
    throw SpreadSheetError(
        FormatText(GetResourceText(sCellIndexAlreadyExists), column));
  }
  UpdateLock<SpreadSheetTableView> lock(s);
  if (flags_ & kFlagDisplayCached) s->InvalidateDisplay(this);
  row_->cells().Remove(this);
  row_ = target;
  column_ = static_cast<uint16_t>(column);
  target->cells().Insert(this);
  s->Changed(SpreadSheetTableView::kChangedData |
             SpreadSheetTableView::kChangedLayout |
             SpreadSheetTableView::kChangedUsedArea);
}

SpreadSheetCell* SpreadSheetCell::MergeOwner() const {
  if (!(flags_ & kFlagMergeOwned)) return nullptr;
  SpreadSheetMergedCell* m =
      sheet()->MergedCells().FindCell(RowIndex(), column_);
  if (!m) return nullptr;
  return sheet()->Cells(m->area().top, m->area().left);
}

bool TryTextToValue(std::u16string_view text,
                    const SpreadSheetFormatSettings& settings, Variant* value) {
  if (text.find(u'=') != std::u16string_view::npos ||
      text.find(u'"') != std::u16string_view::npos) {
    return false;
  }
  if (text.empty()) {
    *value = Variant::Null();
    return true;
  }
  const RegionalSettings& user = UserSettings();
  NumberSyntax syntax{settings.decimal_separator,
                      settings.regional.thousand_separator};
  if (!settings.currency_string.empty() &&
      text.find(settings.currency_string) != std::u16string_view::npos) {
    std::u16string t(Trim(text));
    bool negative = (!t.empty() && t.front() == u'(' && t.back() == u')') ||
                    t.find(u'-') != std::u16string::npos;
    if (size_t minus = t.find(u'-'); minus != std::u16string::npos)
      t.erase(minus, 1);
    if (t.size() >= 2 && t.front() == u'(' && t.back() == u')')
      t = t.substr(1, t.size() - 2);
    if (size_t c = t.find(settings.currency_string);
        c != std::u16string::npos) {
      t.erase(c, settings.currency_string.size());
    }
    std::u16string digits;
    for (char16_t ch : Trim(t)) {
      if (ch != settings.regional.thousand_separator) digits.push_back(ch);
    }
    double d = 0;
    if (TryTextToFloat(digits, NumberSyntax{settings.decimal_separator, 0},
                       &d) ||
        TryTextToFloat(digits, PlainNumberSyntax(user), &d)) {
      if (negative) d = -d;
      *value = Variant::Currency(std::llround(d * 10000.0));
      return true;
    }
    return false;
  }
  double d = 0;
  if (TryTextToFloat(text, syntax, &d) ||
      TryTextToFloat(text, TypedNumberSyntax(user), &d)) {
    *value = Variant(d);
    return true;
  }
  if (SameText(text, GetEnglishText(sTrue))) {
    *value = Variant(true);
    return true;
  }
  if (SameText(text, GetEnglishText(sFalse))) {
    *value = Variant(false);
    return true;
  }
  if (TryTextToDateTime(text, settings.regional, &d)) {
    if (settings.date_system == dts1904) d -= kDays1904Offset;
    *value = Variant::DateTime(d);
    return true;
  }
  return false;
}

std::u16string VariantToText(const Variant& value) {
  const RegionalSettings& user = UserSettings();
  switch (value.type()) {
    case Variant::Type::kBoolean:
      return std::u16string(GetEnglishText(value.AsBoolean() ? sTrue : sFalse));
    case Variant::Type::kInteger:
      return IntegerToText(value.AsInteger());
    case Variant::Type::kFloat:
      return FloatToText(value.ToDouble(), user);
    case Variant::Type::kCurrency:
      return CurrencyToText(value.AsCurrency(), user);
    case Variant::Type::kDateTime:
      return DateTimeToText(value.ToDouble(), user);
    case Variant::Type::kString:
      return value.AsString();
    case Variant::Type::kError:
      return std::u16string(ErrorText(value.AsError()));
    default:
      return {};
  }
}

}  // namespace numira
