#include <cmath>

#include "model/cell.h"
#include "model/display_value.h"
#include "model/handles.h"
#include "model/sheet.h"
#include "model/workbook.h"
#include "numfmt/number_format.h"
#include "numfmt/predefined_formats.h"
#include "platform/locale.h"

namespace numira {
namespace {

// The format a date-time value shows with when its cell's format is the
// general one: a time of day, a date, or both, as a typed date-time cell
// gets them.
const NumberFormat& DateTimeFormatFor(double serial) {
  auto make = [](int id) {
    return NumberFormat(*PredefinedFormatCode(id, UserSettings()), id);
  };
  static const NumberFormat time = make(kTimeFormatId),
                            date = make(kShortDateFormatId),
                            date_time = make(kDateTimeFormatId);
  double whole = std::trunc(serial);
  return whole == 0 ? time : serial == whole ? date : date_time;
}

}  // namespace

const DisplayValue& Cell::GetDisplayValue() {
  Sheet* s = sheet();
  DisplayValue& cache = s->DisplayCacheOf(this);
  if (cache.valid) return cache;
  cache.valid = true;
  if (kind_ == CellValueKind::kFormula && s->EffectiveShowFormulas()) {
    cache.text = GetText();
    cache.color = kDefaultColor;
    cache.is_numeric = false;
    cache.value = Variant();
    cache.format_code.clear();
    return cache;
  }
  Variant value = GetVariant();
  const FormatHandle* format = StyleHandle()->format();
  if (!cache.format_code.empty() && cache.format_code == format->code &&
      cache.value.SameAs(value) &&
      cache.value.type() != Variant::Type::kEmpty) {
    return cache;
  }
  cache.format_code = format->code;
  cache.value = value;
  cache.color = kDefaultColor;
  cache.is_numeric = value.IsNumber();
  cache.is_error = false;
  if (value.IsNumber() && value.ToDouble() == 0 && !s->EffectiveZeroValues()) {
    cache.text.clear();
    return cache;
  }
  Variant element;
  FormatValueKind kind =
      kind_ == CellValueKind::kFormula || InArrayFormula(&element)
          ? FormatValueKind::kUnknown
          : static_cast<FormatValueKind>(kind_);
  NumberFormatSettings settings(
      UserSettings(), workbook()->date_system() == DateTimeSystem::k1904);
  NumberFormatResult result;
  const NumberFormat* shown = &format->Compiled();
  // A formula's result shows by its kind: the date functions' results as
  // dates (the cell's format stays the general one).
  if (kind == FormatValueKind::kUnknown &&
      value.type() == Variant::Type::kDateTime && shown->IsGeneral()) {
    shown = &DateTimeFormatFor(value.ToDouble());
  }
  shown->Format(value, kind, settings, &result);
  cache.text = std::move(result.text);
  cache.color = result.color;
  cache.is_error = result.is_error;
  return cache;
}

}  // namespace numira
