/*
 * Holds one sheet cell's value as a tagged union and converts it between kinds. Each setter
 * follows one protocol: build a Value, return early when SameValue finds it unchanged, then
 * StoreValue records the old value with the workbook, releases it, stores the new one and attaches
 * formulas, and finally Changed notifies the row and sheet. EnterText and TryTextToValue turn
 * typed text into errors, numbers, currency, booleans, dates, formulas or strings. The getters
 * prefer an array formula's element over the stored value and read formula results through
 * FormulaResultValue.
 */
#include "model/cell.h"

#include <cmath>

#include "formula/coercion.h"
#include "model/cell_style.h"
#include "model/formula_link.h"
#include "model/handles.h"
#include "model/merged_cells.h"
#include "model/shared_strings.h"
#include "model/sheet.h"
#include "model/workbook.h"
#include "numfmt/predefined_formats.h"
#include "platform/convert.h"
#include "platform/errors.h"
#include "platform/resources.h"
#include "platform/text.h"

namespace numira {

int32_t Cell::RowIndex() const { return row_->index(); }
Sheet* Cell::sheet() const { return row_->sheet(); }
Workbook* Cell::workbook() const { return row_->sheet()->workbook(); }

CellStyleHandle* Cell::StyleHandle() const {
  return workbook()->cell_styles().ById(style_id_);
}

CellStyle Cell::Style() { return CellStyle(this); }

bool Cell::GetBoolean() const {
  if (kind_ == CellValueKind::kBoolean) return value_.boolean;
  // Every non-boolean kind goes through GetFloat, so a formula result or currency of any nonzero
  // amount reads as true.
  return GetFloat() != 0;
}

ErrorCode Cell::GetErrorCode() const {
  // For a kind other than error or formula, the integer form is read as an error code index; any
  // integer outside 0 to kErrorCodeCount - 1 gives kNone.
  if (kind_ == CellValueKind::kError) return value_.error;
  if (kind_ == CellValueKind::kFormula) {
    Variant v = FormulaResultValue(value_.formula);
    return v.IsError() ? v.AsError() : ErrorCode::kNone;
  }
  int32_t i = GetInteger();
  return (i >= 0 && i < kErrorCodeCount) ? static_cast<ErrorCode>(i)
                                         : ErrorCode::kNone;
}

int64_t Cell::GetCurrency() const {
  if (kind_ == CellValueKind::kCurrency) return value_.currency;
  // Currency is held in ten-thousandths; for example, 1.23456 becomes llround(12345.6) = 12346.
  return std::llround(GetFloat() * 10000.0);
}

double Cell::GetFloat() const {
  switch (kind_) {
    case CellValueKind::kBoolean:
      return value_.boolean ? 1 : 0;
    case CellValueKind::kCurrency:
      return static_cast<double>(value_.currency) / 10000.0;
    case CellValueKind::kFloat:
    case CellValueKind::kDateTime:
      return value_.number;
    case CellValueKind::kInteger:
      return value_.integer;
    case CellValueKind::kFormula: {
      // An error result reads as 0, and a string result is parsed with the user's typed number
      // syntax, giving 0 when it does not parse.
      Variant v = FormulaResultValue(value_.formula);
      if (v.IsError()) return 0;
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

int32_t Cell::GetInteger() const {
  if (kind_ == CellValueKind::kInteger) return value_.integer;
  // The value is truncated toward zero, so -2.7 gives -2; a result outside the int32 range, or
  // NaN, gives 0.
  double d = std::trunc(GetFloat());
  if (d > 2147483647.0 || d < -2147483648.0 || std::isnan(d)) return 0;
  return static_cast<int32_t>(d);
}

bool Cell::SameValue(CellValueKind kind, const Value& v) const {
  // A different kind is never the same value. Within a kind only the matching union member is
  // compared, and doubles compare with ==, so a NaN never matches and setting it always stores.
  if (kind_ != kind) return false;
  switch (kind) {
    case CellValueKind::kBlank:
      return true;
    case CellValueKind::kBoolean:
      return value_.boolean == v.boolean;
    case CellValueKind::kError:
      return value_.error == v.error;
    case CellValueKind::kCurrency:
      return value_.currency == v.currency;
    case CellValueKind::kFloat:
    case CellValueKind::kDateTime:
      return value_.number == v.number;
    case CellValueKind::kInteger:
      return value_.integer == v.integer;
    case CellValueKind::kString:
      return value_.string == v.string;
    case CellValueKind::kFormula:
      return value_.formula == v.formula;
  }
  return false;
}

void Cell::ReleaseValue() {
  // After this the cell is blank with a zeroed union, so any later kind starts from defined bytes.
  if (kind_ == CellValueKind::kBlank) return;
  if (kind_ == CellValueKind::kString) {
    value_.string->Release();
  } else if (kind_ == CellValueKind::kFormula) {
    Formula* f = value_.formula;
    // The cell is blanked before DestroyFormula runs, so the cell no longer holds the pointer that
    // is being freed.
    kind_ = CellValueKind::kBlank;
    value_.i64 = 0;
    DestroyFormula(f);
  }
  kind_ = CellValueKind::kBlank;
  value_.i64 = 0;
}

void Cell::StoreValue(CellValueKind kind, Value v) {
  // The old value is recorded before anything is released, while it is still intact.
  workbook()->RecordCellValue(this);
  if (kind == CellValueKind::kString)
    v.string->AddRef();  // before releasing: it may be the same text
  ReleaseValue();
  kind_ = kind;
  value_ = v;
  // A stored formula is told its cell only after kind_ and value_ already hold it.
  if (kind == CellValueKind::kFormula) AttachFormula(v.formula, this);
}

void Cell::Changed() {
  Sheet* s = sheet();
  // Only cells with a display cache entry need it invalidated. Rows without a custom size are
  // flagged for best fit. Cells hidden under a merged area change no sheet data notification.
  if (flags_ & kFlagDisplayCached) s->InvalidateDisplay(this);
  auto* r = row_;
  if (!r->IsCustomSize()) r->set_needs_best_fit(true);
  if (!(flags_ & kFlagMergeOwned)) s->Changed(Sheet::kChangedData);
}

void Cell::FormulaResultChanged() {
  if (flags_ & kFlagDisplayCached) sheet()->InvalidateDisplay(this);
}

void Cell::SetBoolean(bool value) {
  Value v;
  // Zeroing the whole union first leaves no stray bytes beside the smaller member.
  v.i64 = 0;
  v.boolean = value;
  if (SameValue(CellValueKind::kBoolean, v)) return;
  StoreValue(CellValueKind::kBoolean, v);
  Changed();
}

void Cell::SetErrorCode(ErrorCode code) {
  Value v;
  v.i64 = 0;
  v.error = code;
  if (SameValue(CellValueKind::kError, v)) return;
  StoreValue(CellValueKind::kError, v);
  Changed();
}

void Cell::SetCurrency(int64_t times_10000) {
  Value v;
  v.currency = times_10000;
  if (SameValue(CellValueKind::kCurrency, v)) return;
  // The lock spans both the value store and the format change, so they happen within one sheet
  // update.
  UpdateLock<Sheet> lock(sheet());
  StoreValue(CellValueKind::kCurrency, v);
  Style().DataFormat().SetFormatCodeID(kCurrencyFormatId);
  Changed();
}

void Cell::SetFloat(double value) {
  Value v;
  v.number = value;
  if (SameValue(CellValueKind::kFloat, v)) return;
  StoreValue(CellValueKind::kFloat, v);
  Changed();
}

void Cell::SetDateTime(double serial) {
  Value v;
  v.number = serial;
  if (SameValue(CellValueKind::kDateTime, v)) return;
  UpdateLock<Sheet> lock(sheet());
  StoreValue(CellValueKind::kDateTime, v);
  // A format that already shows dates is kept. Otherwise the format follows the serial: 0.5 (whole
  // part 0) gets the time format, 45000 gets the short date format, and 45000.25 gets the
  // date-time format.
  if (!StyleHandle()->format()->IsDateTime()) {
    double whole = std::trunc(serial);
    int id = whole == 0
                 ? kTimeFormatId
                 : (serial == whole ? kShortDateFormatId : kDateTimeFormatId);
    Style().DataFormat().SetFormatCodeID(id);
  }
  Changed();
}

void Cell::SetInteger(int32_t value) {
  Value v;
  v.i64 = 0;
  v.integer = value;
  if (SameValue(CellValueKind::kInteger, v)) return;
  StoreValue(CellValueKind::kInteger, v);
  Changed();
}

void Cell::SetSharedString(SharedString* value) {
  // A null string clears the cell instead of storing a null pointer.
  if (value == nullptr) {
    ClearValue();
    return;
  }
  Value v;
  v.string = value;
  if (SameValue(CellValueKind::kString, v)) return;
  StoreValue(CellValueKind::kString, v);
  Changed();
}

void Cell::SetFormula(Formula* formula) {
  if (formula == nullptr) {
    ClearValue();
    return;
  }
  Value v;
  v.formula = formula;
  if (SameValue(CellValueKind::kFormula, v)) return;
  StoreValue(CellValueKind::kFormula, v);
  Changed();
}

void Cell::SetString(std::u16string_view text) {
  // The text goes through the workbook's shared string table, and the resulting entry is stored
  // via SetSharedString.
  SetSharedString(workbook()->SharedStrings().AddString(text));
}

void Cell::ClearValue() {
  if (kind_ == CellValueKind::kBlank) return;
  workbook()->RecordCellValue(this);
  ReleaseValue();
  Changed();
}

void Cell::EnterText(std::u16string_view text, bool check_formula) {
  Workbook* book = workbook();
  UpdateLock<Sheet> lock(sheet());
  // Error texts are tried from code 1 upward, before the text format and number parsing. A typed
  // error text therefore becomes an error even in a text-formatted cell.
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
  // TryTextToValue rejects any text with '=' or '"', so formula text always reaches the formula
  // check below. Empty text yields Null, which clears the cell through SetVariant.
  if (TryTextToValue(text, book->format_settings(), &value)) {
    SetVariant(value);
    return;
  }
  if (check_formula) {
    // Re-entering a formula's own text leaves the formula untouched, except while undo or redo
    // runs.
    if (kind_ == CellValueKind::kFormula && !book->IsUndoRedoRunning()) {
      std::u16string current =
          book->format_settings().operators[FormulaOperator::kEqual];
      current += FormulaText(value_.formula);
      // Exactly the same text: texts in quotes differ by their case too.
      if (current == text) return;
    }
    if (Formula* formula = ParseFormulaForCell(this, text)) {
      SetFormula(formula);
      return;
    }
  }
  SetString(text);
}

bool Cell::InArrayFormula(Variant* value) const {
  // A cell that holds a formula itself, including an array formula's own cell, is never read as an
  // array element.
  if (kind_ == CellValueKind::kFormula || sheet()->array_formulas().empty())
    return false;
  return ArrayElementAt(sheet(), RowIndex(), column_, value);
}

Variant Cell::GetVariant() const {
  Variant element;
  if (InArrayFormula(&element)) return element;
  switch (kind_) {
    case CellValueKind::kBoolean:
      return Variant(value_.boolean);
    case CellValueKind::kError:
      return Variant(value_.error);
    case CellValueKind::kCurrency:
      return Variant::Currency(value_.currency);
    case CellValueKind::kFloat:
      return Variant(value_.number);
    case CellValueKind::kDateTime:
      return Variant::DateTime(value_.number);
    case CellValueKind::kInteger:
      return Variant(value_.integer);
    case CellValueKind::kString:
      return value_.string->value();
    case CellValueKind::kFormula:
      return FormulaResultValue(value_.formula);
    default:
      return Variant();
  }
}

void Cell::SetVariant(const Variant& value) {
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
      // Strings are interpreted as typed text. TryTextToValue never produces a string variant, so
      // EnterText's call back into SetVariant cannot come back here.
      EnterText(value.AsString(), true);
      break;
  }
}

std::u16string Cell::EditText() const {
  switch (kind_) {
    case CellValueKind::kBlank:
      return {};
    case CellValueKind::kFormula:
      return workbook()->format_settings().operators[FormulaOperator::kEqual] +
             FormulaText(value_.formula);
    case CellValueKind::kError:
      // Unlike GetText, which returns empty text for an error cell, the editor starts from the
      // error's text.
      return std::u16string(ErrorText(value_.error));
    default:
      return GetText();
  }
}

std::u16string Cell::GetText() const {
  const RegionalSettings& user = UserSettings();
  Variant element;
  if (InArrayFormula(&element))
    return element.IsError() ? std::u16string() : ValueToText(element);
  switch (kind_) {
    case CellValueKind::kBoolean:
      return value_.boolean ? u"TRUE" : u"FALSE";
    case CellValueKind::kCurrency:
      return CurrencyToText(value_.currency, user);
    case CellValueKind::kFloat:
      if (!StyleHandle()->format()->IsDateTime())
        return FloatToText(value_.number, user);
      [[fallthrough]];  // the date's text, as for a date-time
    case CellValueKind::kDateTime: {
      // Serials count from the workbook's epoch; the text names the day.
      double serial = value_.number;
      // This is the inverse of TryTextToValue, which subtracts kDays1904Offset from a parsed 1904
      // date.
      if (workbook()->date_system() == DateTimeSystem::k1904)
        serial += kDays1904Offset;
      return DateTimeToText(serial, user);
    }
    case CellValueKind::kInteger:
      return IntegerToText(value_.integer);
    case CellValueKind::kString:
      return value_.string->text();
    case CellValueKind::kFormula: {
      if (sheet()->EffectiveShowFormulas()) {
        return workbook()
                   ->format_settings()
                   .operators[FormulaOperator::kEqual] +
               FormulaText(value_.formula);
      }
      Variant v = FormulaResultValue(value_.formula);
      if (v.IsError()) return std::u16string(ErrorText(v.AsError()));
      return ValueToText(v);
    }
    default:
      return {};
  }
}

void Cell::SetPosition(int32_t row, int32_t column) {
  // Out-of-grid positions are clamped to the grid rather than rejected. A move onto the cell's own
  // position does nothing.
  row = std::clamp(row, 0, kMaxRow);
  column = std::clamp(column, 0, kMaxColumn);
  if (row == RowIndex() && column == column_) return;
  Sheet* s = sheet();
  // The target row and column are created before the occupancy check, so they may remain even when
  // the move throws. The throw comes before any change to the cell.
  auto* target = static_cast<Row*>(s->rows().GetOrCreateItem(row));
  s->columns().GetOrCreateItem(column);
  if (target->cell(column) != nullptr) {
    throw Error(FormatText(GetResourceText(sCellIndexAlreadyExists), column));
  }
  UpdateLock<Sheet> lock(s);
  // The display cache entry is dropped and the cell is removed from its row's list while it still
  // sits at its old key. column_ is updated before Insert because index(), the list key, returns
  // column_.
  if (flags_ & kFlagDisplayCached) s->InvalidateDisplay(this);
  row_->cells().Remove(this);
  row_ = target;
  column_ = static_cast<uint16_t>(column);
  target->cells().Insert(this);
  s->Changed(Sheet::kChangedData | Sheet::kChangedLayout |
             Sheet::kChangedUsedArea);
}

Cell* Cell::MergeOwner() const {
  // Only cells flagged as merge-owned are looked up; the owner is the top-left cell of the merged
  // area found at this position.
  if (!(flags_ & kFlagMergeOwned)) return nullptr;
  MergedArea* m = sheet()->merged_areas().FindCell(RowIndex(), column_);
  if (!m) return nullptr;
  return sheet()->cell(m->area().top, m->area().left);
}

bool TryTextToValue(std::u16string_view text, const FormatSettings& settings,
                    Variant* value) {
  // Text with '=' or '"' is left for formula parsing or string storage.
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
  // Once the currency string appears, the text is read only as currency; when it does not parse,
  // nothing else is tried. For example, with '$', ',' thousands and '.' decimal, "($1,234.50)" is
  // marked negative. The parentheses and '$' are stripped and the digits become "1234.50", giving
  // Currency(-12345000).
  if (!settings.currency_string.empty() &&
      text.find(settings.currency_string) != std::u16string_view::npos) {
    std::u16string t(Trim(text));
    bool negative = (!t.empty() && t.front() == u'(' && t.back() == u')') ||
                    t.find(u'-') != std::u16string::npos;
    // Only the first minus sign is removed; a minus anywhere marks the amount negative.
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
  // Numbers are tried in the workbook's separators first, then in the user's typed syntax.
  // Booleans are then matched against the English TRUE and FALSE texts, and dates last.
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
    if (settings.date_system == DateTimeSystem::k1904) d -= kDays1904Offset;
    *value = Variant::DateTime(d);
    return true;
  }
  return false;
}

}  // namespace numira
