/*
 * Turns a day serial into text by a date code. The serial is split into a day and a time of day,
 * and the day is decoded into year, month and day of month. Render then walks the code in runs of
 * equal characters and writes each run as a number, a regional name, a separator or a literal. Day
 * 0 and serial 60 cannot be decoded, so RenderCorrected renders them from two real dates and
 * patches the characters where those dates differ. A separate entry shows the seconds with a
 * millisecond fraction for sections that display fractions of a second.
 */
#include "numfmt/date_code.h"

#include <cmath>
#include <cstdint>

#include "numfmt/number_code.h"
#include "platform/convert.h"
#include "platform/locale.h"

namespace numira {
namespace numfmt {
namespace {

// Half a second as a fraction of a day; adding it before the clock is truncated makes the clock
// round to the nearest second.
constexpr double kHalfSecond = 0.5 / 86400;
constexpr int64_t kMsPerDay = 86400000;

// day_of_week runs from 1 to 7, and Render indexes the name tables with it minus one, so it must
// stay in that range.
struct DateTimeFields {
  int year = 1900;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int day_of_week = 1;  // 1 = Sunday
};

void SetDate(DateTimeFields* f, int year, int month, int day) {
  f->year = year;
  f->month = month;
  f->day = day;
  double serial = 0;
  // A date that cannot be encoded falls back to Sunday, which keeps the weekday name lookup in
  // range.
  f->day_of_week =
      TryEncodeDate(year, month, day, &serial) ? DayOfWeek(serial) : 1;
}

// The time of day of `fraction` (0 <= fraction < 1), truncated to the
// second (the caller has added half a second when it rounds).
void SetTime(DateTimeFields* f, double fraction) {
  // The time is rounded to the millisecond first: 0.75 gives 64800000 ms, which is 64800 s, so
  // 18:00:00.
  int64_t ms = std::llround(fraction * kMsPerDay);
  // A fraction just below 1 can round up to a whole day; clamping keeps the hour at 23 instead of
  // 24.
  if (ms >= kMsPerDay) ms = kMsPerDay - 1;
  if (ms < 0) ms = 0;
  int64_t seconds = ms / 1000;
  f->second = static_cast<int>(seconds % 60);
  f->minute = static_cast<int>(seconds / 60 % 60);
  f->hour = static_cast<int>(seconds / 3600);
}

// A run of two or more letters shows at least two digits (5 as 05); a single letter shows the
// number unpadded.
void AppendNumber(int value, size_t run, std::u16string* out) {
  AppendInteger(value, run >= 2 ? 2 : 1, out);
}

void Render(std::u16string_view code, DateNotation notation,
            const DateTimeFields& f, bool twelve_hour,
            const RegionalSettings& s, std::u16string* out) {
  const size_t n = code.size();
  size_t i = 0;
  while (i < n) {
    const char16_t c = code[i];
    // Measures the run of identical characters starting at i. The run's length picks the form (d,
    // dd, ddd, dddd), and the loop then skips the whole run.
    size_t run = 1;
    while (i + run < n && code[i + run] == c) ++run;
    switch (c) {
      case u'd':
        // One or two d's give the day number, three the short weekday name, and four or more the
        // long one.
        if (run <= 2) {
          AppendNumber(f.day, run, out);
        } else if (run == 3) {
          out->append(s.short_day_names[f.day_of_week - 1]);
        } else {
          out->append(s.long_day_names[f.day_of_week - 1]);
        }
        break;
      case u'M':
        if (run <= 2) {
          AppendNumber(f.month, run, out);
        } else if (run == 3) {
          out->append(s.short_month_names[f.month - 1]);
        } else {
          out->append(s.long_month_names[f.month - 1]);
        }
        break;
      case u'm':
        AppendNumber(f.minute, run, out);
        break;
      case u'y':
        if (run <= 2) {
          // yy shows the last two digits (1999 as 99); three or more y's show the year with at
          // least four digits.
          AppendInteger(f.year % 100, 2, out);
        } else {
          AppendInteger(f.year, 4, out);
        }
        break;
      case u'h': {
        int hour = f.hour;
        if (twelve_hour) {
          // On the 12-hour clock, 0 and 12 both show as 12: 13:05 gives 1 and 00:30 gives 12.
          hour %= 12;
          if (hour == 0) hour = 12;
        }
        AppendNumber(hour, run, out);
        break;
      }
      case u'H':
        // Outside pictures, H is not a code and is copied as written.
        if (notation == DateNotation::kPicture) {
          AppendNumber(f.hour, run, out);
        } else {
          out->append(run, c);
        }
        break;
      case u's':
      case u'S':
        AppendNumber(f.second, run, out);
        break;
      case u't':
        if (notation == DateNotation::kPicture) {
          const std::u16string& designator =
              f.hour < 12 ? s.time_am : s.time_pm;
          // A single t keeps only the first character of the designator.
          out->append(run == 1 ? designator.substr(0, 1) : designator);
        } else {
          out->append(run, c);
        }
        break;
      case u'/':
        out->append(run, s.date_separator);
        break;
      case u':':
        out->append(run, s.time_separator);
        break;
      case u'\'':
      case u'"': {
        // A quote starts a literal that runs up to the next identical quote; an unclosed quote
        // runs to the end of the code.
        size_t end = code.find(c, i + 1);
        if (end == std::u16string_view::npos) end = n;
        out->append(code.substr(i + 1, end - i - 1));
        // run covers both quotes, so i lands just after the closing one: 'ab' at i = 0 gives end =
        // 3 and run = 4. Without a closing quote, run is cut to the rest of the code.
        run = end + 1 - i;
        if (i + run > n) run = n - i;
        break;
      }
      default:
        out->append(run, c);
    }
    i += run;
  }
}

// Renders two stand-in dates and corrects the first where its characters
// differ from the second's as `from` -> `to` becoming `replacement` (day 0
// shown as 0 January 1900, and 29 February 1900).
void RenderCorrected(std::u16string_view code, DateNotation notation,
                     DateTimeFields first, DateTimeFields second,
                     bool twelve_hour, char16_t from, char16_t to,
                     char16_t replacement, bool scan_from_end,
                     const RegionalSettings& s, std::u16string* out) {
  // Only the text appended from here on is compared, so out may already hold earlier parts.
  const size_t start = out->size();
  Render(code, notation, first, twelve_hour, s, out);
  std::u16string other;
  Render(code, notation, second, twelve_hour, s, &other);
  std::u16string& text = *out;
  const size_t n1 = text.size() - start;
  const size_t n2 = other.size();
  const size_t common = std::min(n1, n2);
  // Returns false at a difference that is not the expected one.
  auto fix = [&](size_t i1, size_t i2) {
    char16_t& a = text[start + i1];
    if (a == other[i2]) return true;
    // Any other difference stops the scan, so only the leading run of equal or expected characters
    // is corrected.
    if (a != from || other[i2] != to) return false;
    a = replacement;
    return true;
  };
  for (size_t i = 0; i < common; ++i) {
    if (!fix(i, i)) break;
  }
  // When names of different lengths shift the texts against each other, digits near the end no
  // longer line up from the start, so the tail is also scanned aligned at the end.
  if (scan_from_end && n1 != n2) {
    for (size_t j = 1; j <= common; ++j) {
      if (!fix(n1 - j, n2 - j)) break;
    }
  }
}

}  // namespace

void AppendDatePart(std::u16string_view code, DateNotation notation, double x,
                    const DatePartOptions& options, const RegionalSettings& s,
                    std::u16string* out) {
  // Moves a 1904-system serial onto the 1900 serials the calendar code here works with.
  if (options.date_1904) x += 1462;
  // The negated comparison also sends NaN to "#".
  if (!(x >= 0) || x >= kMaxDateSerial) {
    out->push_back(u'#');
    return;
  }
  bool twelve_hour = options.twelve_hour;
  if (notation == DateNotation::kPicture) {
    // In a picture, the 12-hour clock follows the picture's own tt, not the section's flag.
    twelve_hour = code.find(u"tt") != std::u16string_view::npos;
  }
  // Rounding can carry a time such as 23:59:59.6 into the next day, so the date is taken from the
  // rounded value.
  const double rounded = options.round_to_second ? x + kHalfSecond : x;
  const double day = std::floor(rounded);
  DateTimeFields f;
  SetTime(&f, rounded - day);
  if (x == 60) {
    // 29 February 1900 does not exist: render 28 February and turn the 8
    // that stands where 29 February 2000 has a 9 into that 9.
    DateTimeFields leap = f;
    SetDate(&f, 1900, 2, 28);
    SetDate(&leap, 2000, 2, 29);
    RenderCorrected(code, notation, f, leap, twelve_hour, u'8', u'9', u'9',
                    false, s, out);
    return;
  }
  if (day < 1) {
    // Day 0: 1 January with its 1 turned into 0 where 2 January has a 2.
    DateTimeFields next = f;
    SetDate(&f, 1900, 1, 1);
    SetDate(&next, 1900, 1, 2);
    RenderCorrected(code, notation, f, next, twelve_hour, u'1', u'2', u'0',
                    true, s, out);
    return;
  }
  int year, month, dom;
  // Serials below 60 are shifted by one before decoding and those from 61 on are not, so the gap
  // for 29 February 1900 falls at 60.
  if (day < 60) {
    DecodeDate(day + 1, &year, &month, &dom);  // 1 is 1 January 1900
  } else if (day < 61) {
    year = 1900, month = 3, dom = 1;
  } else {
    DecodeDate(day, &year, &month, &dom);
  }
  SetDate(&f, year, month, dom);
  Render(code, notation, f, twelve_hour, s, out);
}

void AppendSecondsWithFraction(double x, bool date_1904, int decimals,
                               char16_t decimal_separator,
                               std::u16string* out) {
  if (date_1904) x += 1462;
  // Only the time of day counts. For example, 0.5000123 rounds to 43201063 ms, which shows as 01
  // seconds and .1 with one decimal.
  int64_t ms = std::llround((x - std::floor(x)) * kMsPerDay);
  if (ms >= kMsPerDay) ms = kMsPerDay - 1;
  const int seconds = static_cast<int>(ms / 1000 % 60);
  const int milliseconds = static_cast<int>(ms % 1000);
  AppendInteger(seconds, 2, out);
  if (decimals < 1) decimals = 1;
  if (decimals > 3) decimals = 3;
  const int unit = decimals == 1 ? 100 : decimals == 2 ? 10 : 1;
  // limit is the first value that would need one more digit than decimals allows.
  const int limit = decimals == 1 ? 10 : decimals == 2 ? 100 : 1000;
  // Rounds half up at the chosen precision: 949 ms with two decimals gives (949 + 5) / 10 = 95.
  int shown = (milliseconds + unit / 2) / unit;
  // Rounding up to a whole second would need a carry into the seconds, the
  // minutes and so on, which the other parts of the section do not see.
  if (shown >= limit) shown = milliseconds / unit;
  out->push_back(decimal_separator);
  AppendInteger(shown, decimals, out);
}

}  // namespace numfmt
}  // namespace numira
