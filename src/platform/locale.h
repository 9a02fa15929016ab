// The user's regional settings: separators, currency layout, date and time
// formats and names. Read once from the environment (Italian unless the
// environment names the United States); tests replace them with
// ScopedRegionalSettings.
#ifndef NUMIRA_PLATFORM_LOCALE_H_
#define NUMIRA_PLATFORM_LOCALE_H_

#include <array>
#include <string>

namespace numira {

struct RegionalSettings {
  std::string name;        // "it-IT", "en-US"
  std::string icu_locale;  // "it_IT", "en_US"
  char16_t decimal_separator = u',';
  char16_t thousand_separator = u'.';
  char16_t list_separator = u';';
  char16_t date_separator = u'/';
  char16_t time_separator = u':';
  std::u16string currency_string;
  // Positive currency layout: 0 "€1", 1 "1€", 2 "€ 1", 3 "1 €".
  int currency_format = 3;
  // Negative currency layout, 0..15, in the usual Windows numbering:
  // 0 ($1) 1 -$1 2 $-1 3 $1- 4 (1$) 5 -1$ 6 1-$ 7 1$- 8 -1 $ 9 -$ 1
  // 10 1 $- 11 $ 1- 12 $ -1 13 1- $ 14 ($ 1) 15 (1 $)
  int negative_currency_format = 8;
  int currency_decimals = 2;
  // Format pictures in the platform's notation (d, dd, M, MM, MMM, yyyy, H, HH,
  // h, mm, ss, tt).
  std::u16string short_date_format;
  std::u16string long_date_format;
  std::u16string short_time_format;
  std::u16string long_time_format;
  std::u16string time_am;  // AM designator ("AM" when the locale has none)
  std::u16string time_pm;
  std::array<std::u16string, 12> short_month_names;
  std::array<std::u16string, 12> long_month_names;
  std::array<std::u16string, 7> short_day_names;  // Sunday first
  std::array<std::u16string, 7> long_day_names;
  // Two-digit years below this window are read as 20xx, the others as 19xx.
  int two_digit_year_century_window = 50;

  static const RegionalSettings& Italian();
  static const RegionalSettings& UnitedStates();
  // The settings named by LC_ALL / LC_NUMERIC / LANG: en_US gives the United
  // States record, everything else (also unset and "C") the Italian one.
  static const RegionalSettings& FromEnvironment();
  // "it-IT", "en-US" (also "it_IT", "en_US"); nullptr when unknown.
  static const RegionalSettings* ByName(std::string_view name);
};

// The settings in force for this process.
const RegionalSettings& UserSettings();
void SetUserSettings(const RegionalSettings& settings);

// Replaces the user's settings for the life of the object (tests, the
// command line's --regional switch).
class ScopedRegionalSettings {
 public:
  explicit ScopedRegionalSettings(const RegionalSettings& settings);
  ~ScopedRegionalSettings();
  ScopedRegionalSettings(const ScopedRegionalSettings&) = delete;
  ScopedRegionalSettings& operator=(const ScopedRegionalSettings&) = delete;

 private:
  RegionalSettings saved_;
};

}  // namespace numira

#endif  // NUMIRA_PLATFORM_LOCALE_H_
