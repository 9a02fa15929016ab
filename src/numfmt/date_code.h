// Date parts of a format section: calendar and clock codes rendered with the
// 1900 date system's calendar (29 February 1900 and day 0 included).
#ifndef NUMIRA_NUMFMT_DATE_CODE_H_
#define NUMIRA_NUMFMT_DATE_CODE_H_

#include <string>
#include <string_view>

namespace numira {

struct RegionalSettings;

namespace numfmt {

// Serials from this one on (the end of 31 December 9999) cannot be shown.
inline constexpr double kMaxDateSerial = 2958465.99999;

// How a date code is written.
enum class DateNotation {
  // Format-code letters after months and minutes were told apart: d, M
  // (month), m (minute), y, h, s/S, "/" and ":" for the regional
  // separators, quotes for literals; anything else is literal.
  kFormatCode,
  // The platform's regional pictures (short date, long date, long time):
  // as above plus H (24-hour clock) and tt (AM/PM); h runs on the 12-hour
  // clock when the picture has tt.
  kPicture,
};

struct DatePartOptions {
  bool date_1904 = false;
  bool round_to_second = true;  // false when the section shows milliseconds
  bool twelve_hour = false;     // format codes: the section has AM/PM
};

// Appends serial x rendered with a date code: "#" when x lies outside the
// calendar (negative, or past 31 December 9999).
void AppendDatePart(std::u16string_view code, DateNotation notation, double x,
                    const DatePartOptions& options, const RegionalSettings& s,
                    std::u16string* out);

// Seconds of the time of day as two digits, then its milliseconds with
// `decimals` (1 to 3) decimals after the decimal separator.
void AppendSecondsWithFraction(double x, bool date_1904, int decimals,
                               char16_t decimal_separator, std::u16string* out);

}  // namespace numfmt
}  // namespace numira

#endif  // NUMIRA_NUMFMT_DATE_CODE_H_
