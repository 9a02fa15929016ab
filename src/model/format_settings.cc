/*
 * Fills format settings: the plain ones from United States regional settings with fixed operator
 * texts, and the workbook's from the user's regional settings. Each then builds its delimiter set
 * from the separators and the one-character operator texts.
 */
#include "model/format_settings.h"

#include "platform/text.h"

namespace numira {

FormatSettings::FormatSettings()
    : regional(RegionalSettings::UnitedStates()),
      operators{u"+", u"-",  u"*", u"/", u"^", u"&", u"<", u"<=", u"=", u">=",
                u">", u"<>", u" ", u",", u":", u"",  u"-", u"%",  u""} {
  currency_string = regional.currency_string;
  UpdateDelimiters();
}

// Must run again after any separator or operator text changes, since IsDelimiter reads only this
// string.
void FormatSettings::UpdateDelimiters() {
  delimiters_ = u"\"!:'[](){}";
  delimiters_.push_back(array_row_separator);
  delimiters_.push_back(list_separator);
  for (const std::u16string& op : operators) {
    if (op.size() == 1) delimiters_.push_back(op[0]);
  }
}

std::u16string FormatSettings::FunctionNameOf(ResourceId name_resource) const {
  return UpperCase(GetEnglishText(name_resource));
}

std::u16string_view FormatSettings::ErrorTextOf(ErrorCode code) const {
  return EnglishErrorText(code);
}

WorkbookFormatSettings::WorkbookFormatSettings() {
  Refresh(false, DateTimeSystem::k1900);
}

void WorkbookFormatSettings::Refresh(bool r1c1, DateTimeSystem system) {
  regional = UserSettings();
  decimal_separator = regional.decimal_separator;
  list_separator = regional.list_separator;
  // The list separator must differ from the decimal one: when both are ',' the list becomes ';',
  // otherwise ','. The array row separator then avoids the list separator, so a ';' list gives ':'
  // rows.
  if (list_separator == decimal_separator) {
    list_separator = decimal_separator == u',' ? u';' : u',';
  }
  array_row_separator = list_separator == u';' ? u':' : u';';
  currency_string = regional.currency_string;
  r1c1_reference = r1c1;
  date_system = system;
  UpdateDelimiters();
}

std::u16string WorkbookFormatSettings::FunctionNameOf(
    ResourceId name_resource) const {
  return UpperCase(GetResourceText(name_resource));
}

std::u16string_view WorkbookFormatSettings::ErrorTextOf(ErrorCode code) const {
  return ErrorText(code);
}

}  // namespace numira
