/*
 * Holds a format code, its predefined id and a shared compiled form. SetCode turns the general
 * spelling into an empty code, records the id and compiles; every query and Format call then reads
 * the compiled form, which copies share through the shared_ptr. FormatWithCode builds a temporary
 * NumberFormat with id -1 for one value.
 */
#include "numfmt/number_format.h"

#include "numfmt/compiled_format.h"
#include "platform/locale.h"
#include "platform/variant.h"

namespace numira {

NumberFormat::NumberFormat() : NumberFormat(std::u16string_view(), -1) {}

NumberFormat::NumberFormat(std::u16string_view code, int id) {
  SetCode(code, id);
}

NumberFormat::~NumberFormat() = default;
NumberFormat::NumberFormat(const NumberFormat&) = default;
NumberFormat& NumberFormat::operator=(const NumberFormat&) = default;
NumberFormat::NumberFormat(NumberFormat&&) noexcept = default;
NumberFormat& NumberFormat::operator=(NumberFormat&&) noexcept = default;

void NumberFormat::SetCode(std::u16string_view code, int id) {
  // "GENERAL" in any letter case is kept as the empty code.
  if (IsGeneralFormatCode(code)) {
    code_.clear();
  } else {
    code_ = code;
  }
  id_ = id;
  // Compiling code_ rather than code means the general spelling compiles as the empty code.
  compiled_ = numfmt::Compile(code_, id_);
}

bool NumberFormat::IsDateTime() const { return compiled_->is_date_time; }

bool NumberFormat::IsText() const { return compiled_->is_text; }

NumberFormatResult NumberFormat::Format(
    const Variant& value, FormatValueKind kind,
    const NumberFormatSettings& settings) const {
  NumberFormatResult result;
  // Forwards to the overload that writes into a result, starting from a fresh one.
  Format(value, kind, settings, &result);
  return result;
}

void NumberFormat::Format(const Variant& value, FormatValueKind kind,
                          const NumberFormatSettings& settings,
                          NumberFormatResult* result) const {
  numfmt::FormatCompiled(*compiled_, value, kind, settings, result);
}

NumberFormatResult FormatWithCode(const Variant& value,
                                  std::u16string_view code) {
  // The default argument of NumberFormatSettings selects the 1900 date system.
  return FormatWithCode(value, code, NumberFormatSettings(UserSettings()));
}

NumberFormatResult FormatWithCode(const Variant& value,
                                  std::u16string_view code,
                                  const NumberFormatSettings& settings) {
  return NumberFormat(code, -1).Format(value, FormatValueKind::kUnknown,
                                       settings);
}

}  // namespace numira
