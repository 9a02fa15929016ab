// The predefined number formats the file formats exchange by id (0 to 22
// and 37 to 49), and the currency layouts they are built with.
#ifndef NUMIRA_NUMFMT_PREDEFINED_FORMATS_H_
#define NUMIRA_NUMFMT_PREDEFINED_FORMATS_H_

#include <optional>
#include <string>
#include <string_view>

namespace numira {

struct RegionalSettings;

inline constexpr int kGeneralFormatId = 0;
// Currency with decimals, in the regional currency layout.
inline constexpr int kCurrencyFormatId = 7;
// Shown with the regional short date.
inline constexpr int kShortDateFormatId = 14;
// A time of day ("h:mm").
inline constexpr int kTimeFormatId = 20;
// A date and a time of day.
inline constexpr int kDateTimeFormatId = 22;
inline constexpr int kTextFormatId = 49;
inline constexpr int kLastPredefinedFormatId = 49;

// Ids 0..22 and 37..49 exist; asking the model for another one is an error
// ("The "%d" format code ID is invalid", resource sInvalidFormatCodeId).
bool IsPredefinedFormatId(int id);

// Ids 5..8 and 41..44: built from the regional currency settings; files
// store them as custom codes.
bool IsCurrencyFormatId(int id);

// The code of a predefined format ("GENERAL" for id 0), std::nullopt for an
// id that does not exist. Currency codes follow the settings' symbol and
// positive (0..3) and negative (0..15) currency layouts.
std::optional<std::u16string> PredefinedFormatCode(int id,
                                                   const RegionalSettings& s);

// The id whose code equals `code` exactly, else -1.
int FindPredefinedFormatId(std::u16string_view code, const RegionalSettings& s);

// The currency layouts: a number text placed with a symbol by the positive
// layout (0 "$1", 1 "1$", 2 "$ 1", 3 "1 $") or the negative one (0 to 15,
// numbered as the platform's negative currency formats). In layouts 0, 1
// and 14 a number code starting with a "*" fill keeps the fill in front of
// the sign or parenthesis. Out-of-range layouts count as 0. Shared with the
// VALUTA worksheet function.
std::u16string PositiveCurrencyText(std::u16string_view symbol,
                                    std::u16string_view number, int layout);
std::u16string NegativeCurrencyText(std::u16string_view symbol,
                                    std::u16string_view number, int layout);

}  // namespace numira

#endif  // NUMIRA_NUMFMT_PREDEFINED_FORMATS_H_
