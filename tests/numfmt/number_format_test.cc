/*
 * Checks NumberFormat from code text to shown result: each case compiles a code, formats a Variant
 * under Italian or US regional settings and compares the text, colour and error flag of the
 * NumberFormatResult. Most tests go through CheckCases with the value kind left as kUnknown, so
 * the variant's own type picks the section. A few pass an explicit FormatValueKind, the 1904 flag
 * or a format id to reach other paths. Later tests feed long, malformed and random codes and
 * require bounded output and time, and compare ReduceTo15Digits and the fraction search with
 * brute-force references.
 */
#include "numfmt/number_format.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "numfmt/number_code.h"
#include "platform/convert.h"
#include "platform/locale.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "platform/variant.h"

namespace numira {
namespace {

// The Italian settings write a comma for the decimal point and a dot between thousands, as every
// expected Italian text below shows; the US settings do the opposite.
const RegionalSettings& it = RegionalSettings::Italian();
const RegionalSettings& us = RegionalSettings::UnitedStates();

// 0x00BBGGRR of an RGB value.
constexpr uint32_t Bgr(uint32_t rgb) {
  // Moves the low byte up and the high byte down and keeps the middle one: for 0xFF0000, (rgb >>
  // 16) & 0xFF is 0xFF and lands in bits 0 to 7, so Bgr gives 0x000000FF.
  return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}
constexpr uint32_t kRed = Bgr(0xFF0000);

double Serial(int y, int m, int d) {
  double s = 0;
  // A date that cannot be encoded fails the current test, and 0 is returned so the remaining cases
  // still run.
  EXPECT_TRUE(TryEncodeDate(y, m, d, &s));
  return s;
}

// Expected and actual texts are compared as UTF-8, so gtest prints a failure as readable text and
// not as UTF-16 code units.
std::string Utf8(std::u16string_view s) { return ToUtf8(s); }

class NumberFormatTest : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite, so every Format call below sees the translated
  // core texts.
  static void SetUpTestSuite() { TranslateCoreTexts(); }

  static NumberFormatResult Format(std::u16string_view code, const Variant& v,
                                   const RegionalSettings& s = it,
                                   bool date_1904 = false) {
    // kUnknown leaves the choice of section and display to the Variant's own type.
    return NumberFormat(code).Format(v, FormatValueKind::kUnknown,
                                     NumberFormatSettings(s, date_1904));
  }
};

// One expectation; color defaults to kDefaultColor and error to false, so most entries list only
// code, value and text.
struct Case {
  const char16_t* code;
  Variant value;
  std::u16string text;
  uint32_t color = kDefaultColor;
  bool error = false;
};

void CheckCases(const std::vector<Case>& cases, const RegionalSettings& s,
                bool date_1904 = false) {
  for (const Case& c : cases) {
    // Many cases share one test, so the code is attached to any failure report.
    SCOPED_TRACE(Utf8(c.code));
    NumberFormatResult r = NumberFormat(c.code).Format(
        c.value, FormatValueKind::kUnknown, NumberFormatSettings(s, date_1904));
    EXPECT_EQ(Utf8(r.text), Utf8(c.text));
    EXPECT_EQ(r.color, c.color);
    EXPECT_EQ(r.is_error, c.error);
  }
}

// The cases every rebuild of the formatter must keep, under Italian
// settings.
TEST_F(NumberFormatTest, ReferenceCasesUnderItalianSettings) {
  // 0.7 / 86400 is 0.7 of a second as a fraction of a day: h:mm:ss rounds 59.7 seconds up and
  // carries into the minute, giving 10:16:00, while h:mm:ss.0 keeps 59,7.
  const double time_with_fraction =
      EncodeTime(10, 15, 59, 0) + 0.7 / 86400;  // 10:15:59.7
  // Worked picks: ?/? on 0.3 gives 2/7, since 2/7 = 0.2857 misses by 0.014 and 1/3 misses by
  // 0.033; serial 60 shows as 29/02/1900 and 61 as 01/03/1900, and -1 is out of range; [Color3]
  // sets red while [color3] in lower case stays literal text.
  CheckCases(
      {
          {u"#,##0.00", 1234.5, u"1.234,50"},
          {u"#,##0.00;[Red](#,##0.00)", -1234.5, u"(1.234,50)", kRed},
          {u"0;-0;zero", 0.0, u"zero"},
          {u"0;\\-0;\"zero\"", 0.0, u"zero"},
          {u"0;0", -5.0, u"5"},
          {u"0;-0;0;T: @", u"abc", u"T: abc"},
          {u"0;-0;0;T", u"abc", u"abc"},
          {u"0.00", 0.125, u"0,13"},
          {u"0", 2.5, u"3"},
          {u"0", -2.5, u"-3"},
          {u"0.0?", 3.0, u"3,0 "},
          {u"0%", 0.5, u"50%"},
          {u"0%%", 0.5, u"50%%"},
          {u"?/?", 0.3, u"2/7"},  // one digit: up to 9
          {u"# ?/?", 1.5, u"1 1/2"},
          {u"# ?/?", 2.0, u"2    "},
          {u"?/?", 0.97, u"1/1"},
          {u"dd/mm/yyyy", Variant::DateTime(0), u"00/01/1900"},
          {u"dd/mm/yyyy", Variant::DateTime(1), u"01/01/1900"},
          {u"dd/mm/yyyy", Variant::DateTime(60), u"29/02/1900"},
          {u"dd/mm/yyyy", Variant::DateTime(61), u"01/03/1900"},
          {u"dd/mm/yyyy", Variant::DateTime(-1), u"#", kDefaultColor, true},
          {u"[h]:mm", 1.5, u"36:00"},
          {u"h:mm AM/PM", 0.75, u"6:00 PM"},
          {u"[h]", -0.5, u"#", kDefaultColor, true},
          {u"h:mm:ss", time_with_fraction, u"10:16:00"},
          {u"h:mm:ss.0", time_with_fraction, u"10:15:59,7"},
          {u"000\\-0000", 1234567.0, u"123-4567"},
          {u"[Color3]0", 5.0, u"5", kRed},
          {u"[color3]0", 5.0, u"[color3]5"},
          {u"GENERAL", 3.14159265358979, u"3,141592654"},
          {u"general", 3.14159265358979, u"3,141592654"},
          {u"General", 1e12, u"1E+12"},
      },
      it);
}

TEST_F(NumberFormatTest, GeneralFormat) {
  // General keeps its text within 11 characters: 2/3 becomes 0,666666667 (11 characters), and
  // 5,5E-09 replaces 0,0000000055, which would need 12. Currency(-52500) shows -5,25, so the
  // currency variant holds ten-thousandths.
  CheckCases(
      {
          {u"", 1234567.891, u"1234567,891"},
          {u"", 0.0, u"0"},
          {u"", -0.5, u"-0,5"},
          {u"", 0.1 + 0.2, u"0,3"},
          {u"", 2.0 / 3, u"0,666666667"},
          {u"", 99999999999.0,
           u"99999999999"},  // ten digits or more: none after
          {u"", 123456789012.0, u"1,23457E+11"},  // above 1E11
          {u"", -123456789012.0, u"-1,23457E+11"},
          {u"", 1e-11, u"1E-11"},  // below 1E-10
          {u"", 4e-9, u"0,000000004"},
          {u"", 5.5e-9, u"5,5E-09"},  // would need more than 11 characters
          {u"", 1e-8, u"0,00000001"},
          {u"", Variant(int32_t{42}), u"42"},
          {u"", Variant::Currency(-52500), u"-5,25"},
          {u"", Variant::DateTime(45000.5), u"45000,5"},
          {u"", true, u"TRUE"},
          {u"", false, u"FALSE"},
          {u"", ErrorCode::kValue, u"#VALORE!"},
          {u"", ErrorCode::kNA, u"#N/D"},
          {u"", u"'0123", u"0123"},  // a leading apostrophe is dropped
          {u"", u"testo", u"testo"},
      },
      it);
  // Only the decimal separator changes under US settings.
  CheckCases({{u"", 1234567.891, u"1234567.891"}}, us);
  EXPECT_TRUE(NumberFormat(u"GENERAL").IsGeneral());
  // Any letter case of GENERAL compiles to the general format and stores an empty code.
  EXPECT_EQ(NumberFormat(u"gEnErAl").code(), u"");
}

TEST_F(NumberFormatTest, DigitPlaceholdersAndRounding) {
  // 1.005 and 2.675 are stored in binary just below their halves, yet they round up, so rounding
  // works on the value cut to 15 significant digits. The same cut turns 123456789012345678 into
  // 123.456.789.012.346.000. 1e300 * 10 is 1e301, written in full as a 1 followed by 301 zeros.
  CheckCases(
      {
          {u"0", 0.0, u"0"},
          {u"#", 0.0, u""},
          {u"#.##", 0.5, u",5"},
          {u"0.##", 5.0, u"5"},       // no decimals shown: no separator
          {u"0.00", 1.005, u"1,01"},  // halves away, within 1E-15
          {u"0.00", -1.005, u"-1,01"},
          {u"0.00", 2.675, u"2,68"},
          {u"0.00", -0.001, u"0,00"},  // rounded to zero: no sign
          {u"000", 5.0, u"005"},
          {u"0", 123456.0, u"123456"},  // all integer digits show
          {u"#,##0", 1234567.0, u"1.234.567"},
          {u"#,##0", 0.0, u"0"},
          {u"#,##0", -999.0, u"-999"},
          {u"0,000.00", 5.0, u"0.005,00"},
          {u"#,##0.00", 1234567.891, u"1.234.567,89"},
          {u"0.00000000000000000", 0.1 + 0.2, u"0,30000000000000000"},
          {u"0", 1e20, u"100000000000000000000"},
          {u"#,##0", 123456789012345678.0, u"123.456.789.012.346.000"},
          {u"0.0", 1e300 * 10, u"1" + std::u16string(301, u'0') + u",0"},
          {u"0.000", 1.5e-300, u"0,000"},
          {u"??0", 5.0, u"  5"},
          {u"0.??", 2.5, u"2,5 "},
          {u"0.00%", 0.1234, u"12,34%"},
          {u"\"Tot: \"0", 5.0, u"Tot: 5"},
          {u"0 \"kg\"", 5.0, u"5 kg"},
          {u"'x'0", 5.0, u"x5"},
          {u"_(0_)", 5.0, u" 5 "},
          {u"*-0", 5.0, u"-5"},  // a fill shows once
          {u"$0", -5.0, u"-$5"},
          {u".00", 1.5, u"1,50"},
          {u"0.00.00", 1.2345, u"1,23.45"},  // only the first dot is the point
          {u"[>100]0", 5.0, u"5"},           // no other section: this one
      },
      it);
  // The US settings swap the two separators.
  CheckCases({{u"#,##0.00", 1234.5, u"1,234.50"}}, us);
}

// Conditions choose the section; the minus of the number leads the text;
// digits flow across literals; rounding carries into the larger units.
TEST_F(NumberFormatTest, ConditionsSignsAndCarries) {
  // 9.96 with [<10]0.0 picks the first section before rounding, so the result is 10,0. [mm]:ss on
  // 0.999999 of a day is 1439.99856 minutes, and the 59.91 seconds round to 60 and carry, giving
  // 1440:00. [ss] on 0.0001 of a day is 8.64 seconds, shown as 09.
  CheckCases(
      {
          {u"[<10]0.0;[>=10]0", 9.96,
           u"10,0"},  // the value decides, not its text
          {u"[<10]0.0;[>=10]0", 10.0, u"10"},
          {u"[Red][<0]\"neg\";[>0]\"pos\";\"zero\"", -3.0, u"neg", kRed},
          {u"[>100]\"big\";0", -5.0,
           u"5"},  // later sections show the magnitude
          {u"[>=1E3]#,##0;0.00", 1234.0, u"1.234"},
          {u"[<>0]0;\"zero\"", 0.0, u"zero"},
          {u"\"x\"0\"y\"", -1.0, u"-x1y"},
          {u"\\#0", -7.0, u"-#7"},
          {u"000\\-0000", 5551234.0, u"555-1234"},
          {u"0\\.000", 12345.0, u"12.345"},
          {u"[h]:mm:ss", 0.3333333333, u"8:00:00"},
          {u"[mm]:ss", 0.999999, u"1440:00"},
          {u"[ss]", 0.0001, u"09"},
          {u"# ?/?", 9.96, u"10    "},
          {u"# ?/?", -0.00001, u"0   "},  // no minus for nothing
          {u"?/?", 0.3, u"2/7"},
          {u"0", 1.5e15, u"1500000000000000"},
          {u"0.000%", 1e10, u"1000000000000,000%"},
      },
      it);
}

TEST_F(NumberFormatTest, TrailingCommasScale) {
  // Each trailing comma divides by 1000: 1234567 / 1000000 = 1.234567 shows as 1 with 0 and as 1,2
  // with 0.0. A comma just before a literal also scales, so 0,K turns 12345 into 12.345 and shows
  // 12K.
  CheckCases(
      {
          {u"0,,", 1234567.0, u"1"},
          {u"0.0,,", 1234567.0, u"1,2"},
          {u"#,##0,", 1234567.0, u"1.235"},
          // The run of commas that ends the code divides.
          {u"#,##0,,", 1234567890.0, u"1.235"},
          {u"#,##0,\"K\"", 1234567.0, u"1.235K"},
          {u"0,K", 12345.0, u"12K"},
      },
      it);
}

TEST_F(NumberFormatTest, Exponents) {
  // E+ always writes the exponent's sign, while E- writes only a minus; a lower-case e is kept as
  // it is. With 00.0E+0 two integer digits are filled, so 12345 becomes 12,3E+3. The largest
  // double rounds to 1,80E+308 without overflowing.
  CheckCases(
      {
          {u"0.00E+00", 12345.0, u"1,23E+04"},
          {u"0.00E+00", -12345.0, u"-1,23E+04"},
          {u"0.00E+00", 0.000123, u"1,23E-04"},
          {u"0.00E+00", 0.0, u"0,00E+00"},
          {u"0.00E+00", 9.999, u"1,00E+01"},  // rounding carries
          {u"0.00E-00", 12345.0, u"1,23E04"},
          {u"0.00E-00", 0.0001, u"1,00E-04"},
          {u"0.00e+00", 12345.0, u"1,23e+04"},
          {u"00.0E+0", 12345.0, u"12,3E+3"},
          {u"##0.0E+0", 12345.0, u"12,3E+3"},  // engineering: multiples of 3
          {u"##0.0E+0", 123456.0, u"123,5E+3"},
          {u"##0.0E+0", 1234.0, u"1,2E+3"},
          {u"##0.0E+0", 0.001234, u"1,2E-3"},
          {u"0.00E+000", 1e-100, u"1,00E-100"},
          {u"0.00E+00", 1.7976931348623157e308, u"1,80E+308"},
      },
      it);
}

TEST_F(NumberFormatTest, Fractions) {
  CheckCases(
      {
          {u"# ?/?", 0.0, u"0   "},
          {u"# ?/?", -1.5, u"-1 1/2"},
          {u"# ?/?", -0.5, u"- 1/2"},  // the sign of a proper fraction stays
          {u"?/?", -0.5, u"-1/2"},
          {u"?/?", 1.5, u"3/2"},  // without a whole part: improper
          {u"?/?", 0.0, u"0/1"},
          {u"# ?\?/??", 3.14159265358979, u"3 14/99"},
          {u"# ?\?/??", 1.5, u"1  1/2 "},
          {u"# ?/4", 0.3, u"1/4"},
          {u"# ?/8", 1.25, u"1 2/8"},  // explicit divisors are not reduced
          {u"?/8", 0.0625, u"0/8"},    // half of 1/8 goes to the even 0
          {u"?/8", 0.1875, u"2/8"},    // one and a half eighths: 2
          {u"0 ?/?", 2.75, u"2 3/4"},
      },
      it);
}

TEST_F(NumberFormatTest, DatesAndTimes) {
  // Serial fails the test if the date cannot be encoded, so every case below relies on it.
  const double march15 = Serial(2023, 3, 15);  // a Wednesday
  const Variant date = Variant::DateTime(march15);
  const Variant noon = Variant::DateTime(march15 + 0.5);
  const double t = EncodeTime(12, 1, 30, 0);
  // mmmmm gives the first letter of the month and six m's give the full name again. 0.99 of a day
  // is 23:45:36, shown as 11:45 pm. ss.0 on 59.96 seconds cuts the fraction to 59,9 instead of
  // rounding up to 60,0. 2958465 is the last serial that shows as a date.
  CheckCases(
      {
          {u"dd/mm/yyyy", date, u"15/03/2023"},
          {u"d/m/yy", date, u"15/3/23"},
          {u"d-mmm-yy", date, u"15-mar-23"},
          {u"mmm-yy", date, u"mar-23"},
          {u"mmmm yyyy", date, u"marzo 2023"},
          {u"mmmmm", date, u"m"},
          {u"mmmmmm", date, u"marzo"},
          {u"dddd d", date, u"mercoledì 15"},
          {u"ddd", date, u"mer"},
          {u"DD/MM/YYYY", date, u"15/03/2023"},
          {u"yyyy-mm-dd hh:mm", noon, u"2023-03-15 12:00"},
          {u"dd/mm/yyyy hh:mm:ss", noon, u"15/03/2023 12:00:00"},
          {u"m/d/yy h:mm", noon, u"3/15/23 12:00"},
          {u"h:mm", 0.75, u"18:00"},
          {u"hh:mm", 0.75, u"18:00"},
          {u"[hh]:mm", 1.75, u"42:00"},
          {u"mm:ss", t, u"01:30"},
          {u"mm:SS", Variant::DateTime(march15 + t), u"03:30"},  // a month
          {u"h", 0.75, u"18"},
          {u"h AM/PM", 0.0, u"12 AM"},
          {u"h AM/PM", 0.5, u"12 PM"},
          {u"h a/p", 0.25, u"6 a"},
          {u"hh:mm am/pm", 0.99, u"11:45 pm"},
          {u"h:mm AM/PM", 0.5 - 0.1 / 86400, u"12:00 PM"},  // rounds to noon
          {u"[mm]", 1.5, u"2160"},
          {u"[ss]", 1.0 / 86400, u"01"},  // one digit per letter
          {u"[h]:mm:ss", 2.5, u"60:00:00"},
          {u"mm:ss.00", t + 0.25 / 86400, u"01:30,25"},
          {u"ss.000", 0.999 / 86400, u"00,999"},
          {u"ss.0", 59.96 / 86400, u"59,9"},  // no carry into the minute
          {u"dd/mm/yyyy", Variant::DateTime(2958465), u"31/12/9999"},
          {u"dd/mm/yyyy", Variant::DateTime(2958466), u"#", kDefaultColor,
           true},
          {u"[h]", 2958466.0, u"#", kDefaultColor, true},
          {u"dddd", -1.0, u"#", kDefaultColor, true},
          {u"h:mm AM/PM", -0.25, u"#", kDefaultColor, true},
          {u"hh:mm", Variant::DateTime(60.5), u"12:00"},
          {u"dd/mm/yyyy", Variant::DateTime(60.5), u"01/03/1900"},
          {u"dd/mm/yyyy hh:mm", Variant::DateTime(0.25), u"00/01/1900 06:00"},
          // Weekday names count from the serial itself (0 is a Saturday).
          {u"ddd dd/mm", Variant::DateTime(0), u"sab 00/01"},
          {u"mmmm", Variant::DateTime(60), u"febbraio"},
          {u"dd \"de\" mmmm", date, u"15 de marzo"},
          {u"dd/mm/yyyy", true, u"TRUE"},  // not numeric: the plain text
          {u"dd/mm/yyyy", u"abc", u"abc"},
      },
      it);
  // Under US settings the same codes give English names and the US day and month order.
  CheckCases({{u"dddd d mmmm", date, u"Wednesday 15 March"},
              {u"d/m/yyyy", date, u"15/3/2023"}},
             us);
}

TEST_F(NumberFormatTest, DateSystem1904) {
  // With date_1904 set, serials count from 01/01/1904, so 40 falls in February, while elapsed [h]
  // times are unchanged.
  CheckCases(
      {
          {u"dd/mm/yyyy", Variant::DateTime(0), u"01/01/1904"},
          {u"dd/mm/yyyy hh:mm", Variant::DateTime(1.5), u"02/01/1904 12:00"},
          // Weekday names count from the serial as it is.
          {u"dddd", Variant::DateTime(0), u"sabato"},
          {u"[h]", 1.5, u"36"},  // elapsed times need no shift
          {u"mmmm", Variant::DateTime(40), u"febbraio"},
      },
      it, true);
}

TEST_F(NumberFormatTest, ColoursAndSections) {
  // Colour names match in any letter case and anywhere in a section, and with two names the later
  // one wins; [ColorN] accepts N from 1 to 56, so 0 and 57 stay literal. A negative number in a
  // second section loses its own minus, and an empty section shows nothing.
  CheckCases(
      {
          {u"[Blue]0;[Red]-0;[Green]0", 5.0, u"5", Bgr(0x0000FF)},
          {u"[Blue]0;[Red]-0;[Green]0", -5.0, u"-5", kRed},
          {u"[Blue]0;[Red]-0;[Green]0", 0.0, u"0", Bgr(0x008000)},
          {u"[RED]0", 5.0, u"5", kRed},
          {u"0[Yellow]", 5.0, u"5", Bgr(0xFFFF00)},  // anywhere in the section
          {u"[Green][Red]0", 5.0, u"5", Bgr(0x008000)},  // the later name wins
          {u"[Color1]0", 5.0, u"5", Bgr(0x000000)},
          {u"[Color10]0", 5.0, u"5", Bgr(0x008000)},
          {u"[Color56]0", 5.0, u"5", Bgr(0x333333)},
          {u"[Color57]0", 5.0, u"[Color57]5"},
          {u"[Color0]0", 5.0, u"[Color0]5"},
          {u"0;[Red]0", -5.0, u"5", kRed},
          {u"0;-0;0;@", 0.0, u"0"},
          {u"0;;0", -5.0, u""},
          {u"0.00", true, u"TRUE"},  // one number section: plain text
          {u"0.00", ErrorCode::kDiv0, u"#DIV/0!"},
          {u"0.00", u"abc", u"abc"},
          {u"0;-0", true, u"TRUE"},
          {u"0;-0;0;[Red]@", true, u"TRUE", kRed},
          {u"0;-0;0;\"x\"", u"abc", u"abc"},
          {u"0;-0;0;0;0", -5.0, u"-5"},  // sections after the fourth
      },
      it);
}

TEST_F(NumberFormatTest, TextSections) {
  // A text section takes numbers, booleans and errors too and shows their general text where @
  // stands; each @ repeats the value.
  CheckCases(
      {
          {u"@", u"abc", u"abc"},
          {u"\"Nome: \"@", u"abc", u"Nome: abc"},
          {u"@ @", u"ab", u"ab ab"},
          {u"@", 5.0, u"5"},  // a number in a text section: general text
          {u"@", 1234.5, u"1234,5"},
          {u"\"n.\"@", 7.0, u"n.7"},
          {u"@", true, u"TRUE"},
          {u"@", ErrorCode::kRef, u"#RIF!"},
      },
      it);
  // is_text is kTrue for any value that goes through a text section or an empty section, and
  // kDefault for an ordinary number section.
  NumberFormatResult r = Format(u"@", u"abc");
  EXPECT_EQ(r.is_text, TriState::kTrue);
  EXPECT_EQ(Format(u"@", 5.0).is_text, TriState::kTrue);
  EXPECT_EQ(Format(u"0", 5.0).is_text, TriState::kDefault);
  EXPECT_EQ(Format(u"0;;0", -5.0).is_text, TriState::kTrue);  // empty section
}

TEST_F(NumberFormatTest, LocaleTags) {
  const Variant date = Variant::DateTime(Serial(2023, 3, 15));
  // A [$symbol-id] tag writes its symbol and, for the ids shown, changes names, separators or
  // clock, as the expected texts show; an id the settings do not know keeps the caller's layout.
  // [$-F800] and [$-F400] follow the caller's settings, so Italian and US results differ. Without
  // an id the whole tag stays literal.
  CheckCases(
      {
          {u"[$$-409]#,##0.00", 1234.5, u"$1,234.50"},
          {u"[$$-409]#,##0.00;[RED]\\-[$$-409]#,##0.00", -1234.5, u"-$1,234.50",
           kRed},
          {u"#,##0.00\\ [$€-410]", 1234.5, u"1.234,50 €"},
          {u"[$€-407]#,##0.00", 1234.5, u"€1.234,50"},  // unknown: caller's
          {u"[$-409]mmmm", date, u"March"},
          {u"[$-F800]dddd, mmmm dd, yyyy", date, u"mercoledì 15 marzo 2023"},
          {u"[$-F400]h:mm:ss AM/PM", 0.75, u"18:00:00"},
          {u"[$-409]h:mm AM/PM", 0.75, u"6:00 PM"},
          {u"[$€]0", 5.0, u"[$€]5"},  // no locale: literal
      },
      it);
  CheckCases(
      {{u"[$-F800]dddd, mmmm dd, yyyy", date, u"Wednesday, March 15, 2023"},
       {u"[$-F400]h:mm:ss AM/PM", 0.75, u"6:00:00 PM"}},
      us);
}

TEST_F(NumberFormatTest, ShortDateIdFollowsRegionalSettings) {
  const Variant date = Variant::DateTime(Serial(2023, 3, 15));
  // With id 14, m/d/yy follows the regional short date and writes four-digit years: 15/03/2023 in
  // Italian and 3/15/2023 in US, and it honours the 1904 flag.
  NumberFormat format(u"m/d/yy", 14);
  EXPECT_TRUE(format.IsDateTime());
  EXPECT_EQ(
      format.Format(date, FormatValueKind::kDateTime, NumberFormatSettings(it))
          .text,
      u"15/03/2023");
  EXPECT_EQ(
      format.Format(date, FormatValueKind::kDateTime, NumberFormatSettings(us))
          .text,
      u"3/15/2023");
  EXPECT_EQ(format
                .Format(Variant::DateTime(0), FormatValueKind::kDateTime,
                        NumberFormatSettings(it))
                .text,
            u"00/01/1900");
  EXPECT_EQ(format
                .Format(Variant::DateTime(0), FormatValueKind::kDateTime,
                        NumberFormatSettings(it, true))
                .text,
            u"01/01/1904");
  // The same code under another id is an ordinary code.
  EXPECT_EQ(
      NumberFormat(u"m/d/yy")
          .Format(date, FormatValueKind::kDateTime, NumberFormatSettings(it))
          .text,
      u"3/15/23");
}

TEST_F(NumberFormatTest, ValueKindDecidesOverVariantType) {
  // The FormatValueKind given by the caller decides over the Variant's own type: kBlank shows
  // nothing, kError maps an integer 2 to #DIV/0!, and kBoolean turns 1.0 into TRUE.
  NumberFormatSettings settings(it);
  NumberFormat general;
  // A blank cell shows nothing, whatever the variant holds.
  NumberFormatResult r =
      general.Format(Variant(5.0), FormatValueKind::kBlank, settings);
  EXPECT_EQ(r.text, u"");
  EXPECT_FALSE(r.is_error);
  EXPECT_EQ(general.Format(Variant(), FormatValueKind::kUnknown, settings).text,
            u"");
  // Error cells may carry the error code as an integer.
  EXPECT_EQ(
      general.Format(Variant(int32_t{2}), FormatValueKind::kError, settings)
          .text,
      u"#DIV/0!");
  EXPECT_EQ(
      general.Format(Variant(1.0), FormatValueKind::kBoolean, settings).text,
      u"TRUE");
  // A numeric kind with a text that is no number cannot be shown.
  EXPECT_TRUE(general.Format(Variant(u"abc"), FormatValueKind::kFloat, settings)
                  .is_error);
  EXPECT_EQ(
      general.Format(Variant(u"2,5"), FormatValueKind::kFloat, settings).text,
      u"2,5");
  // A text section shows a non-string value given as a string by its text.
  EXPECT_EQ(NumberFormat(u"\"<\"@\">\"")
                .Format(Variant(2.5), FormatValueKind::kString, settings)
                .text,
            u"<2,5>");
  // The regional date formats show booleans and errors as their texts.
  NumberFormat short_date(u"m/d/yy", 14);
  EXPECT_EQ(
      short_date.Format(Variant(true), FormatValueKind::kBoolean, settings)
          .text,
      u"TRUE");
  EXPECT_EQ(
      short_date
          .Format(Variant(ErrorCode::kNA), FormatValueKind::kError, settings)
          .text,
      u"#N/D");
  EXPECT_EQ(NumberFormat(u"[$-F800]")
                .Format(Variant(u"x"), FormatValueKind::kString, settings)
                .text,
            u"x");
}

TEST_F(NumberFormatTest, DateTimeAndTextTests) {
  // IsDateTime and IsDateTimeFormatCode must agree on every code. m/d/yyyy;@ counts as date-time
  // because its first section is one. IsText holds only when the code is a single text section, as
  // 0;-0;0;@ shows.
  struct {
    const char16_t* code;
    bool date_time;
    bool text;
  } cases[] = {
      {u"dd/mm/yyyy", true, false},
      {u"[h]:mm:ss", true, false},
      {u"mm:ss.0", true, false},
      {u"h:mm:ss.000", true, false},
      {u"[$-409]h:mm AM/PM", true, false},
      {u"m/d/yyyy;@", true, false},
      {u"0.00", false, false},
      {u"#,##0", false, false},
      {u"0.00E+00", false, false},
      {u"GENERAL", false, false},
      {u"", false, false},
      {u"@", false, true},
      {u"\"x\"@", false, true},
      {u"0;-0;0;@", false, false},
      {u"# ?/?", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.code));
    NumberFormat format(c.code);
    EXPECT_EQ(format.IsDateTime(), c.date_time);
    EXPECT_EQ(IsDateTimeFormatCode(c.code), c.date_time);
    EXPECT_EQ(format.IsText(), c.text);
  }
}

TEST_F(NumberFormatTest, FormatWithCodeUsesUserSettings) {
  // FormatWithCode reads the settings installed by the innermost live ScopedRegionalSettings, so
  // the US scope overrides the Italian one while both exist.
  ScopedRegionalSettings italian(it);
  EXPECT_EQ(FormatWithCode(Variant(0.5), u"0%").text, u"50%");
  EXPECT_EQ(FormatWithCode(Variant(u"abc"), u"@").text, u"abc");
  EXPECT_EQ(FormatWithCode(Variant(1234.5), u"#,##0.00").text, u"1.234,50");
  EXPECT_TRUE(FormatWithCode(Variant(-1.0), u"[h]").is_error);
  ScopedRegionalSettings american(us);
  EXPECT_EQ(FormatWithCode(Variant(1234.5), u"#,##0.00").text, u"1,234.50");
}

TEST_F(NumberFormatTest, ReusedResultStartsFresh) {
  // Each Format call into the same result resets text, colour, error and is_text first; otherwise
  // the red colour, the error or the kTrue of the empty zero section would leak into the next
  // result.
  NumberFormat red(u"[Red]0;-0;;@");
  NumberFormatSettings settings(it);
  NumberFormatResult r;
  red.Format(Variant(5.0), FormatValueKind::kFloat, settings, &r);
  EXPECT_EQ(r.color, kRed);
  red.Format(Variant(0.0), FormatValueKind::kFloat, settings, &r);
  EXPECT_EQ(r.text, u"");
  EXPECT_EQ(r.color, kDefaultColor);
  EXPECT_EQ(r.is_text, TriState::kTrue);
  NumberFormat(u"[h]").Format(Variant(-1.0), FormatValueKind::kFloat, settings,
                              &r);
  EXPECT_TRUE(r.is_error);
  NumberFormat().Format(Variant(1.0), FormatValueKind::kFloat, settings, &r);
  EXPECT_FALSE(r.is_error);
  EXPECT_EQ(r.text, u"1");
}

TEST_F(NumberFormatTest, CopiesShareTheCompiledCode) {
  // SetCode on a replaces only a's compiled code; b, copied before, keeps formatting with 0.00.
  NumberFormat a(u"0.00");
  NumberFormat b = a;
  a.SetCode(u"0%");
  EXPECT_EQ(Format(a.code(), 0.5).text, u"50%");
  EXPECT_EQ(
      b.Format(Variant(0.5), FormatValueKind::kFloat, NumberFormatSettings(it))
          .text,
      u"0,50");
  EXPECT_EQ(b.code(), u"0.00");
}

TEST_F(NumberFormatTest, NonFiniteNumbersShowAnError) {
  // NaN and both infinities give #NUM! with the error flag for every kind of code below, text and
  // date codes included.
  const double values[] = {std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()};
  for (const char16_t* code :
       {u"", u"0.00", u"dd/mm/yyyy", u"# ?/?", u"@", u"0;-0;0;@", u"[h]:mm"}) {
    for (double v : values) {
      SCOPED_TRACE(Utf8(code));
      NumberFormatResult r = Format(code, v);
      EXPECT_TRUE(r.is_error);
      EXPECT_EQ(r.text, u"#NUM!");
    }
  }
  // A percentage of a huge number overflows while formatting.
  NumberFormatResult r = Format(u"0%", 1.7e308);
  EXPECT_TRUE(r.is_error);
  EXPECT_EQ(r.text, u"#");
}

// Hostile codes give some result in reasonable time, never a crash or a
// hang. The sizes are far beyond anything a file holds.
TEST_F(NumberFormatTest, HostileCodesStayBounded) {
  // Each code is up to about 100000 characters; the time limit covers compiling and formatting all
  // six values.
  const std::u16string zeros(100000, u'0');
  const std::u16string hashes(100000, u'#');
  auto repeat = [](std::u16string_view piece, int times) {
    std::u16string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
  };
  // Each entry targets a different part of the code reader: unclosed brackets and quotes, long
  // digit runs before and after the point and exponent, long fraction divisors, repeated
  // separators, date letters, fills and locale or colour tags with huge contents.
  const std::u16string long_codes[] = {
      repeat(u"[<", 50000) + u"]0",   // condition openings without an end
      repeat(u"[<1]", 25000) + u"0",  // many conditions
      zeros,
      u"0." + zeros,
      u"0.00E+" + zeros,
      zeros + u".0E+0",
      u"#" + zeros + u"E+0",
      u"[" + std::u16string(100000, u'h') + u"]",
      u"?/" + std::u16string(1000, u'?'),
      u"#/" + std::u16string(1000, u'9'),
      u"0/" + std::u16string(20, u'9'),
      std::u16string(100000, u'"'),
      std::u16string(100001, u'"'),
      std::u16string(100000, u'['),
      std::u16string(100000, u'\\'),
      std::u16string(100000, u';'),
      std::u16string(100000, u','),
      std::u16string(100000, u'.'),
      std::u16string(50000, u'0') + std::u16string(50000, u','),
      std::u16string(100000, u'd'),
      std::u16string(100000, u'm'),
      std::u16string(100000, u'y'),
      std::u16string(100000, u'@'),
      std::u16string(100000, u'_'),
      std::u16string(100000, u'*'),
      u"[$" + std::u16string(100000, u'[') + u"-",
      u"[$-" + std::u16string(100000, u'F') + u"]",
      u"[Color" + std::u16string(100000, u'9') + u"]0",
      hashes + u"," + hashes + u"." + hashes + u",",
  };
  const Variant values[] = {Variant(1234.5),
                            Variant(-0.25),
                            Variant(0.0),
                            Variant(u"abc"),
                            Variant::DateTime(45000.75),
                            Variant(1e300)};
  for (const std::u16string& code : long_codes) {
    auto start = std::chrono::steady_clock::now();
    NumberFormat format(code);
    for (const Variant& v : values) {
      NumberFormatResult r =
          format.Format(v, FormatValueKind::kUnknown, NumberFormatSettings(it));
      // "@" repeats the value's text: at most ten characters each.
      EXPECT_LE(r.text.size(), 10 * code.size() + 700);
    }
    // Generous: only a hang or quadratic work would take this long.
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::seconds(20))
        << code.size();
  }
}

// Random codes made of the characters codes are made of: whatever they
// mean, formatting gives a bounded text and never fails the sanitizers.
TEST_F(NumberFormatTest, RandomCodesNeverBreak) {
  // The alphabet mixes code characters with € (one UTF-16 unit) and an emoji (a surrogate pair of
  // two units).
  const std::u16string alphabet =
      u"0#?.,;:/\\\"'_*@[]$-+EeHhMmSsDdYyAaPpNG%123456789 ()€😀";
  // Fixed seeds make every run try the same 10000 codes, so a failure can be reproduced.
  std::mt19937 random(12345);
  std::uniform_int_distribution<size_t> length(1, 24);
  std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
  const Variant values[] = {
      Variant(1234.5),         Variant(-0.001),   Variant(0.0),
      Variant(1e15),           Variant(-7.0 / 3), Variant(u"abc"),
      Variant::DateTime(60.5), Variant(true),     Variant(ErrorCode::kNum),
      Variant(5e-310)};
  NumberFormatSettings settings(it);
  NumberFormatResult r;
  for (int i = 0; i < 10000; ++i) {
    std::u16string code;
    for (size_t n = length(random); n > 0; --n) code += alphabet[pick(random)];
    // Never split a surrogate pair: the code would be broken text.
    if (!code.empty() && code.back() >= 0xD800 && code.back() <= 0xDBFF) {
      code.pop_back();
    }
    NumberFormat format(code);
    for (const Variant& v : values) {
      format.Format(v, FormatValueKind::kUnknown, settings, &r);
      // ASSERT stops at the first oversized text, so one bad code does not flood the report.
      ASSERT_LE(r.text.size(), 30 * code.size() + 700) << Utf8(code);
    }
  }
}

TEST_F(NumberFormatTest, MalformedCodesStillFormat) {
  // Unbalanced quotes, unclosed brackets and dangling escapes, fills or skips fall back to literal
  // text; a lone ; gives empty sections that show nothing.
  CheckCases(
      {
          {u"\"abc", 5.0, u"\"abc"},  // unbalanced quote: literal text
          {u"\"abc0", 5.0, u"\"abc0"},
          {u"0\"", 5.0, u"5"},
          {u"[Red", 5.0, u"[Re5"},  // d is a day code here
          {u"[h", 5.0, u"[0"},
          {u"0\\", 5.0, u"5\\"},  // a trailing backslash escapes nothing
          {u"0_", 5.0, u"5_"},
          {u"0*", 5.0, u"5*"},
          {u"[$-]0", 5.0, u"[$-]5"},
          {u"[$€-12345678A]0", 5.0, u"[$€-12345678A]5"},
          {u";", 5.0, u""},
          {u";;;", u"abc", u""},
          {u"*😀0", 5.0, u"😀5"},
          {u"\\😀0", 5.0, u"😀5"},
      },
      it);
}

// The scaled 15-digit reduction equals writing 15 digits and reading back.
TEST(ReduceTo15DigitsTest, MatchesTheTextRoundTrip) {
  // %.14e writes one digit before the point and 14 after, 15 significant digits, and strtod reads
  // back the nearest double. Every third value is rounded to three decimals to give short decimals
  // near halves, and every fifth is negated.
  std::mt19937_64 random(20240601);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  std::uniform_int_distribution<int> exponent(-30, 40);
  for (int i = 0; i < 200000; ++i) {
    double x = mantissa(random) * std::pow(10.0, exponent(random));
    if (i % 3 == 0) x = std::round(x * 1000) / 1000;  // short decimals
    if (i % 5 == 0) x = -x;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", x);
    double expected = std::strtod(buf, nullptr);
    ASSERT_EQ(numfmt::ReduceTo15Digits(x), expected) << buf;
  }
}

// Implicit divisors find the closest fraction with a denominator of as
// many digits as the code has: up to 9, 99, 999.
TEST(FractionTest, ImplicitDivisorsFindTheClosestFraction) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> value(0.0, 1.0);
  const struct {
    const char16_t* code;
    int max_denominator;
  } codes[] = {
      {u"?/?", 9}, {u"?\?/??", 99}, {u"??\?/???", 999}, {u"???\?/????", 9999}};
  NumberFormatSettings settings(RegionalSettings::UnitedStates());
  for (const auto& c : codes) {
    NumberFormat format(c.code);
    for (int i = 0; i < 2000; ++i) {
      const double f = value(random);
      std::u16string text =
          format.Format(Variant(f), FormatValueKind::kFloat, settings).text;
      size_t slash = text.find(u'/');
      ASSERT_NE(slash, std::u16string::npos);
      // std::stod skips the leading blanks that ? pads with and stops at trailing ones, so p and q
      // read cleanly under US settings.
      double p = std::stod(ToUtf8(text.substr(0, slash)));
      double q = std::stod(ToUtf8(text.substr(slash + 1)));
      ASSERT_LE(q, c.max_denominator);
      // The brute force tries every denominator; the errors are compared and not the fractions,
      // since two fractions can be equally close.
      double best = 1;
      for (int d = 1; d <= c.max_denominator; ++d) {
        best = std::min(best, std::fabs(f - std::round(f * d) / d));
      }
      EXPECT_NEAR(std::fabs(f - p / q), best, 1e-12) << f;
    }
  }
}

}  // namespace
}  // namespace numira
