/*
 * Supplies two built-in regional settings, Italian and United States, each built once on its first
 * request, and keeps one mutable current copy that UserSettings reads. The current copy starts
 * from FromEnvironment on first use. SetUserSettings overwrites it, and ScopedRegionalSettings
 * overwrites it for its lifetime and copies the previous value back in its destructor, so nested
 * scopes unwind in reverse order. ByName maps a few spellings of the two locale names to the
 * built-in sets.
 */
#include "platform/locale.h"

#include <cstdlib>
#include <string_view>

namespace numira {
namespace {

RegionalSettings MakeItalian() {
  RegionalSettings s;
  s.name = "it-IT";
  s.icu_locale = "it_IT";
  s.decimal_separator = u',';
  s.thousand_separator = u'.';
  s.list_separator = u';';
  s.date_separator = u'/';
  s.time_separator = u':';
  s.currency_string = u"€";
  // Positive layout 3 puts the symbol after the number with a space ('1 €'); NegativeCurrencyText
  // reads the negative layout.
  s.currency_format = 3;
  s.negative_currency_format = 8;
  s.currency_decimals = 2;
  s.short_date_format = u"dd/MM/yyyy";
  s.long_date_format = u"dddd d MMMM yyyy";
  s.short_time_format = u"HH:mm";
  s.long_time_format = u"HH:mm:ss";
  s.time_am = u"AM";
  s.time_pm = u"PM";
  s.short_month_names = {u"gen", u"feb", u"mar", u"apr", u"mag", u"giu",
                         u"lug", u"ago", u"set", u"ott", u"nov", u"dic"};
  s.long_month_names = {u"gennaio",   u"febbraio", u"marzo",    u"aprile",
                        u"maggio",    u"giugno",   u"luglio",   u"agosto",
                        u"settembre", u"ottobre",  u"novembre", u"dicembre"};
  s.short_day_names = {u"dom", u"lun", u"mar", u"mer", u"gio", u"ven", u"sab"};
  s.long_day_names = {u"domenica", u"lunedì",  u"martedì", u"mercoledì",
                      u"giovedì",  u"venerdì", u"sabato"};
  return s;
}

RegionalSettings MakeUnitedStates() {
  RegionalSettings s;
  s.name = "en-US";
  s.icu_locale = "en_US";
  s.decimal_separator = u'.';
  s.thousand_separator = u',';
  s.list_separator = u',';
  s.date_separator = u'/';
  s.time_separator = u':';
  s.currency_string = u"$";
  s.currency_format = 0;
  s.negative_currency_format = 0;
  s.currency_decimals = 2;
  s.short_date_format = u"M/d/yyyy";
  s.long_date_format = u"dddd, MMMM d, yyyy";
  s.short_time_format = u"h:mm tt";
  s.long_time_format = u"h:mm:ss tt";
  s.time_am = u"AM";
  s.time_pm = u"PM";
  s.short_month_names = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                         u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
  s.long_month_names = {u"January",   u"February", u"March",    u"April",
                        u"May",       u"June",     u"July",     u"August",
                        u"September", u"October",  u"November", u"December"};
  s.short_day_names = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
  s.long_day_names = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                      u"Thursday", u"Friday", u"Saturday"};
  return s;
}

RegionalSettings& Current() {
  // Holds a copy of the environment's settings, so overwriting it leaves Italian() and
  // UnitedStates() untouched.
  static RegionalSettings current = RegionalSettings::FromEnvironment();
  return current;
}

}  // namespace

const RegionalSettings& RegionalSettings::Italian() {
  static const RegionalSettings s = MakeItalian();
  return s;
}

const RegionalSettings& RegionalSettings::UnitedStates() {
  static const RegionalSettings s = MakeUnitedStates();
  return s;
}

const RegionalSettings* RegionalSettings::ByName(std::string_view name) {
  // Three spellings each; any other name, other regions included, gives nullptr.
  if (name == "it-IT" || name == "it_IT" || name == "it") return &Italian();
  if (name == "en-US" || name == "en_US" || name == "en")
    return &UnitedStates();
  return nullptr;
}

const RegionalSettings& RegionalSettings::FromEnvironment() {
  // Only the first non-empty variable decides: a value starting with 'en_US' gives the United
  // States settings, and any other value, such as 'C' or 'de_DE', gives Italian, as does an
  // environment with none of them set.
  for (const char* var : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
    const char* value = std::getenv(var);
    if (value == nullptr || *value == '\0') continue;
    std::string_view v(value);
    if (v.substr(0, 5) == "en_US") return UnitedStates();
    return Italian();
  }
  return Italian();
}

const RegionalSettings& UserSettings() { return Current(); }

void SetUserSettings(const RegionalSettings& settings) { Current() = settings; }

ScopedRegionalSettings::ScopedRegionalSettings(const RegionalSettings& settings)
    : saved_(Current()) {
  Current() = settings;
}

ScopedRegionalSettings::~ScopedRegionalSettings() { Current() = saved_; }

}  // namespace numira
