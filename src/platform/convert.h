// Number and date-time conversions between values and text under regional
// settings, and the serial-day calendar (serial 0 = 30 December 1899).
#ifndef NUMIRA_PLATFORM_CONVERT_H_
#define NUMIRA_PLATFORM_CONVERT_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/locale.h"

namespace numira {

// Shortest general form with at most 15 significant digits (0,1+0,2 gives
// "0,3"); scientific ("1E+20", "1,5E-7") when the exponent is >= 15 or the
// magnitude is below 1E-5.
std::u16string FloatToText(double value,
                           const RegionalSettings& s = UserSettings());
std::u16string IntegerToText(int64_t value);
// A currency value (times 10000) in general form, up to 4 decimals.
std::u16string CurrencyToText(int64_t times_10000,
                              const RegionalSettings& s = UserSettings());

struct NumberSyntax {
  char16_t decimal_separator;
  char16_t thousand_separator;  // 0: no grouping accepted
};
inline NumberSyntax TypedNumberSyntax(const RegionalSettings& s) {
  return {s.decimal_separator, s.thousand_separator};
}
inline NumberSyntax PlainNumberSyntax(const RegionalSettings& s) {
  return {s.decimal_separator, 0};
}

// Reads [spaces][sign]digits[sep digits][exponent][spaces]. Thousands
// separators are accepted in the integer part when the syntax has one, only
// between groups of three digits ("1.234,5" but not "1.5" in Italian).
[[nodiscard]] bool TryTextToFloat(std::u16string_view text, NumberSyntax syntax,
                                  double* out);

// Calendar. Serials count days from 30 December 1899; the fraction is the
// time of day (for negative serials its absolute value).
[[nodiscard]] bool TryEncodeDate(int year, int month, int day, double* serial);
void DecodeDate(double serial, int* year, int* month, int* day);
double EncodeTime(int hour, int minute, int second, int millisecond);
void DecodeTime(double serial, int* hour, int* minute, int* second,
                int* millisecond);
// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(double serial);
bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// Date, time or date and time typed in the settings' short date order and
// separators ("13/12/2026", "13/12", "13/12/26 10:30", "10:30:15", "6 PM").
[[nodiscard]] bool TryTextToDateTime(std::u16string_view text,
                                     const RegionalSettings& s, double* serial);
[[nodiscard]] bool TryTextToTime(std::u16string_view text,
                                 const RegionalSettings& s, double* serial);

// Short date, then the long time when the serial has a time of day; the date
// is left out when the integer part is 0.
std::u16string DateTimeToText(double serial,
                              const RegionalSettings& s = UserSettings());

// Formats with a picture in the platform's notation: d dd ddd dddd M MM MMM
// MMMM yy yyyy H HH h hh m mm s ss tt, quotes for literals.
std::u16string FormatDateTimePicture(std::u16string_view picture, double serial,
                                     const RegionalSettings& s);

}  // namespace numira

#endif  // NUMIRA_PLATFORM_CONVERT_H_
