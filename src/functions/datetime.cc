// Date and time functions. They work on the platform's day count (serial 0
// is 30 December 1899, no 29 February 1900) and never look at the
// workbook's date system; fields are those of the serial rounded to the
// millisecond.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "formula/coercion.h"
#include "formula/evaluator.h"
#include "functions/registration.h"
#include "platform/clock.h"
#include "platform/convert.h"

namespace numira {
namespace {

// 1 January 10000: the first serial the calendar cannot name.
constexpr double kEndOfCalendar = 2958466;

// Number of Sunday..Saturday in the other weekday numberings, one row per
// group of types.
constexpr int kWeekdayNumbers[7][7] = {
    {7, 1, 2, 3, 4, 5, 6},  // types 2 and 11 (Monday = 1, also ISO)
    {6, 0, 1, 2, 3, 4, 5},  // type 3 (Monday = 0)
    {6, 7, 1, 2, 3, 4, 5},  // type 12 (Tuesday = 1)
    {5, 6, 7, 1, 2, 3, 4},  // type 13
    {4, 5, 6, 7, 1, 2, 3},  // type 14
    {3, 4, 5, 6, 7, 1, 2},  // type 15
    {2, 3, 4, 5, 6, 7, 1},  // type 16 (Saturday = 1)
};

// Small integral types as int; anything else as 0 (no valid type).
int TypeCode(double type) {
  return type >= -1000 && type <= 1000 ? static_cast<int>(type) : 0;
}

// The table row of a weekday type; -1 for the platform's own numbering
// (types 1 and 17, Sunday = 1).
int WeekdayRow(int type) {
  if (type == 2 || type == 11) return 0;
  if (type == 3) return 1;
  if (type >= 12 && type <= 16) return type - 10;
  return -1;
}

int WeekdayNumber(double serial, int row) {
  int sunday_based = DayOfWeek(serial);  // 1 = Sunday
  return row < 0 ? sunday_based : kWeekdayNumbers[row][sunday_based - 1];
}

// Integer results; a value beyond 32 bits stays a number.
void PushInteger(FormulaResult& r, double value) {
  if (value >= std::numeric_limits<int32_t>::min() &&
      value <= std::numeric_limits<int32_t>::max()) {
    r.PushValue(Variant(static_cast<int32_t>(value)));
  } else {
    r.PushNumber(value);
  }
}

// Serials the calendar can decode; later ones give #NUM! (pushed as the
// call's value, and false).
bool InCalendar(FormulaResult& r, double serial) {
  if (serial < kEndOfCalendar) return true;
  r.PushError(ErrorCode::kNum);
  return false;
}

struct Ymd {
  int year, month, day;
};

Ymd Decode(double serial) {
  Ymd d;
  DecodeDate(serial, &d.year, &d.month, &d.day);
  return d;
}

// The serial of a date, 0 when the calendar has no such day.
double DateSerial(int year, int month, int day) {
  double serial = 0;
  return TryEncodeDate(year, month, day, &serial) ? serial : 0;
}

// The serial of 1 January of a year, also for the year after the calendar.
double JanuaryFirst(int year) {
  if (year > 9999) return DateSerial(9999, 12, 31) + 1 + 365.0 * (year - 10000);
  return DateSerial(std::max(year, 1), 1, 1);
}

// A month moved by a number of months; false when the year leaves 1..9999
// (the platform's calendar fails there).
bool AddMonths(int year, int month, double months, int* out_year,
               int* out_month) {
  double total = year * 12.0 + (month - 1) + months;
  if (!(total >= 12 && total < 10000 * 12.0)) return false;
  int64_t t = static_cast<int64_t>(total);
  *out_year = static_cast<int>(t / 12);
  *out_month = static_cast<int>(t % 12) + 1;
  return true;
}

// DATA (year; month; day).
void Date(FormulaResult& r) {
  double year;
  if (!r.Take(r.GetNumber(0), &year)) return;
  year = std::trunc(year);
  double month;
  if (!r.Take(r.GetNumber(1), &month)) return;
  month = std::trunc(month);
  double day;
  if (!r.Take(r.GetNumber(2), &day)) return;
  day = std::trunc(day);
  if (year < 1900) year += 1900;
  // From 1 January 1900: the years, then the months, then the days; the
  // calendar must hold the year after each of the first two steps.
  int y, m;
  if (!(year >= 1 && year <= 9999) ||
      !AddMonths(static_cast<int>(year), 1, month - 1, &y, &m)) {
    r.PushError(ErrorCode::kValue);
    return;
  }
  double serial = DateSerial(y, m, 1) + day - 1;
  if (serial < 1) {
    r.PushError(ErrorCode::kNum);
    return;
  }
  if (serial >= kEndOfCalendar) {
    r.PushError(ErrorCode::kValue);
    return;
  }
  r.PushValue(Variant::DateTime(serial));
}

// The serial a date or time text names (DATA.VALORE, ORARIO.VALORE): only
// texts, and no text that is a number.
bool ReadDateText(FormulaResult& r, double* serial) {
  Variant v = r.GetArgument(0);
  if (v.IsError()) {
    r.PushValue(std::move(v));
    return false;
  }
  double number;
  if (!v.IsString() ||
      TryTextToFloat(v.AsString(), TypedNumberSyntax(UserSettings()),
                     &number) ||
      !TextToDateSerial(v.AsString(), serial)) {
    r.PushError(ErrorCode::kValue);
    return false;
  }
  return true;
}

void DateValue(FormulaResult& r) {
  double serial;
  if (ReadDateText(r, &serial)) PushInteger(r, std::trunc(serial));
}

void TimeValue(FormulaResult& r) {
  double serial;
  if (ReadDateText(r, &serial)) r.PushNumber(serial - std::trunc(serial));
}

// A non-negative serial within the calendar; false with the error pushed.
bool ReadSerial(FormulaResult& r, int i, double* serial) {
  return r.Take(r.GetNonNegativeNumber(i), serial) && InCalendar(r, *serial);
}

// A day: a non-negative serial by the strict rule (no booleans), truncated,
// within the calendar; false with the error pushed.
bool ReadStrictDay(FormulaResult& r, int i, double* serial) {
  if (!r.Take(r.GetNonNegativeStrictNumber(i), serial)) return false;
  *serial = std::trunc(*serial);
  return InCalendar(r, *serial);
}

// GIORNO: the 1900 calendar's days of January and February 1900 (with its
// 29 February as 60) for serials that round to 0..60.
void Day(FormulaResult& r) {
  double x;
  if (!ReadSerial(r, 0, &x)) return;
  double n = std::nearbyint(x);
  if (n >= 0 && n <= 60) {
    PushInteger(r, std::trunc(x < 32 ? x : x - 31));
    return;
  }
  PushInteger(r, Decode(x).day);
}

void Month(FormulaResult& r) {
  double x;
  if (!ReadSerial(r, 0, &x)) return;
  PushInteger(r, x <= 2 ? 1 : Decode(x).month);
}

void Year(FormulaResult& r) {
  double x;
  if (!ReadSerial(r, 0, &x)) return;
  PushInteger(r, x <= 2 ? 1900 : Decode(x).year);
}

// ORA, MINUTO, SECONDO: 0 hour, 1 minute, 2 second.
void TimeField(FormulaResult& r, int field) {
  double x;
  if (!ReadSerial(r, 0, &x)) return;
  int hour, minute, second, millisecond;
  DecodeTime(x, &hour, &minute, &second, &millisecond);
  PushInteger(r, field == 0 ? hour : field == 1 ? minute : second);
}
void Hour(FormulaResult& r) { TimeField(r, 0); }
void Minute(FormulaResult& r) { TimeField(r, 1); }
void Second(FormulaResult& r) { TimeField(r, 2); }

void Days(FormulaResult& r) {
  double end;
  if (!r.Take(r.GetNonNegativeNumber(0), &end)) return;
  end = std::trunc(end);
  double start;
  if (!r.Take(r.GetNonNegativeNumber(1), &start)) return;
  start = std::trunc(start);
  PushInteger(r, end - start);
}

// The days from start to end counted in months of 30 days (GIORNO360 and
// FRAZIONE.ANNO's bases 0 and 4), by the US or the European method.
double Days360(double start, double end, bool european) {
  if (start < 2 && end < 2) return end - start;
  Ymd s = Decode(start), e = Decode(end);
  if (european) {
    s.day = std::min(s.day, 30);
    e.day = std::min(e.day, 30);
  } else {
    if (s.day == 31 ||
        (s.month == 2 && s.day == DaysInMonth(s.year, s.month))) {
      s.day = 30;
    }
    if (e.day == 31) {
      // To the 1st of the next month, or back to the 30th.
      e = Decode(end + (s.day < 30 ? 1 : -1));
    }
  }
  double result = ((e.year * 12.0 + e.month) - (s.year * 12.0 + s.month)) * 30 +
                  e.day - s.day;
  if (start == 0) result += 1;
  return result;
}

void Days360Function(FormulaResult& r) {
  double start;
  if (!ReadSerial(r, 0, &start)) return;
  double end;
  if (!ReadSerial(r, 1, &end)) return;
  double method;
  if (!r.Take(r.GetOptionalNumber(2, 0, 0), &method)) return;
  start = std::nearbyint(start);  // halves to even
  end = std::nearbyint(end);
  PushInteger(r, Days360(start, end, method != 0));
}

// DATA.MESE and FINE.MESE.
void MoveMonths(FormulaResult& r, bool end_of_month) {
  for (int i = 0; i < 2; ++i) {
    if (!r.ArgumentExists(i) || r.ArgumentIsOmitted(i)) {
      r.PushError(ErrorCode::kNA);
      return;
    }
  }
  double start;
  if (!ReadStrictDay(r, 0, &start)) return;
  double months;
  if (!r.Take(r.GetStrictNumber(1), &months)) return;
  months = std::trunc(months);
  Ymd s = Decode(start);
  int year, month;
  if (!AddMonths(s.year, s.month, months, &year, &month)) {
    r.PushError(ErrorCode::kValue);
    return;
  }
  int last = DaysInMonth(year, month);
  double serial =
      DateSerial(year, month, end_of_month ? last : std::min(s.day, last));
  // Before the first day of the count, as DATA refuses it.
  if (serial < 1) return r.PushError(ErrorCode::kNum);
  r.PushValue(Variant::DateTime(serial));
}
void EDate(FormulaResult& r) { MoveMonths(r, false); }
void EOMonth(FormulaResult& r) { MoveMonths(r, true); }

// ORARIO: any numbers, the total wrapped to one day.
void Time(FormulaResult& r) {
  double hour;
  if (!r.Take(r.GetNumber(0), &hour)) return;
  double minute;
  if (!r.Take(r.GetNumber(1), &minute)) return;
  double second;
  if (!r.Take(r.GetNumber(2), &second)) return;
  double total = hour * 60 * 60 + minute * 60 + second;
  if (total < 0) {
    r.PushError(ErrorCode::kNum);
    return;
  }
  double days = total / 24 / 60 / 60;
  r.PushNumber(days - std::trunc(days));
}

void Weekday(FormulaResult& r) {
  double serial;
  if (!ReadSerial(r, 0, &serial)) return;
  serial = std::trunc(serial);
  double code;
  if (!r.Take(r.GetOptionalNumber(1, 1, 0), &code)) return;
  int type = TypeCode(std::trunc(code));
  if (!(type >= 1 && type <= 3) && !(type >= 11 && type <= 17)) {
    r.PushError(ErrorCode::kNum);
    return;
  }
  PushInteger(r, WeekdayNumber(serial, WeekdayRow(type)));
}

// The first day of ISO week 1 of a year: the Monday of the week that holds
// the year's first Thursday.
double IsoWeekOneStart(int year) {
  double january = JanuaryFirst(year);
  int d = WeekdayNumber(january, 0);  // Monday = 1 .. Sunday = 7
  return d > 4 ? january + 8 - d : january - d + 1;
}

int IsoWeek(double serial) {
  int year = Decode(serial).year;
  double start = IsoWeekOneStart(year + 1);
  if (serial < start) start = IsoWeekOneStart(year);
  if (serial < start) start = IsoWeekOneStart(year - 1);
  return static_cast<int>(std::trunc((serial - start) / 7 + 1));
}

void IsoWeekNum(FormulaResult& r) {
  double serial;
  if (!ReadSerial(r, 0, &serial)) return;
  PushInteger(r, IsoWeek(std::trunc(serial)));
}

void WeekNum(FormulaResult& r) {
  double serial;
  if (!ReadStrictDay(r, 0, &serial)) return;
  double code;
  if (!r.Take(r.GetOptionalStrictNumber(1, 1, 1), &code)) return;
  int type = TypeCode(std::trunc(code));
  bool known =
      type == 1 || type == 2 || type == 21 || (type >= 11 && type <= 17);
  if (!known) {
    r.PushError(ErrorCode::kNum);
    return;
  }
  if (type == 21) {
    PushInteger(r, IsoWeek(serial));
    return;
  }
  // Week 1 begins on the type's first day of the week on or before
  // 1 January.
  double january = JanuaryFirst(Decode(serial).year);
  double start = january - WeekdayNumber(january, WeekdayRow(type)) + 1;
  PushInteger(r, std::trunc((serial - start) / 7) + 1);
}

// In the actual-days basis 1900 counts as a leap year.
bool YearFracLeap(int year) { return year == 1900 || IsLeapYear(year); }

// The year length FRAZIONE.ANNO's basis 1 divides by.
double ActualYearLength(double early, double late) {
  Ymd e = Decode(early), l = Decode(late);
  // The same day one year later, clamped to the month's length.
  double next = 0;
  bool next_in_calendar =
      TryEncodeDate(e.year + 1, e.month,
                    std::min(e.day, DaysInMonth(e.year + 1, e.month)), &next);
  if (!next_in_calendar || next >= late) {
    bool early_leap = YearFracLeap(e.year), late_leap = YearFracLeap(l.year);
    if (early_leap && late_leap) return 366;
    if (!early_leap && !late_leap) return 365;
    int y = early_leap ? e.year : l.year;
    double march1 = DateSerial(y, 3, 1), february28 = DateSerial(y, 2, 28);
    return march1 > early && february28 < late ? 366 : 365;
  }
  double days = 0;
  for (int y = e.year; y <= l.year; ++y) days += YearFracLeap(y) ? 366 : 365;
  return days / (l.year - e.year + 1);
}

void YearFrac(FormulaResult& r) {
  double start, end;
  if (!ReadStrictDay(r, 0, &start) || !ReadStrictDay(r, 1, &end)) return;
  double basis;
  if (!r.Take(r.GetOptionalStrictNumber(2, 0, 0), &basis)) return;
  basis = std::trunc(basis);
  if (basis < 0 || basis > 4) {
    r.PushError(ErrorCode::kNum);
    return;
  }
  double early = std::min(start, end), late = std::max(start, end);
  double result = 0;
  switch (static_cast<int>(basis)) {
    case 0:
      result = Days360(early, late, false) / 360;
      break;
    case 1:
      result = (late - early) / ActualYearLength(early, late);
      break;
    case 2:
      result = (late - early) / 360;
      break;
    case 3:
      result = (late - early) / 365;
      break;
    default:
      result = Days360(early, late, true) / 360;
  }
  r.PushNumber(result);
}

void Now(FormulaResult& r) { r.PushValue(Variant::DateTime(NowSerial())); }

void Today(FormulaResult& r) {
  r.PushValue(Variant::DateTime(std::floor(NowSerial())));
}

}  // namespace

void RegisterDateTimeFunctions(FunctionsRepository& repository) {
  repository.SetImplementation(u"DATE", Date, "VVV");
  repository.SetImplementation(u"DATEVALUE", DateValue, "V");
  repository.SetImplementation(u"DAY", Day, "V");
  repository.SetImplementation(u"DAYS", Days, "VV");
  repository.SetImplementation(u"DAYS360", Days360Function, "VVv");
  repository.SetImplementation(u"EDATE", EDate, "VV");
  repository.SetImplementation(u"EOMONTH", EOMonth, "VV");
  repository.SetImplementation(u"HOUR", Hour, "V");
  repository.SetImplementation(u"ISOWEEKNUM", IsoWeekNum, "V");
  repository.SetImplementation(u"MINUTE", Minute, "V");
  repository.SetImplementation(u"MONTH", Month, "V");
  repository.SetImplementation(u"NOW", Now, "");
  repository.SetImplementation(u"SECOND", Second, "V");
  repository.SetImplementation(u"TIME", Time, "VVV");
  repository.SetImplementation(u"TIMEVALUE", TimeValue, "V");
  repository.SetImplementation(u"TODAY", Today, "");
  repository.SetImplementation(u"WEEKDAY", Weekday, "Vv");
  repository.SetImplementation(u"WEEKNUM", WeekNum, "Vv");
  repository.SetImplementation(u"YEAR", Year, "V");
  repository.SetImplementation(u"YEARFRAC", YearFrac, "VVv");
}

}  // namespace numira
