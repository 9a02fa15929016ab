/*
 * Converts numbers and date-times between values and text under regional settings. Serials become
 * calendar dates through a day count from 1970-01-01 shifted by kEpochOffset. SplitSerial splits
 * every serial into whole days and rounded milliseconds, so decoding, weekday and text output
 * agree on the day. ScanDate and ScanTime share one Scanner over typed text, and TryTextToDateTime
 * tries a date, then a date and a time, then a time alone.
 */
#include "platform/convert.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/clock.h"
#include "platform/text.h"

namespace numira {
namespace {

constexpr int64_t kMsPerDay = 86400000;

// Days from 1970-01-01 for a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years start in March, so January and February count in the year before and the leap day falls
  // last, needing no leap test.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day of year from 1 March: 1 March gives 0, and 1 January (month 10 here) gives 1532/5 = 306.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01: y 1969, era 4, yoe 369, doy 306, doe 135080, and 4 × 146097 + 135080 − 719468
  // = 0.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int* y, int* m, int* d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned dd = doy - (153 * mp + 2) / 5 + 1;
  const unsigned mm = mp < 10 ? mp + 3 : mp - 9;
  *y = static_cast<int>(yy + (mm <= 2));
  *m = static_cast<int>(mm);
  *d = static_cast<int>(dd);
}

constexpr int64_t kEpochOffset = 25569;  // serial of 1970-01-01

// Splits a serial into whole days and milliseconds of the day, rounding to the
// millisecond (so 0,99999999 is the next day's midnight).
void SplitSerial(double serial, int64_t* days, int64_t* ms) {
  double whole = std::trunc(serial);
  double frac = std::fabs(serial - whole);
  int64_t t = std::llround(frac * kMsPerDay);
  int64_t d = static_cast<int64_t>(whole);
  // Rounding can reach a whole day: 0,999999999 gives 86400000 ms, which becomes 0 ms of the next
  // day, one day further from zero.
  if (t >= kMsPerDay) {
    t -= kMsPerDay;
    d += serial < 0 ? -1 : 1;
  }
  *days = d;
  *ms = t;
}

// Number, Char and Word advance pos only when they match, so a failed call leaves it unchanged.
struct Scanner {
  std::u16string_view s;
  size_t pos = 0;
  void SkipSpaces() {
    while (pos < s.size() && s[pos] == u' ') ++pos;
  }
  bool AtEnd() const { return pos >= s.size(); }
  bool Number(int* value, int* digits) {
    size_t start = pos;
    int64_t v = 0;
    // At most 9 digits are read, so the value fits in an int; any later digits stay unread.
    while (pos < s.size() && IsAsciiDigit(s[pos]) && pos - start < 9) {
      v = v * 10 + (s[pos] - u'0');
      ++pos;
    }
    if (pos == start) return false;
    *value = static_cast<int>(v);
    if (digits) *digits = static_cast<int>(pos - start);
    return true;
  }
  bool Char(char16_t c) {
    if (pos < s.size() && s[pos] == c) {
      ++pos;
      return true;
    }
    return false;
  }
  bool Word(std::u16string_view w) {
    if (w.empty() || s.size() - pos < w.size()) return false;
    if (!SameText(s.substr(pos, w.size()), w)) return false;
    pos += w.size();
    return true;
  }
};

// The order of day, month and year in a short date picture: "DMY", "MDY"...
std::string DateOrder(std::u16string_view picture) {
  std::string order;
  for (char16_t c : picture) {
    char k = 0;
    if (c == u'd' || c == u'D') k = 'D';
    if (c == u'M' || c == u'm') k = 'M';
    if (c == u'y' || c == u'Y') k = 'Y';
    if (k && order.find(k) == std::string::npos) order.push_back(k);
  }
  return order.size() == 3 ? order : "DMY";
}

// Three or more typed digits stand as typed; one or two go to the 2000s below the settings' window
// and to the 1900s otherwise: with a window of 50, 26 is 2026 and 75 is 1975.
int ExpandYear(int year, int digits, const RegionalSettings& s) {
  if (digits > 2) return year;
  return year < s.two_digit_year_century_window ? 2000 + year : 1900 + year;
}

bool IsDateSeparator(char16_t c, const RegionalSettings& s) {
  return c == s.date_separator || c == u'-';
}

// Reads up to three numbers joined by date separators; one number alone is not a date, so '10:30'
// and '6 PM' fail here.
bool ScanDate(Scanner& sc, const RegionalSettings& s, double* serial) {
  int n[3];
  int digits[3];
  int count = 0;
  sc.SkipSpaces();
  if (!sc.Number(&n[0], &digits[0])) return false;
  count = 1;
  while (count < 3 && sc.pos < sc.s.size() &&
         IsDateSeparator(sc.s[sc.pos], s)) {
    ++sc.pos;
    if (!sc.Number(&n[count], &digits[count])) return false;
    ++count;
  }
  if (count < 2) return false;
  std::string order = DateOrder(s.short_date_format);
  int year = 0, month = 0, day = 0;
  if (count == 3 && digits[0] > 2) {
    // A year written first ("2024-02-29") is read year, month, day in any
    // regional order.
    year = n[0];
    month = n[1];
    day = n[2];
  } else if (count == 3) {
    // Under 'DMY', '13/12/26' is day 13, month 12 and year 26 expanded by ExpandYear.
    for (int i = 0; i < 3; ++i) {
      if (order[i] == 'D') day = n[i];
      if (order[i] == 'M') month = n[i];
      if (order[i] == 'Y') year = ExpandYear(n[i], digits[i], s);
    }
  } else {
    // Two numbers: day and month of the current year, in the picture's order.
    std::string dm;
    for (char c : order) {
      if (c != 'Y') dm.push_back(c);
    }
    day = dm[0] == 'D' ? n[0] : n[1];
    month = dm[0] == 'D' ? n[1] : n[0];
    year = CurrentYear();
  }
  // Impossible dates fail here, e.g. '31/02/2026'.
  return TryEncodeDate(year, month, day, serial);
}

bool ScanTime(Scanner& sc, const RegionalSettings& s, double* serial) {
  sc.SkipSpaces();
  int h = 0, m = 0, sec = 0, ms = 0;
  if (!sc.Number(&h, nullptr)) return false;
  bool has_minutes = false;
  if (sc.Char(s.time_separator)) {
    if (!sc.Number(&m, nullptr)) return false;
    has_minutes = true;
    if (sc.Char(s.time_separator)) {
      if (!sc.Number(&sec, nullptr)) return false;
      // The fraction of seconds may follow the regional separator or a '.': '5' is 500 ms, '123'
      // is 123 ms.
      if (sc.Char(s.decimal_separator) || sc.Char(u'.')) {
        size_t start = sc.pos;
        int frac = 0, digits = 0;
        if (!sc.Number(&frac, &digits)) return false;
        (void)start;
        double f = frac / std::pow(10.0, digits);
        ms = static_cast<int>(std::lround(f * 1000));
      }
    }
  }
  sc.SkipSpaces();
  bool am = false, pm = false;
  if (!s.time_am.empty() && sc.Word(s.time_am))
    am = true;
  else if (!s.time_pm.empty() && sc.Word(s.time_pm))
    pm = true;
  else if (sc.Word(u"AM"))
    am = true;
  else if (sc.Word(u"PM"))
    pm = true;
  // A bare hour needs a marker: '6 PM' passes, '6' alone does not.
  if (!has_minutes && !am && !pm) return false;
  // With a marker, hours above 12 fail; 12 AM becomes 0 and 6 PM becomes 18.
  if (am || pm) {
    if (h > 12) return false;
    if (h == 12) h = 0;
    if (pm) h += 12;
  }
  // Without a marker hours go up to 23; '10:75' fails.
  if (h > 23 || m > 59 || sec > 59 || ms > 999) return false;
  *serial = EncodeTime(h, m, sec, ms);
  return true;
}

}  // namespace

std::u16string IntegerToText(int64_t value) {
  return AsciiToUtf16(std::to_string(value));
}

// Takes 15 significant digits from %.14e, trims trailing zeros and places them by the exponent:
// 0,1+0,2 prints '3.00000000000000e-01', which trims to '3' with exponent -1 and gives '0,3'.
std::u16string FloatToText(double value, const RegionalSettings& s) {
  if (std::isnan(value)) return u"NAN";
  if (std::isinf(value)) return value > 0 ? u"INF" : u"-INF";
  if (value == 0) return u"0";
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.14e", value);
  // buf: [-]d.dddddddddddddde[+-]xx
  std::string_view t(buf);
  bool negative = t[0] == '-';
  if (negative) t.remove_prefix(1);
  size_t e_pos = t.find('e');
  std::string digits;
  for (size_t i = 0; i < e_pos; ++i) {
    if (t[i] != '.') digits.push_back(t[i]);
  }
  int exponent = std::atoi(std::string(t.substr(e_pos + 1)).c_str());
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::u16string out;
  if (negative) out.push_back(u'-');
  // Scientific from exponent 15 up and below -5, with at least two exponent digits: 1E20 is
  // '1E+20' and 1,5E-7 is '1,5E-07', while 1E-5 stays '0,00001'.
  if (exponent >= 15 || exponent < -5) {
    out.push_back(static_cast<char16_t>(digits[0]));
    if (digits.size() > 1) {
      out.push_back(s.decimal_separator);
      for (size_t i = 1; i < digits.size(); ++i)
        out.push_back(static_cast<char16_t>(digits[i]));
    }
    out.push_back(u'E');
    out.push_back(exponent < 0 ? u'-' : u'+');
    int a = std::abs(exponent);
    if (a < 10) out.push_back(u'0');
    out += AsciiToUtf16(std::to_string(a));
    return out;
  }
  if (exponent < 0) {
    out += u"0";
    out.push_back(s.decimal_separator);
    for (int i = -1; i > exponent; --i) out.push_back(u'0');
    for (char c : digits) out.push_back(static_cast<char16_t>(c));
    return out;
  }
  // Pads with zeros past the significant digits: 1200 (digits '12', exponent 3) gives '1200', and
  // 12,5 ('125', exponent 1) gives '12,5'.
  for (int i = 0; i <= exponent; ++i) {
    out.push_back(i < static_cast<int>(digits.size())
                      ? static_cast<char16_t>(digits[i])
                      : u'0');
  }
  if (static_cast<int>(digits.size()) > exponent + 1) {
    out.push_back(s.decimal_separator);
    for (size_t i = exponent + 1; i < digits.size(); ++i) {
      out.push_back(static_cast<char16_t>(digits[i]));
    }
  }
  return out;
}

std::u16string CurrencyToText(int64_t times_10000, const RegionalSettings& s) {
  bool negative = times_10000 < 0;
  // The negation is done in unsigned arithmetic, so the most negative int64 does not overflow.
  uint64_t a = negative ? 0 - static_cast<uint64_t>(times_10000)
                        : static_cast<uint64_t>(times_10000);
  std::u16string out;
  if (negative) out.push_back(u'-');
  // -12345 gives '-1,2345', 15000 gives '1,5' and 20000 gives '2'.
  out += AsciiToUtf16(std::to_string(a / 10000));
  uint64_t frac = a % 10000;
  if (frac != 0) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04u", static_cast<unsigned>(frac));
    std::string f(buf);
    while (!f.empty() && f.back() == '0') f.pop_back();
    out.push_back(s.decimal_separator);
    out += AsciiToUtf16(f);
  }
  return out;
}

// Copies the accepted characters into an ASCII number with '.' as the decimal point and parses
// that; the whole trimmed text must be used.
bool TryTextToFloat(std::u16string_view text, NumberSyntax syntax,
                    double* out) {
  std::u16string_view t = Trim(text);
  if (t.empty()) return false;
  std::string ascii;
  ascii.reserve(t.size());
  size_t i = 0;
  if (t[i] == u'+' || t[i] == u'-') {
    if (t[i] == u'-') ascii.push_back('-');
    ++i;
  }
  size_t int_digits = 0;
  int group_digits =
      -1;  // digits since the last thousands separator; -1: none yet
  bool grouped = false;
  for (; i < t.size(); ++i) {
    char16_t c = t[i];
    if (IsAsciiDigit(c)) {
      ascii.push_back(static_cast<char>(c));
      ++int_digits;
      if (group_digits >= 0) ++group_digits;
    } else if (syntax.thousand_separator != 0 &&
               c == syntax.thousand_separator && int_digits > 0) {
      // A separator counts only after a digit; the first group has at most three digits and every
      // later group exactly three: in Italian '1.234,5' passes and '1234.567' fails.
      if (grouped && group_digits != 3) return false;
      if (!grouped && int_digits > 3) return false;
      grouped = true;
      group_digits = 0;
    } else {
      break;
    }
  }
  // The last group must be complete too, which is what rejects '1.5'.
  if (grouped && group_digits != 3) return false;
  size_t frac_digits = 0;
  if (i < t.size() && t[i] == syntax.decimal_separator) {
    ascii.push_back('.');
    ++i;
    for (; i < t.size() && IsAsciiDigit(t[i]); ++i) {
      ascii.push_back(static_cast<char>(t[i]));
      ++frac_digits;
    }
  }
  // Needs a digit in the integer or the decimal part; a lone sign fails.
  if (int_digits + frac_digits == 0) return false;
  if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
    ascii.push_back('e');
    ++i;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) {
      ascii.push_back(static_cast<char>(t[i]));
      ++i;
    }
    size_t exp_digits = 0;
    for (; i < t.size() && IsAsciiDigit(t[i]); ++i, ++exp_digits) {
      ascii.push_back(static_cast<char>(t[i]));
    }
    if (exp_digits == 0) return false;
  }
  if (i != t.size()) return false;
  double v = 0;
  const char* first = ascii.data();
  // The sign is applied after the magnitude is parsed, so '-0' gives negative zero.
  if (*first == '-') ++first;
  auto [ptr, ec] = std::from_chars(first, ascii.data() + ascii.size(), v);
  if (ptr != ascii.data() + ascii.size()) return false;
  // v is still 0 after an out-of-range result, so strtod decides: overflow returns false, and
  // underflow is kept with strtod's tiny or zero value.
  if (ec == std::errc::result_out_of_range) {
    if (std::isinf(v) || v == 0) {
      // from_chars leaves v unchanged on overflow; tell overflow from
      // underflow.
      v = std::strtod(first, nullptr);
    }
    if (std::isinf(v)) return false;
  } else if (ec != std::errc()) {
    return false;
  }
  *out = ascii[0] == '-' ? -v : v;
  return true;
}

bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && IsLeapYear(year)) return 29;
  return kDays[month - 1];
}

bool TryEncodeDate(int year, int month, int day, double* serial) {
  // The month is checked before DaysInMonth indexes its table with it; years run 1..9999.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month)) {
    return false;
  }
  *serial = static_cast<double>(DaysFromCivil(year, month, day) + kEpochOffset);
  return true;
}

void DecodeDate(double serial, int* year, int* month, int* day) {
  int64_t days, ms;
  // Through SplitSerial, a time rounding up to midnight moves to the next date; a negative serial
  // keeps its truncated whole part, so -1,5 is day -1.
  SplitSerial(serial, &days, &ms);
  CivilFromDays(days - kEpochOffset, year, month, day);
}

double EncodeTime(int hour, int minute, int second, int millisecond) {
  return (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + millisecond) /
         kMsPerDay;
}

void DecodeTime(double serial, int* hour, int* minute, int* second,
                int* millisecond) {
  int64_t days, ms;
  SplitSerial(serial, &days, &ms);
  *millisecond = static_cast<int>(ms % 1000);
  ms /= 1000;
  *second = static_cast<int>(ms % 60);
  ms /= 60;
  *minute = static_cast<int>(ms % 60);
  *hour = static_cast<int>(ms / 60);
}

int DayOfWeek(double serial) {
  int64_t days, ms;
  SplitSerial(serial, &days, &ms);
  // Serial 1 (31 December 1899) was a Sunday.
  int64_t r = (days - 1) % 7;
  if (r < 0) r += 7;
  return static_cast<int>(r) + 1;
}

// Tries a date alone, then a date and a time; if neither takes the whole text, the trimmed text is
// read again as a time alone.
bool TryTextToDateTime(std::u16string_view text, const RegionalSettings& s,
                       double* serial) {
  std::u16string_view t = Trim(text);
  if (t.empty()) return false;
  Scanner sc{t};
  double date = 0;
  if (ScanDate(sc, s, &date)) {
    sc.SkipSpaces();
    if (sc.AtEnd()) {
      *serial = date;
      return true;
    }
    double time = 0;
    if (ScanTime(sc, s, &time)) {
      sc.SkipSpaces();
      if (sc.AtEnd()) {
        *serial = date < 0 ? date - time : date + time;
        return true;
      }
    }
  }
  return TryTextToTime(t, s, serial);
}

bool TryTextToTime(std::u16string_view text, const RegionalSettings& s,
                   double* serial) {
  Scanner sc{Trim(text)};
  double time = 0;
  if (!ScanTime(sc, s, &time)) return false;
  sc.SkipSpaces();
  if (!sc.AtEnd()) return false;
  *serial = time;
  return true;
}

// Each run of one character is a field chosen by the character and the run length, so 'dddd' is
// one field; milliseconds are never shown.
std::u16string FormatDateTimePicture(std::u16string_view picture, double serial,
                                     const RegionalSettings& s) {
  int y, mo, d, h, mi, se, ms;
  DecodeDate(serial, &y, &mo, &d);
  DecodeTime(serial, &h, &mi, &se, &ms);
  auto two = [](int v) {
    std::u16string r;
    if (v < 10) r.push_back(u'0');
    r += AsciiToUtf16(std::to_string(v));
    return r;
  };
  // 'h' is 12-hour only when 'tt' appears anywhere in the picture; 'H' is always 24-hour.
  bool twelve_hour = picture.find(u"tt") != std::u16string_view::npos;
  std::u16string out;
  size_t i = 0;
  while (i < picture.size()) {
    char16_t c = picture[i];
    size_t run = 1;
    while (i + run < picture.size() && picture[i + run] == c) ++run;
    switch (c) {
      case u'd':
        // ddd gives the short day name and four or more give the long one, both indexed from
        // Sunday.
        if (run == 1)
          out += AsciiToUtf16(std::to_string(d));
        else if (run == 2)
          out += two(d);
        else if (run == 3)
          out += s.short_day_names[DayOfWeek(serial) - 1];
        else
          out += s.long_day_names[DayOfWeek(serial) - 1];
        break;
      case u'M':
        if (run == 1)
          out += AsciiToUtf16(std::to_string(mo));
        else if (run == 2)
          out += two(mo);
        else if (run == 3)
          out += s.short_month_names[mo - 1];
        else
          out += s.long_month_names[mo - 1];
        break;
      case u'y':
        if (run <= 2)
          out += two(y % 100);
        else
          out += AsciiToUtf16(std::to_string(y));
        break;
      case u'H':
      case u'h': {
        int hh = h;
        // US 'h:mm:ss tt' at 0,75: h 18 shows as 6 and 'tt' adds PM, giving '6:00:00 PM'.
        if (c == u'h' && twelve_hour) {
          hh = h % 12;
          if (hh == 0) hh = 12;
        }
        out += run >= 2 ? two(hh) : AsciiToUtf16(std::to_string(hh));
        break;
      }
      case u'm':
        out += run >= 2 ? two(mi) : AsciiToUtf16(std::to_string(mi));
        break;
      case u's':
        out += run >= 2 ? two(se) : AsciiToUtf16(std::to_string(se));
        break;
      case u't':
        out += h < 12 ? s.time_am : s.time_pm;
        break;
      case u'\'':
      case u'"': {
        // A quoted literal runs to the matching quote or to the end; run then covers both quotes.
        size_t end = picture.find(c, i + 1);
        if (end == std::u16string_view::npos) end = picture.size();
        out.append(picture.substr(i + 1, end - i - 1));
        run = end - i + 1;
        break;
      }
      default:
        out.append(run, c);
    }
    i += run;
  }
  return out;
}

// Writes the date when the whole part is not 0 and the time when the rounded milliseconds are not
// 0; serial 0 still gets its date. In Italian 0,5 gives '12:00:00' and 0 gives '30/12/1899'.
std::u16string DateTimeToText(double serial, const RegionalSettings& s) {
  int64_t days, ms;
  SplitSerial(serial, &days, &ms);
  std::u16string out;
  if (days != 0) out = FormatDateTimePicture(s.short_date_format, serial, s);
  if (ms != 0) {
    if (!out.empty()) out.push_back(u' ');
    out += FormatDateTimePicture(s.long_time_format, serial, s);
  }
  if (out.empty()) out = FormatDateTimePicture(s.short_date_format, serial, s);
  return out;
}

}  // namespace numira
