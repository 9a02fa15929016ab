// Fuzzes the number format compiler and formatter: the input's first eight
// bytes are a double, the rest a format code in UTF-16. Every code must
// compile and format values of every kind without a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "numfmt/number_format.h"
#include "platform/locale.h"
#include "platform/variant.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using numira::FormatValueKind;
  using numira::Variant;
  if (size < sizeof(double) || size > 4096) return 0;
  double x;
  std::memcpy(&x, data, sizeof x);
  std::u16string code((size - sizeof x) / 2, u'\0');
  std::memcpy(code.data(), data + sizeof x, code.size() * 2);

  const numira::NumberFormat format(code);
  format.IsDateTime();
  format.IsText();
  const Variant values[] = {Variant(x),
                            Variant::DateTime(x),
                            Variant(-x),
                            Variant(0.0),
                            Variant(u"abc"),
                            Variant(true),
                            Variant(numira::ErrorCode::kNA),
                            Variant(static_cast<int32_t>(x > 0 ? 7 : -7))};
  for (bool date_1904 : {false, true}) {
    numira::NumberFormatSettings settings(
        date_1904 ? numira::RegionalSettings::UnitedStates()
                  : numira::RegionalSettings::Italian(),
        date_1904);
    for (const Variant& v : values) {
      numira::NumberFormatResult r =
          format.Format(v, FormatValueKind::kUnknown, settings);
      if (r.text.size() > 64 * code.size() + 4096) __builtin_trap();
    }
  }
  return 0;
}
