/*
 * Checks the predefined format ids: which ids exist, the code each id yields under Italian and US
 * settings, the currency codes built from the regional symbol and its positive and negative
 * layouts, and the reverse lookup from code text to id. Codes come from PredefinedFormatCode
 * through the Code helper and are then compiled with their id by NumberFormat to check the shown
 * text, colour and the date-time and text flags.
 */
#include "numfmt/predefined_formats.h"

#include <gtest/gtest.h>

#include "numfmt/number_format.h"
#include "platform/locale.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "platform/variant.h"

namespace numira {
namespace {

const RegionalSettings& it = RegionalSettings::Italian();
const RegionalSettings& us = RegionalSettings::UnitedStates();

std::u16string Code(int id, const RegionalSettings& s) {
  // A missing id fails the test and returns an empty code, so the caller's checks still run.
  std::optional<std::u16string> code = PredefinedFormatCode(id, s);
  EXPECT_TRUE(code.has_value()) << id;
  return code.value_or(u"");
}

TEST(PredefinedFormatsTest, FixedCodes) {
  const struct {
    int id;
    const char16_t* code;
  } cases[] = {
      {0, u"GENERAL"},
      {1, u"0"},
      {2, u"0.00"},
      {3, u"#,##0"},
      {4, u"#,##0.00"},
      {9, u"0%"},
      {10, u"0.00%"},
      {11, u"0.00E+00"},
      {12, u"# ?/?"},
      {13, u"# ?\?/??"},
      {14, u"m/d/yy"},
      {15, u"d-mmm-yy"},
      {16, u"d-mmm"},
      {17, u"mmm-yy"},
      {18, u"h:mm AM/PM"},
      {19, u"h:mm:ss AM/PM"},
      {20, u"h:mm"},
      {21, u"h:mm:ss"},
      {22, u"m/d/yy h:mm"},
      {37, u"#,##0_);(#,##0)"},
      {38, u"#,##0_);[Red](#,##0)"},
      {39, u"#,##0.00_);(#,##0.00)"},
      {40, u"#,##0.00_);[Red](#,##0.00)"},
      {45, u"mm:ss"},
      {46, u"[h]:mm:ss"},
      {47, u"mm:ss.0"},
      {48, u"##0.0E+0"},
      {49, u"@"},
  };
  // These codes do not depend on the settings, and each one maps back to its own id.
  for (const auto& c : cases) {
    EXPECT_EQ(Code(c.id, it), c.code) << c.id;
    EXPECT_EQ(Code(c.id, us), c.code) << c.id;
    EXPECT_FALSE(IsCurrencyFormatId(c.id));
    EXPECT_EQ(FindPredefinedFormatId(c.code, it), c.id);
  }
}

TEST(PredefinedFormatsTest, IdsThatDoNotExist) {
  for (int id : {-1, 23, 30, 36, 50, 164, 1000}) {
    EXPECT_FALSE(IsPredefinedFormatId(id)) << id;
    EXPECT_FALSE(PredefinedFormatCode(id, it).has_value()) << id;
  }
  int count = 0;
  for (int id = 0; id < 200; ++id) count += IsPredefinedFormatId(id);
  // 36 ids exist below 200: 0 to 22 (23 ids) and 37 to 49 (13 ids).
  EXPECT_EQ(count, 36);
  TranslateCoreTexts();
  // The message puts the rejected id into the English text.
  EXPECT_EQ(FormatText(GetEnglishText(sInvalidFormatCodeId), 23),
            u"The \"23\" format code ID is invalid");
}

TEST(PredefinedFormatsTest, CurrencyCodesFollowTheRegionalLayout) {
  // Italian: "1 €" and "-1 €" (positive layout 3, negative layout 8).
  const struct {
    int id;
    const char16_t* italian;
    const char16_t* american;
  } cases[] = {
      {5, u"#,##0 \"€\"_);-#,##0 \"€\"", u"\"$\"#,##0_);(\"$\"#,##0)"},
      {6, u"#,##0 \"€\"_);[Red]-#,##0 \"€\"",
       u"\"$\"#,##0_);[Red](\"$\"#,##0)"},
      {7, u"#,##0.00 \"€\"_);-#,##0.00 \"€\"",
       u"\"$\"#,##0.00_);(\"$\"#,##0.00)"},
      {8, u"#,##0.00 \"€\"_);[Red]-#,##0.00 \"€\"",
       u"\"$\"#,##0.00_);[Red](\"$\"#,##0.00)"},
      // Without symbol: a one-character symbol after the number leaves a
      // blank of its width.
      {41, u"_(* #,##0 _€_);_(-* #,##0 _€;_(* \"-\" _€_);_(@_)",
       u"_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)"},
      {42, u"_(* #,##0 \"€\"_);_(-* #,##0 \"€\";_(* \"-\" \"€\"_);_(@_)",
       u"_(\"$\"* #,##0_);_(\"$\"* (#,##0);_(\"$\"* \"-\"_);_(@_)"},
      {43, u"_(* #,##0.00 _€_);_(-* #,##0.00 _€;_(* \"-\"?? _€_);_(@_)",
       u"_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"??_);_(@_)"},
      {44,
       u"_(* #,##0.00 \"€\"_);_(-* #,##0.00 \"€\";_(* \"-\"?? \"€\"_);_(@_)",
       u"_(\"$\"* #,##0.00_);_(\"$\"* (#,##0.00);_(\"$\"* \"-\"??_);_(@_)"},
  };
  // Currency codes are built from the settings, so the Italian code is not found under US
  // settings.
  for (const auto& c : cases) {
    EXPECT_TRUE(IsCurrencyFormatId(c.id));
    EXPECT_EQ(ToUtf8(Code(c.id, it)), ToUtf8(c.italian)) << c.id;
    EXPECT_EQ(ToUtf8(Code(c.id, us)), ToUtf8(c.american)) << c.id;
    EXPECT_EQ(FindPredefinedFormatId(c.italian, it), c.id);
    EXPECT_EQ(FindPredefinedFormatId(c.italian, us), -1);
  }
  EXPECT_EQ(FindPredefinedFormatId(u"0.000", it), -1);
  EXPECT_EQ(FindPredefinedFormatId(u"General", it), -1);  // exact text only
}

TEST(PredefinedFormatsTest, EveryLayoutPlacesSymbolAndSign) {
  // Positive layouts run from 0 to 3 and negative layouts from 0 to 15; each entry is the text for
  // that index.
  const char16_t* positive[] = {u"$1", u"1$", u"$ 1", u"1 $"};
  for (int layout = 0; layout < 4; ++layout) {
    EXPECT_EQ(PositiveCurrencyText(u"$", u"1", layout), positive[layout]);
  }
  const char16_t* negative[] = {
      u"($1)", u"-$1",  u"$-1",  u"$1-",  u"(1$)", u"-1$",  u"1-$",   u"1$-",
      u"-1 $", u"-$ 1", u"1 $-", u"$ 1-", u"$ -1", u"1- $", u"($ 1)", u"(1 $)"};
  for (int layout = 0; layout < 16; ++layout) {
    EXPECT_EQ(NegativeCurrencyText(u"$", u"1", layout), negative[layout])
        << layout;
  }
  // A fill goes before the opening sign or parenthesis.
  EXPECT_EQ(NegativeCurrencyText(u"S", u"* #", 0), u"S* (#)");
  EXPECT_EQ(NegativeCurrencyText(u"S", u"* #", 1), u"S* -#");
  EXPECT_EQ(NegativeCurrencyText(u"S", u"* #", 14), u"S* (#)");
  EXPECT_EQ(NegativeCurrencyText(u"S", u"* #", 2), u"S-* #");
  // Layouts out of range count as 0.
  EXPECT_EQ(PositiveCurrencyText(u"$", u"1", 7), u"$1");
  EXPECT_EQ(NegativeCurrencyText(u"$", u"1", -3), u"($1)");
}

TEST(PredefinedFormatsTest, LongSymbolsLeaveNoBlankWithoutSymbol) {
  // A copy of the Italian settings with a three-letter symbol placed before the number with a
  // space; ids 41 and 43 then keep only the space, and layout 8 puts a trailing blank after the
  // number.
  RegionalSettings swiss = it;
  swiss.currency_string = u"CHF";
  swiss.currency_format = 2;
  swiss.negative_currency_format = 9;
  EXPECT_EQ(Code(7, swiss), u"\"CHF\" #,##0.00_);-\"CHF\" #,##0.00");
  EXPECT_EQ(Code(41, swiss), u"_( * #,##0_);_(- * #,##0;_( * \"-\"_);_(@_)");
  swiss.negative_currency_format = 8;
  EXPECT_EQ(Code(41, swiss), u"_( * #,##0_);_(-* #,##0 ;_( * \"-\"_);_(@_)");
}

TEST(PredefinedFormatsTest, EveryIdFormatsEveryKindOfValue) {
  TranslateCoreTexts();
  const Variant values[] = {Variant(1234.5),
                            Variant(-1234.5),
                            Variant(0.0),
                            Variant(u"abc"),
                            Variant::DateTime(45000.75),
                            Variant(true),
                            Variant(ErrorCode::kNA)};
  for (const RegionalSettings* s : {&it, &us}) {
    for (int id = 0; id <= kLastPredefinedFormatId; ++id) {
      if (!IsPredefinedFormatId(id)) continue;
      NumberFormat format(Code(id, *s), id);
      // Only the text id has a text code, and only ids 14 to 22 and 45 to 47 are date-time codes.
      EXPECT_EQ(format.IsText(), id == kTextFormatId);
      EXPECT_EQ(format.IsDateTime(),
                (id >= 14 && id <= 22) || id == 45 || id == 46 || id == 47)
          << id;
      for (const Variant& v : values) {
        NumberFormatResult r = format.Format(v, FormatValueKind::kUnknown,
                                             NumberFormatSettings(*s));
        // A negative number under a date-time code is an error, so only those results skip the
        // error check; none of them may be empty.
        const bool negative_time =
            format.IsDateTime() && v.IsNumber() && v.ToDouble() < 0;
        EXPECT_NE(r.text.empty(), true) << id;
        if (!negative_time) {
          EXPECT_FALSE(r.is_error) << id << " " << ToUtf8(r.text);
        }
      }
    }
  }
}

// The predefined codes display as their formats promise.
TEST(PredefinedFormatsTest, CodesFormatValues) {
  TranslateCoreTexts();
  const struct {
    int id;
    double value;
    const char16_t* italian;
  } cases[] = {
      {1, 2.5, u"3"},
      {3, -1234567.0, u"-1.234.567"},
      {5, 1234.0, u"1.234 € "},
      {5, -1234.0, u"-1.234 €"},
      {8, -1234.5, u"-1.234,50 €"},
      {9, 0.256, u"26%"},
      {11, 1234.5, u"1,23E+03"},
      {12, 0.75, u"3/4"},
      {13, 2.125, u"2  1/8 "},
      {15, 45000.0, u"15-mar-23"},
      {16, 45000.0, u"15-mar"},
      {17, 45000.0, u"mar-23"},
      {18, 45000.75, u"6:00 PM"},
      {19, 45000.75, u"6:00:00 PM"},
      {20, 0.75, u"18:00"},
      {21, 0.75, u"18:00:00"},
      {22, 45000.75, u"3/15/23 18:00"},
      {37, -1234.0, u"(1.234)"},
      {39, 1234.5, u"1.234,50 "},
      {41, 1234.0, u"  1.234   "},
      {41, -1234.0, u" - 1.234  "},
      {41, 0.0, u"  -   "},
      {44, 1234.5, u"  1.234,50 € "},
      {45, 0.75 + 90.0 / 86400, u"01:30"},
      {46, 1.25, u"30:00:00"},
      {47, 90.5 / 86400, u"01:30,5"},
      {48, 12345.0, u"12,3E+3"},
      {49, 5.0, u"5"},
  };
  for (const auto& c : cases) {
    NumberFormat format(Code(c.id, it), c.id);
    NumberFormatResult r = format.Format(
        Variant(c.value), FormatValueKind::kFloat, NumberFormatSettings(it));
    EXPECT_EQ(ToUtf8(r.text), ToUtf8(c.italian)) << c.id;
  }
  NumberFormat red(Code(38, it), 38);
  // 0x000000FF is red in the 0x00BBGGRR layout of result colours.
  EXPECT_EQ(red.Format(Variant(-5.0), FormatValueKind::kFloat,
                       NumberFormatSettings(it))
                .color,
            0x000000FFu);
  NumberFormat accounting(Code(44, it), 44);
  NumberFormatResult text = accounting.Format(
      Variant(u"abc"), FormatValueKind::kString, NumberFormatSettings(it));
  // The accounting text section _(@_) puts a blank on each side of the text.
  EXPECT_EQ(text.text, u" abc ");
  NumberFormat dollars(Code(7, us), 7);
  // US layout 0 puts a negative amount in parentheses with the symbol inside.
  EXPECT_EQ(dollars
                .Format(Variant(-1234.5), FormatValueKind::kFloat,
                        NumberFormatSettings(us))
                .text,
            u"($1,234.50)");
}

}  // namespace
}  // namespace numira
