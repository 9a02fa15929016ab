// Format settings: separators, currency, date system and the formula syntax
// (operator texts, function-name spelling, reference notation). The plain
// settings are those of the file formats (English, "." and ","); the
// workbook's own control settings follow the user's regional settings and
// show Italian function names.
#ifndef NUMIRA_MODEL_FORMAT_SETTINGS_H_
#define NUMIRA_MODEL_FORMAT_SETTINGS_H_

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/locale.h"
#include "platform/resources.h"

namespace numira {

// The 19 operators of the formula language, in the order of their texts.
enum class FormulaOperator : uint8_t {
  kAdd,
  kSubtract,
  kMultiply,
  kDivide,
  kPower,
  kConcat,
  kLess,
  kLessEqual,
  kEqual,
  kGreaterEqual,
  kGreater,
  kNotEqual,
  kIntersect,
  kUnion,
  kRange,
  kUnaryPlus,
  kUnaryMinus,
  kPercent,
  kParentheses,
};
constexpr int kOperationCount = 19;

// The text of each operator.
class OperatorTexts {
 public:
  OperatorTexts() = default;
  // The texts in the order of the operators.
  OperatorTexts(std::initializer_list<const char16_t*> texts) {
    size_t i = 0;
    for (const char16_t* text : texts) texts_.at(i++) = text;
  }
  std::u16string& operator[](FormulaOperator op) {
    return texts_[static_cast<size_t>(op)];
  }
  const std::u16string& operator[](FormulaOperator op) const {
    return texts_[static_cast<size_t>(op)];
  }
  auto begin() const { return texts_.begin(); }
  auto end() const { return texts_.end(); }

 private:
  std::array<std::u16string, kOperationCount> texts_;
};

enum class DateTimeSystem : uint8_t { k1900 = 0, k1904 = 1 };
// Days between the 1900 and the 1904 epochs.
constexpr int kDays1904Offset = 1462;

class FormatSettings {
 public:
  // The plain settings of the file formats.
  FormatSettings();
  virtual ~FormatSettings() = default;

  // Locale record: months, days, date and time pictures, currency layout.
  RegionalSettings regional;
  char16_t decimal_separator = u'.';
  char16_t list_separator = u',';
  char16_t array_row_separator = u';';
  std::u16string currency_string;
  DateTimeSystem date_system = DateTimeSystem::k1900;
  bool r1c1_reference = false;
  OperatorTexts operators;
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
class WorkbookFormatSettings : public FormatSettings {
 public:
  WorkbookFormatSettings();
  // Re-reads the user's regional settings (separators, currency, names).
  void Refresh(bool r1c1_reference, DateTimeSystem date_system);

  std::u16string FunctionNameOf(ResourceId name_resource) const override;
  std::u16string_view ErrorTextOf(ErrorCode code) const override;
  bool IsControl() const override { return true; }
};

}  // namespace numira

#endif  // NUMIRA_MODEL_FORMAT_SETTINGS_H_
