/*
 * Checks the conversions between numbers, dates and text under the Italian and the United States
 * regional settings. The settings are taken once as `it` and `us` and passed to every call, so
 * each expected text shows that locale's separators and order. Number-to-text and typed-number
 * parsing are checked first, then serial days, then date and time parsing and printing. The
 * parsing test fixes the current day with SetFixedNowForTesting before it parses, so that a date
 * typed without a year resolves to the same serial on every run, and puts the clock back at its
 * end.
 */
#include "platform/convert.h"

#include <gtest/gtest.h>

#include "platform/clock.h"

namespace numira {
namespace {

const RegionalSettings& it = RegionalSettings::Italian();
const RegionalSettings& us = RegionalSettings::UnitedStates();

TEST(ConvertTest, FloatToTextUsesFifteenDigitsAndTheDecimalSeparator) {
  struct Case {
    double value;
    const char16_t* italian;
  } cases[] = {
      {0, u"0"},
      {5, u"5"},
      {1234.5, u"1234,5"},
      {-0.25, u"-0,25"},
      {0.1 + 0.2, u"0,3"},
      {1.0 / 3, u"0,333333333333333"},
      {1e15, u"1E+15"},
      {123456789012345, u"123456789012345"},
      {0.0001, u"0,0001"},
      {1.5e-7, u"1,5E-07"},
      {-2.5e20, u"-2,5E+20"},
  };
  // 0.1 + 0.2 is not exactly 0.3 as a double, yet prints as 0,3 because only fifteen significant
  // digits are kept. 1e15 has sixteen digits and switches to exponent form, while 123456789012345,
  // with fifteen, stays plain.
  for (const Case& c : cases)
    EXPECT_EQ(FloatToText(c.value, it), c.italian) << c.value;
  EXPECT_EQ(FloatToText(1234.5, us), u"1234.5");
  // The currency amount is taken in ten-thousandths: -52500 / 10000 gives -5,25.
  EXPECT_EQ(CurrencyToText(-52500, it), u"-5,25");
}

// With the Italian settings '.' groups digits and ',' marks the decimals, so "1.5", "12.34" and
// "1.2345" fail: a group after '.' must have exactly three digits. "1e999" fails because it
// overflows a double.
TEST(ConvertTest, TypedNumbersAcceptGroupingOnlyInGroupsOfThree) {
  struct Case {
    const char16_t* text;
    bool ok;
    double value;
  } cases[] = {
      {u"1.234,5", true, 1234.5},
      {u" -12 ", true, -12},
      {u"1.234.567", true, 1234567},
      {u",5", true, 0.5},
      {u"1e3", true, 1000},
      {u"1,5E-2", true, 0.015},
      {u"1.5", false, 0},
      {u"12.34", false, 0},
      {u"1.2345", false, 0},
      {u"10%", false, 0},
      {u"", false, 0},
      {u"-", false, 0},
      {u"1e", false, 0},
      {u"abc", false, 0},
      {u"1e999", false, 0},
  };
  for (const Case& c : cases) {
    double v = -1;
    EXPECT_EQ(TryTextToFloat(c.text, TypedNumberSyntax(it), &v), c.ok)
        << std::string(c.text,
                       c.text + std::char_traits<char16_t>::length(c.text));
    // The value is compared only on success; on failure its content is left unchecked.
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value);
    }
  }
  double v = 0;
  // The plain syntax refuses the grouping separator that the typed syntax accepts.
  EXPECT_FALSE(TryTextToFloat(u"1.234,5", PlainNumberSyntax(it), &v));
  // Under the United States settings the roles swap: ',' groups and '.' marks the decimals.
  EXPECT_TRUE(TryTextToFloat(u"1,234.5", TypedNumberSyntax(us), &v));
  EXPECT_DOUBLE_EQ(v, 1234.5);
}

TEST(ConvertTest, CalendarMatchesSerialDays) {
  double s = 0;
  ASSERT_TRUE(TryEncodeDate(1899, 12, 30, &s));
  EXPECT_EQ(s, 0);
  ASSERT_TRUE(TryEncodeDate(2023, 3, 15, &s));
  EXPECT_EQ(s, 45000);
  // Day 61 counts real days from serial 0: 2 to the start of the year, then 31 and 28, with no
  // extra leap day.
  ASSERT_TRUE(TryEncodeDate(1900, 3, 1, &s));
  EXPECT_EQ(s, 61);
  // 2023 is not a leap year, so day 29 of month 2 is refused.
  EXPECT_FALSE(TryEncodeDate(2023, 2, 29, &s));
  int y, m, d;
  // Only the whole part counts; the .75 (18:00) does not move the day.
  DecodeDate(45000.75, &y, &m, &d);
  EXPECT_EQ(y * 10000 + m * 100 + d, 20230315);
  // -1.25 gives the day before serial 0, so the whole part is cut toward zero (-1) rather than
  // floored (-2).
  DecodeDate(-1.25, &y, &m, &d);
  EXPECT_EQ(y * 10000 + m * 100 + d, 18991229);
  int h, mi, se, ms;
  DecodeTime(0.9999999999, &h, &mi, &se, &ms);  // rounds to the next midnight
  EXPECT_EQ(h * 10000 + mi * 100 + se, 0);
  DecodeTime(EncodeTime(10, 16, 0, 0), &h, &mi, &se, &ms);
  EXPECT_EQ(h * 10000 + mi * 100 + se, 101600);
  EXPECT_EQ(DayOfWeek(45000), 4);  // 15 March 2023 was a Wednesday
}

TEST(ConvertTest, DateTextFollowsTheShortDateOrder) {
  // With today fixed at serial 45000, "15/03" takes that serial's year.
  SetFixedNowForTesting(45000);
  struct Case {
    const char16_t* text;
    const RegionalSettings* s;
    bool ok;
    double value;
  } cases[] = {
      {u"15/03/2023", &it, true, 45000},
      {u"15/3/23", &it, true, 45000},
      {u"15-03-2023", &it, true, 45000},
      {u"15/03", &it, true, 45000},
      {u"3/15/2023", &us, true, 45000},
      {u"15/03/2023 18:00", &it, true, 45000.75},
      {u"18:00", &it, true, 0.75},
      {u"6 PM", &us, true, 0.75},
      {u"6:30:15", &it, true, (6 * 3600 + 30 * 60 + 15) / 86400.0},
      {u"31/02/2023", &it, false, 0},
      {u"25:00", &it, false, 0},
      {u"15/03/2023 x", &it, false, 0},
      {u"hello", &it, false, 0},
      {u"5", &it, false, 0},
  };
  // "5" alone is refused, because a bare number is not a date. "6:30:15" is 23415 seconds out of
  // 86400 in a day.
  for (const Case& c : cases) {
    double v = -1;
    EXPECT_EQ(TryTextToDateTime(c.text, *c.s, &v), c.ok) << std::string(
        c.text, c.text + std::char_traits<char16_t>::length(c.text));
    if (c.ok) {
      EXPECT_NEAR(v, c.value, 1e-9);
    }
  }
  // -1 puts the real clock back for the tests that follow.
  SetFixedNowForTesting(-1);
}

// A zero fraction drops the time and a zero whole part drops the date; the United States text uses
// a 12-hour clock with AM or PM.
TEST(ConvertTest, DateTimeToTextLeavesOutEmptyParts) {
  EXPECT_EQ(DateTimeToText(45000, it), u"15/03/2023");
  EXPECT_EQ(DateTimeToText(45000.75, it), u"15/03/2023 18:00:00");
  EXPECT_EQ(DateTimeToText(0.75, it), u"18:00:00");
  EXPECT_EQ(DateTimeToText(45000.75, us), u"3/15/2023 6:00:00 PM");
  EXPECT_EQ(FormatDateTimePicture(u"dddd d MMMM yyyy", 45000, it),
            u"mercoledì 15 marzo 2023");
}

}  // namespace
}  // namespace numira
