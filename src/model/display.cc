#include "model/cell.h"
#include "model/display_value.h"
#include "model/handles.h"
#include "model/sheet.h"
#include "model/workbook.h"
#include "numfmt/number_format.h"
#include "platform/locale.h"

namespace numira {

const DisplayValue& SpreadSheetCell::GetDisplayValue() {
  SpreadSheetTableView* s = sheet();
  DisplayValue& cache = s->DisplayCacheOf(this);
  if (cache.valid) return cache;
  cache.valid = true;
  if (kind_ == cvkFormula && s->EffectiveShowFormulas()) {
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
  FormatValueKind kind = kind_ == cvkFormula || InArrayFormula(&element)
                             ? FormatValueKind::kUnknown
                             : static_cast<FormatValueKind>(kind_);
  NumberFormatSettings settings(UserSettings(),
                                workbook()->date_system() == dts1904);
  NumberFormatResult result;
  format->Compiled().Format(value, kind, settings, &result);
  cache.text = std::move(result.text);
  cache.color = result.color;
  cache.is_error = result.is_error;
  return cache;
}

}  // namespace numira
