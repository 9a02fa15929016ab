/*
 * Supplies the codes of the predefined format ids: fixed entries come from a table, and currency
 * and accounting codes are built from the regional currency symbol and its positive and negative
 * layouts. PredefinedFormatCode maps an id to its code. FindPredefinedFormatId goes the other way
 * by rebuilding each candidate with the same settings and comparing texts, so a currency id
 * matches only a code built from the given RegionalSettings.
 */
#include "numfmt/predefined_formats.h"

#include <array>

#include "platform/locale.h"

namespace numira {
namespace {

// Fixed codes; the empty entries are the currency formats and the ids that
// do not exist.
constexpr std::array<std::u16string_view, kLastPredefinedFormatId + 1> kCodes =
    {
        u"GENERAL",        // 0
        u"0",              // 1
        u"0.00",           // 2
        u"#,##0",          // 3
        u"#,##0.00",       // 4
        u"",               // 5 currency
        u"",               // 6 currency
        u"",               // 7 currency
        u"",               // 8 currency
        u"0%",             // 9
        u"0.00%",          // 10
        u"0.00E+00",       // 11
        u"# ?/?",          // 12
        u"# ?\?/??",       // 13
        u"m/d/yy",         // 14
        u"d-mmm-yy",       // 15
        u"d-mmm",          // 16
        u"mmm-yy",         // 17
        u"h:mm AM/PM",     // 18
        u"h:mm:ss AM/PM",  // 19
        u"h:mm",           // 20
        u"h:mm:ss",        // 21
        u"m/d/yy h:mm",    // 22
        u"",
        u"",
        u"",
        u"",
        u"",
        u"",
        u"",
        u"",
        u"",
        u"",
        u"",
        u"",
        u"",
        u"",                            // 23-36
        u"#,##0_);(#,##0)",             // 37
        u"#,##0_);[Red](#,##0)",        // 38
        u"#,##0.00_);(#,##0.00)",       // 39
        u"#,##0.00_);[Red](#,##0.00)",  // 40
        u"",                            // 41 accounting
        u"",                            // 42 accounting
        u"",                            // 43 accounting
        u"",                            // 44 accounting
        u"mm:ss",                       // 45
        u"[h]:mm:ss",                   // 46
        u"mm:ss.0",                     // 47
        u"##0.0E+0",                    // 48
        u"@",                           // 49
};

// Negative layouts that put the symbol after the number.
bool SymbolAfterNumber(int negative_layout) {
  // These are the layouts that NegativeCurrencyText writes with the symbol after the number.
  switch (negative_layout) {
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 10:
    case 13:
    case 15:
      return true;
    default:
      return false;
  }
}

std::u16string Concat(std::initializer_list<std::u16string_view> pieces) {
  std::u16string result;
  for (std::u16string_view p : pieces) result += p;
  return result;
}

std::u16string CurrencyCode(int id, const RegionalSettings& s) {
  // Ids 5 to 8 are currency and 41 to 44 accounting; 7, 8, 43 and 44 show two decimals, and 41 and
  // 43 show no symbol.
  const bool accounting = id >= 41;
  const bool decimals = id == 7 || id == 8 || id == 43 || id == 44;
  const bool without_symbol = id == 41 || id == 43;
  std::u16string_view number;
  if (accounting) {
    // Accounting numbers start with a "* " fill, which NegativeCurrencyText keeps in front of the
    // sign or parenthesis.
    number = decimals ? u"* #,##0.00" : u"* #,##0";
  } else {
    number = decimals ? u"#,##0.00" : u"#,##0";
  }
  std::u16string symbol;
  if (without_symbol) {
    // A blank as wide as a one-character symbol keeps the digits aligned
    // with the formats that show it after the number.
    if (s.currency_string.size() == 1 &&
        SymbolAfterNumber(s.negative_currency_format)) {
      // "_" followed by the symbol reserves the symbol's width as a blank.
      symbol = u"_" + s.currency_string;
    }
  } else {
    // The symbol is quoted so that its characters print as literals.
    symbol = u"\"" + s.currency_string + u"\"";
  }
  const std::u16string positive =
      PositiveCurrencyText(symbol, number, s.currency_format);
  const std::u16string negative =
      NegativeCurrencyText(symbol, number, s.negative_currency_format);
  if (!accounting) {
    const bool red = id == 6 || id == 8;
    // "_)" pads the positive part by the width of ')'; e.g. with symbol $ and both layouts 0, id 5
    // gives "$"#,##0_);("$"#,##0).
    return Concat({positive, red ? u"_);[Red]" : u"_);", negative});
  }
  std::u16string_view zero = decimals ? u"* \"-\"??" : u"* \"-\"";
  const std::u16string zero_part =
      PositiveCurrencyText(symbol, zero, s.currency_format);
  return Concat(
      {u"_(", positive, u"_);_(", negative, u";_(", zero_part, u"_);_(@_)"});
}

}  // namespace

bool IsPredefinedFormatId(int id) {
  // Ids 23 to 36 have no predefined code.
  return (id >= 0 && id <= 22) || (id >= 37 && id <= kLastPredefinedFormatId);
}

bool IsCurrencyFormatId(int id) {
  return (id >= 5 && id <= 8) || (id >= 41 && id <= 44);
}

std::optional<std::u16string> PredefinedFormatCode(int id,
                                                   const RegionalSettings& s) {
  if (!IsPredefinedFormatId(id)) return std::nullopt;
  if (IsCurrencyFormatId(id)) return CurrencyCode(id, s);
  // All other ids read the fixed table, including "GENERAL" for id 0.
  return std::u16string(kCodes[id]);
}

int FindPredefinedFormatId(std::u16string_view code,
                           const RegionalSettings& s) {
  // Returns the lowest matching id, rebuilding the currency codes on each call; -1 when none
  // matches.
  for (int id = 0; id <= kLastPredefinedFormatId; ++id) {
    if (!IsPredefinedFormatId(id)) continue;
    if (IsCurrencyFormatId(id) ? CurrencyCode(id, s) == code
                               : kCodes[id] == code) {
      return id;
    }
  }
  return -1;
}

std::u16string PositiveCurrencyText(std::u16string_view symbol,
                                    std::u16string_view number, int layout) {
  // Layout 0 and any value outside 1 to 3 put the symbol directly before the number.
  switch (layout) {
    case 1:
      return Concat({number, symbol});
    case 2:
      return Concat({symbol, u" ", number});
    case 3:
      return Concat({number, u" ", symbol});
    default:
      return Concat({symbol, number});
  }
}

std::u16string NegativeCurrencyText(std::u16string_view symbol,
                                    std::u16string_view number, int layout) {
  // A leading fill ("* ") stays in front of the opening character.
  const bool fill = number.size() >= 2 && number[0] == u'*';
  std::u16string_view head = fill ? number.substr(0, 2) : std::u16string_view();
  std::u16string_view rest = fill ? number.substr(2) : number;
  switch (layout) {
    case 1:
      if (fill) return Concat({symbol, head, u"-", rest});
      return Concat({u"-", symbol, number});
    case 2:
      return Concat({symbol, u"-", number});
    case 3:
      return Concat({symbol, number, u"-"});
    case 4:
      return Concat({u"(", number, symbol, u")"});
    case 5:
      return Concat({u"-", number, symbol});
    case 6:
      return Concat({number, u"-", symbol});
    case 7:
      return Concat({number, symbol, u"-"});
    case 8:
      return Concat({u"-", number, u" ", symbol});
    case 9:
      return Concat({u"-", symbol, u" ", number});
    case 10:
      return Concat({number, u" ", symbol, u"-"});
    case 11:
      return Concat({symbol, u" ", number, u"-"});
    case 12:
      return Concat({symbol, u" ", u"-", number});
    case 13:
      return Concat({number, u"-", u" ", symbol});
    case 14:
      if (fill) return Concat({symbol, head, u"(", rest, u")"});
      return Concat({u"(", symbol, u" ", number, u")"});
    case 15:
      return Concat({u"(", number, u" ", symbol, u")"});
    // Layout 0 and unlisted values put parentheses around the symbol and the number.
    default:
      if (fill) return Concat({symbol, head, u"(", rest, u")"});
      return Concat({u"(", symbol, number, u")"});
  }
}

}  // namespace numira
