// Format settings: separators, currency, date system and the formula syntax
// (operator texts, function-name spelling, reference notation). The plain
// settings are those of the file formats (English, "." and ","); the
// workbook's own control settings follow the user's regional settings and
// show Italian function names.
#ifndef NUMIRA_MODEL_FORMAT_SETTINGS_H_
#define NUMIRA_MODEL_FORMAT_SETTINGS_H_

#include <array>
#include <string>
#include <string_view>

#include "platform/locale.h"
#include "platform/resources.h"

namespace numira {

// The 19 operators of the formula language, in the order of their texts.
enum SpreadSheetFormulaOperation : uint8_t {
  opAdd,
  opSub,
  opMul,
  opDiv,
  opPower,
  opConcat,
  opLT,
  opLE,
  opEQ,
  opGE,
  opGT,
  opNE,
  opIsect,
  opUnion,
  opRange,
  opUplus,
  opUminus,
  opPercent,
  opParen,
};
constexpr int kOperationCount = 19;

enum DateTimeSystem : uint8_t { dts1900 = 0, dts1904 = 1 };
// Days between the 1900 and the 1904 epochs.
constexpr int kDays1904Offset = 1462;

class SpreadSheetFormatSettings {
 public:
  // The plain settings of the file formats.
  SpreadSheetFormatSettings();
  virtual ~SpreadSheetFormatSettings() = default;

  // Locale record: months, days, date and time pictures, currency layout.
  RegionalSettings regional;
  char16_t decimal_separator = u'.';
  char16_t list_separator = u',';
  char16_t array_row_separator = u';';
  std::u16string currency_string;
  DateTimeSystem date_system = dts1900;
  bool r1c1_reference = false;
  std::array<std::u16string, kOperationCount> operators;
  std::u16string area_separator = u":";

  // The name of a function (or any formula word) under these settings,
  // upper-cased: English for files, translated for the control settings.
  virtual std::u16string FunctionNameOf(ResourceId name_resource) const;
  // Error texts: English in files, translated in the workbook.
  virtual std::u16string_view ErrorTextOf(ErrorCode code) const;
  // True for the control settings (Italian names, user separators).
  virtual bool IsControl() const { return false; }

  // Characters that end a name or a reference in formula text.
  bool IsDelimiter(char16_t c) const {
    return delimiters_.find(c) != std::u16string::npos;
  }
  const std::u16string& delimiters() const { return delimiters_; }

 protected:
  void UpdateDelimiters();

 private:
  std::u16string delimiters_;
};

// The workbook's own settings, read from the user's regional settings.
class SpreadSheetControlFormatSettings : public SpreadSheetFormatSettings {
 public:
  SpreadSheetControlFormatSettings();
  // Re-reads the user's regional settings (separators, currency, names).
  void Refresh(bool r1c1_reference, DateTimeSystem date_system);

  std::u16string FunctionNameOf(ResourceId name_resource) const override;
  std::u16string_view ErrorTextOf(ErrorCode code) const override;
  bool IsControl() const override { return true; }
};

}  // namespace numira

#endif  // NUMIRA_MODEL_FORMAT_SETTINGS_H_
