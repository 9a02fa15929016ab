#include "model/cell.h"
#include "model/display_value.h"
#include "model/handles.h"
#include "model/sheet.h"
#include "model/workbook.h"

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
    return cache;
  }
  Variant value = GetVariant();
  const FormatHandle* format = StyleHandle()->format();
  if (cache.format_code == format->code && cache.value.SameAs(value) &&
      !cache.text.empty()) {
    return cache;
  }
  cache.format_code = format->code;
  cache.value = value;
  cache.color = kDefaultColor;
  cache.is_numeric = value.IsNumber();
  if (value.IsNumber() && value.ToDouble() == 0 && !s->EffectiveZeroValues()) {
    cache.text.clear();
    return cache;
  }
  cache.text = GetText();
  return cache;
}

}  // namespace numira
