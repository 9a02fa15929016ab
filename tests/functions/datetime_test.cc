// Date and time functions typed as Italian formulas. Serials count days
// from 30 December 1899 (the day count has no 29 February 1900); expected
// values follow from the calendar, not from the program.
#include <gtest/gtest.h>

#include <span>
#include <string>

#include "data_sheet_cases.h"
#include "formula_fixture.h"
#include "model/formula_link.h"
#include "platform/clock.h"

namespace numira {
namespace {

// One formula paired with the exact text its cell shows, as the cell displays it under the
// fixture's Italian settings, for example "0,75" with a decimal comma.
struct Shown {
  const char16_t* formula;
  const char16_t* text;  // what the cell shows
};

// One formula paired with the number it must give, within an absolute 1e-12, for results such as
// time fractions that cannot be matched as shown text.
struct Approx {
  const char16_t* formula;
  double value;
};

// The test cases are typed as Italian formulas, with Italian function names, ';' between arguments
// and ',' in decimals. The helpers use far-off cells, so they do not disturb the cells a test
// fills near A1.
class DateTimeTest : public FormulaTest {
 protected:
  // Every case is checked, and the failure message names the formula. A mismatch does not stop the
  // remaining cases.
  void ExpectShown(std::span<const Shown> cases) {
    for (const Shown& c : cases) {
      EXPECT_EQ(U8(Eval(c.formula)), U8(c.text)) << U8(c.formula);
    }
  }
  void ExpectNear(std::span<const Approx> cases) {
    for (const Approx& c : cases) {
      // Every case reuses the same cell, so each formula replaces the one before it. The error
      // check comes first, so an error result fails the case with a clear message before the
      // numeric comparison.
      Cell* cell = sheet->CreateCell(999, 99);
      cell->EnterText(c.formula);
      Variant v = FormulaResultValue(cell->GetFormula());
      EXPECT_FALSE(v.IsError()) << U8(c.formula);
      EXPECT_NEAR(v.ToDouble(), c.value, 1e-12) << U8(c.formula);
    }
  }
  // The kind of value a formula leaves (date-time, integer, float).
  Variant::Type KindOf(std::u16string_view formula) {
    // A different cell from ExpectNear's is used, so a kind check never overwrites a cell read by
    // the approximate cases.
    Cell* cell = sheet->CreateCell(999, 98);
    cell->EnterText(formula);
    return FormulaResultValue(cell->GetFormula()).type();
  }
};

// Years below 1900 have 1900 added, so 99 → 1999, 1899 → 3799 and 1800 → 3700. Months and days
// outside their range carry into the year. For example, month −13 of 2024 counts back 14 months
// from January 2024 and lands in November 2022, while month 0 is December of the year before.
TEST_F(DateTimeTest, DataCountsFromTheFirstOfJanuary1900) {
  const Shown cases[] = {
      {u"=DATA(1900;1;1)*1", u"2"},  // the day count's 1 January 1900
      {u"=DATA(1900;3;1)*1", u"61"},
      {u"=DATA(1900;2;29)*1", u"61"},  // no 29 February 1900: 1 March
      {u"=DATA(2024;2;29)*1", u"45351"},
      {u"=DATA(2024;2;30)", u"01/03/2024"},
      {u"=DATA(99;1;1)", u"01/01/1999"},
      {u"=DATA(1899;12;31)", u"31/12/3799"},
      {u"=DATA(1800;1;1)", u"01/01/3700"},
      {u"=DATA(1900;1;0)*1", u"1"},
      {u"=DATA(1900;1;-1)", u"#NUM!"},
      {u"=DATA(-5;1;1)", u"#NUM!"},
      {u"=DATA(2024;14;1)", u"01/02/2025"},
      {u"=DATA(2024;0;1)", u"01/12/2023"},
      {u"=DATA(2024;-13;1)", u"01/11/2022"},
      {u"=DATA(2024;1;0)", u"31/12/2023"},
      {u"=DATA(2024,9;2,9;3,9)", u"03/02/2024"},  // each part truncated
      {u"=DATA(VERO();1;1)", u"01/01/1901"},
      // The calendar ends with 9999; a year beyond it fails.
      {u"=DATA(10000;1;1)", u"#VALORE!"},
      {u"=DATA(9999;13;1)", u"#VALORE!"},
      {u"=DATA(9999;12;32)", u"#VALORE!"},
      {u"=DATA(1E+300;1;1)", u"#VALORE!"},
      {u"=DATA(\"x\";1;1)", u"#VALORE!"},
      {u"=DATA(1/0;1;1)", u"#DIV/0!"},
  };
  // The serial is shown with "*1", because DATA's own result is shown as a date, as the kind check
  // below confirms.
  ExpectShown(cases);
  EXPECT_EQ(KindOf(u"=DATA(2024;1;1)"), Variant::Type::kDateTime);
}

// Only text is accepted: a number, and even a date that DATA returns, gives #VALORE!. Any time in
// the text is dropped, so "15/03/2024 18:00" gives 45366, the same serial as the date alone.
TEST_F(DateTimeTest, DateAndTimeTextsAreReadInTheRegionalOrder) {
  const Shown cases[] = {
      {u"=DATA.VALORE(\"29/02/2024\")", u"45351"},
      {u"=DATA.VALORE(\"29/2/24\")", u"45351"},
      {u"=DATA.VALORE(\"2024-02-29\")", u"45351"},  // the year first
      {u"=DATA.VALORE(\"1904-01-01\")", u"1462"},
      {u"=DATA.VALORE(\"2023-02-29\")", u"#VALORE!"},
      {u"=DATA.VALORE(\"29/02/2023\")", u"#VALORE!"},
      {u"=DATA.VALORE(\"15/03/2024 18:00\")", u"45366"},
      {u"=DATA.VALORE(\"01/01/1900\")", u"1"},  // 1900 calendar serials 1..60
      {u"=DATA.VALORE(\"18:00\")", u"0"},
      {u"=DATA.VALORE(\"0:00\")", u"#VALORE!"},  // serial 0 is no date
      {u"=DATA.VALORE(\"5\")", u"#VALORE!"},     // a number is no date
      {u"=DATA.VALORE(5)", u"#VALORE!"},
      {u"=DATA.VALORE(DATA(2024;1;1))", u"#VALORE!"},
      {u"=DATA.VALORE(\"abc\")", u"#VALORE!"},
      {u"=ORARIO.VALORE(\"18:00\")", u"0,75"},
      {u"=ORARIO.VALORE(\"15/03/2024 06:00\")", u"0,25"},
      {u"=ORARIO.VALORE(\"6 PM\")", u"0,75"},
      {u"=ORARIO.VALORE(\"0:00\")", u"#VALORE!"},
      {u"=ORARIO.VALORE(\"25:00\")", u"#VALORE!"},
      {u"=ORARIO.VALORE(0,5)", u"#VALORE!"},
  };
  ExpectShown(cases);
  // The cell holds a text, not a date, and DATA.VALORE reads it the same way as a constant text.
  At("A1")->SetString(u"15/03/2024");  // a text in a cell is read as well
  Enter("B1", u"=DATA.VALORE(A1)");
  EXPECT_EQ(U8(Text("B1")), "45366");
  // The date part comes back as an integer, and the time part as a float fraction of a day.
  EXPECT_EQ(KindOf(u"=DATA.VALORE(\"29/02/2024\")"), Variant::Type::kInteger);
  EXPECT_EQ(KindOf(u"=ORARIO.VALORE(\"18:00\")"), Variant::Type::kFloat);
}

// Serials 1 to 60 follow the 1900 calendar, whose 29 February is serial 60, so serial 61 is 1
// March. The results are whole numbers, as the kind check at the end confirms.
TEST_F(DateTimeTest, DayMonthAndYearKeepThe1900Calendar) {
  const Shown cases[] = {
      {u"=GIORNO(0)", u"0"},
      {u"=GIORNO(31)", u"31"},
      {u"=GIORNO(32)", u"1"},
      {u"=GIORNO(59)", u"28"},
      {u"=GIORNO(60)", u"29"},    // the 1900 calendar's 29 February
      {u"=GIORNO(60,4)", u"29"},  // rounds to 60
      {u"=GIORNO(60,6)", u"28"},  // the day count's 28 February
      {u"=GIORNO(61)", u"1"},
      {u"=GIORNO(31,9)", u"31"},
      {u"=GIORNO(45351)", u"29"},
      // Within half a millisecond of 1 March, and a whole one before it.
      {u"=GIORNO(45351,9999999999)", u"1"},
      {u"=GIORNO(45351,99999998)", u"29"},
      {u"=GIORNO(\"15/03/2024\")", u"15"},
      {u"=GIORNO(\"2024-03-15\")", u"15"},
      {u"=GIORNO(-1)", u"#NUM!"},
      {u"=GIORNO(\"5\")", u"5"},  // a constant text converts as a number
      {u"=GIORNO(\"x\")", u"#VALORE!"},
      {u"=GIORNO(2958466)", u"#NUM!"},  // after 31 December 9999
      {u"=MESE(0)", u"1"},
      {u"=MESE(2)", u"1"},
      {u"=MESE(2,5)", u"1"},
      {u"=MESE(60)", u"2"},
      {u"=MESE(61)", u"3"},
      {u"=MESE(45291)", u"12"},
      {u"=MESE(\"2024-07-04\")", u"7"},
      {u"=MESE(-1)", u"#NUM!"},
      {u"=ANNO(1)", u"1900"},
      {u"=ANNO(2)", u"1900"},
      {u"=ANNO(1462)", u"1904"},
      {u"=ANNO(45351)", u"2024"},
      {u"=ANNO(2958465)", u"9999"},
      {u"=ANNO(\"15/03/24\")", u"2024"},
      {u"=ANNO(-0,5)", u"#NUM!"},
  };
  ExpectShown(cases);
  // Unlike the constant "5", which converts to serial 5, a text taken from a cell is read only as
  // a date. "5" is not a date, so the result is #VALORE!.
  At("A1")->SetString(u"5");  // a text from a cell is read as a date
  Enter("B1", u"=GIORNO(A1)");
  EXPECT_EQ(U8(Text("B1")), "#VALORE!");
  EXPECT_EQ(KindOf(u"=GIORNO(45351)"), Variant::Type::kInteger);
}

// The fraction of a day is turned into milliseconds before the fields are split. For example,
// 0,771354166667 × 86400 = 66645 s, and 66645 − 64800 = 1845 s, which gives 18 hours, 30 minutes
// and 45 seconds.
TEST_F(DateTimeTest, TimeFieldsComeFromTheMillisecond) {
  const Shown cases[] = {
      {u"=ORA(0,75)", u"18"},
      {u"=ORA(45366,771354166667)", u"18"},
      {u"=MINUTO(45366,771354166667)", u"30"},
      {u"=SECONDO(45366,771354166667)", u"45"},
      {u"=ORA(\"14:45\")", u"14"},
      {u"=MINUTO(\"12:59:59,6\")", u"59"},
      {u"=SECONDO(\"12:00:59,6\")", u"59"},  // no rounding to whole seconds
      {u"=SECONDO(1,5/86400)", u"1"},
      {u"=ORA(0,9999999999)", u"0"},  // already the next midnight
      {u"=ORA(0,99999998)", u"23"},   // 23:59:59.998
      {u"=MINUTO(ORARIO(1;61;0))", u"1"},
      {u"=SECONDO(ORARIO(0;0;75))", u"15"},
      {u"=ORA(-0,5)", u"#NUM!"},
      {u"=MINUTO(-1)", u"#NUM!"},
      {u"=SECONDO(\"x\")", u"#VALORE!"},
  };
  ExpectShown(cases);
}

// The total in seconds is taken modulo one day. For example, ORARIO(0;-1;120) gives −60 + 120 = 60
// s, and ORARIO(48;0;1) gives 172801 s, which wraps to 1 s. A negative total gives #NUM! instead
// of wrapping.
TEST_F(DateTimeTest, TimeWrapsItsTotalToOneDay) {
  const Approx near[] = {
      {u"=ORARIO(18;30;45)", (18 * 3600 + 30 * 60 + 45) / 86400.0},
      {u"=ORARIO(25;0;0)", 1 / 24.0},
      {u"=ORARIO(24;0;0)", 0},
      {u"=ORARIO(0;-1;120)", 60 / 86400.0},
      {u"=ORARIO(0;0;0,5)", 0.5 / 86400},  // fractions of a second stay
      {u"=ORARIO(1,5;0;0)", 1.5 / 24},
      {u"=ORARIO(48;0;1)", 1 / 86400.0},
  };
  ExpectNear(near);
  const Shown errors[] = {
      {u"=ORARIO(0;0;-1)", u"#NUM!"},
      {u"=ORARIO(0;-1;0)", u"#NUM!"},
      {u"=ORARIO(\"x\";0;0)", u"#VALORE!"},
  };
  ExpectShown(errors);
  // Unlike DATA, which gives a date-time, ORARIO gives a plain float.
  EXPECT_EQ(KindOf(u"=ORARIO(1;0;0)"), Variant::Type::kFloat);
}

// GIORNI takes the end first and truncates both arguments, so 10,9 and 1,1 give 10 − 1 = 9. In
// GIORNO360's US method, for 15 January to 31 March the end moves to 1 April, giving (4 − 1) × 30
// + (1 − 15) = 76. With VERO() the end moves back to the 30th, giving 2 × 30 + 15 = 75.
TEST_F(DateTimeTest, DaysAndDays360) {
  const Shown cases[] = {
      {u"=GIORNI(DATA(2024;3;1);DATA(2024;2;1))", u"29"},
      {u"=GIORNI(\"01/03/2024\";\"01/03/2023\")", u"366"},
      {u"=GIORNI(DATA(2024;1;1);DATA(2024;12;31))", u"-365"},
      {u"=GIORNI(10,9;1,1)", u"9"},
      {u"=GIORNI(1;-1)", u"#NUM!"},
      // US method: an end on the 31st moves to the 1st of the next month
      // when the start is before the 30th, else back to the 30th.
      {u"=GIORNO360(DATA(2023;1;15);DATA(2023;3;31))", u"76"},
      {u"=GIORNO360(DATA(2023;1;15);DATA(2023;3;31);VERO())", u"75"},
      {u"=GIORNO360(DATA(2023;2;28);DATA(2023;3;31))", u"30"},
      {u"=GIORNO360(DATA(2023;2;28);DATA(2023;3;31);VERO())", u"32"},
      {u"=GIORNO360(DATA(2024;2;29);DATA(2024;3;31))", u"30"},
      {u"=GIORNO360(DATA(2024;2;29);DATA(2024;3;31);VERO())", u"31"},
      {u"=GIORNO360(DATA(2024;1;30);DATA(2024;2;29))", u"29"},
      {u"=GIORNO360(DATA(2024;1;31);DATA(2024;3;31))", u"60"},
      {u"=GIORNO360(DATA(2024;3;31);DATA(2024;1;31))", u"-60"},
      {u"=GIORNO360(DATA(2024;1;1);DATA(2024;3;1);)", u"60"},  // omitted: US
      {u"=GIORNO360(1;0)", u"-1"},     // both before 2: the plain difference
      {u"=GIORNO360(0;31)", u"31"},    // a start at serial 0 counts one more
      {u"=GIORNO360(0,5;2,5)", u"2"},  // halves round to even: 0 and 2
      {u"=GIORNO360(-1;5)", u"#NUM!"},
  };
  ExpectShown(cases);
}

// The day is kept unless the target month is shorter, in which case it is clamped to that month's
// last day. The number of months is truncated, so 2,9 moves 2 months. For example, −25 months from
// January 2024 goes back 24 months to January 2022 and then 1 more, to December 2021. When the
// month count is omitted, the result is #N/D.
TEST_F(DateTimeTest, MonthsMoveWithTheDayClamped) {
  const Shown cases[] = {
      {u"=DATA.MESE(DATA(2024;1;31);1)", u"29/02/2024"},
      {u"=DATA.MESE(DATA(2023;1;31);1)", u"28/02/2023"},
      {u"=DATA.MESE(DATA(2023;3;31);-1)", u"28/02/2023"},
      {u"=DATA.MESE(DATA(2024;1;15);2,9)", u"15/03/2024"},
      {u"=DATA.MESE(DATA(2024;1;15);-25)", u"15/12/2021"},
      {u"=DATA.MESE(DATA(1900;1;1);-1)", u"#NUM!"},        // before the count
      {u"=FINE.MESE(DATA(1900;1;15);-1)", u"31/12/1899"},  // day 0
      {u"=FINE.MESE(DATA(1900;1;15);0)", u"31/01/1900"},
      {u"=DATA.MESE(DATA(2024;1;15))", u"#N/D"},
      {u"=DATA.MESE(DATA(2024;1;15);)", u"#N/D"},
      {u"=DATA.MESE(;1)", u"#N/D"},
      {u"=DATA.MESE(DATA(2024;1;15);VERO())", u"#VALORE!"},
      {u"=DATA.MESE(VERO();1)", u"#VALORE!"},
      {u"=DATA.MESE(-1;1)", u"#NUM!"},
      {u"=DATA.MESE(DATA(9999;12;1);1)", u"#VALORE!"},
      {u"=FINE.MESE(DATA(2024;1;15);1)", u"29/02/2024"},
      {u"=FINE.MESE(DATA(2024;1;15);-13)", u"31/12/2022"},
      {u"=FINE.MESE(DATA(2024;5;10);0)", u"31/05/2024"},
      {u"=FINE.MESE(\"15/03/2024\";0)", u"31/03/2024"},
      {u"=FINE.MESE(DATA(2024;5;10))", u"#N/D"},
  };
  ExpectShown(cases);
  EXPECT_EQ(KindOf(u"=FINE.MESE(DATA(2024;5;10);0)"), Variant::Type::kDateTime);
}

// Type 2 counts Monday as 1, and type 3 counts Monday as 0. Types 11 to 17 start the week on
// Monday through Sunday in turn, so a Friday gives 5 under 11 and falls to 1 under 15. The type is
// truncated, so 11,9 is read as 11.
TEST_F(DateTimeTest, WeekdayTypes) {
  // 15 March 2024 was a Friday.
  const Shown cases[] = {
      {u"=GIORNO.SETTIMANA(DATA(2024;3;15))", u"6"},
      {u"=GIORNO.SETTIMANA(DATA(2024;3;15);1)", u"6"},
      {u"=GIORNO.SETTIMANA(DATA(2024;3;15);2)", u"5"},
      {u"=GIORNO.SETTIMANA(DATA(2024;3;15);3)", u"4"},
      {u"=GIORNO.SETTIMANA(DATA(2024;3;15);11)", u"5"},
      {u"=GIORNO.SETTIMANA(DATA(2024;3;15);12)", u"4"},
      {u"=GIORNO.SETTIMANA(DATA(2024;3;15);13)", u"3"},
      {u"=GIORNO.SETTIMANA(DATA(2024;3;15);14)", u"2"},
      {u"=GIORNO.SETTIMANA(DATA(2024;3;15);15)", u"1"},
      {u"=GIORNO.SETTIMANA(DATA(2024;3;15);16)", u"7"},
      {u"=GIORNO.SETTIMANA(DATA(2024;3;15);17)", u"6"},
      {u"=GIORNO.SETTIMANA(DATA(2024;3;15);11,9)", u"5"},
      {u"=GIORNO.SETTIMANA(DATA(2024;3;17);3)", u"6"},  // a Sunday
      {u"=GIORNO.SETTIMANA(DATA(2024;3;15,7))", u"6"},
      {u"=GIORNO.SETTIMANA(1)", u"1"},  // 31 December 1899, a Sunday
      {u"=GIORNO.SETTIMANA(DATA(2024;3;15);)", u"#NUM!"},  // omitted: 0
      {u"=GIORNO.SETTIMANA(DATA(2024;3;15);0)", u"#NUM!"},
      {u"=GIORNO.SETTIMANA(DATA(2024;3;15);4)", u"#NUM!"},
      {u"=GIORNO.SETTIMANA(DATA(2024;3;15);18)", u"#NUM!"},
      {u"=GIORNO.SETTIMANA(-1)", u"#NUM!"},
  };
  ExpectShown(cases);
}

// Type 21 numbers weeks by the ISO rule, the same rule as ISOWEEKNUM. 1 January 2021 was a Friday,
// so it still falls in week 53 of the year before.
TEST_F(DateTimeTest, WeekNumbers) {
  const Shown cases[] = {
      {u"=NUM.SETTIMANA(DATA(2024;1;1))", u"1"},
      {u"=NUM.SETTIMANA(DATA(2024;12;31))", u"53"},
      {u"=NUM.SETTIMANA(DATA(2024;3;15);2)", u"11"},
      // 7 January 2024, a Sunday: week 2 when weeks begin on Sunday, still
      // week 1 when they begin on Monday (1 January 2024).
      {u"=NUM.SETTIMANA(DATA(2024;1;7))", u"2"},
      {u"=NUM.SETTIMANA(DATA(2024;1;7);)", u"2"},  // omitted: the default
      {u"=NUM.SETTIMANA(DATA(2024;1;7);2)", u"1"},
      {u"=NUM.SETTIMANA(DATA(2024;1;7);11)", u"1"},
      {u"=NUM.SETTIMANA(DATA(2024;1;7);17)", u"2"},
      // 1 January 2023 was a Sunday; 7 January 2023 a Saturday.
      {u"=NUM.SETTIMANA(DATA(2023;1;7))", u"1"},
      {u"=NUM.SETTIMANA(DATA(2023;1;7);16)", u"2"},
      {u"=NUM.SETTIMANA(DATA(2023;1;2);12)", u"1"},  // from 27/12/2022
      {u"=NUM.SETTIMANA(DATA(2023;1;3);12)", u"2"},
      {u"=NUM.SETTIMANA(DATA(2021;1;1);21)", u"53"},
      {u"=NUM.SETTIMANA(DATA(2024;3;15);3)", u"#NUM!"},
      {u"=NUM.SETTIMANA(DATA(2024;3;15);22)", u"#NUM!"},
      {u"=NUM.SETTIMANA(DATA(2024;3;15);VERO())", u"#VALORE!"},
      {u"=NUM.SETTIMANA(VERO())", u"#VALORE!"},
      {u"=ISOWEEKNUM(DATA(2021;1;1))", u"53"},
      {u"=ISOWEEKNUM(DATA(2024;12;30))", u"1"},
      {u"=ISOWEEKNUM(DATA(2024;3;15))", u"11"},
      {u"=ISOWEEKNUM(DATA(2026;12;31))", u"53"},
      {u"=ISOWEEKNUM(DATA(2027;1;3))", u"53"},
      {u"=ISOWEEKNUM(DATA(2008;12;29))", u"1"},
      {u"=ISOWEEKNUM(-1)", u"#NUM!"},
  };
  ExpectShown(cases);
}

// Basis 0, the default, uses US 30/360, so 1 January to 1 July gives 180/360 = 0,5. Basis 1
// divides the actual days, 182, by the year length. The order of the two dates does not change the
// result. Over more than a year, basis 1 divides 731 days by the average of 365, 366 and 365.
TEST_F(DateTimeTest, YearFractions) {
  const Approx near[] = {
      {u"=FRAZIONE.ANNO(DATA(2024;1;1);DATA(2024;7;1))", 0.5},
      {u"=FRAZIONE.ANNO(DATA(2024;7;1);DATA(2024;1;1))", 0.5},
      {u"=FRAZIONE.ANNO(DATA(2024;1;1);DATA(2024;7;1);1)", 182 / 366.0},
      {u"=FRAZIONE.ANNO(DATA(2024;7;1);DATA(2024;1;1);1)", 182 / 366.0},
      {u"=FRAZIONE.ANNO(DATA(2024;1;1);DATA(2024;7;1);2)", 182 / 360.0},
      {u"=FRAZIONE.ANNO(DATA(2024;1;1);DATA(2024;7;1);3)", 182 / 365.0},
      {u"=FRAZIONE.ANNO(DATA(2023;1;15);DATA(2023;3;31))", 76 / 360.0},
      {u"=FRAZIONE.ANNO(DATA(2023;1;15);DATA(2023;3;31);4)", 75 / 360.0},
      // Actual days over more than a year: the average year length.
      {u"=FRAZIONE.ANNO(DATA(2023;1;1);DATA(2025;1;1);1)",
       731 / ((365 + 366 + 365) / 3.0)},
      // Within a year that touches one leap year: 366 when its 29 February
      // lies within the span.
      {u"=FRAZIONE.ANNO(DATA(2023;6;1);DATA(2024;3;1);1)", 274 / 366.0},
      {u"=FRAZIONE.ANNO(DATA(2023;6;1);DATA(2024;2;28);1)", 272 / 365.0},
      {u"=FRAZIONE.ANNO(DATA(2023;1;1);DATA(2023;12;31);1)", 364 / 365.0},
      // 1900 counts as a leap year here.
      {u"=FRAZIONE.ANNO(DATA(1900;1;1);DATA(1900;12;31);1)", 364 / 366.0},
      {u"=FRAZIONE.ANNO(DATA(2024;1;1);DATA(2024;1;1))", 0},
  };
  ExpectNear(near);
  const Shown errors[] = {
      {u"=FRAZIONE.ANNO(DATA(2024;1;1);DATA(2024;7;1);5)", u"#NUM!"},
      {u"=FRAZIONE.ANNO(DATA(2024;1;1);DATA(2024;7;1);-1)", u"#NUM!"},
      {u"=FRAZIONE.ANNO(VERO();2)", u"#VALORE!"},
      {u"=FRAZIONE.ANNO(1;2;VERO())", u"#VALORE!"},
      {u"=FRAZIONE.ANNO(-1;2)", u"#NUM!"},
  };
  ExpectShown(errors);
}

TEST_F(DateTimeTest, NowAndTodayReadTheClock) {
  // The clock is fixed at serial 45366,75, so NOW and TODAY give known values. The test sets it to
  // −1 again before it ends.
  SetFixedNowForTesting(45366.75);  // 15 March 2024, 18:00
  const Shown cases[] = {
      {u"=ADESSO()", u"15/03/2024 18:00:00"},
      {u"=OGGI()", u"15/03/2024"},
      {u"=OGGI()*1", u"45366"},
      {u"=ADESSO()-OGGI()", u"0,75"},
  };
  ExpectShown(cases);
  EXPECT_EQ(KindOf(u"=OGGI()"), Variant::Type::kDateTime);
  SetFixedNowForTesting(-1);
}

TEST_F(DateTimeTest, TheWorkbookDateSystemDoesNotChangeTheSerials) {
  // The workbook is switched to the 1904 date system, yet the same serials are still expected,
  // 45292 for 1 January 2024.
  book->view_options().date_time_system = DateTimeSystem::k1904;
  book->OptionsViewChanged();
  EXPECT_EQ(U8(Eval(u"=DATA(2024;1;1)*1")), "45292");
  EXPECT_EQ(U8(Eval(u"=ANNO(45292)")), "2024");
}

TEST_F(DateTimeTest, ArraysAreTakenElementByElement) {
  // GIORNO is applied to each element: 31 → 31, 32 → 1 and 61 → 1, so the sum is 33.
  EXPECT_EQ(U8(Eval(u"=SOMMA(GIORNO({31;32;61}))")), "33");
  Enter("A1", u"=DATA(2024;1;31)");
  // A2 reads a DATA result from another cell, and 31 January plus one month is clamped to 29
  // February.
  Enter("A2", u"=DATA.MESE(A1;1)");
  EXPECT_EQ(U8(Text("A2")), "29/02/2024");
}

// Cases of the peer's file that read its data sheet.
TEST(DateTimeDataSheetTest, CasesAgreeWithThePeer) {
  // The functions are named in English, as the peer's case ids name them. Only cases that read the
  // "Dati" sheet are run.
  data_sheet::Counts counts = data_sheet::RunCases(
      {"DATE",  "DATEVALUE", "DAY",     "DAYS",       "DAYS360",
       "EDATE", "EOMONTH",   "HOUR",    "ISOWEEKNUM", "MINUTE",
       "MONTH", "NOW",       "SECOND",  "TIME",       "TIMEVALUE",
       "TODAY", "WEEKDAY",   "WEEKNUM", "YEAR",       "YEARFRAC"});
  // At least one case must be run, so a filter that matches nothing fails instead of passing
  // empty.
  EXPECT_GT(counts.active, 0);
  std::printf(
      "date cases on the data sheet: %d active, %d agree, %d recorded "
      "differences\n",
      counts.active, counts.agreed, counts.recorded);
}

}  // namespace
}  // namespace numira
