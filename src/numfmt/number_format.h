// Number formats: a format code ("#,##0.00", "dd/mm/yyyy", "0;[Red]-0") is
// compiled once into a NumberFormat, which then formats any number of cell
// values into display results (text, colour, flags).
//
//   NumberFormat format(u"#,##0.00;[Red](#,##0.00)");
//   NumberFormatSettings settings(RegionalSettings::Italian());
//   NumberFormatResult r = format.Format(Variant(-1234.5),
//                                        FormatValueKind::kFloat, settings);
//   // r.text == u"(1.234,50)", r.color == 0x000000FF
//
// Formatting is const and allocation-free for numbers when the caller
// reuses one result (the overload taking a NumberFormatResult*).
#ifndef NUMIRA_NUMFMT_NUMBER_FORMAT_H_
#define NUMIRA_NUMFMT_NUMBER_FORMAT_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/color.h"
#include "platform/tri_state.h"

namespace numira {

class Variant;
struct RegionalSettings;

namespace numfmt {
struct CompiledFormat;
}

// The kind of the value to format: the cell value kinds, numbered as the
// model numbers them (cast one into the other), or kUnknown to take the kind
// from the variant's type (an empty or null variant is blank, an error
// variant an error).
enum class FormatValueKind : int8_t {
  kUnknown = -1,
  kBlank = 0,
  kBoolean = 1,
  kError = 2,
  kCurrency = 3,
  kFloat = 4,
  kDateTime = 5,
  kInteger = 6,
  kString = 7,
};

// A flag that may also be left unset.

struct NumberFormatResult {
  // The colour of the chosen section ([Red], [Color10]...), else
  // kDefaultColor.
  uint32_t color = kDefaultColor;
  // The value cannot be shown (a negative time, a date past 9999, a value
  // the code cannot format): the display shows an error mark.
  bool is_error = false;
  // kTrue when the code's first section is a text section ("@") or the
  // value fell into an empty section; else left at kDefault.
  TriState is_text = TriState::kDefault;
  // The display text. "_x" pads and "*x" fills show as one character, so
  // the text needs no further layout.
  std::u16string text;

  bool HasColor() const { return color != kDefaultColor; }
  // Back to a fresh result, keeping the text's capacity.
  void Reset() {
    color = kDefaultColor;
    is_error = false;
    is_text = TriState::kDefault;
    text.clear();
  }
};

// The regional values formatting reads (separators, month and day names,
// the regional date and time pictures) and the workbook's date system.
// Refers to the RegionalSettings, which must outlive it.
struct NumberFormatSettings {
  explicit NumberFormatSettings(const RegionalSettings& regional_settings,
                                bool use_1904_date_system = false)
      : regional(&regional_settings), date_1904(use_1904_date_system) {}

  const RegionalSettings* regional;
  // Serials count from 1 January 1904 (they are shifted by 1462 days to be
  // shown as dates).
  bool date_1904;
};

// A compiled number format. Copies share the compiled form.
class NumberFormat {
 public:
  // The general format.
  NumberFormat();
  // Compiles `code` ("GENERAL" in any case is the general format). `id` is
  // the predefined format id or -1; id 14 always shows the regional short
  // date, whatever the code says.
  explicit NumberFormat(std::u16string_view code, int id = -1);
  ~NumberFormat();
  NumberFormat(const NumberFormat&);
  NumberFormat& operator=(const NumberFormat&);
  NumberFormat(NumberFormat&&) noexcept;
  NumberFormat& operator=(NumberFormat&&) noexcept;

  // Replaces the code; the format is compiled again.
  void SetCode(std::u16string_view code, int id = -1);

  // The code as compiled: empty for the general format.
  const std::u16string& code() const { return code_; }
  int id() const { return id_; }
  bool IsGeneral() const { return code_.empty() && id_ != 14; }

  // The code shows dates or times (the whole-code date test); the model
  // shows float cells with such a format as dates.
  bool IsDateTime() const;
  // The first section is a text section ("@"): typed input stays text.
  bool IsText() const;

  // Formats a value. `kind` is the cell's value kind, or kUnknown to take
  // it from the variant's type. A blank value gives an empty result.
  NumberFormatResult Format(const Variant& value, FormatValueKind kind,
                            const NumberFormatSettings& settings) const;
  // The same into a result the caller reuses (no allocation for numbers
  // once the text has grown to its size).
  void Format(const Variant& value, FormatValueKind kind,
              const NumberFormatSettings& settings,
              NumberFormatResult* result) const;

 private:
  std::u16string code_;
  int id_ = -1;
  std::shared_ptr<const numfmt::CompiledFormat> compiled_;
};

// Formats a value with a code given as text, compiled for this one call
// with id -1: the TESTO worksheet function. Uses the user's regional
// settings and the 1900 date system unless settings are given.
NumberFormatResult FormatWithCode(const Variant& value,
                                  std::u16string_view code);
NumberFormatResult FormatWithCode(const Variant& value,
                                  std::u16string_view code,
                                  const NumberFormatSettings& settings);

// The date test of a whole code: true when it shows dates or times
// ("dd/mm/yyyy", "[h]:mm", "mm:ss.0"; not "0.00" nor the general format).
bool IsDateTimeFormatCode(std::u16string_view code);

// "GENERAL" in any letter case, or the empty code.
bool IsGeneralFormatCode(std::u16string_view code);

}  // namespace numira

#endif  // NUMIRA_NUMFMT_NUMBER_FORMAT_H_
